#include "console/engine/CUseTextPopBase.h"

#include "console/engine/CRunPicture.h"
#include "console/engine/CRunSignal.h"
#include "console/engine/PythonBridge.h"
#include "platform/core/MainThread.h"
#include "platform/core/TextScan.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <future>

using platform::MainThread;
using platform::NamedThread;

namespace {
// Script threads made in this process; names stay unique for its life.
std::atomic<unsigned> s_threadCount{0};
std::function<double()> s_clock;

// Output after a quiet spell shows at once; output of a burst is shown in
// batches at most one frame old.
constexpr int kShowAtOnceAfterMs = 50;
constexpr int kShowLaterMs = 16;
// A long output is shown in slices of about this many UTF-16 units, as many
// as fit in the time budget of one turn of the event loop; the rest follows
// on the next turn, so that painting and input go on between.
constexpr qsizetype kSliceUnits = 128 * 1024;
// A line costs the text view far more than a character: a slice of short
// lines also ends at this many, so that it fits in the time budget. Each
// slice is one change of the document, which lays out the paragraphs at the
// end again and moves the scroll range: fewer, larger slices cost the main
// thread less for the same lines, whether the run goes on or has ended.
constexpr qint64 kSliceLines = 8192;
constexpr int kSliceBudgetMs = 12;
constexpr size_t kThreadStack = 0x300000;
// Output handed to the main thread that a run may have in flight.
constexpr qint64 kPrintAheadUnits = 4 * 1024 * 1024;

qint64 countNewlines(QStringView text)
{
    return platform::TextScan::countNewlines(text);
}
} // namespace

CUseTextPopBase::CUseTextPopBase() = default;

CUseTextPopBase::~CUseTextPopBase()
{
    MainThread::cancelDelayed(this);
    stopThread();
}

