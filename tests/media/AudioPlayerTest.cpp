// The audio player on real files made with ffmpeg, played through a private
// PulseAudio server: the playlist, the play modes, seeking, volume, files
// that cannot be played, and the desktop's remote controls over D-Bus.
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CGADAndIAdViews.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/NavigationBar.h"
#include "media/screens/CAvAudioManager.h"
#include "media/screens/MDAudioPlayerController.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/RemoteCommandCenter.h"
#include "platform/core/UserDefaults.h"
#include "tests/media/PulseAudioServer.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"

#include <QAudioOutput>
#include <QDir>
#include <QImage>
#include <QGraphicsEffect>
#include <QMediaPlayer>
#include <QProcess>
#include <QSlider>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// The tests write short tones with ffmpeg into a folder under the test home, open a player page on
// one of them and check what it plays, shows and keeps. Sound goes to a PulseAudio server that
// each test starts before its window. Playback, layout and closing finish later, so results that
// take time are polled for with waitFor, while results due at once are compared directly. Tests
// read and write the page's own members. Some settings, hooks and app states outlive a page, so
// tests that change them put several back at their end.
QString musicFolder() { return testsupport::home() + QStringLiteral("/music"); }

// A short tone in the format the name's suffix asks for.
void makeTone(const QString& name, double seconds = 0.4)
{
    // The output format is named with -f, so ffmpeg does not choose one from the suffix: ".aif"
    // gives aiff, ".wav" gives wav and any other name gives mp3. The -y lets a later test replace
    // a tone of the same name with one of another length instead of stopping at a question.
    const auto r = testsupport::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), QStringLiteral("-f"),
         name.endsWith(QLatin1String(".aif")) ? QStringLiteral("aiff")
         : name.endsWith(QLatin1String(".wav")) ? QStringLiteral("wav")
                                                 : QStringLiteral("mp3"),
         musicFolder() + QLatin1Char('/') + name});
    // A fatal assertion returns from this helper only, which is why the helper must be void. The
    // test is marked failed, but its caller runs on without the tone.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// Gives each test a fresh sound server and a fresh window. A test that needs several windows, or a
// window for another device, does without this fixture and repeats the server and folder steps
// itself.
class AudioPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no page is opened without
        // a sound server.
        ASSERT_TRUE(m_Pulse.ok());
        QDir().mkpath(musicFolder());
        // The volume is kept in the user defaults and taken up by new pages. Without this line a
        // volume set by one test, such as the 0.4 below, would reach the next.
        platform::UserDefaults::standard().remove(QStringLiteral("PlayerVolume"));
    }
    MDAudioPlayerController* show(MDAudioPlayerController* page) { return m_Screen.present(page); }
    // Waits until the index and the playing state are right in the same poll. The index alone can
    // be right before any sound starts, and the playing state alone could still belong to the
    // track before.
    static bool playingTrack(MDAudioPlayerController* page, quint64 index)
    {
        return testsupport::waitFor([&] { return page->selectedIndex == index && page->isPlaying(); });
    }

    // Members are built in this order and destroyed in reverse, so the server is up before the
    // window exists and is still there while the window goes away.
    testsupport::PulseAudioServer m_Pulse;
    testsupport::ScreenWindow m_Screen;
};

TEST_F(AudioPlayer, PlaylistIsTheFolderAndPagesStartWhereTheyShould)
{
    // The files are made in the order b, a, c, so the sorted list expected below cannot come from
    // the order of creation.
    for (const char* n : {"b.wav", "a.mp3", "c.aif"})
        makeTone(QString::fromLatin1(n));
    // Only the three suffixes, compared exactly.
    for (const char* n : {"notes.txt", "d.MP3", "e.aiff", "f.ogg"})
        ASSERT_TRUE(testsupport::writeFile(musicFolder() + QLatin1Char('/') + QString::fromLatin1(n), "x"));
    // The middle one of the three tracks is opened, so starting at the first track (index 0) and
    // starting at the opened file (index 1) give different results.
    const QString b = musicFolder() + QStringLiteral("/b.wav");
    const QStringList listed = MDAudioPlayerController::playlistFor(b);
    QStringList shortNames;
    for (const QString& p : listed)
        shortNames << QFileInfo(p).fileName();
    EXPECT_EQ(shortNames, (QStringList{"a.mp3", "b.wav", "c.aif"}));
    // A folder that does not exist gives a list holding just the path asked for, not an empty
    // list, so the index 0 still has an entry.
    EXPECT_EQ(MDAudioPlayerController::playlistFor(QStringLiteral("/no/such/dir/x.mp3")),
              QStringList{"/no/such/dir/x.mp3"});

    // A page of its own starts at the first track and stops when closed.
    MDAudioPlayerController* page = show(MDAudioPlayerController::createAudioPlayerController(b));
    EXPECT_EQ(page->selectedIndex, 0u);
    EXPECT_TRUE(page->isStopPlay);
    EXPECT_FALSE(page->repeatAll || page->repeatOne || page->shuffle);
    ASSERT_TRUE(playingTrack(page, 0));
    EXPECT_EQ(page->soundFiles.at(0).title(), "a.mp3");
    // The tone lasts 0.4 seconds. The looser bound leaves room for the length that the format
    // reports.
    EXPECT_GT(page->soundFiles.at(2).duration(), 0.3);
    // Closing may delete the page, so it is watched through a QPointer. The wait below accepts
    // both endings: the page is gone, or it is still there and silent.
    QPointer<MDAudioPlayerController> closing = page;
    page->gotoBack();
    EXPECT_TRUE(testsupport::waitFor([&] { return !closing || !closing->isPlaying(); }));

    // The live player starts at the opened file and plays on after closing.
    MDAudioPlayerController* live = show(MDAudioPlayerController::getAudioPlayerController(b));
    EXPECT_EQ(live, MDAudioPlayerController::livePlayer());
    EXPECT_TRUE(live->repeatAll);
    EXPECT_FALSE(live->isStopPlay);
    // The list is a.mp3, b.wav, c.aif, so the opened b.wav is index 1.
    ASSERT_TRUE(playingTrack(live, 1));
    EXPECT_TRUE(MDAudioPlayerController::isAudioInPlay());
    live->gotoBack();
    // Leaving the screen takes time. Only after it is complete do the next checks show that the
    // live player outlasts its page's closing with its mode unchanged.
    ASSERT_TRUE(testsupport::waitFor([&] { return !live->isOnScreen(); }));
    EXPECT_EQ(MDAudioPlayerController::livePlayer(), live);
    EXPECT_TRUE(live->repeatAll);
    // The live player does not stop by being closed, so the test must stop it, or it would go on
    // playing.
    MDAudioPlayerController::stopAudioPlay();
    EXPECT_FALSE(MDAudioPlayerController::isAudioInPlay());
}

