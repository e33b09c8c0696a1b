/*
 * Runs the page for choosing, playing, recording and deleting sounds. m_AllVoices holds the .wav
 * files of the sound folder plus one last row for the built-in sound, and fileForRow turns a
 * picker row back into a file name. Playing and recording go through the shared CAvAudioManager;
 * for a recording this page becomes its delegate, and finishRecorder renews the list. The chosen
 * sound and the on/off switch are kept in CGlobals. Both delete buttons only ask, and alertAction
 * does the work according to m_DeleteType.
 */
#include "media/screens/CVoiceController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/SystemVolume.h"

#include <QAudioDevice>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaDevices>
#include <QScrollArea>

namespace {
// The name under which the built-in sound is stored and played. The picker shows a translated
// label for it, so code compares with this name and not with the row's text.
const QString kBuiltInTip = QStringLiteral("tips.aif");

QString voiceText(const char* key) { return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)); }
} // namespace

CVoiceController::CVoiceController(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent)
{
    // Limits the length of a recording: doStartSpeak starts the timer, finishRecorder stops it,
    // and if it runs out endSpeak closes the recorder.
    m_EndSpeakTimer.setSingleShot(true);
    m_EndSpeakTimer.setInterval(kMaxRecordMs);
    connect(&m_EndSpeakTimer, &QTimer::timeout, this, &CVoiceController::endSpeak);
}

CVoiceController::~CVoiceController()
{
    m_EndSpeakTimer.stop();
    if (CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance()) {
        // The recorder is closed only if this page is still the delegate, so a recording that
        // belongs to another owner goes on. Passing nullptr then takes this page off the manager,
        // which would otherwise point to a destroyed object. Playback is stopped in both cases.
        if (manager->m_Delegate == this) {
            manager->doCloseInterface();
            CAvAudioManager::getAvAudioManagerInstance(nullptr);
        }
        manager->stopPlay();
    }
}

CVoiceController* CVoiceController::createVoiceController()
{
    return new CVoiceController(CFunction::changeNibName(QStringLiteral("CVoiceController")));
}

// Accepts one plain file name, so that a path built from it stays in the sound folder. "rec.1"
// passes; an empty name, "..", ".hidden" and "a/b" do not.
bool CVoiceController::isVoiceFileName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

