#include "console/engine/PythonBridge.h"

#include "console/engine/CPyHostProcess.h"
#include "console/engine/CRunPicture.h"
#include "console/engine/CRunSignal.h"
#include "console/engine/CUseTextPopBase.h"
#include "console/engine/PyHostProtocol.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CNoSaveGlobals.h"
#include "platform/core/NamedThread.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/PosixIo.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using platform::NamedThread;
using namespace pyhost;

namespace {

std::mutex s_panelMutex;
std::function<CUseTextPopBase*()> s_panelQuery;
std::atomic<CUseTextPopBase*> s_consoleRunner{nullptr};

// The host of the run in progress, so that a later run can end it.
std::mutex s_busyMutex;
CPyHostProcess* s_busyHost = nullptr;
// A busy run asked to end before its host was known: ended as it sets one.
bool s_endRequested = false;

constexpr int kStepMs = 200;      // one input-wait step
// A stopped host ends the run's processes itself after its grace (see
// console/pyhost/HostSupervisor.h); past this the app kills what is left.
constexpr int kStopWaitMs = 600;
constexpr int kEndWaitMs = 2000;  // a finished host may take this long to exit
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kHandOverMax = 512 * 1024; // bytes handed to the runner at once

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The length of the longest prefix that does not end inside a UTF-8 character.
qsizetype completeUtf8Prefix(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(n - back));
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype need = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        return back >= need ? n : n - back;
    }
    return n;
}

// Serves one host from its run request to its end, on the script thread.
class HostRun {
public:
    // startSpareWhenReady: the host was not initialised yet when the run
    // took it; the next spare starts once it is, not to slow it down.
    HostRun(CPyHostProcess& host, bool startSpareWhenReady)
        : m_host(host), m_signal(CRunSignal::current()), m_startSpareWhenReady(startSpareWhenReady)
    {
    }

    void serve();
    // One round of waiting: forwards output and collects frames. Returns
    // when something happened or the timeout passed.
    void pump(int timeoutMs);

private:
    void readOutput(size_t limit);
    void drainOutput();
    void forward(QByteArray bytes, bool final);
    void readFrames();
    void handleInput(const std::string& body);
    void showPicture(const std::string& body);
    void sendLine(const QByteArray& line, bool eof = false);
    void stop();
    void finish();
    void waitOutputOrExit(int timeoutMs);
    void ready(const std::string& body);
    void startSpare();

    CPyHostProcess& m_host;
    std::shared_ptr<CRunSignal> m_signal;
    FrameBuffer m_frames;
    std::deque<std::pair<FrameType, std::string>> m_pending;
    QByteArray m_carry;
    bool m_outputOpen = true;
    bool m_controlOpen = true;
    bool m_done = false;
    bool m_startSpareWhenReady = false;
};

thread_local HostRun* t_run = nullptr;

void HostRun::serve()
{
    for (;;) {
        if (getStopExTextForPython()) {
            stop();
            return;
        }
        while (!m_pending.empty()) {
            auto [type, body] = std::move(m_pending.front());
            m_pending.pop_front();
            if (type == kInput)
                handleInput(body);
            else if (type == kDone)
                m_done = true;
            else if (type == kReady)
                ready(body);
            else if (type == kPicture)
                showPicture(body);
            if (getStopExTextForPython())
                break;
        }
        if (getStopExTextForPython())
            continue;
        if (m_done || !m_controlOpen) {
            finish();
            return;
        }
        pump(-1);
    }
}

void HostRun::pump(int timeoutMs)
{
    pollfd fds[3];
    nfds_t n = 0;
    int outIndex = -1, ctlIndex = -1;
    if (m_outputOpen) {
        outIndex = int(n);
        fds[n++] = {m_host.outputFd(), POLLIN, 0};
    }
    if (m_controlOpen) {
        ctlIndex = int(n);
        fds[n++] = {m_host.controlFd(), POLLIN, 0};
    }
    if (m_signal && m_signal->fd() >= 0)
        fds[n++] = {m_signal->fd(), POLLIN, 0};
    if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < 0 ? kStepMs : timeoutMs));
        return;
    }
    if (::poll(fds, n, timeoutMs) <= 0)
        return;
    if (m_signal)
        m_signal->clear();
    if (outIndex >= 0 && fds[outIndex].revents)
        readOutput(kHandOverMax);
    if (ctlIndex >= 0 && fds[ctlIndex].revents)
        readFrames();
}