TEST_F(AudioPlayer, NextPreviousShuffleAndRepeat)
{
    // Five seconds are long enough for a track to be seen playing and then left by next(), without
    // its own end moving the index first.
    for (const char* n : {"a.mp3", "b.wav", "c.aif"})
        makeTone(QString::fromLatin1(n), 5);
    quint32 random = 0;
    // The hook reads the local variable by reference, so each case below can choose its random
    // number by assigning to it. For the same reason the hook must be taken out before this test
    // returns.
    MDAudioPlayerController::setRandomForTesting([&] { return random; });
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.mp3")));
    // With shuffle on, the expected track is the remainder of the random number by the three
    // tracks: 7 gives 1, 5 gives 2 and 3 gives 0. The last case shows that shuffle is asked before
    // repeat one, which would have stayed at 1.
    const struct {
        const char* name;
        bool shuffle, repeatAll, repeatOne;
        quint64 from;
        quint32 random;
        quint64 to;
        bool plays;
    } cases[] = {
        {"plain", false, false, false, 0, 0, 1, true},
        {"plain at the end stops", false, false, false, 2, 0, 2, false},
        {"repeat all wraps", false, true, false, 2, 0, 0, true},
        {"repeat one stays", false, false, true, 1, 0, 1, true},
        {"shuffle", true, false, false, 0, 7, 1, true},
        {"shuffle may pick the same track", true, true, false, 2, 5, 2, true},
        {"shuffle wins over repeat one", true, false, true, 1, 3, 0, true},
    };
    for (const auto& c : cases) {
        page->shuffle = c.shuffle;
        page->repeatAll = c.repeatAll;
        page->repeatOne = c.repeatOne;
        page->selectedIndex = c.from;
        // The player is created for the index just set and then started, in that order. The wait
        // after it makes sure that next() leaves a track that is really playing, not one left over
        // from the case before.
        page->createAudioPlayer();
        page->startPlayerAudio();
        ASSERT_TRUE(playingTrack(page, c.from)) << c.name;
        random = c.random;
        // The button goes off at the last track whatever the modes, as checked further down. It is
        // switched on here so that its state has no part in what next() does from index 2.
        page->nextButton->setEnabled(true);
        page->next();
        EXPECT_EQ(page->selectedIndex, c.to) << c.name;
        // At the end of the list in plain mode the index stays at 2 and the sound stops, so this
        // case waits for silence instead of for a track.
        if (c.plays)
            EXPECT_TRUE(playingTrack(page, c.to)) << c.name;
        else
            EXPECT_TRUE(testsupport::waitFor([&] { return !page->isPlaying(); })) << c.name;
    }
    // Takes out the hook that refers to this test's local variable.
    MDAudioPlayerController::setRandomForTesting(nullptr);

    // The buttons follow the position only, whatever the modes.
    page->repeatAll = true;
    page->shuffle = true;
    // Index 2 is the last of three tracks. Repeat all and shuffle are both on, yet the next button
    // must be off, although next() itself could wrap or jump.
    page->selectedIndex = 2;
    page->updateViewForPlayerState();
    EXPECT_FALSE(page->nextButton->isEnabled());
    EXPECT_TRUE(page->previousButton->isEnabled());
    // Going back ignores shuffle: from 2 it gives 1, not a random track.
    page->previous();
    EXPECT_TRUE(playingTrack(page, 1));
    // At the first track going back stays at 0 and does not wrap to the last, even though repeat
    // all is on.
    page->selectedIndex = 0;
    page->previous();
    EXPECT_EQ(page->selectedIndex, 0u);
    page->updateViewForPlayerState();
    EXPECT_FALSE(page->previousButton->isEnabled());

    // Repeat cycles off, all, one, off with its image.
    page->repeatAll = page->repeatOne = false;
    // The images as they stand after each click, beginning from off: the first click turns on
    // repeat all, the second repeat one, the third turns both off again.
    const char* images[] = {"AudioPlayerRepeatOn.png", "AudioPlayerRepeatOneOn.png", "AudioPlayerRepeatOff.png"};
    for (const char* image : images) {
        page->repeatButton->click();
        EXPECT_EQ(page->repeatButton->property("imageName").toString(), image);
    }
    EXPECT_FALSE(page->repeatAll || page->repeatOne);
    // Shuffle was left on above. It is cleared so that the one click turns it on and the image
    // must be the "on" one.
    page->shuffle = false;
    page->shuffleButton->click();
    EXPECT_EQ(page->shuffleButton->property("imageName").toString(), "AudioPlayerShuffleOn.png");
    m_Screen.shot(QStringLiteral("audio-player"));
}