void CVoiceController::loadView()
{
    CBaseViewController::loadView();
    m_ScrollView = new QScrollArea(m_ContentViewForAllInterface());
    m_ScrollView->setObjectName(QStringLiteral("m_ScrollView"));
    m_ScrollView->setFrameShape(QFrame::NoFrame);
    m_ScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // The scroll area takes ownership of the content widget. The controls on it have no Qt layout;
    // viewWillLayoutSubviews places them by hand.
    m_ScrollView->setWidget(content);
    m_ScrollView->viewport()->setAutoFillBackground(false);
    m_ScrollView->setStyleSheet(QStringLiteral("QScrollArea, #qt_scrollarea_viewport, #qt_scrollarea_viewport > QWidget { background: transparent; }"));
    auto button = [content](const char* name) {
        auto* b = new platform::Button(content);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_SoundSwitch = new platform::Switch(content);
    m_SoundSwitch->setObjectName(QStringLiteral("m_SoundSwitch"));
    m_ChooseSoundLabel = new platform::Label(content);
    m_SoundPicker = new platform::PickerView(content);
    m_SoundPicker->setObjectName(QStringLiteral("m_SoundPicker"));
    m_SoundPicker->setRowHeight(40);
    m_PlayChooseSoundButton = button("m_PlayChooseSoundButton");
    m_ChooseSoundButton = button("m_ChooseSoundButton");
    m_RecorderSoundLabel = new platform::Label(content);
    m_RecorderSoundNameTextField = new QLineEdit(content);
    m_RecorderSoundNameTextField->setObjectName(QStringLiteral("m_RecorderSoundNameTextField"));
    m_StartOrStopRecordButton = button("m_StartOrStopRecordButton");
    m_DeleteButton = button("m_DeleteButton");
    m_DeleteAllButton = button("m_DeleteAllButton");
    m_VoiceFileButton = button("m_VoiceFileButton");
    m_NoDeviceLabel = new platform::Label(content);
    m_NoDeviceLabel->setObjectName(QStringLiteral("m_NoDeviceLabel"));
    m_VoiceSizeView = new QWidget(content);
    m_VoiceSizeView->setObjectName(QStringLiteral("m_VoiceSizeView"));
    connect(m_SoundSwitch, &QAbstractButton::toggled, this, &CVoiceController::openVoice);
    connect(m_PlayChooseSoundButton, &QAbstractButton::clicked, this, &CVoiceController::playVoice);
    connect(m_ChooseSoundButton, &QAbstractButton::clicked, this, &CVoiceController::useVoice);
    connect(m_StartOrStopRecordButton, &QAbstractButton::clicked, this, &CVoiceController::startSpeak);
    connect(m_DeleteButton, &QAbstractButton::clicked, this, &CVoiceController::deleteRecord);
    connect(m_DeleteAllButton, &QAbstractButton::clicked, this, &CVoiceController::deleteAllRecord);
    connect(m_VoiceFileButton, &QAbstractButton::clicked, this, &CVoiceController::openFileSystem);
    connect(m_RecorderSoundNameTextField, &QLineEdit::returnPressed, m_RecorderSoundNameTextField,
            &QWidget::clearFocus);
}

void CVoiceController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(voiceText("voice"), m_NavigationItem());
    CSkinManager::changeAllNormalTextLabel(m_ChooseSoundLabel, voiceText("pleaseChooseSound"));
    CSkinManager::changeAllNormalTextLabel(m_RecorderSoundLabel, voiceText("recordName"));
    CSkinManager::changeTextField(m_RecorderSoundNameTextField, 3);
    CSkinManager::changeButtonToNormalBorderAndText(m_PlayChooseSoundButton, voiceText("play"));
    CSkinManager::changeButtonToNormalBorderAndText(m_ChooseSoundButton, voiceText("use"));
    CSkinManager::changeButtonToNormalBorderAndText(m_StartOrStopRecordButton, voiceText("downSpeak"));
    CSkinManager::changeButtonToNormalBorderAndText(m_DeleteButton, voiceText("deleteName"));
    CSkinManager::changeButtonToNormalBorderAndText(m_DeleteAllButton, voiceText("deleteAll"));
    CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(
        m_VoiceFileButton, CImageManager::getOrCreatePubImage(QStringLiteral("node/folder_filled.png"), true));
    m_SoundSwitch->setOn(CGlobals::getGlobals()->isPlayVoice());
    m_RecorderSoundNameTextField->setText(proposeName());
    m_NoDeviceLabel->setNumberOfLines(0);
    // Made once even if this method runs again. Its holder gets its size only in the layout pass,
    // so the event filter passes each resize on to the slider.
    if (!m_pVolumeView) {
        m_pVolumeView = new platform::VolumeView(m_VoiceSizeView);
        m_pVolumeView->setObjectName(QStringLiteral("m_pVolumeView"));
        m_pVolumeView->setGeometry(m_VoiceSizeView->rect());
        m_VoiceSizeView->installEventFilter(this);
    }
    CSkinManager::changeAllNormalTextLabel(m_NoDeviceLabel, QString());
}

void CVoiceController::viewWillAppear(bool animated)
{
    CBaseViewController::viewWillAppear(animated);
    // Done on each appearance, because the folder can change while another page is on top, such as
    // the file page opened by openFileSystem.
    reloadVoices();
    showDeviceState();
}

void CVoiceController::showDeviceState()
{
    // Without a microphone or speaker the page says so; the buttons stay and
    // tell the same when pressed.
    QStringList missing;
    // The defaults are asked for each time the page appears, so a device plugged in meanwhile is
    // noticed.
    if (QMediaDevices::defaultAudioInput().isNull())
        missing << voiceText("noAudioInput");
    if (QMediaDevices::defaultAudioOutput().isNull())
        missing << voiceText("noAudioOutput");
    m_NoDeviceLabel->setText(missing.join(QLatin1Char('\n')));
    m_NoDeviceLabel->setVisible(!missing.isEmpty());
}