double CUseTextPopBase::now()
{
    if (s_clock)
        return s_clock();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void CUseTextPopBase::setClockForTesting(std::function<double()> clock)
{
    s_clock = std::move(clock);
}

// ---- thread bodies (script thread) ----

void CUseTextPopBase::doUseScriptByChar()
{
    runPythonCodeOnce(getNeedShowStr().toUtf8(), getFullPath());
}

void CUseTextPopBase::doShowText()
{
    doUseScriptByChar();
}

void CUseTextPopBase::doShowText2()
{
    doUseScriptByChar();
}

// ---- starting and stopping (main thread) ----

void CUseTextPopBase::startThread(ThreadBody body)
{
    if (m_Thread)
        return;
    const unsigned number = ++s_threadCount;
    auto signal = std::make_shared<CRunSignal>();
    // The body waits until the runner knows its thread, so that its first
    // stop test sees itself as current.
    auto known = std::make_shared<std::promise<void>>();
    std::shared_future<void> ready = known->get_future().share();
    m_ThreadSignal = signal;
    const quint64 serial = ++m_RunSerial;
    QPointer<CUseTextPopBase> self(this);
    m_Thread = NamedThread::start(QStringLiteral("SelfThread%1").arg(number), kThreadStack,
                                  [this, body, signal, ready, self, serial](NamedThread&) {
                                      ready.wait();
                                      CRunSignal::setCurrent(signal);
                                      (this->*body)();
                                      CRunSignal::setCurrent(nullptr);
                                      // Every output of the run was handed over before this.
                                      MainThread::post([self, serial] {
                                          if (self && self->m_Thread && self->m_RunSerial == serial) {
                                              self->endInputLine();
                                              self->setRunState(false, false);
                                              // No frame's wait for what is left.
                                              self->m_OutputEnded = true;
                                              if (self->m_CopyShowStrScheduled)
                                                  self->doForPrintChat();
                                              else
                                                  self->prepareNextRunWhenShown();
                                          }
                                      });
                                  });
    m_ThreadId.store(m_Thread.get());
    known->set_value();
    m_OutputEnded = false;
    setRunState(true, false);
}

void CUseTextPopBase::setRunState(bool live, bool atPrompt)
{
    const bool was = isRunGoing();
    m_RunLive = live;
    m_AtPrompt = atPrompt;
    if (isRunGoing() != was)
        runGoingChanged(isRunGoing());
}

void CUseTextPopBase::leavePrompt()
{
    if (m_AtPrompt)
        setRunState(m_RunLive, false);
}

void CUseTextPopBase::startThread()
{
    startThread(&CUseTextPopBase::doShowText);
}

void CUseTextPopBase::startThread2()
{
    startThread(&CUseTextPopBase::doShowText2);
}

void CUseTextPopBase::startWaiting(const char* key, int& counter, void (CUseTextPopBase::*again)(),
                                   void (CUseTextPopBase::*start)())
{
    const QString name = QString::fromLatin1(key);
    MainThread::cancelDelayed(this, name);
    setRunState(true, false);
    if (isInShowText() && counter < kRetries) {
        ++counter;
        MainThread::after(this, kRetryMs, [this, again] { (this->*again)(); }, name);
        return;
    }
    // After the last retry the run starts anyway: it ends the interpreter
    // that is still busy before it makes its own.
    counter = 0;
    (this->*start)();
}

void CUseTextPopBase::checkAndStartThread()
{
    startWaiting("checkAndStartThread", m_CheckAndStartThread, &CUseTextPopBase::checkAndStartThread,
                 &CUseTextPopBase::startThread);
}

void CUseTextPopBase::checkAndStartThread2()
{
    startWaiting("checkAndStartThread2", m_CheckAndStartThread2, &CUseTextPopBase::checkAndStartThread2,
                 &CUseTextPopBase::startThread2);
}

void CUseTextPopBase::stopThread()
{
    // A start still waiting for the interpreter is stopped too.
    MainThread::cancelDelayed(this, QStringLiteral("checkAndStartThread"));
    MainThread::cancelDelayed(this, QStringLiteral("checkAndStartThread2"));
    m_CheckAndStartThread = 0;
    m_CheckAndStartThread2 = 0;
    setRunState(false, false);
    if (!m_Thread)
        return;
    m_Thread->cancel();
    m_ThreadId.store(nullptr);
    m_Thread.reset();
    if (m_ThreadSignal)
        m_ThreadSignal->notify();
    m_ThreadSignal.reset();
}

void CUseTextPopBase::clearAllData()
{
    m_EnterStartCopyTextLeng = 0;
    {
        std::lock_guard<std::mutex> lock(m_ThreadCondition);
        m_EnterSpaceForInput = QString();
        m_EnterCharStartOrEnd = false;
        m_CopyEnterSpace.clear();
    }
    MainThread::cancelDelayed(this, QStringLiteral("doForPrintChat"));
    m_CopyShowStrScheduled = false;
    m_CopyShowStr.clear();
    m_CopyShowStrChunkLines.clear();
    m_CopyShowStrOffset = 0;
    m_CopyShowStrUnits = 0;
    m_CopyShowStrLines = 0;
    m_PassedOverLines = 0;
    m_PassedOver = false;
    m_PassingOver = false;
    m_OutputEnded = false;
    m_CopyShowStrTimer = 0;
    m_ArmAfterOutput = false;
    setOutputWaiting(false);
}

void CUseTextPopBase::setOutputWaiting(bool waiting)
{
    if (waiting == m_OutputWaiting)
        return;
    m_OutputWaiting = waiting;
    outputWaiting(waiting);
}

void CUseTextPopBase::stopThreadAndClearData()
{
    stopThread();
    clearAllData();
}

// ---- typed line ----

void CUseTextPopBase::copyTheEnterSpace(bool dropNewline)
{
    m_CopyEnterSpace.clear();
    if (m_EnterSpaceForInput.isNull())
        return;
    // The whole line, whatever its length; only a trailing newline is dropped.
    m_CopyEnterSpace = m_EnterSpaceForInput.toUtf8();
    if (dropNewline && m_CopyEnterSpace.endsWith('\n'))
        m_CopyEnterSpace.chop(1);
}

const QByteArray& CUseTextPopBase::getTheCopyEnterSpace()
{
    return m_CopyEnterSpace;
}

bool CUseTextPopBase::isEnterEnd()
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return !m_EnterSpaceForInput.isNull();
}

QByteArray CUseTextPopBase::takeEnterSpace(bool dropNewline)
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    copyTheEnterSpace(dropNewline);
    return getTheCopyEnterSpace();
}

void CUseTextPopBase::changeTheEnterSpaceLocked(const QString& line)
{
    {
        std::lock_guard<std::mutex> lock(m_ThreadCondition);
        m_EnterSpaceForInput = line;
    }
    leavePrompt();
    wakeRun();
}

void CUseTextPopBase::setEnterCharStartOrEndLocked(bool armed)
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    m_EnterCharStartOrEnd = armed;
}

