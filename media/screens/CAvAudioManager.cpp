/*
 * Keeps one shared manager that records the default input to a WAVE file and plays one short sound
 * at a time. For a recording it starts the voice manager's audio session, opens a writer, stores
 * the path in the user defaults and lets a QAudioSource push samples into the writer; stopRecorder
 * undoes this and reports the path to the delegate and to the one-time callback. The stored path
 * lets repairLeftRecording find a file that was never closed. A separate object turns the loss and
 * return of the output device into interruption signals.
 */
#include "media/screens/CAvAudioManager.h"

#include "appearance/CMBProgressHUD.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CAudioPages.h"
#include "media/screens/CVoiceManager.h"
#include "media/screens/CWaveFileWriter.h"
#include "platform/widgets/IdleTimer.h"
#include "platform/core/UserDefaults.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSource>
#include <QDebug>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {
// The recording in progress, so that a launch after the app ended while
// recording can fix its header.
const QString kOpenRecordingKey = CAudioPages::openRecordingKey();
// Set by setAudioSession and cleared by setAudioSessionForPlay; while it is true, further
// setAudioSession calls do nothing.
bool g_IsSessionForRecord = false;
CAvAudioManager* g_AvAudioManager = nullptr;

void showCreateError() { CMBProgressHUD::showHudAutoHideWithText(QStringLiteral("Error:create Audio Recorder ")); }
} // namespace

void CAvAudioManager::setAudioSession()
{
    if (g_IsSessionForRecord)
        return;
    g_IsSessionForRecord = true;
    CVoiceManager* voice = CVoiceManager::getVoiceManager();
    if (!voice->m_IsOtherAppPlaying)
        voice->setAudioActive(true);
}

void CAvAudioManager::setAudioSessionForPlay() { g_IsSessionForRecord = false; }

bool CAvAudioManager::isAudioSessionForRecord() { return g_IsSessionForRecord; }

CAudioSessionInterruption* CAvAudioManager::audioSessionInterruption()
{
    // Made on first use and kept for the life of the process. Its constructor notes the default
    // output of that moment, so a device lost earlier begins no interruption.
    static CAudioSessionInterruption* interruption = new CAudioSessionInterruption;
    return interruption;
}

CAudioSessionInterruption::CAudioSessionInterruption(QObject* parent)
    : QObject(parent), m_Devices(new QMediaDevices(this)), m_Output(QMediaDevices::defaultAudioOutput().id())
{
    connect(m_Devices, &QMediaDevices::audioOutputsChanged, this, &CAudioSessionInterruption::outputsChanged);
}

// Compares device ids, not positions in the list. If output A was the default and disappears, an
// interruption begins and A is remembered; a new default B does not end it, only A's return or a
// direct endInterruption does. An interruption begun by a direct call has no remembered device, so
// device changes never end it.
void CAudioSessionInterruption::outputsChanged()
{
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    auto present = [&outputs](const QByteArray& id) {
        return std::any_of(outputs.begin(), outputs.end(), [&id](const QAudioDevice& d) { return d.id() == id; });
    };
    if (!m_Interrupted && !m_Output.isEmpty() && !present(m_Output)) {
        const QByteArray lost = m_Output;
        beginInterruption();
        // Set after beginInterruption because that call clears m_Lost. The local copy is needed
        // since a listener that ends the interruption at once would overwrite m_Output.
        m_Lost = lost;
    } else if (m_Interrupted && !m_Lost.isEmpty() && present(m_Lost)) {
        endInterruption();
    }
    // Follows changes of the default device, but only while uninterrupted.
    if (!m_Interrupted)
        m_Output = QMediaDevices::defaultAudioOutput().id();
}

void CAudioSessionInterruption::beginInterruption()
{
    if (m_Interrupted)
        return;
    m_Interrupted = true;
    m_Lost.clear();
    Q_EMIT interruptionBegan();
}

void CAudioSessionInterruption::endInterruption()
{
    if (!m_Interrupted)
        return;
    // The state is complete before the signal goes out, so listeners see isInterrupted as false,
    // and the next loss is judged against the present default output.
    m_Interrupted = false;
    m_Lost.clear();
    m_Output = QMediaDevices::defaultAudioOutput().id();
    Q_EMIT interruptionEnded();
}

