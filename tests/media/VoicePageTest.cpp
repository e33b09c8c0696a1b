// The tip-sound page on a private PulseAudio server: recording a tip under
// the HUD, names that would leave the sound folder, playing, choosing and
// deleting tips, and the page without any sound device.
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CAvAudioManager.h"
#include "media/screens/CVoiceController.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/PickerView.h"
#include "platform/widgets/SystemVolume.h"
#include "tests/media/PulseAudioServer.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Drives the tip-sound page through its own widgets and members, with a PulseAudio server started
// for the test or with none at all. A test starts the server before the window, so that the window
// is destroyed first and the server last. It then opens the page with openVoicePage and ends with
// gotoBack. Recorder, player and HUD are reached through the audio manager instance, which the
// page works with as well. recordTip and confirm play the user's part at the HUD and at the delete
// alerts.
QString soundFolder() { return CFunction::getSaveSoundPath(); }

CVoiceController* openVoicePage(testsupport::ScreenWindow& screen)
{
    // The factory is set for this one opening and emptied again below, so no later test finds one
    // left behind.
    CScreenRegistry::pages().voicePage = [] { return CVoiceController::createVoiceController(); };
    CUseOpForPubFuncs::showVoiceController(screen.root);
    CVoiceController* page = nullptr;
    // The page is looked up again at each poll, as it may be presented before it is on screen. A
    // timeout only records a failure and the function still returns what the last poll found,
    // which may be null, so callers assert on the result.
    EXPECT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CVoiceController*>(screen.root->presentedViewController());
        return page && page->isOnScreen();
    }));
    CScreenRegistry::pages().voicePage = nullptr;
    return page;
}

// Records a tip under the HUD and finishes it once some sound is in.
void recordTip(CVoiceController* page, const QString& name)
{
    // The name has to be in the field before the click, because the recording takes its name from
    // there.
    page->m_RecorderSoundNameTextField->setText(name);
    page->m_StartOrStopRecordButton->click();
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(manager && manager->hasRecorder());
    ASSERT_TRUE(manager->m_PoVoiceHud);
    // Finishing waits for the first bytes, so that the tip is not an empty recording.
    ASSERT_TRUE(testsupport::waitFor([&] { return manager->m_AudioRecorder->dataBytes() > 0; }));
    manager->m_PoVoiceHud->finishButton->click();
}

// Answers the alert now on top: action 1 goes ahead, action 0 cancels. The click that raises the
// alert has to come first.
void confirm(bool sure)
{
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    alert->pressAction(sure ? 1 : 0);
}