TEST_F(AudioPlayer, EndOfTrackSeekingAndVolume)
{
    // The first track is short so that it ends during the test, and the second is long enough to
    // be moved to 2 seconds with time to spare.
    makeTone(QStringLiteral("a.wav"), 0.3);
    makeTone(QStringLiteral("b.wav"), 4);
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    // The short first track ends and the second starts by itself.
    ASSERT_TRUE(playingTrack(page, 1));
    // The slider counts whole seconds and gets its range once the track's length is known. Waiting
    // for at least 3 tells the 4 second track from the 0.3 second one and makes room for the value
    // 2.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->progressSlider->maximum() >= 3; }));
    // The slider and the time text must follow at once, so they are compared directly. The player
    // gets there later and counts milliseconds, so it is waited for: 2 seconds are 2000.
    page->progressSliderMoved(2);
    EXPECT_EQ(page->progressSlider->value(), 2);
    EXPECT_EQ(page->currentTimeLable->text(), "0:02");
    EXPECT_TRUE(testsupport::waitFor([&] { return page->player->position() >= 2000; }));

    // The slider runs in hundredths of the full volume: 40 becomes 0.4, both at the audio output
    // and in the defaults. The comparisons allow for float rounding.
    page->volumeSlider->setValue(40);
    EXPECT_NEAR(page->output->volume(), 0.4, 1e-6);
    EXPECT_NEAR(platform::UserDefaults::standard().value(QStringLiteral("PlayerVolume")).toFloat(), 0.4f, 1e-6);
    // A new page shows and uses the kept volume.
    page->gotoBack();
    // SetUp ran before the volume was changed and does not run again, so this second page finds
    // the kept 0.4.
    MDAudioPlayerController* again =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    EXPECT_EQ(again->volumeSlider->value(), 40);
    EXPECT_NEAR(again->output->volume(), 0.4, 1e-6);
}

TEST_F(AudioPlayer, FilesThatCannotBePlayedAreSkippedWithANotice)
{
    makeTone(QStringLiteral("a.mp3"));
    makeTone(QStringLiteral("c.aif"), 5);
    // The bytes are no audio, only the suffix is right, so the file gets into the list and fails
    // when it is to be played. The list is a.mp3, b.mp3, c.aif, with the broken file at index 1.
    ASSERT_TRUE(testsupport::writeFile(musicFolder() + QStringLiteral("/b.mp3"), QByteArray(4000, '\x42')));
    // Opened on the broken file: a notice, then the next track plays.
    MDAudioPlayerController* live =
        show(MDAudioPlayerController::getAudioPlayerController(musicFolder() + QStringLiteral("/b.mp3")));
    // The live player starts at index 1, cannot play it and goes on to 2. The notice checked next
    // still names the file that was skipped, since a track that plays does not replace it.
    ASSERT_TRUE(playingTrack(live, 2));
    EXPECT_EQ(live->m_LastNotice, CLanguageManager::getGlobalValueByKey(QStringLiteral("audioCannotPlay")) + "b.mp3");
    MDAudioPlayerController::stopAudioPlay();
    live->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return !live->isOnScreen(); }));

    // A playlist of one broken file stops with the notice.
    const QString alone = testsupport::home() + QStringLiteral("/alone");
    // A folder of its own keeps the playlist to this one file, as the list is made from the folder
    // of the opened file.
    QDir().mkpath(alone);
    ASSERT_TRUE(testsupport::writeFile(alone + QStringLiteral("/only.wav"), "RIFF...."));
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(alone + QStringLiteral("/only.wav")));
    // With repeat all the track after the only one is that same broken file. This is the case in
    // which skipping could go round for ever.
    page->repeatAll = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->m_LastNotice.isEmpty(); }));
    EXPECT_TRUE(page->m_LastNotice.endsWith(QStringLiteral("only.wav")));
    EXPECT_FALSE(page->isPlaying());
    EXPECT_EQ(page->selectedIndex, 0u);
    // A further try would be waiting in the event queue. Once the queue is drained, a player that
    // is still null shows that none was started.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_FALSE(page->player) << "no endless retry";
}