void HostRun::readOutput(size_t limit)
{
    QByteArray chunk = m_carry;
    m_carry.clear();
    char buf[kReadChunk];
    size_t got = 0;
    bool eof = false;
    while (got < limit) {
        const ssize_t r = ::read(m_host.outputFd(), buf, std::min(sizeof buf, limit - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0) {
            eof = true;
            break;
        }
        if (r < 0)
            break;
        chunk.append(buf, r);
        got += size_t(r);
    }
    if (eof)
        m_outputOpen = false;
    forward(chunk, eof);
}

// Hands over every byte written before the last frame that was read.
void HostRun::drainOutput()
{
    if (!m_outputOpen)
        return;
    int available = 0;
    if (::ioctl(m_host.outputFd(), FIONREAD, &available) != 0 || available <= 0)
        return;
    while (available > 0) {
        const size_t part = std::min<size_t>(size_t(available), kHandOverMax);
        readOutput(part);
        available -= int(part);
    }
}

void HostRun::forward(QByteArray bytes, bool final)
{
    if (!final) {
        const qsizetype whole = completeUtf8Prefix(bytes);
        m_carry = bytes.mid(whole);
        bytes.truncate(whole);
    }
    if (bytes.isEmpty() || getStopExTextForPython())
        return;
    printChatToConsole(bytes);
}

void HostRun::readFrames()
{
    char buf[kReadChunk];
    for (;;) {
        const ssize_t r = ::read(m_host.controlFd(), buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0 || (r < 0 && errno != EAGAIN)) {
            m_controlOpen = false;
            break;
        }
        if (r < 0)
            break;
        m_frames.append(buf, size_t(r));
    }
    FrameType type;
    std::string body;
    while (m_frames.next(type, body))
        m_pending.emplace_back(type, std::move(body));
    if (m_frames.bad())
        m_controlOpen = false;
}

void HostRun::sendLine(const QByteArray& line, bool eof)
{
    m_host.send(FrameWriter(kLine).u8(eof ? 1 : 0).raw(std::string_view(line.constData(), size_t(line.size()))).bytes());
}

void HostRun::handleInput(const std::string& body)
{
    const bool builtin = FrameReader(body).u8() == kInputBuiltin;
    drainOutput();
    if (!builtin && hasConsoleCommands()) {
        const QByteArray command = getConsoleOneCommandChar();
        printChatToConsole(command);
        sendLine(command);
        return;
    }
    if (builtin)
        initForEnterShowKeyboard();
    else
        initForEnterNoKeyboard();
    for (;;) {
        const int step = waitEnterStep();
        if (step == 2) {
            // A stop is handled by serve(); without a screen the input ends.
            if (!getStopExTextForPython())
                sendLine(QByteArray(), true);
            return;
        }
        if (step == 1) {
            QByteArray line = builtin ? getEnterSpaceNoReturn() : getEnterSpaceWithReturn();
            if (!builtin && line.isEmpty())
                line = "\n";
            sendLine(line);
            return;
        }
        if (!builtin && hasConsoleCommands()) {
            // Commands sent meanwhile run from a fresh prompt; input armed
            // for this prompt is no longer asked for.
            disarmInput();
            printChatToConsole("\n");
            sendLine("\n");
            return;
        }
        if (!m_controlOpen)
            return;
    }
}

// A picture comes after the output written before it, and the run waits
// until it is shown; one that is not shown leaves a line saying why, and the
// run goes on.
void HostRun::showPicture(const std::string& body)
{
    drainOutput();
    const CRunPicture picture = CRunPicture::fromFrame(body);
    if (getStopExTextForPython())
        return;
    if (picture.verdict == CRunPicture::Verdict::Shown)
        printPictureToConsole(picture.image, picture.size);
    else
        printChatToConsole((picture.line() + QLatin1Char('\n')).toUtf8());
    m_host.send(FrameWriter(kPictureShown).bytes());
}

// Waits up to timeoutMs for output or the host's end (polling the end in
// short steps where the kernel gives no process descriptor).
void HostRun::waitOutputOrExit(int timeoutMs)
{
    pollfd fds[2];
    nfds_t n = 0;
    if (m_outputOpen)
        fds[n++] = {m_host.outputFd(), POLLIN, 0};
    if (m_host.exitFd() >= 0)
        fds[n++] = {m_host.exitFd(), POLLIN, 0};
    ::poll(fds, n, m_host.exitFd() < 0 ? std::min(timeoutMs, 10) : timeoutMs);
}

void HostRun::ready(const std::string& body)
{
    CPyHostProcess::learnPackageFolders(body);
    startSpare();
}

void HostRun::startSpare()
{
    if (!m_startSpareWhenReady)
        return;
    m_startSpareWhenReady = false;
    CPyHostProcess::prepareSpare();
}

// The run was forgotten: the interpreter unwinds, and the host ends every
// process of the run; what is left after the wait is killed.
void HostRun::stop()
{
    // A run is stopped for another, mostly: the next interpreter starts
    // while this one unwinds.
    m_startSpareWhenReady = false;
    CPyHostProcess::prepareSpare();
    m_host.send(FrameWriter(kStop).bytes());
    m_host.hangUp();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kStopWaitMs);
    char buf[kReadChunk];
    while (!m_host.hasExited()) {
        const int left = msLeft(deadline);
        if (left <= 0) {
            m_host.kill();
            break;
        }
        waitOutputOrExit(left);
        // The output of a stopped run is read only to let the host go on.
        while (m_outputOpen) {
            const ssize_t r = ::read(m_host.outputFd(), buf, sizeof buf);
            if (r == 0)
                m_outputOpen = false;
            if (r <= 0)
                break;
        }
    }
    m_host.waitForExit(-1);
}