void CVoiceController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* page = m_ContentViewForAllInterface();
    m_ScrollView->setGeometry(page->rect());
    // The column is at most 520 wide and centred, with 20 free on each side of a narrow page. A
    // page width of 390 gives w 350 and x 20; 1000 gives w 520 and x 240.
    const int w = qMin(page->width() - 40, 520);
    const int x = (page->width() - w) / 2;
    const int half = (w - 10) / 2;
    int y = 20;
    // The note takes 44 plus a gap of 10 when shown and no room when hidden, so all rows below
    // move up.
    m_NoDeviceLabel->setGeometry(x, y, w, m_NoDeviceLabel->isVisible() ? 44 : 0);
    y += m_NoDeviceLabel->isVisible() ? 54 : 0;
    m_ChooseSoundLabel->setGeometry(x, y, w - 70, 31);
    m_SoundSwitch->setGeometry(x + w - 60, y, 60, 31);
    y += 41;
    m_SoundPicker->setGeometry(x, y, w, 160);
    y += 170;
    m_PlayChooseSoundButton->setGeometry(x, y, half, 40);
    m_ChooseSoundButton->setGeometry(x + w - half, y, half, 40);
    y += 50;
    m_VoiceSizeView->setGeometry(x, y, w, 30);
    y += 40;
    m_RecorderSoundLabel->setGeometry(x, y, w, 30);
    y += 36;
    m_RecorderSoundNameTextField->setGeometry(x, y, w - 110, 40);
    m_StartOrStopRecordButton->setGeometry(x + w - 100, y, 100, 40);
    y += 60;
    // Three buttons with gaps of 10, where the last one takes what the division leaves over. With
    // w 352 a third is 110 and the last button is 112 wide.
    const int third = (w - 20) / 3;
    m_DeleteButton->setGeometry(x, y, third, 40);
    m_DeleteAllButton->setGeometry(x + third + 10, y, third, 40);
    m_VoiceFileButton->setGeometry(x + 2 * (third + 10), y, w - 2 * (third + 10), 40);
    y += 60;
    // As tall as the longer side, so the page scrolls in landscape.
    m_ScrollView->widget()->resize(page->width(), qMax(y, qMax(page->width(), page->height())));
}

bool CVoiceController::eventFilter(QObject* watched, QEvent* event)
{
    // The volume slider fills its area whatever its size.
    if (watched == m_VoiceSizeView && event->type() == QEvent::Resize && m_pVolumeView)
        m_pVolumeView->setGeometry(m_VoiceSizeView->rect());
    return CBaseViewController::eventFilter(watched, event);
}

void CVoiceController::gotoBackDoSomething()
{
    CBaseViewController::gotoBackDoSomething();
    // Leaving the page also ends a recording in progress. The manager may not exist yet, hence the
    // check.
    if (CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance())
        manager->doCloseInterface();
}

// Builds a name such as "voice_7" when the counter gives 7.
QString CVoiceController::proposeName()
{
    return QStringLiteral("%1_%2").arg(QStringLiteral("voice")).arg(CGlobals::getGlobals()->getVoiceNum());
}

// Rebuilds the list and the picker, then selects the sound in use. A folder that cannot be listed
// counts as empty, so the built-in row is still there.
void CVoiceController::reloadVoices()
{
    m_AllVoices = CFunction::getOnePathFiles(CFunction::getSaveSoundPath(), QStringLiteral(".wav")).value_or(QStringList());
    // Must stay the last entry: fileForRow and the row search below both take the last row for the
    // built-in sound.
    m_AllVoices << voiceText("normalVoice");
    // The row maker keeps its own copy, so rows made later do not depend on changes to
    // m_AllVoices.
    const QStringList names = m_AllVoices;
    m_SoundPicker->setRows(int(names.size()), [names](int row) {
        auto* label = new platform::Label(names.value(row));
        label->setAlignment(Qt::AlignCenter);
        CSkinManager::changeNormalLabelText(label);
        return label;
    });
    const QString chosen = CGlobals::getGlobals()->getUseVoiceName();
    // With a.wav and b.wav in the folder the built-in sound is row 2, so "b.wav" gives 1 and
    // kBuiltInTip gives 2. An unknown or empty name gives -1 and no row is selected.
    const int row = chosen == kBuiltInTip ? int(m_AllVoices.size()) - 1 : int(m_AllVoices.indexOf(chosen));
    if (row >= 0)
        m_SoundPicker->selectRow(row);
}

// The reverse of the search in reloadVoices. A row outside the list gives an empty name, which the
// callers take as nothing to do.
QString CVoiceController::fileForRow(int row) const
{
    if (row < 0 || row >= m_AllVoices.size())
        return QString();
    return row == m_AllVoices.size() - 1 ? kBuiltInTip : m_AllVoices.at(row);
}

void CVoiceController::startSpeak()
{
    // The desktop asks no permission for the microphone.
    doStartSpeak();
}