// The settings' broadcasts reach the open live player: its texts follow
// the language, its bar button the colours, its back gestures the gesture
// settings.
TEST_F(AudioPlayer, LivePageFollowsLanguageColoursAndGestures)
{
    // Thirty seconds keep the track from ending while the language, colours and gestures are
    // changed.
    makeTone(QStringLiteral("a.wav"), 30);
    CGlobals* g = CGlobals::getGlobals();
    g->setLanguageType(2, false);
    g->setIsUseGestureForEffect(true, false);
    g->setIsSliderToClose(false, false);
    // The swipe-back gestures of the older transition effects.
    const int effectType = g->getEffectType();
    const int effectSection = g->getEffectSection();
    g->setEffectType(effectType, 1);
    MDAudioPlayerController* live =
        show(MDAudioPlayerController::getAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    ASSERT_TRUE(playingTrack(live, 0));
    // The button is looked up anew on each call, so the checks hold even if a broadcast puts
    // another button into the bar item.
    auto toggle = [&] { return qobject_cast<platform::Button*>(live->toggleItem->customView()); };
    auto backText = [&] {
        auto* b = qobject_cast<platform::Button*>(live->m_NavigationItem()->leftBarButtonItem()->customView());
        return b ? b->title() : QString();
    };
    // Kept to compare with: the back text must differ from it after the change to language 1 and
    // equal it again after the change back.
    const QString englishBack = backText();
    ASSERT_FALSE(englishBack.isEmpty());
    ASSERT_TRUE(toggle());
    EXPECT_EQ(toggle()->toolTip(), "Tracks");
    EXPECT_EQ(live->indexLabel->text(), "1 of 1");

    // The setting is changed first and then broadcast. The open page is not rebuilt, so its new
    // texts can only come from that broadcast.
    g->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(toggle()->toolTip(), CLanguageManager::getGlobalValueByKey(QStringLiteral("playList")));
    EXPECT_EQ(toggle()->toolTip(), "曲目");
    // The image-only controls name themselves, the repeat button by its mode.
    auto repeatWords = [&] {
        // Repeat one is asked first, then repeat all, and off is what remains. The expected words
        // follow the page's own flags, so the loop need not know which mode it starts in.
        return live->repeatOne ? QStringLiteral("循环：单曲")
            : live->repeatAll  ? QStringLiteral("循环：全部曲目")
                               : QStringLiteral("循环：关");
    };
    QStringList tips;
    // The words are compared before each tap, so three rounds see three modes. The third tap
    // brings back the mode the loop began with.
    for (int tap = 0; tap < 3; ++tap) {
        EXPECT_EQ(live->repeatButton->toolTip(), repeatWords());
        EXPECT_EQ(live->repeatButton->accessibleName(), repeatWords());
        tips << live->repeatButton->toolTip();
        testsupport::tapAt(live->repeatButton);
    }
    tips.removeDuplicates();
    // Three different words prove that the taps really changed the mode. Without this, a button
    // that did nothing would pass the comparisons in the loop.
    EXPECT_EQ(tips.size(), 3);
    EXPECT_EQ(live->shuffleButton->toolTip(), live->shuffle ? "随机播放：开" : "随机播放：关");
    EXPECT_EQ(live->indexLabel->text(),
              QStringLiteral("1 %1 1").arg(CLanguageManager::getGlobalValueByKey(QStringLiteral("of"))));
    EXPECT_NE(backText(), englishBack);
    g->setLanguageType(2, true);
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(backText(), englishBack);

    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor before = skin->clickTextColor();
    const QColor changed(200, 30, 40);
    skin->changeTextEdgeColor(changed, false);
    // The colour asked for may be moved until it can be read, so the button is compared with what
    // the skin manager gives back and not with the colour that was set.
    CUserOpToFlush::flushTextColor();
    // The edge colour as shown: the theme's, moved until it reads.
    const QColor shown = skin->clickTextColor();
    EXPECT_NE(shown, before);
    EXPECT_EQ(toggle()->tintColor(), shown);
    // The list side keeps its toggle colour too.
    live->showSongFiles();
    EXPECT_EQ(toggle()->tintColor(), shown);
    live->showSongFiles();
    skin->changeTextEdgeColor(before, false);
    CUserOpToFlush::flushTextColor();
    EXPECT_EQ(toggle()->tintColor(), before);

    // Gestures off and on again through the two broadcasts.
    platform::SwipeGestureRecognizer* swipe = live->m_LeftGestureRecognizer();
    // The pointer is kept across the clearing broadcast: the recognizer itself stays and only
    // loses its view, which is how the gesture is switched off.
    ASSERT_TRUE(swipe);
    EXPECT_EQ(swipe->view(), live->view());
    CUserOpToFlush::clearChangeInterfaceGestures(nullptr);
    EXPECT_EQ(swipe->view(), nullptr);
    CUserOpToFlush::flushChangeInterfaceAnimation(false, nullptr);
    // The recognizer is asked for again, not taken from the kept pointer, so the check holds
    // whether the broadcast attaches the old one or makes a new one.
    ASSERT_TRUE(live->m_LeftGestureRecognizer());
    EXPECT_EQ(live->m_LeftGestureRecognizer()->view(), live->view());
    MDAudioPlayerController::stopAudioPlay();
    // These settings are shared by the whole process and would otherwise reach the tests that
    // follow.
    g->setIsSliderToClose(true, false);
    g->setEffectType(effectType, effectSection);
}

// The list and the cover trade places in a flip; the page is in its end
// state while the flip runs, and a toggle during a flip starts from there.
TEST_F(AudioPlayer, TrackListFlipsAndAToggleDuringTheFlipEndsSound)
{
    makeTone(QStringLiteral("a.wav"), 30);
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    platform::Animation::setEnabled(true);
    // One toggle is a plain flip, two and three toggle again while a flip still runs. Starting
    // from the cover, an odd count ends on the list and an even count on the cover: 1 and 3 show
    // the list, 2 the cover.
    for (int toggles : {1, 2, 3}) {
        SCOPED_TRACE(toggles);
        ASSERT_FALSE(page->isSongListShown());
        for (int i = 0; i < toggles; ++i) {
            page->toggleButton->click();
            // A flip must be running after every click, also after one that came during an earlier
            // flip. The effects tested next are how the flip draws the two sides and the button.
            ASSERT_TRUE(page->flipAnimation());
            EXPECT_EQ(page->flipAnimation()->state(), QAbstractAnimation::Running);
            EXPECT_TRUE(page->containerView->graphicsEffect());
            EXPECT_TRUE(page->toggleButton->graphicsEffect());
            // The turning sides take no taps; the toggle does.
            EXPECT_FALSE(page->songTableView->isEnabled());
            EXPECT_TRUE(page->toggleButton->isEnabled());
        }
        const bool listShown = toggles % 2 == 1;
        // This is asked while the flip still runs: the page already counts as turned, although the
        // real views are only shown at the end.
        EXPECT_EQ(page->isSongListShown(), listShown);
        if (toggles == 1) {
            page->flipAnimation()->setCurrentTime(page->flipAnimation()->duration() * 3 / 10);
            m_Screen.shot(QStringLiteral("audio-player-mid-flip"));
        }
        // Driven to its end: the flip's drawing goes and the real views show.
        QVariantAnimation* flip = page->flipAnimation();
        // Setting the time to the full length ends a running Qt animation, so the test need not
        // wait for it. The page must then have dropped its flip, as the next line checks.
        flip->setCurrentTime(flip->duration());
        EXPECT_FALSE(page->flipAnimation());
        EXPECT_FALSE(page->containerView->graphicsEffect());
        EXPECT_FALSE(page->toggleButton->graphicsEffect());
        EXPECT_EQ(page->songTableView->isVisible(), listShown);
        EXPECT_TRUE(page->songTableView->isEnabled());
        EXPECT_EQ(page->gradientLayer->isVisible(), listShown);
        EXPECT_EQ(page->artworkView->isVisible(), !listShown);
        EXPECT_EQ(page->overlayView->isVisible(), !listShown);
        EXPECT_EQ(page->reflectionView->isVisible(), !listShown);
        EXPECT_EQ(page->toggleButton->property("imageName").toString(),
                  listShown ? "AudioPlayerPlayInfo.png" : "AudioPlayerAlbumInfo.png");
        if (listShown) {
            // With animations off showSongFiles turns back to the cover at once, with no flip. The
            // next round can then start from the cover, as its first assertion demands.
            platform::Animation::setEnabled(false);
            page->showSongFiles();
            platform::Animation::setEnabled(true);
        }
    }
}

// A flip starts from the picture that is on screen: the cover with its
// reflection on the page's own ground, also when the toggle comes at once.
// The white index and times over the cover stay readable where the cover
// is light (the placeholder of a song without a picture).
TEST_F(AudioPlayer, IndexAndTimesReadOverALightCover)
{
    makeTone(QStringLiteral("a.wav"), 30);
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    QWidget* window = m_Screen.window.get();
    // The index text is filled in when a track is set up. Before that the label would have nothing
    // to read.
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->indexLabel->text().isEmpty(); }));
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (platform::Label* label : {page->indexLabel, page->currentTimeLable, page->durationLabel}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The label's rectangle is moved into the window's coordinates, as the picture is of the
        // whole window. The commonest colour in it stands for the ground, because the thin letters
        // cover fewer points than what lies behind them.
        const QColor back = testsupport::commonestColour(shot, QRect(label->mapTo(window, QPoint()), label->size()));
        EXPECT_GE(platform::ColorContrast::ratio(label->textColor(), back), platform::ColorContrast::kText)
            << label->textColor().name().toStdString() << " on " << back.name().toStdString();
    }
}