CAvAudioManager* CAvAudioManager::getAvAudioManagerInstance(CAvAudioManagerDelegate* delegate)
{
    if (!g_AvAudioManager)
        g_AvAudioManager = new CAvAudioManager;
    // Both receivers are replaced, so calling this during a recordToFile recording drops its
    // callback. The delegate is a plain pointer: its owner must replace it here before it is
    // destroyed.
    g_AvAudioManager->m_Delegate = delegate;
    g_AvAudioManager->m_Finished = nullptr;
    return g_AvAudioManager;
}

bool CAvAudioManager::recordToFile(const QString& fullPath, QWidget* hudView,
                                   const std::function<void(const QString& fullPath)>& finished)
{
    CAvAudioManager* manager = getAvAudioManagerInstance(nullptr);
    setAudioSession();
    // Told also when the recording ends as soon as it starts.
    manager->m_Finished = finished;
    manager->startRecorderFullPath(fullPath, hudView);
    // No recorder has two possible causes. If m_Finished is still set, the recording never began,
    // and the session is released here without a callback. If stopRecorder already ran, it emptied
    // m_Finished and told the caller, so the result is true.
    if (!manager->hasRecorder() && manager->m_Finished) {
        manager->m_Finished = nullptr;
        // A player paused for the recording plays on.
        CVoiceManager::getVoiceManager()->stopAudioSession();
        setAudioSessionForPlay();
        return false;
    }
    return true;
}

CAvAudioManager* CAvAudioManager::getAvAudioManagerInstance() { return g_AvAudioManager; }

CAvAudioManager::CAvAudioManager() : m_RecorderSetting(setAudioRecorderLinePCM()) {}

void CAvAudioManager::repairLeftRecording()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString path = defaults.value(kOpenRecordingKey).toString();
    if (path.isEmpty())
        return;
    // Another recording of this process is still being written.
    if (g_AvAudioManager && g_AvAudioManager->getRecorderFullPath() == path)
        return;
    if (QFile::exists(path) && !CWaveFileWriter::repair(path))
        qWarning() << "recording left open could not be repaired:" << path;
    // Removed even when the file is missing or the repair failed, so the same path is not tried at
    // every launch.
    defaults.remove(kOpenRecordingKey);
}

QVariantMap CAvAudioManager::setAudioRecorderLinePCM()
{
    return {{QStringLiteral("format"), QStringLiteral("lpcm")},
            {QStringLiteral("sampleRate"), 44100},
            {QStringLiteral("channels"), 2},
            {QStringLiteral("bitsPerSample"), 16},
            {QStringLiteral("bigEndian"), false},
            {QStringLiteral("float"), false}};
}

QVariantMap CAvAudioManager::setAudioRecorderOtherFormat(const QString& format)
{
    // Starts from the linear PCM settings, so rate, channels and sample size stay the same and
    // only the format name and two quality entries differ.
    QVariantMap settings = setAudioRecorderLinePCM();
    settings.insert(QStringLiteral("format"), format);
    settings.insert(QStringLiteral("encoderQuality"), 0);
    settings.insert(QStringLiteral("converterQuality"), 0);
    return settings;
}

QAudioFormat CAvAudioManager::recorderFormat(const QVariantMap& settings)
{
    // Reads only the rate, the channel count and the float flag. The format name, bitsPerSample
    // and bigEndian have no effect here; anything not float becomes Int16.
    QAudioFormat f;
    f.setSampleRate(settings.value(QStringLiteral("sampleRate")).toInt());
    f.setChannelCount(settings.value(QStringLiteral("channels")).toInt());
    f.setSampleFormat(settings.value(QStringLiteral("float")).toBool() ? QAudioFormat::Float : QAudioFormat::Int16);
    return f;
}

void CAvAudioManager::showHud(QWidget* view)
{
    if (!view)
        return;
    // The QPointer turns null when a parent view deletes the HUD with it, and a new one is then
    // made. An existing HUD is moved to the new view, and since setParent hides a widget, the show
    // call below is needed in that case too.
    if (!m_PoVoiceHud) {
        m_PoVoiceHud = new POVoiceHUD(view);
        m_PoVoiceHud->delegate = this;
    } else {
        m_PoVoiceHud->setParent(view);
        m_PoVoiceHud->setGeometry(view->rect());
    }
    platform::IdleTimer::current()->setIdleTimerDisabled(true);
    m_PoVoiceHud->show();
    m_PoVoiceHud->raise();
}

