#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "media/screens/CAvAudioManager.h"

#include <QStringList>
#include <QTimer>

class QLineEdit;
class QScrollArea;
namespace platform {
class VolumeView;
class Button;
class Label;
class PickerView;
class Switch;
}

// The tip-sound page: tips on or off, the recorded tips and the built-in
// one to play and choose, recording a new tip (15 s at most), deleting one
// or all recordings and their folder in the file manager.
class CVoiceController : public CBaseViewController, public CAvAudioManagerDelegate, public CNotifyDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxRecordMs = 15000;

    static CVoiceController* createVoiceController();
    explicit CVoiceController(const QString& nibName = QStringLiteral("CVoiceController"), QObject* parent = nullptr);
    ~CVoiceController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;

    void startSpeak();
    void endSpeak();
    void playVoice();
    void useVoice();
    void openVoice();
    void deleteRecord();
    void deleteAllRecord();
    void openFileSystem();
    void finishRecorder(const QString& fullPath) override;
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    // The listed rows and the file each stands for ("tips.aif" for the
    // built-in row); an empty name for a row out of range.
    void reloadVoices();
    QString fileForRow(int row) const;
    // The proposed name of the next recording.
    QString proposeName();
    // Whether a tip name stays a plain file name inside the sound folder.
    static bool isVoiceFileName(const QString& name);

    platform::Switch* m_SoundSwitch = nullptr;
    platform::Label* m_ChooseSoundLabel = nullptr;
    platform::PickerView* m_SoundPicker = nullptr;
    platform::Button* m_PlayChooseSoundButton = nullptr;
    platform::Button* m_ChooseSoundButton = nullptr;
    platform::Label* m_RecorderSoundLabel = nullptr;
    QLineEdit* m_RecorderSoundNameTextField = nullptr;
    platform::Button* m_StartOrStopRecordButton = nullptr;
    platform::Button* m_DeleteButton = nullptr;
    platform::Button* m_DeleteAllButton = nullptr;
    platform::Button* m_VoiceFileButton = nullptr;
    platform::Label* m_NoDeviceLabel = nullptr;
    // The area of the system volume slider, and the slider filling it.
    QWidget* m_VoiceSizeView = nullptr;
    platform::VolumeView* m_pVolumeView = nullptr;
    QScrollArea* m_ScrollView = nullptr;
    QStringList m_AllVoices;
    quint8 m_DeleteType = 0;
    QTimer m_EndSpeakTimer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void doStartSpeak();
    void showDeviceState();
};
