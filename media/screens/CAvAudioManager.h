#pragma once
#include "media/screens/CWaveFileWriter.h"
#include "media/screens/POVoiceHUD.h"

#include <QAudioFormat>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class QAudioOutput;
class QAudioSource;
class QMediaDevices;
class QMediaPlayer;

// The audio session's interruptions. A desktop sends no interruption
// notice, so the default output device going away begins one and that
// device coming back ends it, as far as Qt reports device changes (Qt 6.4
// with PulseAudio reports none). Main thread only.
class CAudioSessionInterruption : public QObject {
    Q_OBJECT
public:
    explicit CAudioSessionInterruption(QObject* parent = nullptr);
    bool isInterrupted() const { return m_Interrupted; }
    // Each signal is sent once per interruption: a second begin, or an end
    // without a begin, does nothing.
    void beginInterruption();
    void endInterruption();

Q_SIGNALS:
    void interruptionBegan();
    void interruptionEnded();

private:
    void outputsChanged();

    QMediaDevices* m_Devices = nullptr;
    // The default output while nothing is interrupted, and the one whose
    // loss began the interruption.
    QByteArray m_Output;
    QByteArray m_Lost;
    bool m_Interrupted = false;
};

// Told when a recording has stopped, with the recorded file's full path.
class CAvAudioManagerDelegate {
public:
    virtual ~CAvAudioManagerDelegate() = default;
    virtual void finishRecorder(const QString& fullPath) { Q_UNUSED(fullPath); }
};

// The app's one recorder and one short-sound player. Recordings are linear
// PCM WAVE files (44.1 kHz, 2 channels, 16 bits) made from the default
// input device; while one runs the recording HUD may cover a view.
class CAvAudioManager : public QObject, public POVoiceHUDDelegate {
    Q_OBJECT
public:
    static void setAudioSession();
    static void setAudioSessionForPlay();
    static bool isAudioSessionForRecord();
    // The session's interruptions (made on the first call).
    static CAudioSessionInterruption* audioSessionInterruption();
    // The instance (made on the first call) with its delegate replaced.
    static CAvAudioManager* getAvAudioManagerInstance(CAvAudioManagerDelegate* delegate);
    // The instance or null; the delegate stays.
    static CAvAudioManager* getAvAudioManagerInstance();
    // Records into the file with the HUD over the view; instead of a
    // delegate, `finished` is told the path once the recording stopped.
    // False, with the reason shown, when the recording cannot start.
    static bool recordToFile(const QString& fullPath, QWidget* hudView,
                             const std::function<void(const QString& fullPath)>& finished);
    // Fixes the header of a recording the app did not stop (it ended while
    // recording); run at launch.
    static void repairLeftRecording();

    void showHud(QWidget* view);
    void hideHud();
    static QVariantMap setAudioRecorderLinePCM();
    static QVariantMap setAudioRecorderOtherFormat(const QString& format);
    // The recorder's sample format made from the settings.
    static QAudioFormat recorderFormat(const QVariantMap& settings);

    bool setAVAudioRecorderWithFullPath(const QString& path);
    bool setAVAudioRecorder(const QString& fileName);
    void startRecorderFullPath(const QString& path, QWidget* hudView);
    void startRecorder(const QString& fileName, QWidget* hudView);
    void restartRecorder();
    void pauseRecorder();
    void stopRecorder();
    // Deletes the file being recorded (the HUD's cancel); the recording
    // then stops as usual.
    void cancelRecorderFile();
    QString getRecorderFullPath() const;
    void doCloseInterface();
    bool isInRecording() const;
    bool hasRecorder() const { return m_AudioRecorder; }
    float averagePowerForChannel() override;

    bool setAvAudioPlayer(const QString& fileName);
    void startPlay(const QString& fileName);
    void pausePlay();
    void stopPlay();
    bool isPlaying() const;

    QPointer<CWaveFileWriter> m_AudioRecorder;
    QPointer<QMediaPlayer> m_AudioPlayer;
    QVariantMap m_RecorderSetting;
    QPointer<POVoiceHUD> m_PoVoiceHud;
    CAvAudioManagerDelegate* m_Delegate = nullptr;
    std::function<void(const QString& fullPath)> m_Finished;

private:
    CAvAudioManager();
    void closeRecorder();
    void forgetPlayer();

    QPointer<QAudioSource> m_Source;
    QPointer<QAudioOutput> m_PlayerOutput;
};