// The host reported its end (or closed its socket): hand over the rest.
void HostRun::finish()
{
    startSpare();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEndWaitMs);
    drainOutput();
    while (!m_host.hasExited() && msLeft(deadline) > 0) {
        if (getStopExTextForPython()) {
            stop();
            return;
        }
        waitOutputOrExit(msLeft(deadline));
        drainOutput();
    }
    if (!m_host.hasExited())
        m_host.kill();
    m_host.waitForExit(-1);
    drainOutput();
    forward(QByteArray(), true);
    if (!m_carry.isEmpty()) {
        const QByteArray rest = m_carry;
        m_carry.clear();
        forward(rest, true);
    }
}

// Ends the host of the run in progress (a run that found it still busy);
// a run still getting its host ends that host as soon as it has it.
void endBusyHost()
{
    std::lock_guard<std::mutex> lock(s_busyMutex);
    if (s_busyHost)
        s_busyHost->kill();
    else
        s_endRequested = true;
}

void setBusyHost(CPyHostProcess* host)
{
    std::lock_guard<std::mutex> lock(s_busyMutex);
    s_busyHost = host;
    if (host && s_endRequested) {
        s_endRequested = false;
        host->kill();
    }
}

// The interpreter is ours: a request to end an earlier one is moot.
bool beginShowText(CNoSaveGlobals* flags)
{
    if (!flags->tryBeginShowText())
        return false;
    std::lock_guard<std::mutex> lock(s_busyMutex);
    s_endRequested = false;
    return true;
}