TEST_F(AudioPlayer, FlipStartsFromTheCoverAsShown)
{
    // The floating button moves to keep clear of each side's controls; the
    // pictures compared are the page's own.
    CGlobals::getGlobals()->setIsNeedTopButton(false);
    makeTone(QStringLiteral("a.wav"), 30);
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    QWidget* window = m_Screen.window.get();
    // Between the overlay (whose times run on) and the control bar.
    const QPoint top = page->overlayView->mapTo(window, QPoint(0, page->overlayView->height()));
    // A QRect made from two points includes both of them, hence the two subtractions: a window 390
    // wide ends at column 389, and the last row is the one just above the control bar.
    const QRect compared(top, QPoint(window->width() - 1, page->controlBar->mapTo(window, QPoint(0, 0)).y() - 1));
    platform::Animation::setEnabled(true);
    page->toggleButton->click();
    ASSERT_TRUE(page->flipAnimation());
    // Time may have passed since the click, so the flip is set back to its very first picture,
    // which must look like the page before it.
    page->flipAnimation()->setCurrentTime(0);
    const QImage leaving = m_Screen.shot(QStringLiteral("audio-player-flip-start")).copy(compared);
    page->flipAnimation()->setCurrentTime(page->flipAnimation()->duration());
    platform::Animation::setEnabled(false);
    // The flip has ended on the list. With animations off this call brings the cover back at once,
    // so the second picture shows the real views without any flip drawing.
    page->showSongFiles();
    ASSERT_FALSE(page->isSongListShown());
    // The reflection is made after the cover. A picture taken before it is there would differ in
    // the lower part for no fault of the flip.
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->reflectionView->image().isNull(); }));
    const QImage shown = m_Screen.shot(QStringLiteral("audio-player-cover")).copy(compared);
    // The loop below reads both pictures at the same points, so a difference in size must end the
    // test first.
    ASSERT_EQ(leaving.size(), shown.size());
    // Blending the pictures on a clear ground first may round a level off.
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = leaving.pixelColor(x, y);
            const QColor b = shown.pixelColor(x, y);
            // A point counts once, however many of its channels are off. Two levels are allowed
            // for each channel: 100 against 102 passes, 100 against 103 counts.
            differing += qAbs(a.red() - b.red()) > 2 || qAbs(a.green() - b.green()) > 2 || qAbs(a.blue() - b.blue()) > 2;
        }
    EXPECT_EQ(differing, 0) << "of " << shown.width() * shown.height() << " points";
}