void CUseTextPopBase::wakeRun()
{
    if (m_ThreadSignal)
        m_ThreadSignal->notify();
}

// ---- output ----

void CUseTextPopBase::printStrOnDefInterface(const QString& text)
{
    showOutput(text);
    changeStartCopyText();
}

// Whole lines up to the slice size (in units and in lines); a longer line is
// shown in parts of the slice size, as it arrives (the text view cuts it into
// paragraphs of bounded length, so a part lays out again only the paragraph
// it goes on).
QString CUseTextPopBase::takePendingSlice(qint64 maxLines)
{
    QString slice;
    qint64 sliceLines = 0;
    while (!m_CopyShowStr.isEmpty()) {
        const QString& first = m_CopyShowStr.first();
        const QStringView rest = QStringView(first).mid(m_CopyShowStrOffset);
        qsizetype n = rest.size();
        const qsizetype room = std::max<qsizetype>(0, kSliceUnits - slice.size());
        if (n > room) {
            n = rest.left(room).lastIndexOf(QLatin1Char('\n')) + 1;
            if (n == 0) {
                if (slice.endsWith(QLatin1Char('\n')) || room == 0)
                    break; // the long line comes in the next slice
                // A part of the long line, never ending inside a character.
                n = room;
                if (rest.at(n - 1).isHighSurrogate())
                    --n;
            }
        }
        // The line that fills the slice's lines ends it (the rest of a
        // chunk holds the newlines it is known to hold).
        const qint64 linesBefore = sliceLines;
        if (n == rest.size() && sliceLines + m_CopyShowStrChunkLines.first() < maxLines) {
            sliceLines += m_CopyShowStrChunkLines.first();
        } else {
            const auto [end, lines] = platform::TextScan::afterNewlines(rest.left(n), maxLines - sliceLines);
            sliceLines += lines;
            n = end;
        }
        const bool wholeRest = n == rest.size();
        if (slice.isEmpty() && m_CopyShowStrOffset == 0 && wholeRest)
            slice = std::move(m_CopyShowStr.first());
        else
            slice += rest.left(n);
        if (wholeRest) {
            m_CopyShowStr.removeFirst();
            m_CopyShowStrChunkLines.removeFirst();
            m_CopyShowStrOffset = 0;
        } else {
            m_CopyShowStrOffset += n;
            m_CopyShowStrChunkLines.first() -= sliceLines - linesBefore;
        }
        if (!wholeRest || sliceLines >= maxLines
            || (slice.size() >= kSliceUnits && slice.endsWith(QLatin1Char('\n'))))
            break;
    }
    m_CopyShowStrUnits -= slice.size();
    m_CopyShowStrLines -= sliceLines;
    return slice;
}

// When the pending output alone passes the view's bound, whole chunks go
// while the chunks after them hold more than the view keeps, then lines of
// the next chunk down to what the view keeps; it loses its first line at
// least, which began in what went.
void CUseTextPopBase::passOverDroppedOutput()
{
    const OutputBound bound = outputBound();
    // Once a run that passed output over rests, what it leaves to show is
    // cut to what the view keeps after making way, not shown only to go.
    const bool ended = outputAtRest() && m_PassingOver;
    const qint64 maxLines = ended ? bound.keptLines : bound.maxLines;
    const qint64 maxUnits = ended ? bound.keptUnits : bound.maxUnits;
    if (bound.maxLines <= 0 || (m_CopyShowStrLines <= maxLines && m_CopyShowStrUnits <= maxUnits))
        return;
    const qint64 keepLines = bound.keptLines;
    const qint64 keepUnits = bound.keptUnits;
    qint64 passed = 0;
    bool any = false;
    while (m_CopyShowStr.size() > 1) {
        const qsizetype units = m_CopyShowStr.first().size() - m_CopyShowStrOffset;
        const qint64 lines = m_CopyShowStrChunkLines.first();
        if (m_CopyShowStrLines - lines <= keepLines && m_CopyShowStrUnits - units <= keepUnits)
            break;
        m_CopyShowStrLines -= lines;
        m_CopyShowStrUnits -= units;
        passed += lines;
        any = true;
        m_CopyShowStr.removeFirst();
        m_CopyShowStrChunkLines.removeFirst();
        m_CopyShowStrOffset = 0;
    }
    // Lines of the chunk left go too while more lines than the view keeps
    // remain; after whole chunks went, its first line at least.
    const QStringView first = QStringView(m_CopyShowStr.first()).mid(m_CopyShowStrOffset);
    const qint64 skip = std::min(m_CopyShowStrChunkLines.first(),
                                 std::max<qint64>(any ? 1 : 0, m_CopyShowStrLines - keepLines));
    if (skip <= 0 && !any)
        return;
    qsizetype cut = 0;
    for (qint64 i = 0; i < skip; ++i)
        cut = first.indexOf(QLatin1Char('\n'), cut) + 1;
    m_CopyShowStrOffset += cut;
    m_CopyShowStrUnits -= cut;
    m_CopyShowStrLines -= skip;
    m_CopyShowStrChunkLines.first() -= skip;
    passed += skip;
    m_PassedOverLines += passed;
    m_PassedOver = true;
    m_PassingOver = true;
}

