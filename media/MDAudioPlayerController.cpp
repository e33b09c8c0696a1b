/*
 * Plays the sound files of one folder through Qt Multimedia and shows them on a page with controls
 * and a track list. One shared live page can be reached through the static methods and keeps
 * playing after it is closed; pages made by createAudioPlayerController stop instead. The track
 * list and selectedIndex decide what plays: a track change sets the index, builds a new
 * QMediaPlayer with createAudioPlayer, then starts it. Player signals and a timer lead back to the
 * two updateView methods, which touch widgets only once the view is loaded.
 */
#include "media/MDAudioPlayerController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "files/CFileFunc.h"
#include "foundation/CFunction.h"
#include "foundation/CLanguageManager.h"
#include "media/CVoiceManager.h"
#include "platform/BarButtonItem.h"
#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/Device.h"
#include "platform/NavigationBar.h"
#include "platform/UserDefaults.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSlider>
#include <QUrl>

namespace {
const QString kPlayerVolumeKey = QStringLiteral("PlayerVolume");

// The QPointer turns null when the page is deleted, so callers test it before each use.
QPointer<MDAudioPlayerController>& liveAudioPlayer()
{
    static QPointer<MDAudioPlayerController> live;
    return live;
}

// The owner the live player goes back to when its page closes.
QObject* liveAudioPlayerOwner()
{
    // Made on first use and not deleted, so it outlasts the pages it is the parent of.
    static QObject* owner = new QObject;
    return owner;
}

// Empty unless a test sets it; next() then falls back to Qt's global generator.
std::function<quint32()>& shuffleRandom()
{
    static std::function<quint32()> random;
    return random;
}

QString playerText(const char* key) { return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)); }

// Seconds are padded and minutes are not turned into hours: 125 gives 2:05 and 3725 gives 62:05.
QString minutesText(int seconds) { return QString::asprintf("%d:%02d", seconds / 60, seconds % 60); }

QList<MDAudioFile> audioFilesFor(const QStringList& paths)
{
    QList<MDAudioFile> files;
    for (const QString& p : paths)
        files << MDAudioFile(p);
    return files;
}

// A value that is no number converts to 0, and the callers apply a saved volume only when it is
// above 0.
float savedPlayerVolume() { return platform::UserDefaults::standard().value(kPlayerVolumeKey).toFloat(); }
} // namespace

// The folder is taken from the text of the path, so the file itself need not exist. A path whose
// folder does not exist gives a list of that one path, and a listing that fails gives an empty
// list.
QStringList MDAudioPlayerController::playlistFor(const QString& fullPath)
{
    const QString folder = QFileInfo(fullPath).path();
    if (!QFileInfo(folder).isDir())
        return {fullPath};
    QStringList files = CFileFunc::getOneFullPathFullFiles(folder, QStringList{QStringLiteral("mp3"),
                                                                               QStringLiteral("wav"),
                                                                               QStringLiteral("aif")})
                            .value_or(QStringList());
    // In name order, as the file manager lists them.
    std::sort(files.begin(), files.end());
    return files;
}

void MDAudioPlayerController::setRandomForTesting(std::function<quint32()> random)
{
    shuffleRandom() = std::move(random);
}

MDAudioPlayerController* MDAudioPlayerController::createAudioPlayerController(const QString& fullPath)
{
    // Each page starts the audio session when it is made, and its destructor stops it again.
    CVoiceManager::getVoiceManager()->startAudioSession();
    // A page opened on a file starts at the folder's first track.
    return new MDAudioPlayerController(audioFilesFor(playlistFor(fullPath)), fullPath, 0);
}

// Returns the shared page, made on the first call. A page that already exists is loaded with the
// new list and index, while its repeat and shuffle modes stay as the user left them.
MDAudioPlayerController* MDAudioPlayerController::getAudioPlayerController(const QString& fullPath)
{
    const QStringList paths = playlistFor(fullPath);
    // indexOf gives -1 for a path missing from the list; the page then starts at track 0.
    const quint64 index = quint64(qMax(0, int(paths.indexOf(fullPath))));
    if (MDAudioPlayerController* page = liveAudioPlayer()) {
        page->doInit(audioFilesFor(paths), fullPath, index);
        // doInit has just set this flag, so it must be cleared afterwards; otherwise closing the
        // page would stop the music.
        page->isStopPlay = false;
        if (page->songTableView)
            page->songTableView->reloadData();
        return page;
    }
    CVoiceManager::getVoiceManager()->startAudioSession();
    auto* page = new MDAudioPlayerController(audioFilesFor(paths), fullPath, index, liveAudioPlayerOwner());
    // Repeating the whole list is the live page's starting mode. It is set after the constructor
    // has run, so viewDidLoad has to bring the repeat button in line.
    page->repeatAll = true;
    page->repeatOne = false;
    page->isStopPlay = false;
    liveAudioPlayer() = page;
    // Recording or a tip sound pauses the live player and plays it on after.
    CVoiceManager::setLivePlayer({[] { return liveAudioPlayer() && liveAudioPlayer()->isPlaying(); },
                                  [] {
                                      // The page and its player are looked up at the time of the
                                      // call: a track change replaces the player, and the page may
                                      // be gone by then.
                                      if (liveAudioPlayer() && liveAudioPlayer()->player)
                                          liveAudioPlayer()->player->pause();
                                  },
                                  [] {
                                      if (liveAudioPlayer() && liveAudioPlayer()->player)
                                          liveAudioPlayer()->player->play();
                                  }});
    return page;
}

