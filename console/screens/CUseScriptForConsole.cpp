/*
 * Feeds a run from a queue of console commands and passes its output, keyboard requests and state
 * changes to the current console screen. The runner is created on first request and the static
 * methods act on it; starting a console clears the previous run before the next thread starts.
 * Commands enter through addCommandsWithStr and leave one at a time through takeConsoleCommand,
 * under the same lock that guards the history. Without a screen, output is dropped and
 * isThreadEndFor reports the run as ended.
 */
#include "console/screens/CUseScriptForConsole.h"

#include "console/screens/CConsoleScreenDelegate.h"
#include "console/screens/CLineNumTextViewForRunner.h"
#include "console/engine/PythonBridge.h"
#include "platform/core/MainThread.h"

#include "foundation/engine/CGlobals.h"

namespace {
// Never set back to null: closing stops the run but keeps the object for the next start.
CUseScriptForConsole* s_runner = nullptr;

bool isConsoleTypeCommandExec()
{
    return CGlobals::getGlobals()->isConsoleTypeCommandExec();
}
} // namespace

// Atomic because isThreadEndFor reads it for whichever thread asks. Not owned: nothing here
// deletes the screen, so it must be taken out with null before it goes away.
std::atomic<CConsoleScreenDelegate*> CUseScriptForConsole::s_screen{nullptr};

CUseScriptForConsole::CUseScriptForConsole() = default;

// ---- class-method facade ----

CUseScriptForConsole* CUseScriptForConsole::getUseScriptForConsole()
{
    if (!s_runner) {
        s_runner = new CUseScriptForConsole;
        setConsoleRunner(s_runner);
        // The first run finds its interpreter already started.
        prepareInterpreter();
    }
    return s_runner;
}

CUseScriptForConsole* CUseScriptForConsole::existing()
{
    return s_runner;
}

void CUseScriptForConsole::closeUseScriptForConsole()
{
    if (s_runner)
        s_runner->stopThreadAndClearData();
}

QByteArray CUseScriptForConsole::getConsoleOneCommand()
{
    // With no runner the answer is the same empty array that takeConsoleCommand gives for an empty
    // queue.
    return s_runner ? s_runner->takeConsoleCommand() : QByteArray("");
}

void CUseScriptForConsole::addCommandsWithStr(const QString& text)
{
    if (!s_runner)
        return;
    const QStringList commands = commandsForText(text, isConsoleTypeCommandExec());
    {
        // Held for the append alone: std::mutex is not recursive, so a later call that took the
        // same lock would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(s_runner->threadCondition());
        s_runner->m_ConsoleCodes += commands;
    }
    // A line being typed is not handed over while the commands wait.
    setEnterCharStartOrend(false);
    s_runner->leavePrompt();
    s_runner->wakeRun();
}

bool CUseScriptForConsole::hasCommandsGlobal()
{
    return s_runner ? s_runner->hasCommands() : false;
}

bool CUseScriptForConsole::isThreadEnd()
{
    return s_runner ? s_runner->isThreadEndFor(platform::NamedThread::current()) : true;
}

void CUseScriptForConsole::startConsole()
{
    startConsole(false);
}

void CUseScriptForConsole::startConsole(bool)
{
    CUseScriptForConsole* runner = getUseScriptForConsole();
    // The stop also empties the command queue, so it has to come before the start; lines queued
    // for the old run never reach the new one.
    runner->stopThreadAndClearData();
    runner->checkAndStartThread();
}

void CUseScriptForConsole::startConsole(const QString& code, const QString& path)
{
    startConsole(code, path, false);
}

void CUseScriptForConsole::startConsole(const QString& code, const QString& path, bool)
{
    CUseScriptForConsole* runner = getUseScriptForConsole();
    runner->setNeedShowStr(code);
    runner->setFullPath(path);
    runner->stopThreadAndClearData();
    runner->checkAndStartThread2();
}

void CUseScriptForConsole::setConsoleScreen(CConsoleScreenDelegate* screen)
{
    s_screen.store(screen);
}

CConsoleScreenDelegate* CUseScriptForConsole::getConsoleScreen()
{
    return s_screen.load();
}

// ---- console commands ----