void CAvAudioManager::hideHud()
{
    if (m_PoVoiceHud) {
        m_PoVoiceHud->stopTimer();
        m_PoVoiceHud->hide();
        // Deferred deletion lets this run from inside one of the HUD's own methods.
        m_PoVoiceHud->deleteLater();
        m_PoVoiceHud = nullptr;
    }
    // Runs without a HUD as well, so each finished recording gives the idle timer back.
    platform::IdleTimer::current()->setIdleTimerDisabled(false);
}

// Prepares a recording without starting it. An earlier recording is closed first, without telling
// the delegate or the callback. The writer must open its file before the source is made, and on
// failure neither member is set, which is how recordToFile recognises a failed start.
bool CAvAudioManager::setAVAudioRecorderWithFullPath(const QString& path)
{
    closeRecorder();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        CMBProgressHUD::showHudAutoHideWithText(CLanguageManager::getGlobalValueByKey(QStringLiteral("noAudioInput")));
        return false;
    }
    const QAudioFormat format = recorderFormat(m_RecorderSetting);
    auto* writer = new CWaveFileWriter(path, format, this);
    if (!writer->openFile()) {
        delete writer;
        showCreateError();
        return false;
    }
    m_AudioRecorder = writer;
    m_Source = new QAudioSource(device, format, this);
    // A source that stops by itself (device gone, disk full) ends the
    // recording with what was written.
    connect(m_Source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // An ordinary stop carries no error and is ignored here. closeRecorder also clears
        // m_Source and disconnects before it stops the source, so this handler cannot start a
        // second shutdown.
        if (state == QAudio::StoppedState && m_Source && m_Source->error() != QAudio::NoError && m_AudioRecorder) {
            qWarning() << "recording stopped:" << m_Source->error();
            if (m_PoVoiceHud)
                m_PoVoiceHud->stopRecorderDoBase();
            else
                stopRecorder();
        }
    });
    // Stored once the file is open and removed by closeRecorder, so the key outlasts the process
    // only if the recording was not closed.
    platform::UserDefaults::standard().setValue(kOpenRecordingKey, path);
    return true;
}

bool CAvAudioManager::setAVAudioRecorder(const QString& fileName)
{
    return setAVAudioRecorderWithFullPath(CFunction::getSaveSoundPath(fileName));
}

void CAvAudioManager::startRecorderFullPath(const QString& path, QWidget* hudView)
{
    CVoiceManager::getVoiceManager()->startAudioSession();
    if (!setAVAudioRecorderWithFullPath(path))
        return;
    if (hudView)
        showHud(hudView);
    // Started last, with the HUD already up: a source that fails at once then finds m_PoVoiceHud
    // set and ends through it.
    m_Source->start(m_AudioRecorder);
}

void CAvAudioManager::startRecorder(const QString& fileName, QWidget* hudView)
{
    startRecorderFullPath(CFunction::getSaveSoundPath(fileName), hudView);
}

void CAvAudioManager::restartRecorder()
{
    // Acts only on a paused source; a stopped one is not started again.
    if (m_Source && m_Source->state() == QAudio::SuspendedState)
        m_Source->resume();
}

void CAvAudioManager::pauseRecorder()
{
    if (m_Source && m_Source->state() != QAudio::StoppedState)
        m_Source->suspend();
}

// Takes the recording apart without reporting it; stopRecorder adds the reports. It may be called
// with nothing open.
void CAvAudioManager::closeRecorder()
{
    if (m_Source) {
        QAudioSource* source = m_Source;
        // Cleared and disconnected before the stop, so the state change reaches no handler. The
        // source also stops before the writer closes, as it writes into it, and deleteLater allows
        // a call from the source's own signal.
        m_Source = nullptr;
        source->disconnect(this);
        source->stop();
        source->deleteLater();
    }
    if (m_AudioRecorder) {
        CWaveFileWriter* writer = m_AudioRecorder;
        m_AudioRecorder = nullptr;
        writer->close();
        writer->deleteLater();
        platform::UserDefaults::standard().remove(kOpenRecordingKey);
    }
}

void CAvAudioManager::stopRecorder()
{
    if (!m_AudioRecorder)
        return;
    // Path and cancel mark are read first because closeRecorder lets go of the writer that holds
    // them.
    const QString path = m_AudioRecorder->path();
    const bool cancelled = m_AudioRecorder->property("cancelled").toBool();
    closeRecorder();
    if (cancelled)
        QFile::remove(path);
    hideHud();
    // A cancelled recording is reported in the same way, with the path of a file that was just
    // removed, so receivers should check that it exists.
    if (m_Delegate)
        m_Delegate->finishRecorder(path);
    // Taken out of the member before the call, so it runs at most once for a recording.
    if (const std::function<void(const QString&)> finished = std::exchange(m_Finished, nullptr))
        finished(path);
    CVoiceManager::getVoiceManager()->stopAudioSession();
    setAudioSessionForPlay();
}

