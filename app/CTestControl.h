#pragma once
#include <QObject>

class QLocalSocket;

// A test-only remote for an app a test starts as its own process: with
// TARNVEL_TEST_CONTROL=<local server name> set, the app connects to the
// test's local server and answers one command per line, "ok" or "no":
//   tap <label>    presses the first thing on screen shown as <label>: an
//                  alert's action, a button (by text or object name), a tab,
//                  a table row (by its text)
//   shown <label>  whether such a thing (or a label with that text) is on
//                  screen
//   labels         what `tap` could find now, separated by " | "
//   message        the text of the alert on top (empty when none)
//   clipboard      takes the clipboard (a benchmark's probe asks it)
//   coloured       whether the file page shows its whole file, loaded,
//                  parsed to its end and coloured where shown, and was last
//                  drawn so
//   moving         whether a screen transition runs
//   typed <text>   whether the text editor with the keys has <text> just
//                  before its cursor and has been drawn since its text last
//                  changed
//   pagedrawn      whether a reader's page shows its picture (no turning
//                  mark over it) and was last drawn so
//   scratch <text> sets the text of the editor's selected tab (\n: newline)
//   open <path>    opens the file in a tab of the editor
//   tab            the editor's selected tab: "<path> loaded|loading
//                  changed|saved"
//   editpage <path> shows the file in the single-file page over the editor
//   page           the single-file page when shown: "lent|own
//                  loaded|loading" (its document borrowed from a tab or its
//                  own), else "none"
//   where <label>  the screen position of the centre of a shown button (by
//                  text or object name), else of a tab of the uncovered main
//                  tab bar (by title), else of a shown list row (by its
//                  text), that a click there reaches: "<x> <y>"
//   whererow <label> the same for a table row shown at its whole height, by
//                  its text
//   consoletail <n> the console's last n characters (\n for newlines),
//                  after "shown " when its end is in view and drawn since
//                  the text last changed, else "hidden "
//   consolesize    the console's text area: "<columns> <rows>"
//   rows           the row count of each shown list, separated by spaces
//   drawnrows      "busy" while a file list's search results still come or
//                  a progress indicator is up; else the row count of each
//                  shown list drawn since it was last reloaded and since the
//                  indicator went ("-" for one not drawn yet)
// Nothing is pressed while a screen transition runs. Without the variable
// nothing is opened.
class CTestControl : public QObject {
    Q_OBJECT
public:
    // Connects when the variable is set; null otherwise.
    static CTestControl* startFromEnvironment(QObject* parent);

    // One command line; the answer without its newline.
    static QByteArray answer(const QByteArray& line);

private:
    explicit CTestControl(QObject* parent);
    QLocalSocket* m_Socket = nullptr;
};