MDAudioPlayerController* MDAudioPlayerController::livePlayer() { return liveAudioPlayer(); }

bool MDAudioPlayerController::isAudioInPlay()
{
    return isIpodAudioInPlay() || (liveAudioPlayer() && liveAudioPlayer()->isPlaying());
}

void MDAudioPlayerController::stopAudioPlay()
{
    // The page, its list and its index are kept, so startAudioPlay can go on from the same track.
    if (MDAudioPlayerController* live = liveAudioPlayer()) {
        if (live->player)
            live->player->stop();
        live->updateViewForPlayerState();
    }
}

void MDAudioPlayerController::startAudioPlay()
{
    // Starts the live page's own list again, or the first file of the folder when there is no live
    // page or the folder has changed. With no playable file nothing happens.
    MDAudioPlayerController* live = liveAudioPlayer();
    const QString folder = live ? live->getNowPlayFullPath() : CFunction::getSaveOtherFilesPath();
    // getNowPlayFullPath returns a folder, while playlistFor expects a file path and cuts off the
    // last part. The placeholder name makes up for that: /music becomes /music/-, which leads back
    // to /music.
    const QStringList files = playlistFor(folder + QStringLiteral("/-"));
    // The number of files alone decides whether the loaded list is kept. With 5 tracks loaded and
    // 6 files in the folder, the list is built anew and starts at its first file.
    if (live && !live->soundFiles.isEmpty() && live->soundFiles.size() == files.size()) {
        // The player is null after a track that could not be played, or when there was no audio
        // output.
        if (!live->player)
            live->createAudioPlayer();
        live->startPlayerAudio();
    } else if (!files.isEmpty()) {
        getAudioPlayerController(files.first())->startPlayerAudio();
    }
}

void MDAudioPlayerController::refreshAudioPlayerColor()
{
    if (MDAudioPlayerController* live = liveAudioPlayer())
        live->changeTextColor();
}

void MDAudioPlayerController::refreshAudioPlayerLanguage()
{
    if (MDAudioPlayerController* live = liveAudioPlayer())
        live->changeLanguage();
}

MDAudioPlayerController::MDAudioPlayerController(const QList<MDAudioFile>& files, const QString& path, quint64 index,
                                                 QObject* parent)
    : CBaseViewControllerForAdShow(QStringLiteral("MDAudioPlayerController"), parent)
{
    updateTimer.setInterval(500);
    connect(&updateTimer, &QTimer::timeout, this, &MDAudioPlayerController::updateCurrentTime);
    connect(platform::RemoteCommandCenter::shared(), &platform::RemoteCommandCenter::remoteCommand, this,
            [this](platform::RemoteCommandCenter::Command c) {
                // Every page connects to the one shared command centre. The check keeps a page
                // that is off screen, such as a live page playing in the background, from acting
                // on a command meant for another.
                if (isOnScreen())
                    remoteControlReceivedWithEvent(c);
            });
    // Runs last, once the timer is set up. The view is not loaded yet, so the updates in it reach
    // the command centre but no widgets.
    doInit(files, path, index);
}

MDAudioPlayerController::~MDAudioPlayerController()
{
    updateTimer.stop();
    if (player) {
        // Disconnected before stop(), because the state change that stop() signals would otherwise
        // call back into a page being destroyed. The player is a child of the page and is deleted
        // with it.
        player->disconnect(this);
        player->stop();
    }
    CVoiceManager::getVoiceManager()->stopAudioSession();
}