// One sound folder is followed from step to step, so the row numbers depend on what came before:
// the built-in row alone, then tip1 above it, then tip1, tip2 and the built-in row, then tip2 and
// the built-in row, and at last the built-in row alone again.
TEST(VoicePage, RecordPlayChooseAndDeleteTips)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    // The language is set before the page opens, because the built-in row is compared with a text
    // looked up in the current language.
    CGlobals::getGlobals()->setLanguageType(2, false);
    testsupport::ScreenWindow screen;
    CVoiceController* page = openVoicePage(screen);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->m_NoDeviceLabel->isVisible());
    const QString normal = CLanguageManager::getGlobalValueByKey(QStringLiteral("normalVoice"));
    EXPECT_EQ(page->m_AllVoices, QStringList{normal});
    EXPECT_TRUE(page->m_RecorderSoundNameTextField->text().startsWith(QStringLiteral("voice_")));

    recordTip(page, QStringLiteral("tip1"));
    // Finishing in the HUD also stops the timer that limits the length, else it would fire into a
    // later recording.
    EXPECT_FALSE(page->m_EndSpeakTimer.isActive());
    EXPECT_EQ(page->m_AllVoices, (QStringList{QStringLiteral("tip1.wav"), normal}));
    EXPECT_EQ(page->m_SoundPicker->selectedRow(), 0) << "the new tip is selected";
    // After a recording the field holds a new proposal, not the name just used.
    const QString proposed = page->m_RecorderSoundNameTextField->text();
    EXPECT_NE(proposed, QStringLiteral("tip1"));

    // A recording stops by itself after 15 s; pausing does not hold it off.
    page->m_RecorderSoundNameTextField->setText(QStringLiteral("tip2"));
    page->startSpeak();
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance();
    ASSERT_TRUE(manager->m_PoVoiceHud);
    EXPECT_TRUE(page->m_EndSpeakTimer.isActive());
    EXPECT_EQ(page->m_EndSpeakTimer.interval(), CVoiceController::kMaxRecordMs);
    // The HUD's stop button only pauses: the timer must still be running after it.
    manager->m_PoVoiceHud->stopButton->click();
    EXPECT_TRUE(page->m_EndSpeakTimer.isActive());
    // The timeout is raised by hand instead of waiting out kMaxRecordMs. A direct connection runs
    // the page's handler before the call returns, so the results can be checked on the next line.
    QMetaObject::invokeMethod(&page->m_EndSpeakTimer, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(manager->hasRecorder());
    EXPECT_EQ(page->m_AllVoices, (QStringList{QStringLiteral("tip1.wav"), QStringLiteral("tip2.wav"), normal}));

    // Play and choose.
    page->m_SoundPicker->selectRow(0);
    page->m_PlayChooseSoundButton->click();
    EXPECT_TRUE(testsupport::waitFor([&] { return manager->isPlaying(); }));
    page->m_ChooseSoundButton->click();
    // The choice is kept as the file name with its extension, not as a path.
    EXPECT_EQ(CGlobals::getGlobals()->getUseVoiceName(), "tip1.wav");
    // Row 2 is the built-in tip, below tip1.wav and tip2.wav.
    page->m_SoundPicker->selectRow(2);
    page->m_PlayChooseSoundButton->click();
    EXPECT_TRUE(testsupport::waitFor([&] { return manager->isPlaying(); })) << "the built-in tip";

    // Deleting: cancel keeps, the built-in row cannot go, the chosen tip
    // gives way to the built-in one.
    page->m_SoundPicker->selectRow(0);
    // The click only raises the alert; the file goes when the alert is confirmed, so the same
    // button can be pressed again after a cancel.
    page->m_DeleteButton->click();
    confirm(false);
    EXPECT_TRUE(QFile::exists(soundFolder() + QStringLiteral("/tip1.wav")));
    page->m_DeleteButton->click();
    confirm(true);
    EXPECT_FALSE(QFile::exists(soundFolder() + QStringLiteral("/tip1.wav")));
    // tip1.wav was the chosen tip, so its deletion must put the built-in file name back, or the
    // setting would name a file that is gone.
    EXPECT_EQ(CGlobals::getGlobals()->getUseVoiceName(), "tips.aif");
    EXPECT_EQ(page->m_AllVoices, (QStringList{QStringLiteral("tip2.wav"), normal}));
    // With tip1 gone the rows are tip2.wav and the built-in one, so row 1 is now the row that must
    // survive even a confirmed deletion.
    page->m_SoundPicker->selectRow(1);
    page->m_DeleteButton->click();
    confirm(true);
    EXPECT_EQ(page->m_AllVoices.size(), 2);
    // tip2 is chosen first, so that deleting all tips has a choice to reset too.
    page->m_SoundPicker->selectRow(0);
    page->m_ChooseSoundButton->click();
    page->m_DeleteAllButton->click();
    confirm(true);
    EXPECT_EQ(page->m_AllVoices, QStringList{normal});
    EXPECT_EQ(CGlobals::getGlobals()->getUseVoiceName(), "tips.aif");
    EXPECT_EQ(page->m_SoundPicker->selectedRow(), 0);
    page->gotoBack();

    // Every player this test started is gone before its sound server is:
    // the media library ends the process when a stream is cut under a
    // player that is still there.
    QPointer<QMediaPlayer> last = manager->m_AudioPlayer;
    // Objects given to deleteLater go when their DeferredDelete event is delivered, so these
    // events are sent here at each poll. The QPointer turns null only when the player is really
    // destroyed, and the manager must have let go of its own pointer as well.
    EXPECT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !last && !manager->m_AudioPlayer;
    }));
}

TEST(VoicePage, NamesStayInsideTheSoundFolder)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    testsupport::ScreenWindow screen;
    CVoiceController* page = openVoicePage(screen);
    ASSERT_NE(page, nullptr);
    const QString outside = testsupport::home() + QStringLiteral("/Documents/PubPathResources/evil.wav");
    // Steps to a parent folder, a path into a subfolder, a hidden name, the parent itself and a
    // blank name: each must be turned down before a recorder exists.
    for (const char* name : {"../evil", "../../../evil", "a/b", ".hidden", "..", "  "}) {
        page->m_RecorderSoundNameTextField->setText(QString::fromLatin1(name));
        page->startSpeak();
        EXPECT_FALSE(CAvAudioManager::getAvAudioManagerInstance(nullptr)->hasRecorder()) << name;
        EXPECT_FALSE(QFile::exists(outside)) << name;
    }
    EXPECT_EQ(QDir(soundFolder()).entryList(QDir::Files), QStringList{}) << "nothing recorded";
    // The name check is also asked directly, with one name it must refuse and one of the form the
    // page proposes.
    EXPECT_FALSE(CVoiceController::isVoiceFileName(QStringLiteral("..")));
    EXPECT_TRUE(CVoiceController::isVoiceFileName(QStringLiteral("voice_3.wav")));
    page->gotoBack();
}

