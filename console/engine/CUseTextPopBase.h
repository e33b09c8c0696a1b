#pragma once
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/NamedThread.h"

class CRunSignal;

// Common base of the two script runners: owns the current script thread and
// what passes between it and the main thread (the typed line, the prompt
// boundary, the coalesced output).
class CUseTextPopBase : public QObject {
    Q_OBJECT
public:
    using ThreadBody = void (CUseTextPopBase::*)();

    // While another interpreter still runs, a start is tried again this often.
    static constexpr int kRetryMs = 100;
    static constexpr int kRetries = 10;

    CUseTextPopBase();
    ~CUseTextPopBase() override;

    std::shared_ptr<platform::NamedThread> getThread() const { return m_Thread; }

    // Script thread: the thread bodies.
    void doUseScriptByChar();
    virtual void doShowText();
    void doShowText2();

    // Main thread: starting and stopping.
    void startThread(ThreadBody body);
    void startThread();
    void startThread2();
    void checkAndStartThread();
    void checkAndStartThread2();
    void stopThread();
    void clearAllData();
    virtual void stopThreadAndClearData();
    // Main thread: whether a run is going: its start was asked for and it has
    // neither ended nor been stopped, and it does not wait at the prompt of
    // the interactive interpreter.
    bool isRunGoing() const { return m_RunLive && !m_AtPrompt; }
    // The interactive interpreter goes on from its prompt (commands came).
    void leavePrompt();

    // Typed line hand-over (script thread, under the lock).
    void copyTheEnterSpace(bool dropNewline);
    virtual const QByteArray& getTheCopyEnterSpace();
    bool isEnterEnd();

    // Output: shows the text, then moves the prompt boundary to the end.
    virtual void printStrOnDefInterface(const QString& text);
    // Shows the pending output: as much as fits in one turn of the event
    // loop, the rest on the next turns (all of it at once when asked).
    void doForPrintChat();
    void showPendingOutput(bool all);
    void printStrOnMainThread(const QString& text);
    // The same with the text's newlines counted already (by the run's thread).
    void printStrOnMainThread(const QString& text, qint64 lines);
    void printChar(const QByteArray& utf8);
    // Script thread: a picture the run sent, shown after the output before it.
    // The image may be smaller than the picture's own size.
    void printPicture(const QImage& image, QSize size);

    // Input arming: the prompt boundary goes to the end of the shown text.
    virtual void changeStartCopyText();
    virtual void doInitForEnter(bool showKeyboard);
    void initForEnter(bool showKeyboard);

    // Accessors (the lock guards the typed line and the armed flag).
    QString getNeedShowStr() const;
    void setNeedShowStr(const QString& text);
    QString getFullPath() const;
    void setFullPath(const QString& path);
    QString getEnterSpaceForInput() const;
    void setEnterSpaceForInput(const QString& line);
    bool getEnterCharStartOrEnd() const;
    void setEnterCharStartOrEnd(bool armed);
    qint64 getEnterStartCopyTextLeng() const { return m_EnterStartCopyTextLeng; }
    void setEnterStartCopyTextLeng(qint64 length) { m_EnterStartCopyTextLeng = length; }
    QString getCopyShowStr() const { return m_CopyShowStr.join(QString()).mid(m_CopyShowStrOffset); }
    double getCopyShowStrTimer() const { return m_CopyShowStrTimer; }
    std::mutex& threadCondition() const { return m_ThreadCondition; }

    // What the interpreter glue asks of the runner it talks to (script thread).
    // The calling thread is not this runner's current script thread.
    bool isStopFor(const platform::NamedThread* caller) const;
    virtual bool isThreadEndFor(const platform::NamedThread* caller) const;
    // Copies the typed line into the buffer under the lock and returns it.
    virtual QByteArray takeEnterSpace(bool dropNewline);
    virtual bool hasCommands() { return false; }
    virtual QByteArray takeConsoleCommand() { return QByteArray(); }
    // Main thread: sets the typed line and wakes the waiting run.
    void changeTheEnterSpaceLocked(const QString& line);
    void setEnterCharStartOrEndLocked(bool armed);
    void wakeRun();