// Loads a list into the page, new or reused, and prepares the player without starting it.
void MDAudioPlayerController::doInit(const QList<MDAudioFile>& files, const QString& path, quint64 index)
{
    soundFiles = files;
    soundFilesPath = path;
    // The index is clamped to the list: 7 with 3 tracks becomes 2, and an empty list gives 0.
    selectedIndex = soundFiles.isEmpty() ? 0 : qMin<quint64>(index, quint64(soundFiles.size() - 1));
    // Marks the page as one that stops when closed; getAudioPlayerController clears the flag for
    // the live page.
    isStopPlay = true;
    m_FailedInRow = 0;
    // Must come after the list and the index are set, since it reads the track through
    // currentTrack.
    createAudioPlayer();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Null when the list is empty. The pointer leads into soundFiles, so it must not be kept across
// doInit, which replaces the list.
const MDAudioFile* MDAudioPlayerController::currentTrack() const
{
    return selectedIndex < quint64(soundFiles.size()) ? &soundFiles.at(int(selectedIndex)) : nullptr;
}

bool MDAudioPlayerController::isPlaying() const
{
    return player && player->playbackState() == QMediaPlayer::PlayingState;
}

void MDAudioPlayerController::stopPlayer()
{
    if (!player)
        return;
    // The members are cleared first, so whatever runs from here on sees no current player. The
    // output is a child of the player and is deleted along with it.
    QMediaPlayer* old = player;
    player = nullptr;
    output = nullptr;
    old->disconnect(this);
    old->stop();
    // Its own signal may be running: it goes once that returns.
    old->deleteLater();
}

// Replaces the player with a new one for the selected track. It does not start playback, and it
// leaves player null when there is no track or no audio output, so callers test player afterwards.
void MDAudioPlayerController::createAudioPlayer()
{
    stopPlayer();
    const MDAudioFile* track = currentTrack();
    if (!track)
        return;
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qWarning() << "no audio output for" << track->filePath;
        return;
    }
    player = new QMediaPlayer(this);
    output = new QAudioOutput(player);
    if (const float saved = savedPlayerVolume(); saved > 0)
        output->setVolume(saved);
    player->setAudioOutput(output);
    // The handlers below remember which player they belong to. Comparing it with the current one
    // drops a signal from a player that has since been replaced.
    QMediaPlayer* made = player;
    connect(made, &QMediaPlayer::mediaStatusChanged, this,
            [this, made](QMediaPlayer::MediaStatus status) { playerStatusChanged(made, int(status)); });
    connect(made, &QMediaPlayer::errorOccurred, this, [this, made](QMediaPlayer::Error, const QString& text) {
        qWarning() << "player:" << text;
        trackCannotPlay(made);
    });
    connect(made, &QMediaPlayer::playbackStateChanged, this, [this, made] {
        if (made == player)
            updateViewForPlayerState();
    });
    connect(made, &QMediaPlayer::durationChanged, this, [this, made] {
        if (made == player)
            updateViewForPlayerInfo();
    });
    // Set last, because loading may signal a status, an error or a duration at once, and the
    // handlers must be connected by then.
    player->setSource(QUrl::fromLocalFile(track->filePath));
}

void MDAudioPlayerController::playerStatusChanged(QMediaPlayer* from, int status)
{
    if (from != player)
        return;
    switch (QMediaPlayer::MediaStatus(status)) {
    // A track that has buffered breaks the run of failures, so the count covers only tracks that
    // failed one after another.
    case QMediaPlayer::BufferedMedia:
        m_FailedInRow = 0;
        break;
    case QMediaPlayer::InvalidMedia:
        trackCannotPlay(from);
        break;
    case QMediaPlayer::EndOfMedia:
        // The end of a track leads to the next one, after this signal.
        QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void MDAudioPlayerController::trackCannotPlay(QMediaPlayer* broken)
{
    // One broken file can be reported both as an error and as invalid media. The first report
    // clears player, so the second one ends here and does not skip another track.
    if (broken != player)
        return;
    // The title is taken before selectedIndex moves on, so that the notice names the track that
    // failed.
    const MDAudioFile* track = currentTrack();
    m_LastNotice = playerText("audioCannotPlay") + (track ? track->title() : QString());
    CMBProgressHUD::showHudAutoHideWithText(m_LastNotice);
    stopPlayer();
    ++m_FailedInRow;
    // Skip to the following track; stop after the last one (unless the
    // list repeats) or once every track failed.
    const bool last = selectedIndex + 1 >= quint64(soundFiles.size());
    // With three broken tracks and repeatAll on, the count goes 1, 2, 3 and playback stops at the
    // third. Without the count the list would go round endlessly.
    if (m_FailedInRow >= soundFiles.size() || (last && !repeatAll)) {
        m_FailedInRow = 0;
        updateViewForPlayerState();
        return;
    }
    // Skipping follows the list order, even when shuffle is on.
    selectedIndex = last ? 0 : selectedIndex + 1;
    // Queued, since a failure may be signalled while createAudioPlayer is still setting the
    // source, and building the next player there would nest one call inside the other. With this
    // page as context, the call is dropped if the page is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            createAudioPlayer();
            startPlayerAudio();
            updateViewForPlayerInfo();
        },
        Qt::QueuedConnection);
}