// The system volume as the sound server itself reports it.
int serverVolume()
{
    // The server is asked through its command line tool, so the answer does not depend on what the
    // slider believes; only the parsing is shared with SystemVolume.
    const auto r = testsupport::run(QStringLiteral("pactl"),
                                    {QStringLiteral("get-sink-volume"), QStringLiteral("@DEFAULT_SINK@")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return platform::SystemVolume::parseVolume(r.out);
}

TEST(VoicePage, VolumeViewShowsAndSetsTheSystemVolume)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    // The volume is set before the page opens, so that 62 on the slider can only have been read
    // from the server.
    ASSERT_EQ(testsupport::run(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"),
                                                         QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("62%")})
                  .exitCode,
              0);
    testsupport::ScreenWindow screen;
    CVoiceController* page = openVoicePage(screen);
    ASSERT_NE(page, nullptr);
    platform::VolumeView* view = page->m_pVolumeView;
    ASSERT_NE(view, nullptr);
    // The slider's geometry is in its parent's coordinates, so filling the area means being equal
    // to the area's rect().
    EXPECT_EQ(view->geometry(), page->m_VoiceSizeView->rect());
    EXPECT_GT(view->width(), 100);
    // The slider is enabled once the volume has been read; its value means nothing before that.
    ASSERT_TRUE(testsupport::waitFor([&] { return view->isEnabled(); }));
    EXPECT_EQ(view->value(), 62);

    // Moves in a row: the server ends at the last one.
    for (int percent : {10, 20, 35})
        view->setValue(percent);
    platform::SystemVolume* volume = platform::SystemVolume::shared();
    // Setting the volume goes on after setValue returns. Asked before the work is idle, the server
    // could still report 10 or 20.
    ASSERT_TRUE(testsupport::waitFor([&] { return volume->isIdle(); }));
    EXPECT_EQ(serverVolume(), 35);

    // The area keeps its slider whatever its size.
    page->m_VoiceSizeView->resize(180, 30);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 180, 30));
    page->gotoBack();
}

TEST(VoicePage, WithoutAnySoundDeviceThePageSaysSo)
{
    // This has to come before the page opens, since the page looks for devices as it is built up.
    testsupport::PulseAudioServer::useNoServer(testsupport::home() + QStringLiteral("/no-server"));
    testsupport::ScreenWindow screen;
    CVoiceController* page = openVoicePage(screen);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_NoDeviceLabel->isVisible());
    EXPECT_TRUE(page->m_NoDeviceLabel->text().contains(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("noAudioInput"))));
    // Without a device neither a recorder nor the length timer may be left running.
    page->startSpeak();
    EXPECT_FALSE(CAvAudioManager::getAvAudioManagerInstance()->hasRecorder());
    EXPECT_FALSE(page->m_EndSpeakTimer.isActive());
    page->playVoice();
    EXPECT_FALSE(CAvAudioManager::getAvAudioManagerInstance()->isPlaying());
    // No server: the volume cannot be read and its slider stays off.
    ASSERT_TRUE(testsupport::waitFor([] { return platform::SystemVolume::shared()->isIdle(); }));
    // -1 stands for a volume that could not be read, which keeps it apart from a real volume of 0.
    EXPECT_EQ(platform::SystemVolume::shared()->volume(), -1);
    EXPECT_FALSE(page->m_pVolumeView->isEnabled());
    page->gotoBack();
}

// The page and its HUD on both devices and in both languages (to look at).
TEST(VoicePage, Screenshots)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        // Two devices and two languages give four rounds, each with one picture of the page and
        // one of the HUD.
        for (int language : {1, 2}) {
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            CVoiceController* page = openVoicePage(screen);
            ASSERT_NE(page, nullptr);
            // The tag keeps the pictures apart, for example zh-phone for language 1 on the phone
            // and en-pad for language 2 on the pad.
            const QString tag = QStringLiteral("%1-%2").arg(language == 1 ? "zh" : "en",
                                                            idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
            // The picture waits for the volume, or it might show the slider still disabled.
            ASSERT_TRUE(testsupport::waitFor([&] { return page->m_pVolumeView->isEnabled(); }));
            const QImage shot = screen.shot(QStringLiteral("voice-page-") + tag);
            // Below its controls the page shows its own colour (white in the default skin),
            // not what lies behind it.
            const QPoint empty(shot.width() / 2, shot.height() - 140);
            EXPECT_EQ(QColor::fromRgba(shot.pixel(empty)), QColor(Qt::white)) << tag.toStdString();
            page->startSpeak();
            CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance();
            ASSERT_TRUE(manager->m_PoVoiceHud);
            // A little recorded time lets the HUD be drawn while a recording is running.
            ASSERT_TRUE(testsupport::waitFor([&] { return manager->m_PoVoiceHud->recordTimer > 0.2; }));
            screen.shot(QStringLiteral("voice-hud-") + tag);
            // The HUD is closed before its page, and the next round opens a page and a HUD of its
            // own.
            manager->doCloseInterface();
            page->gotoBack();
        }
    }
}

} // namespace