// The banner, once something turns it on, stands on the control bar, also
// after the window changes its size.
TEST(AudioPlayerBanner, SitsJustAboveTheControlBar)
{
    // Two windows are made one after the other, one for each device, so this test stands outside
    // the fixture and starts the server and the folder itself.
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    QDir().mkpath(musicFolder());
    makeTone(QStringLiteral("a.wav"), 30);
    // The notice and the random hook are static and reach every banner, so both are set before the
    // first page is made and taken away at the end.
    CGADAndIAdViews::setNoticeForTesting(
        CGADAndIAdViews::Notice{QStringLiteral("Notice"), QStringLiteral("Text"), QStringLiteral("https://a.org"), 2});
    // The notice, not one of the other apps, on every pick.
    CGADAndIAdViews::setRandomForTesting([] { return 0u; });
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        SCOPED_TRACE(int(idiom));
        testsupport::ScreenWindow screen(idiom);
        MDAudioPlayerController* page =
            screen.present(MDAudioPlayerController::createAudioPlayerController(musicFolder() + "/a.wav"));
        page->setIsShowAds(true);
        CGADAndIAdViews* banner = page->m_GadAndIadViews();
        ASSERT_TRUE(banner && banner->m_SelfIdView());
        QWidget* strip = banner->m_SelfIdView();
        EXPECT_TRUE(strip->isVisible());
        const int height = idiom == platform::Device::Idiom::Pad ? 90 : 50;
        // The second size is the first with width and height exchanged, as when the device is
        // turned. The banner has to move with the control bar to its new place.
        for (QSize size : {screen.window->size(), screen.window->size().transposed()}) {
            screen.window->resize(size);
            // The view gets its new size first and its parts may be placed by events posted after
            // that, so the queue is drained before any position is read.
            ASSERT_TRUE(testsupport::waitFor([&] { return page->view()->size() == screen.window->size(); }));
            ASSERT_TRUE(testsupport::drainPosted());
            const int barTop = page->controlBar->mapTo(page->view(), QPoint(0, 0)).y();
            // The control bar takes the lowest 96 points. In a view 844 high it starts at 748, so
            // a phone's banner of 50 starts at 698 and a pad's of 90 at 658.
            EXPECT_EQ(barTop, page->view()->height() - 96);
            EXPECT_EQ(strip->geometry(), QRect(0, barTop - height, page->view()->width(), height));
        }
        page->setIsShowAds(false);
        page->gotoBack();
    }
    CGADAndIAdViews::setNoticeForTesting(std::nullopt);
    CGADAndIAdViews::setRandomForTesting({});
}

// An interruption of the audio session pauses a playing track and keeps its
// time under "Interruption" until it ends; then the track plays on. A
// paused track stays paused.
TEST_F(AudioPlayer, InterruptionPausesKeepsTheTimeAndPlaysOn)
{
    makeTone(QStringLiteral("a.wav"), 30);
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
    ASSERT_TRUE(playingTrack(page, 0));
    // The track must know its length before it can be moved within it. A maximum of 29 or more
    // allows for a last second that is not counted in full.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->progressSlider->maximum() >= 29; }));
    // A place well after the start makes the later checks mean something: a track that began again
    // from 0 would be below 3000.
    page->progressSliderMoved(3);
    ASSERT_TRUE(testsupport::waitFor([&] { return page->player->position() >= 3000; }));
    CAudioSessionInterruption* session = CAvAudioManager::audioSessionInterruption();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString key = QStringLiteral("Interruption");
    // The playing round comes first because it leaves the track playing again, and the second
    // round then pauses it by hand before its interruption.
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        if (!playing) {
            // The method works as a toggle: called on a playing track, it pauses it.
            page->play();
            ASSERT_TRUE(testsupport::waitFor([&] { return !page->isPlaying(); }));
        }
        session->beginInterruption();
        EXPECT_TRUE(testsupport::waitFor([&] { return !page->isPlaying(); }));
        // The time is kept only if the track was playing when the interruption began. A missing
        // key is what tells the paused case apart, so nothing is started when the interruption
        // ends.
        EXPECT_EQ(defaults.contains(key), playing);
        if (playing) {
            EXPECT_GE(defaults.value(key).toFloat(), 3.f);
        }
        session->endInterruption();
        // The key must be gone after the end in both rounds, or a later interruption of a paused
        // track would find an old time.
        EXPECT_FALSE(defaults.contains(key));
        if (playing) {
            EXPECT_TRUE(playingTrack(page, 0));
            EXPECT_GE(page->player->position(), 3000) << "it goes on where it was";
        } else {
            EXPECT_FALSE(page->isPlaying());
        }
    }
}

