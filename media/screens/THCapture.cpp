#include "media/screens/THCapture.h"

#include "appearance/CNotifyController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/media/MovieWriter.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Window.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// One recording: its movie, a few frame pictures and the worker that
// encodes. A picture is either free (the main thread may take one and draw
// into it) or queued for the worker (which alone reads it until it gives it
// back). With every picture in the worker's hands a tick is skipped, so the
// recorder rides out a slow frame or two but never falls behind.
struct THCapture::Session {
    static constexpr int kPictures = 4;
    struct Queued {
        int picture;
        qint64 time;
    };
    int id = 0;
    QString finalPath;
    QString partPath;
    platform::MovieWriter writer;
    QImage pictures[kPictures];
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable wake;
    std::vector<int> free;      // under lock
    std::deque<Queued> queued;  // under lock
    bool stop = false;          // under lock
    bool ok = false;            // set by the worker before it ends
    std::thread worker;

    // A free picture for the main thread, or -1.
    int takePicture()
    {
        std::lock_guard<std::mutex> l(lock);
        if (free.empty())
            return -1;
        const int p = free.back();
        free.pop_back();
        return p;
    }
    void queue(int picture, qint64 time)
    {
        {
            std::lock_guard<std::mutex> l(lock);
            queued.push_back({picture, time});
        }
        wake.notify_one();
    }

    void run(THCapture* owner)
    {
        for (;;) {
            std::unique_lock<std::mutex> l(lock);
            wake.wait(l, [this] { return !queued.empty() || stop; });
            if (queued.empty())
                break;
            const Queued next = queued.front();
            queued.pop_front();
            l.unlock();
            if (!failed.load() && !writer.addFrame(pictures[next.picture], next.time)) {
                qWarning().noquote() << "Warning:  Unable to write buffer to video:" << writer.errorString();
                failed.store(true);
                QMetaObject::invokeMethod(owner, [owner, sid = id] { owner->writingFailed(sid); },
                                          Qt::QueuedConnection);
            }
            l.lock();
            free.push_back(next.picture);
        }
        // A failed movie is removed by the writer.
        ok = writer.finish();
        if (ok) {
            // Only a complete movie reaches its name.
            QFile::remove(finalPath);
            if (!QFile::rename(partPath, finalPath)) {
                qWarning().noquote() << "Could not move the recording to" << finalPath;
                QFile::remove(partPath);
                ok = false;
            }
        }
        QMetaObject::invokeMethod(owner, [owner, sid = id] { owner->doFinishWriting(sid); }, Qt::QueuedConnection);
    }
};

namespace {

THCapture*& captureInstance()
{
    static THCapture* capture = nullptr;
    return capture;
}

qint64 steadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

int nextSessionId()
{
    static int id = 0;
    return ++id;
}

// Unfinished movies of earlier runs of the app (one that ended without
// finishing its recording) are of no use.
void removeStaleRecordings(const QDir& tmp)
{
    const QString ours = QStringLiteral(".recording-%1-").arg(QCoreApplication::applicationPid());
    for (const QString& name : tmp.entryList({QStringLiteral(".recording-*.mov")}, QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(ours))
            QFile::remove(tmp.filePath(name));
    }
}

} // namespace

THCapture::THCapture() : m_Clock(steadyMs) {}

THCapture::~THCapture()
{
    stopRecording();
    waitForFinished();
}

THCapture* THCapture::createOnlyCapture(THCaptureDelegate* delegate)
{
    THCapture*& capture = captureInstance();
    if (!capture) {
        capture = new THCapture();
        capture->m_CaptureLayer = CFunction::getTheKeyWindow();
    }
    capture->m_Delegate = delegate;
    return capture;
}

THCapture* THCapture::getCapture()
{
    return captureInstance();
}

void THCapture::clearCapture()
{
    delete captureInstance();
    captureInstance() = nullptr;
}

void THCapture::checkAndDoStopRecording()
{
    THCapture* capture = getCapture();
    if (!capture || !capture->isInRecording())
        return;
    CNotifyController::hideNotifyAlways();
    capture->stopRecording();
}

void THCapture::checkAndDoStopRecordingClearDelegate()
{
    if (THCapture* capture = getCapture())
        capture->m_Delegate = nullptr;
    checkAndDoStopRecording();
}

QSize THCapture::movieSize(const QSizeF& layer)
{
    int w = int(layer.width());
    const int h = int(layer.height());
    switch (w) {
    case 375: w = 384; break;
    case 414: w = 416; break;
    case 568: w = 576; break;
    case 667: w = 672; break;
    default: break;
    }
    return QSize(w, h);
}