// Starts a prepared player and, unlike play(), leaves one that is already playing alone. Without a
// player it just refreshes the view.
void MDAudioPlayerController::startPlayerAudio()
{
    if (player && !isPlaying())
        player->play();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Toggles between playing and paused; the play and the pause button both lead here.
void MDAudioPlayerController::play()
{
    if (!player)
        createAudioPlayer();
    // createAudioPlayer may have found no track or no output.
    if (!player)
        return;
    if (isPlaying())
        player->pause();
    else
        player->play();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Called by the button, by a remote command and at the end of a track. Shuffle comes first, then
// repeatOne, which loads the same track again, then the list order.
void MDAudioPlayerController::next()
{
    stopUpdateTimer();
    if (soundFiles.isEmpty())
        return;
    if (shuffle) {
        // The first call fetches the stored function to see whether one is set, the second pair of
        // brackets runs it.
        const quint32 r = shuffleRandom() ? shuffleRandom()() : QRandomGenerator::global()->generate();
        // The remainder keeps the index inside the list: 10 with 4 tracks gives 2. The current
        // track can be drawn again.
        selectedIndex = r % quint64(soundFiles.size());
    } else if (!repeatOne) {
        if (selectedIndex + 1 < quint64(soundFiles.size())) {
            ++selectedIndex;
        } else if (repeatAll) {
            selectedIndex = 0;
        } else {
            // At the end of a list that does not repeat, the last track stays selected and the
            // player is stopped but kept, so play() can start it again.
            if (player)
                player->stop();
            updateViewForPlayerInfo();
            updateViewForPlayerState();
            return;
        }
    }
    createAudioPlayer();
    startPlayerAudio();
    // The marker of the current track is fixed when a row is built, so the rows have to be built
    // again for it to move.
    if (songTableView)
        songTableView->reloadData();
}

// Steps back in list order whatever the shuffle and repeat modes are, and does nothing on the
// first track.
void MDAudioPlayerController::previous()
{
    if (selectedIndex == 0)
        return;
    --selectedIndex;
    createAudioPlayer();
    startPlayerAudio();
    if (songTableView)
        songTableView->reloadData();
}

bool MDAudioPlayerController::canGoToNextTrack() const { return selectedIndex + 1 != quint64(soundFiles.size()); }

bool MDAudioPlayerController::canGoToPreviousTrack() const { return selectedIndex > 0; }

void MDAudioPlayerController::setButtonImage(platform::Button* button, const QString& name)
{
    // The buttons exist only once the view is loaded, so a mode changed before that has no button
    // to redraw.
    if (!button)
        return;
    button->setImage(CImageManager::getOrCreatePubImage(name, true));
    // The name is kept as a property, so that the picture shown can be told from the button
    // itself.
    button->setProperty("imageName", name);
}

void MDAudioPlayerController::toggleShuffle()
{
    shuffle = !shuffle;
    setButtonImage(shuffleButton, shuffle ? QStringLiteral("AudioPlayerShuffleOn.png")
                                          : QStringLiteral("AudioPlayerShuffleOff.png"));
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// At most one of the two flags is set after a change; repeatOne is tested first because it ends
// the cycle.
void MDAudioPlayerController::toggleRepeat()
{
    // off -> all -> one -> off
    if (repeatOne) {
        repeatOne = false;
        repeatAll = false;
    } else if (repeatAll) {
        repeatAll = false;
        repeatOne = true;
    } else {
        repeatAll = true;
    }
    changeRepeatButtonImage();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

void MDAudioPlayerController::changeRepeatButtonImage()
{
    setButtonImage(repeatButton, repeatOne ? QStringLiteral("AudioPlayerRepeatOneOn.png")
                                 : repeatAll ? QStringLiteral("AudioPlayerRepeatOn.png")
                                             : QStringLiteral("AudioPlayerRepeatOff.png"));
}

void MDAudioPlayerController::volumeSliderMoved(int value)
{
    // The slider counts in percent: 45 gives a volume of 0.45.
    const float volume = float(value) / 100.f;
    if (output)
        output->setVolume(volume);
    // Saved even when there is no output, so that the next player made picks it up in
    // createAudioPlayer.
    platform::UserDefaults::standard().setValue(kPlayerVolumeKey, volume);
}

// Seeks to a place given in seconds. At 90 in a track of 240 seconds the player is sent to 90000
// ms and the labels show 1:30 and -2:30.
void MDAudioPlayerController::progressSliderMoved(int seconds)
{
    if (!player)
        return;
    // The player seeks on its own time: the labels show the new place now.
    player->setPosition(qint64(seconds) * 1000);
    if (!isViewLoaded())
        return;
    progressSlider->setValue(seconds);
    currentTimeLable->setText(minutesText(seconds));
    if (const qint64 durationMs = player->duration(); durationMs > 0)
        durationLabel->setText(QStringLiteral("-") + minutesText(int(durationMs / 1000) - seconds));
}

void MDAudioPlayerController::updateViewForPlayerInfo()
{
    if (!isViewLoaded())
        return;
    const MDAudioFile* track = currentTrack();
    // The player knows its duration only after loading, so until then the track's own value is
    // shown; durationChanged calls this method again.
    const double duration = player && player->duration() > 0 ? player->duration() / 1000.0
                            : track                          ? track->duration()
                                                             : 0;
    durationLabel->setText(minutesText(int(duration)));
    // The index counts from 0 but is shown from 1, so the first of 12 tracks reads as 1, the word
    // for "of", then 12.
    indexLabel->setText(QStringLiteral("%1 %2 %3")
                            .arg(selectedIndex + 1)
                            .arg(playerText("of"))
                            .arg(soundFiles.size()));
    // The progress slider counts in whole seconds, the same unit that progressSliderMoved expects.
    progressSlider->setMaximum(int(duration));
    const float saved = savedPlayerVolume();
    // Without the blocker, setValue would signal volumeSliderMoved, and showing a volume would
    // also save it as the user's choice.
    const QSignalBlocker quiet(volumeSlider);
    // The saved volume comes first, then that of the output, then full volume. Rounding keeps a
    // product just below a whole number from losing a percent.
    volumeSlider->setValue(int(std::lround((saved > 0 ? saved : output ? output->volume() : 1.f) * 100)));
}

void MDAudioPlayerController::updateViewForPlayerState()
{
    // Done before the check of the view, so the command centre hears of the state even when the
    // page has not been loaded.
    platform::RemoteCommandCenter::shared()->setNowPlaying(
        isPlaying() ? QStringLiteral("Playing")
        : player && player->playbackState() == QMediaPlayer::PausedState ? QStringLiteral("Paused")
                                                                         : QStringLiteral("Stopped"),
        currentTrack() ? currentTrack()->title() : QString());
    if (!isViewLoaded())
        return;
    const MDAudioFile* track = currentTrack();
    CReInterface::changeNavigationBarTitleNormal(track ? track->title() : QString(), m_NavigationItem());
    // The timer is stopped here and started again below only while a track plays, so a paused page
    // does not keep ticking.
    stopUpdateTimer();
    updateCurrentTime();
    const bool playing = isPlaying();
    playButton->setVisible(!playing);
    pauseButton->setVisible(playing);
    if (playing)
        updateTimer.start();
    nextButton->setEnabled(canGoToNextTrack());
    previousButton->setEnabled(canGoToPreviousTrack());
    noDeviceLabel->setVisible(QMediaDevices::defaultAudioOutput().isNull());
    if (songTableView)
        songTableView->viewport()->update();
}

void MDAudioPlayerController::updateCurrentTime()
{
    if (!isViewLoaded())
        return;
    if (!player) {
        // With no player there is nothing to follow: the time goes back to 0:00 and the ticking
        // ends.
        stopUpdateTimer();
        currentTimeLable->setText(minutesText(0));
        return;
    }
    const qint64 durationMs = player->duration();
    const qint64 at = player->position();
    // The margin is a little longer than one 500 ms tick. In a track of 180000 ms, a tick at
    // 179500 passes the test, as 180000 is below 180100, and the timer stops.
    if (durationMs > 0 && durationMs < at + 600) {
        progressSlider->setValue(int(durationMs / 1000));
        stopUpdateTimer();
    }
    const int elapsed = int(at / 1000);
    currentTimeLable->setText(minutesText(elapsed));
    // Both parts are cut to whole seconds first, so the two labels add up to the length: 65.9 of
    // 200.4 seconds shows 1:05 and -2:15.
    if (durationMs > 0)
        durationLabel->setText(QStringLiteral("-") + minutesText(int(durationMs / 1000) - elapsed));
    // While the user drags the knob, a tick must not pull it back to the playing position.
    if (!progressSlider->isSliderDown())
        progressSlider->setValue(elapsed);
}

void MDAudioPlayerController::stopUpdateTimer() { updateTimer.stop(); }

// Returns the folder of the path given to doInit, not the path of the track now playing.
QString MDAudioPlayerController::getNowPlayFullPath() const { return QFileInfo(soundFilesPath).path(); }

void MDAudioPlayerController::remoteControlReceivedWithEvent(platform::RemoteCommandCenter::Command command)
{
    using Command = platform::RemoteCommandCenter::Command;
    switch (command) {
    // play() toggles, so Play and Pause look at the state first; a Pause sent to a paused player
    // would otherwise start it.
    case Command::Play:
        if (!isPlaying())
            play();
        break;
    case Command::Pause:
        if (isPlaying())
            play();
        break;
    case Command::TogglePlayPause:
        play();
        break;
    case Command::Next:
        next();
        break;
    case Command::Previous:
        previous();
        break;
    case Command::Stop:
        // The player is kept, so a later Play starts the same track without building a new one.
        if (player)
            player->stop();
        break;
    }
}

// ---- the page -------------------------------------------------------------

void MDAudioPlayerController::loadView()
{
    // The base class comes first, as the content view that holds the widgets belongs to it.
    CBaseViewControllerForAdShow::loadView();
    QWidget* page = m_ContentViewForAllInterface();
    containerView = new QWidget(page);
    containerView->setObjectName(QStringLiteral("containerView"));
    artworkView = new platform::Button(containerView);
    artworkView->setObjectName(QStringLiteral("artworkView"));
    songTableView = new platform::TableView(platform::TableView::Style::Plain, containerView);
    songTableView->setObjectName(QStringLiteral("songTableView"));
    songTableView->setDataSource(this);
    songTableView->setTableDelegate(this);
    // The cover is shown at first; showSongFiles swaps the two.
    songTableView->hide();
    overlayView = new QWidget(containerView);
    overlayView->setObjectName(QStringLiteral("overlayView"));
    overlayView->setAutoFillBackground(true);
    QPalette shade = overlayView->palette();
    // An alpha of 77 out of 255 darkens the cover by about 30 percent, so the white labels stay
    // readable on it.
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 77));
    overlayView->setPalette(shade);
    controlBar = new QWidget(page);
    controlBar->setObjectName(QStringLiteral("controlBar"));
    controlBar->setAutoFillBackground(true);
    QPalette bar = controlBar->palette();
    bar.setColor(QPalette::Window, QColor(20, 20, 20, 230));
    controlBar->setPalette(bar);

    // Builds a button with its object name, picture and slot; setButtonImage records the picture's
    // name as well.
    auto button = [this](QWidget* in, const char* name, const QString& image, void (MDAudioPlayerController::*slot)()) {
        auto* b = new platform::Button(in);
        b->setObjectName(QString::fromLatin1(name));
        setButtonImage(b, image);
        connect(b, &QAbstractButton::clicked, this, slot);
        return b;
    };
    playButton = button(controlBar, "playButton", QStringLiteral("AudioPlayerPlay.png"), &MDAudioPlayerController::play);
    // Shares its slot and its place with the play button; updateViewForPlayerState shows one of
    // the two at a time.
    pauseButton =
        button(controlBar, "pauseButton", QStringLiteral("AudioPlayerPause.png"), &MDAudioPlayerController::play);
    previousButton = button(controlBar, "previousButton", QStringLiteral("AudioPlayerPrevTrack.png"),
                            &MDAudioPlayerController::previous);
    nextButton =
        button(controlBar, "nextButton", QStringLiteral("AudioPlayerNextTrack.png"), &MDAudioPlayerController::next);
    repeatButton = button(overlayView, "repeatButton", QStringLiteral("AudioPlayerRepeatOff.png"),
                          &MDAudioPlayerController::toggleRepeat);
    shuffleButton = button(overlayView, "shuffleButton", QStringLiteral("AudioPlayerShuffleOff.png"),
                           &MDAudioPlayerController::toggleShuffle);

    volumeSlider = new QSlider(Qt::Horizontal, controlBar);
    volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    volumeSlider->setRange(0, 100);
    connect(volumeSlider, &QSlider::valueChanged, this, &MDAudioPlayerController::volumeSliderMoved);
    progressSlider = new QSlider(Qt::Horizontal, overlayView);
    progressSlider->setObjectName(QStringLiteral("progressSlider"));
    // Uses sliderMoved, not valueChanged: updateCurrentTime sets the value on each tick, and
    // valueChanged would turn every tick into a seek.
    connect(progressSlider, &QSlider::sliderMoved, this, &MDAudioPlayerController::progressSliderMoved);
    connect(progressSlider, &QSlider::actionTriggered, this, [this](int action) {
        // Page steps and arrow keys do not signal sliderMoved, so they seek from here; drags are
        // left out because they already did. The signal comes before value() changes, hence
        // sliderPosition().
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            progressSliderMoved(progressSlider->sliderPosition());
    });
    auto label = [](QWidget* in, const char* name, int size, Qt::Alignment align) {
        auto* l = new platform::Label(in);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        f.setPixelSize(size);
        l->setFont(f);
        l->setTextColor(Qt::white);
        l->setShadowColor(Qt::black);
        l->setShadowOffset(QPointF(0, -1));
        l->setAlignment(align);
        l->setAdjustsFontSizeToFitWidth(true);
        return l;
    };
    indexLabel = label(overlayView, "indexLabel", 12, Qt::AlignCenter);
    currentTimeLable = label(overlayView, "currentTimeLable", 14, Qt::AlignRight | Qt::AlignVCenter);
    durationLabel = label(overlayView, "durationLabel", 14, Qt::AlignLeft | Qt::AlignVCenter);
    noDeviceLabel = label(controlBar, "noDeviceLabel", 13, Qt::AlignCenter);
    noDeviceLabel->setText(playerText("noAudioOutput"));

    // Still without text or action here; changeLanguage gives it both from viewDidLoad.
    toggleItem = new platform::BarButtonItem(this);
}

void MDAudioPlayerController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    changeLanguage();
    artworkView->setImage(currentTrack() ? currentTrack()->coverImage() : QImage());
    // loadView gave the button the "off" picture, while the live page already has repeatAll set.
    changeRepeatButtonImage();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

void MDAudioPlayerController::viewWillLayoutSubviews()
{
    CBaseViewControllerForAdShow::viewWillLayoutSubviews();
    QWidget* page = m_ContentViewForAllInterface();
    const int w = page->width();
    const int h = page->height();
    // The lower 96 pixels belong to the control bar; the cover and the list share the space above
    // it.
    containerView->setGeometry(0, 0, w, h - 96);
    artworkView->setGeometry(containerView->rect());
    songTableView->setGeometry(0, 0, w, h - 96);
    overlayView->setGeometry(0, 0, w, 76);
    // The overlay lies on top of the cover, which is its sibling and fills the same container.
    overlayView->raise();
    progressSlider->setGeometry(54, 20, w - 108, 23);
    indexLabel->setGeometry((w - 64) / 2, 2, 64, 21);
    currentTimeLable->setGeometry(0, 21, 48, 21);
    durationLabel->setGeometry(w - 48, 21, 48, 21);
    repeatButton->setGeometry(10, 45, 32, 28);
    shuffleButton->setGeometry(w - 40, 45, 32, 28);
    controlBar->setGeometry(0, h - 96, w, 96);
    playButton->setGeometry((w - 40) / 2, 6, 40, 40);
    pauseButton->setGeometry((w - 40) / 2, 6, 40, 40);
    // The buttons split the width in thirds: at 320 pixels the previous button starts at 93, play
    // at 140 and next at 186.
    previousButton->setGeometry((w - 40) / 3, 6, 40, 40);
    nextButton->setGeometry(2 * (w - 40) / 3, 6, 40, 40);
    volumeSlider->setGeometry(25, 56, w - 50, 20);
    noDeviceLabel->setGeometry(0, 76, w, 18);
}

void MDAudioPlayerController::viewDidAppear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidAppear(animated);
    platform::RemoteCommandCenter::shared()->beginReceivingRemoteControlEvents();
    // Opening the page starts its track. A live page that is already playing goes on undisturbed,
    // as startPlayerAudio checks the state.
    startPlayerAudio();
}

void MDAudioPlayerController::viewDidDisappear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidDisappear(animated);
    // Remote events stay on in one case: another page is the live one and is on screen, so it
    // still needs them.
    if (!liveAudioPlayer() || liveAudioPlayer() == this || !liveAudioPlayer()->isOnScreen())
        platform::RemoteCommandCenter::shared()->endReceivingRemoteControlEvents();
}