// At the end of a track the next one starts whatever the app's state; while
// the app is not active that happens in a background task.
TEST_F(AudioPlayer, TrackEndWhileNotActiveGoesOnInABackgroundTask)
{
    using State = platform::Application::State;
    // The first track ends during the wait below and the second outlasts the rest of the round, so
    // there is exactly one track change to look at.
    makeTone(QStringLiteral("a.wav"), 0.3);
    makeTone(QStringLiteral("b.wav"), 30);
    platform::Application& app = platform::Application::shared();
    const State before = app.state();
    for (State state : {State::Active, State::Inactive, State::Background}) {
        SCOPED_TRACE(int(state));
        // The state is set before the page opens, so the end of the first track is sure to fall
        // into it.
        app.simulate(state);
        QPointer<MDAudioPlayerController> page =
            show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.wav")));
        ASSERT_TRUE(playingTrack(page, 1));
        const bool inTask = state != State::Active;
        // Going on to the second track opens one background task if the app was inactive or in the
        // background, and none if it was active.
        EXPECT_EQ(page->m_BackTaskId != platform::Application::kInvalidBackgroundTask, inTask);
        EXPECT_EQ(app.openBackgroundTasks(), inTask ? 1 : 0);
        // Nothing stops the music when the app leaves the front.
        app.simulate(State::Background);
        ASSERT_TRUE(testsupport::drainPosted());
        EXPECT_TRUE(page->isPlaying());
        page->gotoBack();
        ASSERT_TRUE(testsupport::waitFor([&] { return !page->isOnScreen(); }));
        // Closing may already have deleted the page. The QPointer is then null, and deleting null
        // does nothing. With the page gone its background task must be closed too, or the count
        // would carry over into the next state.
        delete page.data();
        EXPECT_EQ(app.openBackgroundTasks(), 0);
    }
    // The application object is shared by the whole process, so the state found at the start is
    // put back for the tests that follow.
    app.simulate(before);
}

TEST_F(AudioPlayer, RemoteControlsOnTheSessionBus)
{
    QProcess bus;
    // A private bus keeps the test off the desktop's own. With --nofork the daemon stays the
    // process started here, so it can be killed at the end, and --print-address=1 writes its
    // address to standard output, where it is read below.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(testsupport::kHangGuardMs));
    ASSERT_TRUE(testsupport::waitFor([&] { return bus.canReadLine(); }));
    const QByteArray address = bus.readLine().trimmed();
    // This has to come before the page is opened and before any dbus-send is started: the child
    // processes inherit the variable, and both sides must meet on the same bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // Long enough that no track ends by itself meanwhile.
    for (const char* n : {"a.mp3", "b.wav", "c.aif"})
        makeTone(QString::fromLatin1(n), 60);
    MDAudioPlayerController* page =
        show(MDAudioPlayerController::createAudioPlayerController(musicFolder() + QStringLiteral("/a.mp3")));
    ASSERT_TRUE(playingTrack(page, 0));
    ASSERT_TRUE(platform::RemoteCommandCenter::shared()->isReceiving());
    // Sends one command as a desktop's media key would, for example
    // org.mpris.MediaPlayer2.Player.Next. Exit code 0 only says that the message was sent, so each
    // caller then waits for its effect on the page.
    auto send = [&](const char* method) {
        // No reply is asked for; the app answers on this thread meanwhile.
        QProcess call;
        call.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                    QStringLiteral("--dest=") + platform::RemoteCommandCenter::serviceName(),
                    QStringLiteral("/org/mpris/MediaPlayer2"),
                    QStringLiteral("org.mpris.MediaPlayer2.Player.") + QString::fromLatin1(method)});
        // Waits by polling and not with waitForFinished, which would block this thread, the one on
        // which the app has to handle the call.
        EXPECT_TRUE(testsupport::waitFor([&] { return call.state() == QProcess::NotRunning; }));
        EXPECT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    };
    send("Next");
    EXPECT_TRUE(playingTrack(page, 1));
    send("PlayPause");
    EXPECT_TRUE(testsupport::waitFor([&] { return !page->isPlaying(); }));
    EXPECT_EQ(platform::RemoteCommandCenter::shared()->playbackStatus(), "Paused");
    send("Play");
    EXPECT_TRUE(playingTrack(page, 1));
    send("Previous");
    EXPECT_TRUE(playingTrack(page, 0));
    page->gotoBack();
    // Closing the page must also give up the remote controls, so that commands do not reach a
    // player that is no longer there.
    EXPECT_TRUE(testsupport::waitFor([&] { return !platform::RemoteCommandCenter::shared()->isReceiving(); }));
    bus.kill();
    // The killed daemon is waited for, so that the QProcess is not destroyed while its process
    // still runs.
    bus.waitForFinished(testsupport::kHangGuardMs);
}

} // namespace