bool takeBusyFlag()
{
    // A run stopped before it began makes no interpreter and ends no other.
    if (getStopExTextForPython())
        return false;
    CNoSaveGlobals* flags = CNoSaveGlobals::getNoSaveGlobals();
    if (beginShowText(flags))
        return true;
    // Still busy after the start's retries: end that interpreter and run.
    endBusyHost();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEndWaitMs);
    while (msLeft(deadline) > 0 && !getStopExTextForPython()) {
        if (beginShowText(flags))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Code named without a folder (a scratch tab) has no file of its own; for
// the run it gets one that its __main__ names, as python3 running a file:
// processes the run spawns import the main module from it. Removed when the
// run has ended; the start's sweep takes one that a killed app left.
class RunMainFile {
public:
    RunMainFile(RunMode mode, const QByteArray& code, const QString& path)
    {
        if (mode != kRunOnce || path.isEmpty() || path.startsWith(QLatin1Char('/')))
            return;
        QString made;
        const int fd = platform::PartialFile::create(platform::PlatformPaths::tmp(), platform::PartialFile::Kind::Run, &made);
        if (fd < 0)
            return;
        const int error = platform::PosixIo::writeAll(fd, code.constData(), size_t(code.size()));
        ::close(fd);
        m_path = QFile::encodeName(made);
        if (error != 0)
            remove();
    }
    ~RunMainFile() { remove(); }
    RunMainFile(const RunMainFile&) = delete;
    RunMainFile& operator=(const RunMainFile&) = delete;

    // Empty when the code has a file, or none could be written (the run
    // goes on without: only spawning processes miss it).
    const QByteArray& path() const { return m_path; }

private:
    void remove()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
        m_path.clear();
    }

    QByteArray m_path;
};

void runInHost(RunMode mode, const QByteArray& code, const QString& path)
{
    if (!takeBusyFlag())
        return;
    setShowTextFinishInit(0);
    QString error;
    std::optional<RunMainFile> mainFile(std::in_place, mode, code, path);
    std::unique_ptr<CPyHostProcess> host = CPyHostProcess::take(&error);
    if (host) {
        const bool ready = host->isReady();
        setBusyHost(host.get());
        // The system refused this run namespaces of its own: it can see and
        // signal other processes. Said once, before anything of the run.
        if (!host->isIsolated())
            printChatToConsole(
                (CLanguageManager::getGlobalValueByKey(QStringLiteral("runNotIsolated")) + QLatin1Char('\n')).toUtf8());
        const QByteArray otherScripts = getScriptOtherLibPathChar();
        const QByteArray scripts = getScriptGroupPathChar();
        const QByteArray otherFiles = mode == kInteractive ? getOtherFilesPathChar() : QByteArray();
        const QByteArray codePath = QFile::encodeName(path);
        auto view = [](const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); };
        host->send(FrameWriter(kRun)
                       .u8(mode)
                       .str(view(otherScripts))
                       .str(view(scripts))
                       .str(view(otherFiles))
                       .str(view(code))
                       .str(view(codePath))
                       .str(view(mainFile->path()))
                       .bytes());
        // The next run's interpreter. The interactive one mostly waits for
        // lines: the next starts at once when this one was ready, else once
        // it is. A program run once may take both processors a phone has
        // (a flood of output: its interpreter and the console showing it),
        // so the next one's start would slow it: the console starts it once
        // the run has ended and its output is shown (prepareInterpreter).
        const bool interactive = mode == kInteractive;
        if (interactive && ready)
            CPyHostProcess::prepareSpare();
        setShowTextFinishInit(1);
        HostRun run(*host, interactive && !ready);
        t_run = &run;
        run.serve();
        t_run = nullptr;
        setBusyHost(nullptr);
        host.reset();
    } else {
        setShowTextFinishInit(1);
        printChatToConsole((CLanguageManager::getGlobalValueByKey(QStringLiteral("pythonHostStartFailed")) + error
                            + QLatin1Char('\n'))
                               .toUtf8());
    }
    // The run's file goes before the run is said to have ended.
    mainFile.reset();
    CNoSaveGlobals::getNoSaveGlobals()->setIsInShowText(false);
}

} // namespace

