#pragma once
#include <QString>

// What the console runner needs of the console screen: the screen registers
// itself with CUseScriptForConsole::setConsoleScreen while it exists.
class CConsoleScreenDelegate {
public:
    virtual ~CConsoleScreenDelegate() = default;
    // Appends run output to the console text.
    virtual void addTheShowString(const QString& text) = 0;
    // Drops all the text shown, counting passedOverLines more lines dropped
    // (output passed over before it was shown).
    virtual void dropShownOutput(qint64 passedOverLines) { (void)passedOverLines; }
    // Output is left to show on later turns (true), or all is shown (false).
    virtual void consoleOutputWaiting(bool) {}
    // The whole console text (its length is the prompt boundary).
    virtual QString getShowString() const = 0;
    // Its length in UTF-16 units (the prompt boundary), without a copy.
    virtual qint64 getShowStringLength() const { return getShowString().size(); }
    // Gives the console text view the keyboard.
    virtual void letConsoleShowKeyBoard() {}
    // Takes it away (with the code-key row).
    virtual void letConsoleHideKeyBoard() {}
    // A run started going or stopped going (CUseTextPopBase::isRunGoing).
    virtual void consoleRunGoingChanged(bool) {}
};