namespace {

// The reflection is the lowest rows upside down, opaque at its top and
// clear at its bottom.
TEST(AudioPlayerLook, ReflectionMirrorsTheLowestRowsAndFades)
{
    QImage cover(40, 100, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::red);
    // Rows 0 to 89 stay red, 90 to 98 are blue and 99, the lowest, is green. Each band tells which
    // row of the cover a row of the reflection came from.
    for (int y = 90; y < 100; ++y)
        for (int x = 0; x < 40; ++x)
            cover.setPixelColor(x, y, y == 99 ? QColor(Qt::green) : QColor(Qt::blue));
    // Row r of the reflection shows row 99 - r of the cover: 0 shows 99 (green), 5 shows 94 (blue)
    // and 12 shows 87 (red).
    const QImage r = MDAudioPlayerController::reflectedImage(cover, 20);
    ASSERT_EQ(r.size(), QSize(40, 20));
    EXPECT_EQ(r.pixelColor(5, 0).rgb(), QColor(Qt::green).rgb());
    EXPECT_GT(r.pixelColor(5, 0).alpha(), 240);
    // pixelColor gives the colour with the alpha divided out again, so a half clear point still
    // reads as nearly full blue. The bound leaves room for the rounding of premultiplied values.
    EXPECT_GT(r.pixelColor(5, 5).blue(), 240);
    EXPECT_EQ(r.pixelColor(5, 5).red(), 0);
    EXPECT_GT(r.pixelColor(5, 12).red(), 240) << "rows above the blue band follow";
    EXPECT_GT(r.pixelColor(5, 5).alpha(), r.pixelColor(5, 12).alpha());
    EXPECT_LT(r.pixelColor(5, 19).alpha(), 20);
    // Two pixels per point: the height counts points.
    cover.setDevicePixelRatio(2);
    // At two pixels per point the 20 points asked for are 40 rows of pixels.
    EXPECT_EQ(MDAudioPlayerController::reflectedImage(cover, 20).height(), 40);
    EXPECT_TRUE(MDAudioPlayerController::reflectedImage(QImage(), 20).isNull());
}

// The player with its cover and with its track list, on both devices and in
// both languages (to look at).
// The track list's times end a margin before the list's right edge: the
// last columns of a row hold nothing but the ground.
void expectTimesOffTheRightEdge(testsupport::ScreenWindow& screen, MDAudioPlayerController* page)
{
    QWidget* list = page->songTableView->viewport();
    const QImage shot = screen.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(list->mapTo(screen.window.get(), QPoint(0, 0)), list->size());
    // The row's rectangle is in the list's own coordinates and is moved to where the list stands
    // in the window's picture.
    const QRect row = page->songTableView->rectForRowAtIndexPath({0, 0}).translated(at.topLeft());
    ASSERT_FALSE(row.isEmpty());
    // Counts the points that differ from the list's last column on the same line. Comparing line
    // by line lets the ground change its colour from top to bottom without being taken for text.
    auto inked = [&](int left, int right) {
        int count = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = left; x <= right; ++x)
                count += shot.pixel(x, y) != shot.pixel(at.right(), y);
        return count;
    };
    // Some text in the row's right quarter (the time), none in its last 8 columns.
    EXPECT_GT(inked(row.right() - row.width() / 4, row.right() - 8), 0);
    // For a row from 0 to 389 the check above covers columns 292 to 381 and this one 382 to 389,
    // which are eight columns as both ends count. The first check keeps this one from passing on a
    // row without a time.
    EXPECT_EQ(inked(row.right() - 7, row.right()), 0);
}

TEST(AudioPlayerLook, ScreenshotsAndTrackTimesOffTheRightEdge)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    QDir().mkpath(musicFolder());
    for (const char* n : {"a.mp3", "b.wav", "c.aif"})
        makeTone(QString::fromLatin1(n), 30);
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {1, 2}) {
            // The language is set before the page is made, so the page is built with it and needs
            // no broadcast.
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            MDAudioPlayerController* page =
                screen.present(MDAudioPlayerController::createAudioPlayerController(musicFolder() + "/b.wav"));
            ASSERT_TRUE(testsupport::waitFor([&] { return page->isPlaying(); }));
            // Language and device are both in the name, as in zh-phone or en-pad, so the four
            // rounds do not overwrite each other's pictures.
            const QString tag = QStringLiteral("%1-%2").arg(language == 1 ? "zh" : "en",
                                                            idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
            screen.shot(QStringLiteral("audio-player-") + tag);
            ASSERT_TRUE(testsupport::waitFor([&] { return !page->reflectionView->image().isNull(); }));
            // The gradient belongs to the list and the reflection to the cover, so showing one
            // side must hide what belongs to the other.
            EXPECT_FALSE(page->gradientLayer->isVisible());
            page->showSongFiles();
            EXPECT_TRUE(page->songTableView->isVisible());
            EXPECT_TRUE(page->gradientLayer->isVisible());
            EXPECT_FALSE(page->reflectionView->isVisible());
            expectTimesOffTheRightEdge(screen, page);
            screen.shot(QStringLiteral("audio-player-list-") + tag);
            page->gotoBack();
        }
    }
}

} // namespace