qint64 THCapture::movieBitRate(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

void THCapture::setClock(Clock clock)
{
    m_Clock = clock ? std::move(clock) : Clock(steadyMs);
}

bool THCapture::startRecording(const QString& path)
{
    if (m_Recording)
        return false;
    if (!m_CaptureLayer)
        m_CaptureLayer = CFunction::getTheKeyWindow();
    if (!m_CaptureLayer)
        return false;
    m_RecordFullPath = path;
    if (!setUpWriter())
        return false;
    m_StartedAt = m_Clock();
    m_Taken = 0;
    m_Skipped = 0;
    m_LastFrameTime = -1;
    m_DrawNs = 0;
    m_Recording = true;
    createTimer();
    // The first frame is the window as the recording starts.
    drawFrame();
    return true;
}

bool THCapture::setUpWriter()
{
    const QSize size = movieSize(QSizeF(m_CaptureLayer->size()));
    if (QFile::exists(m_RecordFullPath) && !QFile::remove(m_RecordFullPath)) {
        qWarning().noquote() << "Could not delete old recording file at path: " << m_RecordFullPath;
        return false;
    }
    const QDir tmp(platform::PlatformPaths::tmp());
    removeStaleRecordings(tmp);
    auto session = std::make_unique<Session>();
    session->id = nextSessionId();
    session->finalPath = m_RecordFullPath;
    session->partPath = tmp.filePath(QStringLiteral(".recording-%1-%2.mov")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(session->id));
    for (int i = 0; i < Session::kPictures; ++i) {
        QImage& picture = session->pictures[i];
        picture = QImage(size, QImage::Format_RGB32);
        if (picture.isNull()) {
            qWarning() << "Context not created!";
            return false;
        }
        picture.fill(Qt::black);
        session->free.push_back(i);
    }
    if (!session->writer.open(session->partPath, size, movieBitRate(size))) {
        qWarning().noquote() << "Could not start the recording:" << session->writer.errorString();
        return false;
    }
    Session* s = session.get();
    s->worker = std::thread([s, this] { s->run(this); });
    m_Session = std::move(session);
    return true;
}

void THCapture::createTimer()
{
    if (m_Timer)
        return;
    m_Timer = new QTimer(this);
    m_Timer->setTimerType(Qt::PreciseTimer);
    m_Timer->setInterval(1000 / kFrameRate);
    connect(m_Timer, &QTimer::timeout, this, &THCapture::drawFrame);
    m_Timer->start();
}

void THCapture::stopTimer()
{
    delete m_Timer;
    m_Timer = nullptr;
}

void THCapture::drawFrame()
{
    Session* s = m_Session.get();
    if (!m_Recording || !s)
        return;
    QWidget* layer = m_CaptureLayer;
    if (!layer)
        return;
    // A tick in the millisecond of the last frame (late ticks catching up)
    // would give the movie two frames of one time: the encoder keeps the
    // first only, so it is skipped here, where it is counted.
    const qint64 time = m_Clock() - m_StartedAt;
    if (time <= m_LastFrameTime) {
        ++m_Skipped;
        return;
    }
    const int picture = s->takePicture();
    if (picture < 0) {
        ++m_Skipped;
        return;
    }
    m_LastFrameTime = time;
    QElapsedTimer drawing;
    drawing.start();
    layer->render(&s->pictures[picture]);
    m_DrawNs += drawing.nsecsElapsed();
    s->queue(picture, time);
    ++m_Taken;
}

void THCapture::stopRecording()
{
    if (!m_Recording)
        return;
    m_Recording = false;
    stopTimer();
    completeRecordingSession();
}

void THCapture::completeRecordingSession()
{
    if (!m_Session)
        return;
    {
        std::lock_guard<std::mutex> l(m_Session->lock);
        m_Session->stop = true;
    }
    m_Session->wake.notify_one();
    m_Finishing.push_back(std::move(m_Session));
}

void THCapture::writingFailed(int id)
{
    // A frame could not be written: what came before cannot be trusted
    // either, so the recording ends and leaves no file.
    if (!m_Recording || !m_Session || m_Session->id != id)
        return;
    CNotifyController::hideNotifyAlways();
    stopRecording();
}

void THCapture::doFinishWriting(int id)
{
    auto it = std::find_if(m_Finishing.begin(), m_Finishing.end(), [id](const auto& s) { return s->id == id; });
    if (it == m_Finishing.end())
        return;
    std::unique_ptr<Session> session = std::move(*it);
    m_Finishing.erase(it);
    if (session->worker.joinable())
        session->worker.join();
    const QString path = session->finalPath;
    const bool ok = session->ok;
    session.reset();
    if (!ok)
        CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("screenRecordFail")));
    emit recordingDone(path, ok);
    if (m_Delegate) {
        if (ok)
            m_Delegate->recordingFinished(path);
        else
            m_Delegate->recordingFaild(path);
    }
}

void THCapture::waitForFinished()
{
    while (!m_Finishing.empty()) {
        Session* s = m_Finishing.front().get();
        if (s->worker.joinable())
            s->worker.join();
        doFinishWriting(s->id);
    }
}