    // Seconds since 1970; tests inject their own clock.
    static double now();
    static void setClockForTesting(std::function<double()> clock);

protected:
    // Main thread: isRunGoing() changed.
    virtual void runGoingChanged(bool) {}
    // Where the runner's output goes: appends to the shown text, and its
    // length in UTF-16 units (nothing and 0 without a view).
    virtual void showOutput(const QString&) {}
    virtual qint64 shownTextLength() const { return 0; }
    // A view that keeps only the last lines of the output: the lines and
    // units it holds at most, and keeps after making way for new output (0:
    // it keeps all). Pending output past that bound is not shown whole: the
    // view drops all it shows and counts the lines passed over
    // (dropShownOutput) before the rest comes.
    struct OutputBound {
        qint64 maxLines = 0;
        qint64 maxUnits = 0;
        qint64 keptLines = 0;
        qint64 keptUnits = 0;
    };
    virtual OutputBound outputBound() const { return {}; }
    virtual void dropShownOutput(qint64) {}
    // Main thread: output is left to show on later turns (true), or all
    // of it is shown (false); told on each change.
    virtual void outputWaiting(bool) {}
    // Main thread: shows a picture the run sent; here as a line naming its
    // size, for views that show no pictures.
    virtual void showRunPicture(const QImage& image, QSize size);
    // Main thread: the run ended while it asked for a line: the keyboard it
    // raised goes (nothing here).
    virtual void dropInputKeyboard() {}
    // The next piece of the pending output to show (never cut inside a character).
    QString takePendingSlice(qint64 maxLines);
    // Passes over the oldest pending lines that the view would drop anyway.
    void passOverDroppedOutput();
    bool outputAtRest() const;
    void prepareNextRunWhenShown();
    // Sets the prompt boundary at the end of the text and arms input.
    void armInput();
    void endInputLine();
    void setOutputWaiting(bool waiting);
    void startWaiting(const char* key, int& counter, void (CUseTextPopBase::*again)(), void (CUseTextPopBase::*start)());
    void setRunState(bool live, bool atPrompt);

    std::shared_ptr<platform::NamedThread> m_Thread;
    std::atomic<const platform::NamedThread*> m_ThreadId{nullptr};
    std::shared_ptr<CRunSignal> m_ThreadSignal;
    mutable std::mutex m_ThreadCondition;
    QString m_NeedShowStr;
    QString m_FullPath;
    QString m_EnterSpaceForInput;
    QByteArray m_CopyEnterSpace; // the typed line as the run receives it, whole
    bool m_EnterCharStartOrEnd = false;
    qint64 m_EnterStartCopyTextLeng = 0;
    QStringList m_CopyShowStr; // output not shown yet, in chunks
    QList<qint64> m_CopyShowStrChunkLines; // newlines of each chunk not shown yet
    qsizetype m_CopyShowStrOffset = 0; // units of the first chunk already shown
    qint64 m_CopyShowStrUnits = 0;     // pending units and lines (newlines)
    qint64 m_CopyShowStrLines = 0;
    qint64 m_PassedOverLines = 0;      // lines passed over, not yet told to the view
    bool m_PassedOver = false;
    bool m_PassingOver = false;        // output of the run was passed over
    std::atomic<qint64> m_PrintAhead{0}; // units posted to the main thread, not taken yet
    bool m_ArmAfterOutput = false;     // input is armed once the pending output is shown
    double m_CopyShowStrTimer = 0;
    bool m_CopyShowStrScheduled = false;
    // The run has ended: what waits is all the output there is.
    bool m_OutputEnded = false;
    bool m_OutputWaiting = false;
    int m_CheckAndStartThread = 0;
    int m_CheckAndStartThread2 = 0;
    bool m_RunLive = false;
    bool m_AtPrompt = false;
    quint64 m_RunSerial = 0; // counts the started threads
};