void CVoiceController::doStartSpeak()
{
    CAvAudioManager::setAudioSession();
    // Both name checks come before the manager is touched, so a refused name leaves a sound that
    // is playing alone.
    const QString name = m_RecorderSoundNameTextField->text().trimmed();
    if (name.isEmpty()) {
        CMBProgressHUD::showHudAutoHideWithText(voiceText("pleaseEnterName"));
        return;
    }
    if (!isVoiceFileName(name)) {
        CMBProgressHUD::showHudAutoHideWithText(voiceText("voiceNameInvalid"));
        return;
    }
    // Makes this page the delegate, so that the finished file is reported to finishRecorder.
    // Playback stops first, or the microphone could pick it up.
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance(this);
    manager->stopPlay();
    manager->startRecorder(name + QStringLiteral(".wav"), view());
    // The limit runs only if a recorder was really made; after a failed start a timeout would
    // close something it does not belong to.
    if (manager->hasRecorder())
        m_EndSpeakTimer.start();
}

void CVoiceController::endSpeak()
{
    if (CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance())
        manager->doCloseInterface();
}

void CVoiceController::finishRecorder(const QString& fullPath)
{
    // Stopped first, so that the limit of this recording cannot cut off the next one.
    m_EndSpeakTimer.stop();
    m_RecorderSoundNameTextField->setText(proposeName());
    // reloadVoices selects the sound in use, so the new recording can be selected only after it.
    reloadVoices();
    const int row = int(m_AllVoices.indexOf(QFileInfo(fullPath).fileName()));
    if (row >= 0)
        m_SoundPicker->selectRow(row);
}

void CVoiceController::playVoice()
{
    const QString file = fileForRow(m_SoundPicker->selectedRow());
    // Playing needs no delegate, so nullptr is passed.
    if (!file.isEmpty())
        CAvAudioManager::getAvAudioManagerInstance(nullptr)->startPlay(file);
}

void CVoiceController::useVoice()
{
    const QString file = fileForRow(m_SoundPicker->selectedRow());
    if (!file.isEmpty())
        CGlobals::getGlobals()->setUseVoice(file, true);
}

void CVoiceController::openVoice() { CGlobals::getGlobals()->setIsPlayVoice(m_SoundSwitch->isChecked(), true); }

// Only notes what is to be deleted and asks; the removal waits for the answer in alertAction.
void CVoiceController::deleteRecord()
{
    m_DeleteType = 1;
    CNotify::notifyWithSureOrCancel(voiceText("deleteSelect"), this);
}

void CVoiceController::deleteAllRecord()
{
    m_DeleteType = 2;
    CNotify::notifyWithSureOrCancel(voiceText("deleteAllVoices"), this);
}

void CVoiceController::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    // The kind is taken and cleared before anything else, so one question leads to one deletion at
    // most and a refusal leaves nothing pending.
    const quint8 type = m_DeleteType;
    m_DeleteType = 0;
    // Button 0 is the confirmation; with any other button nothing is deleted.
    if (clickedButtonAtIndex != 0)
        return;
    CGlobals* globals = CGlobals::getGlobals();
    if (type == 1) {
        // The row is read at the time of the answer, so the deletion applies to what is selected
        // then.
        const QString file = fileForRow(m_SoundPicker->selectedRow());
        if (file == kBuiltInTip) {
            CMBProgressHUD::showHudAutoHideWithText(voiceText("cannotDeleteVoice"));
            return;
        }
        // Also stops the empty name that fileForRow gives for no valid row, before a path is built
        // from it.
        if (!isVoiceFileName(file))
            return;
        CFunction::removeFileOrDirectory(CFunction::getSaveSoundPath(file));
        // The stored choice must not name a file that is gone. Deleting a sound that is not in use
        // leaves the choice as it was.
        if (globals->getUseVoiceName() == file)
            globals->setUseVoice(QString(), true);
    } else if (type == 2) {
        // Removes the folder itself with all it holds, not just the listed .wav files. The
        // built-in row stays in the picker, as reloadVoices adds it without looking at the folder.
        CFunction::removeFileOrDirectory(CFunction::getSaveSoundPath());
        globals->setUseVoice(QString(), true);
    }
    reloadVoices();
}

void CVoiceController::openFileSystem()
{
    CUseOpForPubFuncs::showFileSystem(CFunction::getSaveSoundPath(), true, true, this);
}