QString CUseScriptForConsole::pythonStringLiteral(const QString& text)
{
    // The text it's followed by a newline becomes 'it\'s\n'. The literal stays on one physical
    // line, so the newline commandsForText appends is the only one in the command.
    QString out;
    out.reserve(text.size() + 8);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\'': out += QLatin1String("\\'"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || u == 0x85)
                out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QStringList CUseScriptForConsole::commandsForText(const QString& text, bool asOneExec)
{
    // As a single exec, a text of several statements is one command instead of one per line.
    if (asOneExec)
        return {QStringLiteral("exec(%1)\n").arg(pythonStringLiteral(text))};
    QStringList commands;
    // A line holding one space is sent as an empty line. A text that ends in a newline yields a
    // last empty piece, so "x\n" queues "x\n" and then "\n"; an empty text still queues one
    // newline.
    for (const QString& piece : text.split(QLatin1Char('\n')))
        commands << (piece == QLatin1String(" ") ? QStringLiteral("\n") : piece + QLatin1Char('\n'));
    return commands;
}

bool CUseScriptForConsole::hasCommands()
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return !m_ConsoleCodes.isEmpty();
}

QByteArray CUseScriptForConsole::takeConsoleCommand()
{
    // The test and the removal share one lock, so another thread cannot empty the list in between
    // and leave takeFirst with nothing to take. Commands leave in the order they were queued.
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    if (m_ConsoleCodes.isEmpty())
        return QByteArray("");
    m_USeCode = m_ConsoleCodes.takeFirst().toUtf8();
    return m_USeCode;
}

QStringList CUseScriptForConsole::getConsoleCodes() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_ConsoleCodes;
}

// ---- overrides ----

void CUseScriptForConsole::doShowText()
{
    runPythonConsoleMain();
}

void CUseScriptForConsole::doInitForEnter(bool showKeyboard)
{
    CUseTextPopBase::doInitForEnter(showKeyboard);
    if (CConsoleScreenDelegate* screen = s_screen.load(); showKeyboard && screen)
        screen->letConsoleShowKeyBoard();
}

void CUseScriptForConsole::outputWaiting(bool waiting)
{
    if (CConsoleScreenDelegate* screen = s_screen.load())
        screen->consoleOutputWaiting(waiting);
}

void CUseScriptForConsole::dropInputKeyboard()
{
    if (CConsoleScreenDelegate* screen = s_screen.load())
        screen->letConsoleHideKeyBoard();
}

void CUseScriptForConsole::runGoingChanged(bool going)
{
    if (CConsoleScreenDelegate* screen = s_screen.load())
        screen->consoleRunGoingChanged(going);
}

qint64 CUseScriptForConsole::shownTextLength() const
{
    CConsoleScreenDelegate* screen = s_screen.load();
    return screen ? screen->getShowStringLength() : 0;
}

void CUseScriptForConsole::showOutput(const QString& text)
{
    if (CConsoleScreenDelegate* screen = s_screen.load())
        screen->addTheShowString(text);
}

CUseTextPopBase::OutputBound CUseScriptForConsole::outputBound() const
{
    using View = CLineNumTextViewForRunner;
    // Taken from the view's constants, so runner and view work to the same limits: 200000 lines,
    // with 150000 kept after a cut.
    return {View::kMaxLines, View::kMaxUnits, View::kKeptLines, View::kKeptUnits};
}

void CUseScriptForConsole::dropShownOutput(qint64 passedOverLines)
{
    if (CConsoleScreenDelegate* screen = s_screen.load())
        screen->dropShownOutput(passedOverLines);
}

void CUseScriptForConsole::stopThreadAndClearData()
{
    // The base stops the run before the lock is taken; holding it across that call could block a
    // run's thread inside takeConsoleCommand. The history is not cleared here, so recall still
    // works after a restart.
    CUseTextPopBase::stopThreadAndClearData();
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    m_ConsoleCodes.clear();
}

const QByteArray& CUseScriptForConsole::getTheCopyEnterSpace()
{
    // Called under the runner's lock, which also guards the history.
    checkAndAddTheHistory();
    return CUseTextPopBase::getTheCopyEnterSpace();
}

bool CUseScriptForConsole::isThreadEndFor(const platform::NamedThread* caller) const
{
    return !s_screen.load() || isStopFor(caller);
}

// ---- history ----

void CUseScriptForConsole::checkAndAddTheHistory()
{
    // Takes no lock itself: getTheCopyEnterSpace calls it with the lock held, and locking again
    // would deadlock.
    const QString line = m_EnterSpaceForInput;
    // The last character is the ending newline, so a bare Enter has size 1 and is not recorded,
    // while "x = 1\n" is stored as "x = 1".
    if (line.isNull() || line.size() <= 1)
        return;
    m_History.add(line.left(line.size() - 1));
}

QString CUseScriptForConsole::getLastValue()
{
    // Locked because getTheCopyEnterSpace adds lines to the same history under this lock.
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_History.getLastValue();
}

QString CUseScriptForConsole::getNextValue()
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_History.getNextValue();
}

QStringList CUseScriptForConsole::getHistory() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_History.lines();
}

qint64 CUseScriptForConsole::getHistoryIndex() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_History.index();
}
