#pragma once
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>

class QWidget;

// Hears how a screen recording ended.
class THCaptureDelegate {
public:
    virtual ~THCaptureDelegate() = default;
    // The movie is complete at the path.
    virtual void recordingFinished(const QString& path) { (void)path; }
    // Nothing usable was recorded (the encoder or the disk failed).
    virtual void recordingFaild(const QString& path) { (void)path; }
};

// The one screen recorder: films the app's window 40 times a second into a
// silent H.264 QuickTime movie. The window is drawn on the main thread; the
// frames are encoded and written in order on the recording's own worker. A
// tick that finds the worker holding every frame picture is skipped, so the
// recorder never falls behind. Frames carry their real capture time. The
// movie is written beside the app's temporary files and moved to its path
// only once it is complete, so the path holds a playable movie or nothing.
class THCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameRate = 40;

    static THCapture* createOnlyCapture(THCaptureDelegate* delegate);
    static THCapture* getCapture();
    static void clearCapture();
    // When a recording runs: hides the recording notice and stops it; the
    // delegate hears when the movie is finished.
    static void checkAndDoStopRecording();
    // The same without telling the delegate.
    static void checkAndDoStopRecordingClearDelegate();

    // The movie's frame size for a window of the size in points, and its
    // average bit rate in bits a second.
    static QSize movieSize(const QSizeF& layer);
    static qint64 movieBitRate(const QSize& size);

    // False when a recording runs, there is no window to film, or the
    // movie cannot be made.
    bool startRecording(const QString& path);
    void stopRecording();
    bool isInRecording() const { return m_Recording; }
    // Whether a stopped recording is still being written.
    bool isFinishing() const { return !m_Finishing.empty(); }
    // Completes every stopped recording now (the app is quitting).
    void waitForFinished();

    THCaptureDelegate* delegate() const { return m_Delegate; }
    void setDelegate(THCaptureDelegate* delegate) { m_Delegate = delegate; }
    QWidget* captureLayer() const { return m_CaptureLayer; }
    void setCaptureLayer(QWidget* layer) { m_CaptureLayer = layer; }
    // Milliseconds of a steady clock (tests drive time themselves).
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // Ticks of the current or last recording: filmed, and skipped because
    // the worker still held every frame picture.
    int framesTaken() const { return m_Taken; }
    int framesSkipped() const { return m_Skipped; }
    // Main-thread time spent drawing the frames taken, in nanoseconds.
    qint64 drawNanoseconds() const { return m_DrawNs; }

    // One frame tick (the timer's action).
    void drawFrame();

    ~THCapture() override;

signals:
    // A recording ended and its movie is complete (ok) or gone.
    void recordingDone(const QString& path, bool ok);

private:
    struct Session;
    THCapture();
    void createTimer();
    void stopTimer();
    bool setUpWriter();
    void completeRecordingSession();
    void doFinishWriting(int sessionId);
    void writingFailed(int sessionId);

    QPointer<QWidget> m_CaptureLayer;
    THCaptureDelegate* m_Delegate = nullptr;
    QTimer* m_Timer = nullptr;
    Clock m_Clock;
    bool m_Recording = false;
    qint64 m_StartedAt = 0;
    QString m_RecordFullPath;
    int m_Taken = 0;
    int m_Skipped = 0;
    qint64 m_LastFrameTime = -1; // since the start, of the last frame taken
    qint64 m_DrawNs = 0;
    std::unique_ptr<Session> m_Session;
    std::list<std::unique_ptr<Session>> m_Finishing;
};
