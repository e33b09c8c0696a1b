#pragma once
#include "console/engine/CConsoleHistory.h"
#include "console/engine/CUseTextPopFacade.h"

#include <QStringList>
#include <atomic>

class CConsoleScreenDelegate;

// The runner behind the console screen: the interactive interpreter fed
// line by line (console types 1 and 3) or a run once (type 2), with the
// input history and the queue of console commands.
class CUseScriptForConsole : public CUseTextPopFacade<CUseScriptForConsole> {
    Q_OBJECT
public:
    static constexpr int kHistoryMax = CConsoleHistory::kHistoryMax;

    // Class methods beside those of the facade; each does nothing (or gives
    // the default) before the runner exists.
    static CUseScriptForConsole* getUseScriptForConsole();
    // The runner when it exists, without making it.
    static CUseScriptForConsole* existing();
    static void closeUseScriptForConsole();
    static QByteArray getConsoleOneCommand();
    static void addCommandsWithStr(const QString& text);
    static bool hasCommandsGlobal();
    static bool isThreadEnd();
    static void startConsole();
    static void startConsole(bool isInDebuger);
    static void startConsole(const QString& code, const QString& path);
    static void startConsole(const QString& code, const QString& path, bool isInDebuger);

    // The console screen the output goes to (main thread; null to remove).
    static void setConsoleScreen(CConsoleScreenDelegate* screen);
    static CConsoleScreenDelegate* getConsoleScreen();

    // The commands queued for the text in the current console type.
    static QStringList commandsForText(const QString& text, bool asOneExec);
    // A Python string literal holding the text exactly.
    static QString pythonStringLiteral(const QString& text);

    CUseScriptForConsole();

    void doShowText() override;
    void doInitForEnter(bool showKeyboard) override;
    void stopThreadAndClearData() override;
    const QByteArray& getTheCopyEnterSpace() override;
    bool isThreadEndFor(const platform::NamedThread* caller) const override;
    bool hasCommands() override;
    QByteArray takeConsoleCommand() override;

    // History recall (main thread).
    QString getLastValue();
    QString getNextValue();
    void checkAndAddTheHistory();

    QStringList getHistory() const;
    qint64 getHistoryIndex() const;
    QStringList getConsoleCodes() const;

protected:
    void runGoingChanged(bool going) override;
    void showOutput(const QString& text) override;
    qint64 shownTextLength() const override;
    OutputBound outputBound() const override;
    void dropShownOutput(qint64 passedOverLines) override;
    void outputWaiting(bool waiting) override;
    void dropInputKeyboard() override;

private:
    // Guarded by the runner's lock.
    CConsoleHistory m_History;
    QStringList m_ConsoleCodes;
    QByteArray m_USeCode;

    static std::atomic<CConsoleScreenDelegate*> s_screen;
};