// ---- runs ----

void runPythonCodeOnce(const QByteArray& code, const QString& path)
{
    runInHost(kRunOnce, code, path);
}

void runPythonConsoleMain()
{
    runInHost(kInteractive, QByteArray(), QString());
}

void prepareInterpreter()
{
    CPyHostProcess::prepareSpare();
}

void endInterpreters()
{
    CPyHostProcess::hangUpAll();
}

bool isInShowText()
{
    return CNoSaveGlobals::getNoSaveGlobals()->isInShowText();
}

void setShowTextFinishInit(int flag)
{
    CNoSaveGlobals::getNoSaveGlobals()->setIsShowTextFinishInit(flag != 0);
}

// ---- folders ----

QByteArray getScriptOtherLibPathChar()
{
    return QFile::encodeName(CAppPaths::getScriptOtherLibPath());
}

QByteArray getScriptGroupPathChar()
{
    return QFile::encodeName(CAppPaths::getSaveGroupPath(QStringLiteral("script")));
}

QByteArray getOtherFilesPathChar()
{
    return QFile::encodeName(CAppPaths::getSaveOtherFilesPath());
}

// ---- glue ----

void setPanelRunnerQuery(std::function<CUseTextPopBase*()> query)
{
    std::lock_guard<std::mutex> lock(s_panelMutex);
    s_panelQuery = std::move(query);
}

CUseTextPopBase* activeRunner()
{
    {
        std::lock_guard<std::mutex> lock(s_panelMutex);
        if (s_panelQuery) {
            if (CUseTextPopBase* panel = s_panelQuery())
                return panel;
        }
    }
    return s_consoleRunner.load();
}

void setConsoleRunner(CUseTextPopBase* runner)
{
    s_consoleRunner = runner;
}

void printChatToConsole(const QByteArray& utf8)
{
    if (CUseTextPopBase* runner = activeRunner())
        runner->printChar(utf8);
}

void printPictureToConsole(const QImage& image, QSize size)
{
    if (CUseTextPopBase* runner = activeRunner())
        runner->printPicture(image, size);
}

void initForEnterShowKeyboard()
{
    if (CUseTextPopBase* runner = activeRunner())
        runner->initForEnter(true);
}

void initForEnterNoKeyboard()
{
    if (CUseTextPopBase* runner = activeRunner())
        runner->initForEnter(false);
}

void disarmInput()
{
    if (CUseTextPopBase* runner = activeRunner())
        runner->setEnterCharStartOrEndLocked(false);
}

QByteArray getEnterSpaceNoReturn()
{
    CUseTextPopBase* runner = activeRunner();
    return runner ? runner->takeEnterSpace(true) : QByteArray();
}

QByteArray getEnterSpaceWithReturn()
{
    CUseTextPopBase* runner = activeRunner();
    return runner ? runner->takeEnterSpace(false) : QByteArray();
}

QByteArray getConsoleOneCommandChar()
{
    CUseTextPopBase* runner = activeRunner();
    if (!runner || runner != s_consoleRunner.load())
        return QByteArray("");
    return runner->takeConsoleCommand();
}

bool hasConsoleCommands()
{
    CUseTextPopBase* runner = activeRunner();
    return runner && runner == s_consoleRunner.load() && runner->hasCommands();
}

bool getStopExTextForPython()
{
    // A runner cancels its thread when it stops it; a run that no runner
    // serves any more (its panel closed) is stopped too.
    const NamedThread* self = NamedThread::current();
    if (!self || self->isCancelled())
        return true;
    CUseTextPopBase* runner = activeRunner();
    return runner ? runner->isStopFor(self) : true;
}

int waitEnterStep()
{
    CUseTextPopBase* runner = activeRunner();
    if (!runner || runner->isThreadEndFor(NamedThread::current()))
        return 2;
    if (t_run)
        t_run->pump(kStepMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    return runner->isEnterEnd() ? 1 : 0;
}