void CAvAudioManager::cancelRecorderFile()
{
    if (m_AudioRecorder)
        m_AudioRecorder->setProperty("cancelled", true);
}

QString CAvAudioManager::getRecorderFullPath() const { return m_AudioRecorder ? m_AudioRecorder->path() : QString(); }

void CAvAudioManager::doCloseInterface()
{
    if (!m_AudioRecorder)
        return;
    // With a HUD showing, the HUD ends the recording, as it does when the source fails.
    if (m_PoVoiceHud)
        m_PoVoiceHud->stopRecorderDoBase();
    else
        stopRecorder();
}

bool CAvAudioManager::isInRecording() const
{
    // False while paused, although hasRecorder stays true.
    return m_Source && m_AudioRecorder
        && (m_Source->state() == QAudio::ActiveState || m_Source->state() == QAudio::IdleState);
}

// A HUD that asks after the recorder has closed gets -160.
float CAvAudioManager::averagePowerForChannel() { return m_AudioRecorder ? m_AudioRecorder->averagePower() : -160.f; }

// Loads a sound without playing it. The previous player is dropped first, so after a false result
// there is no player at all. The output object is a child of the player and is deleted with it.
bool CAvAudioManager::setAvAudioPlayer(const QString& fileName)
{
    forgetPlayer();
    const QString path = CFunction::getSoundFullPath(fileName);
    if (fileName.isEmpty() || !QFile::exists(path) || QMediaDevices::defaultAudioOutput().isNull())
        return false;
    m_AudioPlayer = new QMediaPlayer(this);
    m_PlayerOutput = new QAudioOutput(m_AudioPlayer);
    m_AudioPlayer->setAudioOutput(m_PlayerOutput);
    QMediaPlayer* player = m_AudioPlayer;
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus status) {
        // The captured pointer is compared with the current player, so a late signal from a
        // replaced player cannot end its successor or release the session.
        if (status == QMediaPlayer::EndOfMedia && player == m_AudioPlayer) {
            forgetPlayer();
            CVoiceManager::getVoiceManager()->stopAudioSession();
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this, player](QMediaPlayer::Error, const QString& text) {
        qWarning() << "tip sound:" << text;
        if (player == m_AudioPlayer) {
            forgetPlayer();
            CVoiceManager::getVoiceManager()->stopAudioSession();
        }
    });
    m_AudioPlayer->setSource(QUrl::fromLocalFile(path));
    return true;
}

void CAvAudioManager::startPlay(const QString& fileName)
{
    CVoiceManager::getVoiceManager()->startAudioSession();
    if (!setAvAudioPlayer(fileName)) {
        // setAvAudioPlayer gives one false for an empty name, a missing file or no output device,
        // so the device is checked again to pick the message.
        if (QMediaDevices::defaultAudioOutput().isNull())
            CMBProgressHUD::showHudAutoHideWithText(
                CLanguageManager::getGlobalValueByKey(QStringLiteral("noAudioOutput")));
        else
            showCreateError();
        return;
    }
    m_AudioPlayer->play();
}

void CAvAudioManager::pausePlay()
{
    // The player and the audio session are kept; only stopPlay, the end of the sound or an error
    // releases them.
    if (m_AudioPlayer)
        m_AudioPlayer->pause();
}

void CAvAudioManager::stopPlay()
{
    forgetPlayer();
    CVoiceManager::getVoiceManager()->stopAudioSession();
}

bool CAvAudioManager::isPlaying() const
{
    return m_AudioPlayer && m_AudioPlayer->playbackState() == QMediaPlayer::PlayingState;
}

void CAvAudioManager::forgetPlayer()
{
    if (!m_AudioPlayer)
        return;
    QMediaPlayer* player = m_AudioPlayer;
    // The members are cleared and the signals cut before the stop, so stopping runs neither
    // handler. Deletion is deferred because those handlers call this from the player's own
    // signals.
    m_AudioPlayer = nullptr;
    m_PlayerOutput = nullptr;
    player->disconnect(this);
    player->stop();
    player->deleteLater();
}