void CUseTextPopBase::doForPrintChat()
{
    showPendingOutput(false);
}

void CUseTextPopBase::showPendingOutput(bool all)
{
    MainThread::cancelDelayed(this, QStringLiteral("doForPrintChat"));
    m_CopyShowStrScheduled = false;
    QElapsedTimer budget;
    budget.start();
    passOverDroppedOutput();
    // Output comes faster than the view can show it: what this turn shows
    // is likely passed over in a later one. One slice a frame keeps the
    // view moving without taking the thread from the run (once it rests,
    // nothing more comes to pass over what is shown).
    const bool flooding = m_PassedOver && !outputAtRest();
    if (m_PassedOver) {
        const qint64 lines = m_PassedOverLines;
        m_PassedOverLines = 0;
        m_PassedOver = false;
        dropShownOutput(lines);
    }
    int slices = 0;
    while (!m_CopyShowStr.isEmpty()) {
        // Each turn shows a slice at least, however long passing over took.
        if (!all && slices > 0 && (flooding || budget.elapsed() >= kSliceBudgetMs)) {
            m_CopyShowStrScheduled = true;
            MainThread::after(this, flooding ? kShowLaterMs : 0, [this] { doForPrintChat(); },
                              QStringLiteral("doForPrintChat"));
            setOutputWaiting(true);
            return;
        }
        ++slices;
        // The slice is taken before it is shown: showing may add output.
        const QString slice = takePendingSlice(kSliceLines);
        printStrOnDefInterface(slice);
    }
    setOutputWaiting(false);
    if (m_ArmAfterOutput)
        armInput();
    prepareNextRunWhenShown();
}

// The next run's interpreter starts once a run has ended and its output is
// shown, not beside the run or the showing of its output.
void CUseTextPopBase::prepareNextRunWhenShown()
{
    if (m_OutputEnded && m_CopyShowStr.isEmpty() && !isRunGoing())
        prepareInterpreter();
}

// A run that has ended, or that waits for a line (the interactive prompt
// after a command, input()), adds no output until it goes on.
bool CUseTextPopBase::outputAtRest() const
{
    return m_OutputEnded || m_ArmAfterOutput;
}

void CUseTextPopBase::printStrOnMainThread(const QString& text)
{
    printStrOnMainThread(text, countNewlines(text));
}

void CUseTextPopBase::printStrOnMainThread(const QString& text, qint64 lines)
{
    if (text.isEmpty())
        return;
    m_CopyShowStr.append(text);
    m_CopyShowStrChunkLines.append(lines);
    m_CopyShowStrUnits += text.size();
    m_CopyShowStrLines += lines;
    if (m_CopyShowStrScheduled)
        return; // a show is coming; it takes this text too
    const double t = now();
    if ((t - m_CopyShowStrTimer) * 1000.0 > kShowAtOnceAfterMs) {
        m_CopyShowStrTimer = t;
        doForPrintChat();
        return;
    }
    m_CopyShowStrScheduled = true;
    MainThread::after(this, kShowLaterMs, [this] { doForPrintChat(); }, QStringLiteral("doForPrintChat"));
}