void MDAudioPlayerController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    doRemoveBackgroundView();
    // Only a page that has kept the flag from doInit falls silent here; the live page plays on
    // after closing.
    if (isStopPlay && player) {
        player->stop();
        updateViewForPlayerState();
    }
}

void MDAudioPlayerController::showSongFiles()
{
    m_IsListShown = !m_IsListShown;
    // The list takes the place of the cover and its overlay.
    songTableView->setVisible(m_IsListShown);
    artworkView->setVisible(!m_IsListShown);
    overlayView->setVisible(!m_IsListShown);
    // The button shows the picture of the view it leads to, so it changes with each swap.
    toggleItem->setImage(CImageManager::getOrCreatePubImage(
        m_IsListShown ? QStringLiteral("AudioPlayerPlayInfo.png") : QStringLiteral("AudioPlayerAlbumInfo.png"), true));
    // The list may have been hidden through several track changes, so it is built afresh when it
    // appears.
    if (m_IsListShown)
        songTableView->reloadData();
    overlayView->raise();
}

void MDAudioPlayerController::changeTextColor()
{
    if (!isViewLoaded())
        return;
    changeLanguage();
    // The rows hold the colour and font they were built with, so a new skin shows only after a
    // reload.
    songTableView->reloadData();
}

void MDAudioPlayerController::changeLanguage()
{
    if (!isViewLoaded())
        return;
    // Sets the title in the current language and the action again, so this can run each time the
    // language or the colour changes.
    CReInterface::changeInterfaceBarBorderButtonItemNormal(toggleItem, playerText("playList"),
                                                           [this] { showSongFiles(); });
    m_NavigationItem()->setRightBarButtonItem(toggleItem);
    noDeviceLabel->setText(playerText("noAudioOutput"));
    // The index label contains a translated word and has to be written again.
    updateViewForPlayerInfo();
}