void CUseTextPopBase::printChar(const QByteArray& utf8)
{
    if (utf8.isNull() || !m_ThreadId.load())
        return;
    const NamedThread* caller = NamedThread::current();
    // The bridge hands over whole characters; stray bytes become U+FFFD.
    const QString text = QString::fromUtf8(utf8);
    const qint64 units = text.size();
    const qint64 lines = countNewlines(text);
    QPointer<CUseTextPopBase> self(this);
    auto show = [self, caller, units, lines](const QString& text) {
        if (!self)
            return;
        self->m_PrintAhead.fetch_sub(units, std::memory_order_relaxed);
        // Output of a run that was stopped meanwhile is dropped.
        if (!self->isStopFor(caller))
            self->printStrOnMainThread(text, lines);
    };
    // The run goes on while the main thread has at most kPrintAheadUnits
    // still to take; past that it waits until all is taken.
    if (m_PrintAhead.fetch_add(units, std::memory_order_relaxed) + units <= kPrintAheadUnits) {
        MainThread::post([show, text] { show(text); });
        return;
    }
    MainThread::postAndWait([&show, &text] { show(text); });
}

void CUseTextPopBase::printPicture(const QImage& image, QSize size)
{
    if (image.isNull() || !m_ThreadId.load())
        return;
    const NamedThread* caller = NamedThread::current();
    QPointer<CUseTextPopBase> self(this);
    MainThread::postAndWait([self, caller, &image, size] {
        if (self && !self->isStopFor(caller))
            self->showRunPicture(image, size);
    });
}

void CUseTextPopBase::showRunPicture(const QImage& image, QSize size)
{
    printStrOnMainThread(CRunPicture{CRunPicture::Verdict::Shown, image, size}.line() + QLatin1Char('\n'));
}

// ---- input arming ----

void CUseTextPopBase::changeStartCopyText()
{
    setEnterStartCopyTextLeng(shownTextLength());
}

void CUseTextPopBase::doInitForEnter(bool showKeyboard)
{
    // Only the interactive interpreter's prompt asks without the keyboard.
    if (!showKeyboard)
        setRunState(m_RunLive, true);
    {
        std::lock_guard<std::mutex> lock(m_ThreadCondition);
        m_EnterSpaceForInput = QString();
    }
    // The prompt boundary comes after every output of the run so far: a
    // short rest is shown now, a long one in slices before input is armed.
    qsizetype pending = -m_CopyShowStrOffset;
    for (const QString& text : std::as_const(m_CopyShowStr))
        pending += text.size();
    if (pending > kSliceUnits) {
        m_ArmAfterOutput = true;
        showPendingOutput(false);
        return;
    }
    showPendingOutput(true);
    armInput();
}

// A run that ended while it asked for input (its interpreter went away):
// the input line ends, and what is typed next goes nowhere.
void CUseTextPopBase::endInputLine()
{
    const bool armed = m_ArmAfterOutput || getEnterCharStartOrEnd();
    m_ArmAfterOutput = false;
    if (!armed)
        return;
    setEnterCharStartOrEndLocked(false);
    showPendingOutput(true);
    printStrOnDefInterface(QStringLiteral("\n"));
    dropInputKeyboard();
}

void CUseTextPopBase::armInput()
{
    m_ArmAfterOutput = false;
    changeStartCopyText();
    setEnterCharStartOrEndLocked(true);
}

void CUseTextPopBase::initForEnter(bool showKeyboard)
{
    if (!m_ThreadId.load())
        return;
    const NamedThread* caller = NamedThread::current();
    QPointer<CUseTextPopBase> self(this);
    MainThread::postAndWait([self, caller, showKeyboard] {
        if (self && !self->isStopFor(caller))
            self->doInitForEnter(showKeyboard);
    });
}

// ---- accessors and tests of the glue ----

QString CUseTextPopBase::getNeedShowStr() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_NeedShowStr;
}

void CUseTextPopBase::setNeedShowStr(const QString& text)
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    m_NeedShowStr = text;
}

QString CUseTextPopBase::getFullPath() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_FullPath;
}

void CUseTextPopBase::setFullPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    m_FullPath = path;
}

QString CUseTextPopBase::getEnterSpaceForInput() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_EnterSpaceForInput;
}

void CUseTextPopBase::setEnterSpaceForInput(const QString& line)
{
    changeTheEnterSpaceLocked(line);
}

bool CUseTextPopBase::getEnterCharStartOrEnd() const
{
    std::lock_guard<std::mutex> lock(m_ThreadCondition);
    return m_EnterCharStartOrEnd;
}

void CUseTextPopBase::setEnterCharStartOrEnd(bool armed)
{
    setEnterCharStartOrEndLocked(armed);
}

bool CUseTextPopBase::isStopFor(const NamedThread* caller) const
{
    return caller == nullptr || m_ThreadId.load() != caller;
}

bool CUseTextPopBase::isThreadEndFor(const NamedThread* caller) const
{
    return isStopFor(caller);
}