// ---- the track list -------------------------------------------------------

int MDAudioPlayerController::numberOfRowsInSection(platform::TableView*, int) { return int(soundFiles.size()); }

qreal MDAudioPlayerController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return CSkinManager::addTheHeightUseTextSizeForCell() + (platform::Device::isPad() ? 64 : 50);
}

void MDAudioPlayerController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                    platform::TableViewCell& cell)
{
    const MDAudioFile& track = soundFiles.at(indexPath.row);
    const QString number = QStringLiteral("%1.").arg(indexPath.row + 1);
    const QString title = track.title();
    const QString duration = track.durationInMinutes();
    // Fixed at the time the row is built, like the other values here; the painter does not look at
    // selectedIndex again.
    const bool current = quint64(indexPath.row) == selectedIndex;
    const QColor color = CSkinManager::getSkinManager()->textColor();
    const QFont font = CSkinManager::getSkinManager()->font();
    const bool pad = platform::Device::isPad();
    cell.text = title;
    cell.replaceContent = true;
    // Captures copies, because the painting happens later, when the track list may already have
    // been replaced.
    cell.paint = [=](QPainter& p, const QRect& r, bool) {
        p.save();
        p.setPen(color);
        p.setFont(font);
        // The text line is the font's pixel size plus 4: a 16 pixel font gives 20, which is
        // centred 15 pixels down in a row of 50.
        const int t = int(QFontInfo(font).pixelSize() + 4);
        const int h = r.height();
        const int y = r.top() + (h - t) / 2;
        // The extra 20 makes the narrower duration column end at the right edge. In a row of 320
        // the width becomes 340, so the column starts at 260 and is 60 wide; on a pad it starts at
        // 240 and is 80 wide.
        const int width = r.width() + (pad ? 0 : 20);
        auto text = [&](const QRect& at, const QString& s, Qt::Alignment align) {
            p.drawText(at, int(align | Qt::AlignVCenter), p.fontMetrics().elidedText(s, Qt::ElideRight, at.width()));
        };
        text(QRect(r.left() + 5, y, 35, t), number, Qt::AlignLeft);
        // The title gets what is left between the marker and the duration: with a width of 340 it
        // runs from 75 for 185 pixels and ends at 260, where the duration begins.
        text(QRect(r.left() + 75, y, width - 155, t), title, Qt::AlignLeft);
        text(QRect(r.left() + width - 80, y, pad ? 80 : 60, t), duration, Qt::AlignRight);
        // A small triangle pointing right, drawn in the gap between the number and the title.
        if (current) {
            QPainterPath marker;
            marker.moveTo(r.left() + 45, r.top() + h / 2 - 5);
            marker.lineTo(r.left() + 45, r.top() + h / 2 + 5);
            marker.lineTo(r.left() + 55, r.top() + h / 2);
            marker.closeSubpath();
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(marker, color);
        }
        p.restore();
    };
}

void MDAudioPlayerController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                      const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // Choosing the row that is already playing starts it from the beginning, since a new player is
    // built in any case.
    selectedIndex = quint64(indexPath.row);
    createAudioPlayer();
    startPlayerAudio();
    tableView->reloadData();
}
