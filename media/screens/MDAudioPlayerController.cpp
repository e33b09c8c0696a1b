/*
 * Plays the mp3, wav and aif tracks of one folder as a playlist, and shows them on a page with a
 * cover, a track list and a control bar. doInit takes the list and the chosen index,
 * createAudioPlayer builds a fresh QMediaPlayer for the current track, and startPlayerAudio sets
 * it going. Whatever changes the track sets selectedIndex first, then builds and starts again, in
 * that order. Player signals lead back to next, trackCannotPlay and the two updateView methods,
 * which leave the widgets alone until the view is loaded, so sound can run without a page. The
 * static methods act on one shared live page, held weakly.
 */
#include "media/screens/MDAudioPlayerController.h"

#include "appearance/CControlPlaces.h"
#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "files/engine/CFileFunc.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CGADAndIAdViews.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "media/screens/CAvAudioManager.h"
#include "media/screens/CVoiceManager.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/UserDefaults.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QGraphicsEffect>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPainterPath>
#include <QLinearGradient>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QRandomGenerator>
#include <QSlider>
#include <QUrl>
#include <QVariantAnimation>

namespace {
// The volume is kept as a fraction from 0 to 1. The interruption entry holds a position in seconds
// and exists while an interrupted player waits to go on.
const QString kPlayerVolumeKey = QStringLiteral("PlayerVolume");
const QString kInterruptionKey = QStringLiteral("Interruption");
// The control bar's height, from the bottom of the page.
constexpr int kAudioPlayerBarHeight = 96;

// The QPointer empties itself when the page is deleted, so every user has to test it before going
// through it.
QPointer<MDAudioPlayerController>& liveAudioPlayer()
{
    static QPointer<MDAudioPlayerController> live;
    return live;
}

// The owner the live player goes back to when its page closes.
QObject* liveAudioPlayerOwner()
{
    // Made at first use and not deleted here, so a page parented to it can outlive the window that
    // showed it.
    static QObject* owner = new QObject;
    return owner;
}

// An empty function means that next() draws from QRandomGenerator.
std::function<quint32()>& shuffleRandom()
{
    static std::function<quint32()> random;
    return random;
}

QString playerText(const char* key) { return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)); }

// Minutes run on past the hour: 125 gives "2:05" and 3725 gives "62:05".
QString minutesText(int seconds) { return QString::asprintf("%d:%02d", seconds / 60, seconds % 60); }

QList<MDAudioFile> audioFilesFor(const QStringList& paths)
{
    // Making an entry reads the tags of its file, so the cost of this loop grows with the folder.
    QList<MDAudioFile> files;
    for (const QString& p : paths)
        files << MDAudioFile(p);
    return files;
}

// The two images of the list toggle, drawn as templates: a list of lines
// (the list is hidden) and a framed play sign (the list shows).
QImage audioPlayerToggleIcon(const QString& name)
{
    const qreal scale = 2;
    QImage image(int(20 * scale), int(20 * scale), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before painting starts, the coordinates below are points of a 20 x 20
    // square, though the image has 40 x 40 pixels.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::black);
    if (name == QLatin1String("AudioPlayerAlbumInfo.png")) {
        for (int i = 0; i < 3; ++i) {
            // The three rows lie at 4, 10 and 16.
            const qreal y = 4 + i * 6;
            p.drawEllipse(QPointF(3, y), 1.2, 1.2);
            p.drawLine(QPointF(7, y), QPointF(18, y));
        }
    } else {
        // Any other name ends here, so the name given has to match the first icon's exactly to get
        // the lines.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(2, 2, 16, 16), 3, 3);
        QPainterPath sign;
        sign.moveTo(8, 6);
        sign.lineTo(8, 14);
        sign.lineTo(14, 10);
        sign.closeSubpath();
        p.fillPath(sign, Qt::black);
    }
    return image;
}

// The control bar's background: a dark glass band, lighter at its top edge.
class AudioPlayerControlBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(60, 60, 60, 200));
        shade.setColorAt(0.5, QColor(20, 20, 20, 215));
        shade.setColorAt(1, QColor(0, 0, 0, 235));
        p.fillRect(rect(), shade);
        p.setPen(QColor(255, 255, 255, 70));
        p.drawLine(0, 0, width(), 0);
    }
};

// The list's lower shade: clear, black at half, black, black.
class AudioPlayerListShade : public QWidget {
public:
    explicit AudioPlayerListShade(QWidget* parent) : QWidget(parent)
    {
        // The shade lies over the lower rows of the list. Without this, clicks and drags on those
        // rows would end at the shade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, Qt::transparent);
        // At the 48 points the layout gives it, the shade is half black 16 points down and fully
        // black from 32 points on.
        shade.setColorAt(1.0 / 3, QColor(0, 0, 0, 128));
        shade.setColorAt(2.0 / 3, Qt::black);
        shade.setColorAt(1, Qt::black);
        p.fillRect(rect(), shade);
    }
};

// The sliders' tracks and knobs, drawn: the part before the knob in the
// skin's click colour, the rest in grey; a white knob, round for the
// volume and a narrow bar for the progress.
class AudioPlayerSliderStyle : public QProxyStyle {
public:
    explicit AudioPlayerSliderStyle(bool roundKnob) : m_RoundKnob(roundKnob) {}

    // The slider works out where its knob lies and where it can be grabbed from these two sizes,
    // so the knob drawn below has to stay within them.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SliderLength)
            return m_RoundKnob ? 18 : 10;
        if (metric == PM_SliderThickness)
            return 18;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override
    {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // The cast gives null for an option of another kind. Those, and other controls, are left
        // to the base style.
        if (control != CC_Slider || !slider) {
            QProxyStyle::drawComplexControl(control, option, p, widget);
            return;
        }
        const QRect knob = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
        const QRect r = slider->rect;
        // QRect::center() rounds down to a whole pixel, and the half moves to that pixel's middle:
        // a slider 23 high gets 11.5.
        const qreal cy = r.center().y() + 0.5;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QColor done = CSkinManager::getSkinManager()->clickTextColor();
        const QRectF track(r.left() + 2, cy - 2.5, r.width() - 4, 5);
        QPainterPath whole;
        whole.addRoundedRect(track, 2.5, 2.5);
        p->fillPath(whole, QColor(150, 150, 150, 200));
        // The same rounded shape is filled twice, the second time clipped at the knob's centre.
        // That keeps the left end round, and the straight cut lies under the knob.
        p->setClipRect(QRectF(r.left(), r.top(), knob.center().x() - r.left(), r.height()));
        p->fillPath(whole, slider->state & State_Enabled ? done : QColor(110, 110, 110));
        p->setClipping(false);
        p->setPen(QPen(QColor(0, 0, 0, 90), 1));
        p->setBrush(QColor(250, 250, 250));
        if (m_RoundKnob)
            p->drawEllipse(QRectF(knob).adjusted(1, 1, -1, -1));
        else
            p->drawRoundedRect(QRectF(knob.center().x() - 4, cy - 8, 8, 16), 2, 2);
        p->restore();
    }

private:
    bool m_RoundKnob;
};

// What a widget adds to the screen: itself and its children on a clear
// ground, which the flip draws over what lies under the widget (a plain grab
// fills in the palette's window colour).
QPixmap audioPlayerSidePicture(QWidget* widget)
{
    // The pixmap is sized in device pixels and then told its ratio, so the widget renders in
    // points and the picture stays sharp on a dense screen.
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// One side of a flip: the leaving picture turns away round the vertical
// centre line and the arriving one turns in, in perspective. It draws only
// the two pictures, never the widget it is set on.
class AudioPlayerFlipEffect : public QGraphicsEffect {
public:
    AudioPlayerFlipEffect(const QPixmap& leaving, const QPixmap& arriving, bool fromLeft)
        : m_Leaving(leaving), m_Arriving(arriving), m_FromLeft(fromLeft)
    {
    }
    // Until the first call the progress is 0, which draws the leaving picture flat, just as the
    // widget looked before.
    void setProgress(qreal t)
    {
        m_Progress = t;
        update();
    }

protected:
    void draw(QPainter* p) override
    {
        const QRectF r = sourceBoundingRect(Qt::LogicalCoordinates);
        // One run covers half a turn. At 0.25 the leaving picture stands at 45 degrees. At 0.75
        // the angle is 135 and the arriving picture stands at 135 - 180 = -45, coming to rest flat
        // at 1. The change falls at 90 degrees, where a picture is edge-on and shows nothing, so
        // no jump is seen.
        const qreal angle = 180 * m_Progress;
        const bool leaving = angle < 90;
        // From the left: the left edge comes towards the viewer.
        const qreal turned = (m_FromLeft ? -1 : 1) * (leaving ? angle : angle - 180);
        QTransform turn;
        // The steps apply to a point in reverse order: the centre is moved to the origin, the turn
        // is made there, and the result is moved back. Without the two moves the picture would
        // swing round the widget's left edge.
        turn.translate(r.center().x(), r.center().y());
        turn.rotate(turned, Qt::YAxis);
        turn.translate(-r.center().x(), -r.center().y());
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        // True joins the turn to the transform the painter already has. Replacing that one would
        // lose the widget's place in its window.
        p->setWorldTransform(turn, true);
        p->drawPixmap(r.topLeft(), leaving ? m_Leaving : m_Arriving);
        p->restore();
    }

private:
    QPixmap m_Leaving;
    QPixmap m_Arriving;
    bool m_FromLeft;
    qreal m_Progress = 0;
};

// A value that can't be read as a number comes out as 0. The users of this take up a saved volume
// above 0 and otherwise fall back on the output's own.
float savedPlayerVolume() { return platform::UserDefaults::standard().value(kPlayerVolumeKey).toFloat(); }
} // namespace

// Just the folder part of the path counts, so the file named need not exist: startAudioPlay passes
// a made-up name to get a folder's list. When the folder isn't a directory, the path itself
// becomes a list of one.
QStringList MDAudioPlayerController::playlistFor(const QString& fullPath)
{
    const QString folder = QFileInfo(fullPath).path();
    if (!QFileInfo(folder).isDir())
        return {fullPath};
    // A listing that fails gives an empty list, which doInit and next() can handle. The sort below
    // compares character codes, so "B.mp3" comes before "a.mp3". The order decides which track an
    // index means.
    QStringList files = CFileFunc::getOneFullPathFullFiles(folder, QStringList{QStringLiteral("mp3"),
                                                                               QStringLiteral("wav"),
                                                                               QStringLiteral("aif")})
                            .value_or(QStringList());
    // In name order, as the file manager lists them.
    std::sort(files.begin(), files.end());
    return files;
}

// Cuts the lowest `height` points from the image, turns them upside down and fades them downwards.
// An empty image or a height of 0 or less gives an empty image.
QImage MDAudioPlayerController::reflectedImage(const QImage& image, int height)
{
    if (image.isNull() || height <= 0)
        return {};
    // `height` is in points; the image may hold more pixels per point.
    const qreal scale = image.devicePixelRatio();
    // The strip can't be taller than the image. At two pixels per point a height of 48 asks for 96
    // pixels, and an image of 80 rows gives its 80.
    const int h = qMin(int(std::lround(height * scale)), image.height());
    // Flipped top to bottom, the image's last row becomes the first one, so it meets the edge it
    // is mirrored in. The fade needs a format with an alpha channel, which the source may lack.
    QImage mirrored = image.copy(0, image.height() - h, image.width(), h)
                          .mirrored(false, true)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    mirrored.setDevicePixelRatio(scale);
    QPainter p(&mirrored);
    // DestinationIn keeps the colours already there and multiplies their alpha by that of the
    // fade, so the black of the gradient never shows.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, 0, 0, h);
    fade.setColorAt(0, QColor(0, 0, 0, 255));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(mirrored.rect(), fade);
    return mirrored;
}

// The source is shared by every page. An empty function brings back the real random numbers.
void MDAudioPlayerController::setRandomForTesting(std::function<quint32()> random)
{
    shuffleRandom() = std::move(random);
}

// The page made here isn't recorded as the live player, so the static methods don't reach it.
// isStopPlay stays true from doInit, which means that going back from this page stops its sound.
MDAudioPlayerController* MDAudioPlayerController::createAudioPlayerController(const QString& fullPath)
{
    CVoiceManager::getVoiceManager()->startAudioSession();
    // A page opened on a file starts at the folder's first track.
    return new MDAudioPlayerController(audioFilesFor(playlistFor(fullPath)), fullPath, 0);
}

MDAudioPlayerController* MDAudioPlayerController::getAudioPlayerController(const QString& fullPath)
{
    const QStringList paths = playlistFor(fullPath);
    // indexOf gives -1 for a file that isn't in the list, for instance one with another extension.
    // That becomes 0, the first track.
    const quint64 index = quint64(qMax(0, int(paths.indexOf(fullPath))));
    // An existing live page is filled anew, which ends the track it was playing. Its repeat and
    // shuffle modes stay as they were.
    if (MDAudioPlayerController* page = liveAudioPlayer()) {
        page->doInit(audioFilesFor(paths), fullPath, index);
        // This has to follow doInit, which sets the flag to true. The live player goes on sounding
        // after its page is left.
        page->isStopPlay = false;
        if (page->songTableView)
            page->songTableView->reloadData();
        return page;
    }
    // The session is started for a new page alone, since the destructor stops it once per page.
    CVoiceManager::getVoiceManager()->startAudioSession();
    auto* page = new MDAudioPlayerController(audioFilesFor(paths), fullPath, index, liveAudioPlayerOwner());
    page->repeatAll = true;
    page->repeatOne = false;
    page->isStopPlay = false;
    // Has to be set before a hook or callback below can run: those hold no pointer of their own
    // and look the page up here every time.
    liveAudioPlayer() = page;
    // Changed settings reach the live page while it exists.
    CUserOpToFlush::Hooks hooks;
    hooks.textColor = [] { refreshAudioPlayerColor(); };
    hooks.language = [] { refreshAudioPlayerLanguage(); };
    hooks.clearGestures = [] { clearChangeInterfaceGestures(); };
    hooks.interfaceAnimation = [] { refreshChangeInterfaceAnimation(); };
    CUserOpToFlush::registerPage(CUserOpToFlush::Page::AudioPlayer, page, hooks);
    // Recording or a tip sound pauses the live player and plays it on after.
    CVoiceManager::setLivePlayer({[] { return liveAudioPlayer() && liveAudioPlayer()->isPlaying(); },
                                  [] {
                                      // Both tests are needed. The page may be gone, and a page
                                      // without a working track or an output device has no player.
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

// Of the pages of this class just the live one is asked.
bool MDAudioPlayerController::isAudioInPlay()
{
    return isIpodAudioInPlay() || (liveAudioPlayer() && liveAudioPlayer()->isPlaying());
}

void MDAudioPlayerController::stopAudioPlay()
{
    // The player and the chosen track are kept, so startAudioPlay can play the same track again
    // from its beginning.
    if (MDAudioPlayerController* live = liveAudioPlayer()) {
        if (live->player)
            live->player->stop();
        live->updateViewForPlayerState();
    }
}

// Goes on with the live list if it still fits its folder, otherwise starts the folder's first
// track. Without a live page the folder comes from CFunction.
void MDAudioPlayerController::startAudioPlay()
{
    MDAudioPlayerController* live = liveAudioPlayer();
    const QString folder = live ? live->getNowPlayFullPath() : CFunction::getSaveOtherFilesPath();
    // playlistFor drops the last part of a path, so "/-" stands in for a file name: "/music"
    // becomes "/music/-" and lists "/music".
    const QStringList files = playlistFor(folder + QStringLiteral("/-"));
    // A live list with as many tracks as the folder holds now is kept together with its chosen
    // track.
    if (live && !live->soundFiles.isEmpty() && live->soundFiles.size() == files.size()) {
        // The player is missing after a track that failed or when there was no output device, so
        // it is made again here.
        if (!live->player)
            live->createAudioPlayer();
        live->startPlayerAudio();
    } else if (!files.isEmpty()) {
        getAudioPlayerController(files.first())->startPlayerAudio();
    }
}

// Like the three methods after it, this does nothing while there is no live page. The hooks
// registered for the live page call them.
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

void MDAudioPlayerController::clearChangeInterfaceGestures()
{
    if (MDAudioPlayerController* live = liveAudioPlayer())
        live->removeTheBackViewAllGestures();
}

void MDAudioPlayerController::refreshChangeInterfaceAnimation()
{
    if (MDAudioPlayerController* live = liveAudioPlayer())
        live->changeEffectTypeAndSectionDoIsCreate(false, false, false);
}

MDAudioPlayerController::MDAudioPlayerController(const QList<MDAudioFile>& files, const QString& path, quint64 index,
                                                 QObject* parent)
    : CBaseViewControllerForAdShow(QStringLiteral("MDAudioPlayerController"), parent)
{
    // Twice a second is enough for labels that show whole seconds.
    updateTimer.setInterval(500);
    connect(&updateTimer, &QTimer::timeout, this, &MDAudioPlayerController::updateCurrentTime);
    // Passing `this` as the context ends the connection together with the page. The test for being
    // on screen keeps a hidden page from answering a command meant for the one shown.
    connect(platform::RemoteCommandCenter::shared(), &platform::RemoteCommandCenter::remoteCommand, this,
            [this](platform::RemoteCommandCenter::Command c) {
                if (isOnScreen())
                    remoteControlReceivedWithEvent(c);
            });
    CAudioSessionInterruption* session = CAvAudioManager::audioSessionInterruption();
    connect(session, &CAudioSessionInterruption::interruptionBegan, this, [this] {
        if (player)
            audioPlayerBeginInterruption(player);
    });
    connect(session, &CAudioSessionInterruption::interruptionEnded, this, [this] {
        // The end of an interruption matters if this page paused its own player at the start of
        // it. Otherwise the player was silent already and stays so.
        if (m_IsInterruptionKept)
            audioPlayerEndInterruption(m_Interrupted);
    });
    // Comes last, since it makes the player. The view isn't loaded yet, so the widgets are filled
    // later, by viewDidLoad.
    doInit(files, path, index);
}

MDAudioPlayerController::~MDAudioPlayerController()
{
    closeBackGroupTask();
    updateTimer.stop();
    if (player) {
        // Stopping a player emits a state change. Cut off first, it can't call the update methods
        // of a page that is being destroyed. The player itself is deleted as a child of the page.
        player->disconnect(this);
        player->stop();
    }
    // The counterpart of the startAudioSession call made when the page was created.
    CVoiceManager::getVoiceManager()->stopAudioSession();
}

// Puts a new list in place and gets the track ready without starting it. It serves both a new page
// and a live page that is used again.
void MDAudioPlayerController::doInit(const QList<MDAudioFile>& files, const QString& path, quint64 index)
{
    soundFiles = files;
    soundFilesPath = path;
    // An index past the end goes to the last track: 7 in a list of five becomes 4. The empty list
    // is handled apart, because its size minus 1 would turn into a huge unsigned number.
    selectedIndex = soundFiles.isEmpty() ? 0 : qMin<quint64>(index, quint64(soundFiles.size() - 1));
    isStopPlay = true;
    m_FailedInRow = 0;
    createAudioPlayer();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Gives null for an empty list. The pointer leads into soundFiles, so it must not be kept across a
// change of that list.
const MDAudioFile* MDAudioPlayerController::currentTrack() const
{
    return selectedIndex < quint64(soundFiles.size()) ? &soundFiles.at(int(selectedIndex)) : nullptr;
}

bool MDAudioPlayerController::isPlaying() const
{
    return player && player->playbackState() == QMediaPlayer::PlayingState;
}

// Afterwards there is no player and no output, which the other methods take as "nothing to play".
void MDAudioPlayerController::stopPlayer()
{
    if (!player)
        return;
    QMediaPlayer* old = player;
    // The members are cleared before the old player is stopped, so whatever runs from here on no
    // longer takes it for the current one. The output is a child of the player and goes with it.
    player = nullptr;
    output = nullptr;
    old->disconnect(this);
    old->stop();
    // Its own signal may be running: it goes once that returns.
    old->deleteLater();
}

// Replaces the player by a new one for the current track and loads it, but doesn't start it. With
// no track or no output device the player stays null, so callers have to test it.
void MDAudioPlayerController::createAudioPlayer()
{
    // Done before the tests below, so an early return leaves no player of an earlier track behind.
    stopPlayer();
    const MDAudioFile* track = currentTrack();
    if (!track)
        return;
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qWarning() << "no audio output for" << track->filePath();
        return;
    }
    player = new QMediaPlayer(this);
    output = new QAudioOutput(player);
    // Every track gets a new output, so the saved volume has to be applied anew each time.
    if (const float saved = savedPlayerVolume(); saved > 0)
        output->setVolume(saved);
    player->setAudioOutput(output);
    // The handlers capture this player and compare it with the member, so a late signal of a
    // replaced player changes nothing.
    QMediaPlayer* made = player;
    connect(made, &QMediaPlayer::mediaStatusChanged, this,
            [this, made](QMediaPlayer::MediaStatus status) { playerStatusChanged(made, int(status)); });
    // A broken file can be reported as an error and as InvalidMedia too. The first report clears
    // the player, so the second no longer matches and the failure counts once.
    connect(made, &QMediaPlayer::errorOccurred, this, [this, made](QMediaPlayer::Error, const QString& text) {
        qWarning() << "player:" << text;
        trackCannotPlay(made);
    });
    connect(made, &QMediaPlayer::playbackStateChanged, this, [this, made] {
        if (made == player)
            updateViewForPlayerState();
    });
    // The length becomes known while the file loads. Until then the page shows the one from the
    // tags.
    connect(made, &QMediaPlayer::durationChanged, this, [this, made] {
        if (made == player)
            updateViewForPlayerInfo();
    });
    // Set after the connections are made, so that no status or error of the loading is missed.
    player->setSource(QUrl::fromLocalFile(track->filePath()));
}

void MDAudioPlayerController::playerStatusChanged(QMediaPlayer* from, int status)
{
    if (from != player)
        return;
    switch (QMediaPlayer::MediaStatus(status)) {
    // The track has data to play, so the run of failures is over.
    case QMediaPlayer::BufferedMedia:
        m_FailedInRow = 0;
        break;
    case QMediaPlayer::InvalidMedia:
        trackCannotPlay(from);
        break;
    // next() drops the very player whose signal is running here, hence the queued call.
    case QMediaPlayer::EndOfMedia:
        // The end of a track leads to the next one, after this signal.
        QMetaObject::invokeMethod(
            this, [this, from] { audioPlayerDidFinishPlaying(from, true); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void MDAudioPlayerController::audioPlayerDidFinishPlaying(QMediaPlayer*, bool)
{
    // Outside the active state a background task is opened first, so that the change of track runs
    // within it.
    if (platform::Application::shared().state() != platform::Application::State::Active)
        beginBackGroundTask();
    next();
}

void MDAudioPlayerController::beginBackGroundTask()
{
    // At most one task is open at a time. The latest stays open until the following one begins or
    // the page is destroyed.
    closeBackGroupTask();
    m_BackTaskId = platform::Application::shared().beginBackgroundTask();
}

void MDAudioPlayerController::closeBackGroupTask()
{
    // The invalid value marks "no task open", so a repeated call does nothing.
    if (m_BackTaskId == platform::Application::kInvalidBackgroundTask)
        return;
    platform::Application::shared().endBackgroundTask(m_BackTaskId);
    m_BackTaskId = platform::Application::kInvalidBackgroundTask;
}

void MDAudioPlayerController::audioPlayerBeginInterruption(QMediaPlayer* interrupted)
{
    // A player that was already paused or stopped is not noted down, and so the end of the
    // interruption won't start it against the user's wish.
    if (!interrupted || interrupted != player || !isPlaying())
        return;
    m_Interrupted = interrupted;
    m_IsInterruptionKept = true;
    // The player counts in milliseconds and the entry in seconds: 83500 is saved as 83.5.
    platform::UserDefaults::standard().setValue(kInterruptionKey, float(interrupted->position() / 1000.0));
    interrupted->pause();
    updateViewForPlayerState();
}

void MDAudioPlayerController::audioPlayerEndInterruption(QMediaPlayer* interrupted)
{
    if (!m_IsInterruptionKept)
        return;
    // Cleared before the test below, so one beginning allows one end, whichever player is current
    // by then.
    m_IsInterruptionKept = false;
    m_Interrupted = nullptr;
    platform::UserDefaults::standard().remove(kInterruptionKey);
    // Another track may have been chosen meanwhile: that one stays as it is.
    if (!interrupted || interrupted != player)
        return;
    interrupted->play();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Handles a track that failed to load or play: tells the user, drops the player and moves on in
// list order. Shuffle and repeatOne have no say here, since repeating the broken track would fail
// again.
void MDAudioPlayerController::trackCannotPlay(QMediaPlayer* broken)
{
    if (broken != player)
        return;
    // Looked up before selectedIndex moves, so the notice names the track that failed.
    const MDAudioFile* track = currentTrack();
    m_LastNotice = playerText("audioCannotPlay") + (track ? track->title() : QString());
    CMBProgressHUD::showHudAutoHideWithText(m_LastNotice);
    stopPlayer();
    ++m_FailedInRow;
    // Skip to the following track; stop after the last one (unless the
    // list repeats) or once every track failed.
    const bool last = selectedIndex + 1 >= quint64(soundFiles.size());
    // With repeatAll and three broken tracks the count reaches 3 at the third and the skipping
    // ends, instead of going round for ever. The reset lets a later attempt start from zero.
    if (m_FailedInRow >= soundFiles.size() || (last && !repeatAll)) {
        m_FailedInRow = 0;
        updateViewForPlayerState();
        return;
    }
    selectedIndex = last ? 0 : selectedIndex + 1;
    // This may run inside a signal of the broken player, so the next one is made once that signal
    // has returned. It also keeps a row of broken files from nesting one call in another.
    QMetaObject::invokeMethod(
        this,
        [this] {
            createAudioPlayer();
            startPlayerAudio();
            updateViewForPlayerInfo();
        },
        Qt::QueuedConnection);
}

// Starts the current player but doesn't make one, so callers that changed the track call
// createAudioPlayer first. A track that is already playing isn't disturbed.
void MDAudioPlayerController::startPlayerAudio()
{
    if (player && !isPlaying())
        player->play();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Works as a switch between playing and paused, and both the play and the pause button call it.
// After a failed track it makes the player again.
void MDAudioPlayerController::play()
{
    if (!player)
        createAudioPlayer();
    if (!player)
        return;
    if (isPlaying())
        player->pause();
    else
        player->play();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// Runs for the button, the remote command and the end of a track alike, so the modes act the same
// way in all three.
void MDAudioPlayerController::next()
{
    stopUpdateTimer();
    // Also keeps the shuffle below from dividing by zero.
    if (soundFiles.isEmpty())
        return;
    if (shuffle) {
        // Shuffle goes before both repeat modes and may pick the same track again. With three
        // tracks a random 7 gives 7 % 3 = 1, the second track.
        const quint32 r = shuffleRandom() ? shuffleRandom()() : QRandomGenerator::global()->generate();
        selectedIndex = r % quint64(soundFiles.size());
    } else if (!repeatOne) {
        // With repeatOne this is passed over: the index stays, and the new player made below
        // starts the same track from its beginning.
        if (selectedIndex + 1 < quint64(soundFiles.size())) {
            ++selectedIndex;
        } else if (repeatAll) {
            selectedIndex = 0;
        } else {
            // The end of a list that doesn't repeat: the last track stays chosen and its player is
            // kept, so play() can start it again.
            if (player)
                player->stop();
            updateViewForPlayerInfo();
            updateViewForPlayerState();
            return;
        }
    }
    createAudioPlayer();
    startPlayerAudio();
    // The rows carry the mark of the current track from when they were made, so they have to be
    // made again.
    if (songTableView)
        songTableView->reloadData();
}

// Goes back in list order even with shuffle on. At the first track it neither wraps round nor
// touches the running player.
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

// The place in the list alone decides, not the repeat or shuffle modes.
bool MDAudioPlayerController::canGoToNextTrack() const { return selectedIndex + 1 != quint64(soundFiles.size()); }

bool MDAudioPlayerController::canGoToPreviousTrack() const { return selectedIndex > 0; }

void MDAudioPlayerController::setButtonImage(platform::Button* button, const QString& name)
{
    if (!button)
        return;
    button->setImage(CImageManager::getOrCreatePubImage(name, true));
    // An image can't tell which file it came from, so the name is kept beside it.
    button->setProperty("imageName", name);
}

void MDAudioPlayerController::toggleShuffle()
{
    shuffle = !shuffle;
    setButtonImage(shuffleButton, shuffle ? QStringLiteral("AudioPlayerShuffleOn.png")
                                          : QStringLiteral("AudioPlayerShuffleOff.png"));
    // The tool tip names the current mode, so it changes along with the picture.
    nameControls();
    updateViewForPlayerInfo();
    updateViewForPlayerState();
}

// repeatAll and repeatOne are never left on together here. So with repeatOne, trackCannotPlay
// treats the list as one that doesn't repeat and stops after its last track.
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
    nameControls();
}

// The buttons show pictures alone, so the same text serves as their tool tip and as their name for
// screen readers.
void MDAudioPlayerController::nameControls()
{
    if (!isViewLoaded())
        return;
    // Built anew at each call, so the repeat and shuffle entries follow the modes of the moment.
    const std::pair<QWidget*, const char*> names[] = {
        {playButton, "play"},
        {pauseButton, "pause"},
        {previousButton, "previousTrack"},
        {nextButton, "nextTrack"},
        {repeatButton, repeatOne ? "repeatOne" : repeatAll ? "repeatAll" : "repeatOff"},
        {shuffleButton, shuffle ? "shuffleOn" : "shuffleOff"},
        {artworkView, "albumCover"},
    };
    for (const auto& [control, key] : names) {
        const QString text = playerText(key);
        control->setToolTip(text);
        control->setAccessibleName(text);
    }
}

// The slider's 0 to 100 becomes 0 to 1: 45 gives 0.45. The value is saved even without an output,
// and the next player takes it up.
void MDAudioPlayerController::volumeSliderMoved(int value)
{
    const float volume = float(value) / 100.f;
    if (output)
        output->setVolume(volume);
    platform::UserDefaults::standard().setValue(kPlayerVolumeKey, volume);
}

// Takes whole seconds, the unit of the slider, while the player wants milliseconds: 75 becomes
// 75000.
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
    // Shows the time left: at 75 seconds of a 200-second track, "-2:05". While the length is
    // unknown the label keeps its text.
    if (const qint64 durationMs = player->duration(); durationMs > 0)
        durationLabel->setText(QStringLiteral("-") + minutesText(int(durationMs / 1000) - seconds));
}

// Refreshes what depends on the track and the settings: length, place in the list and volume. What
// depends on playing or pausing is left to updateViewForPlayerState.
void MDAudioPlayerController::updateViewForPlayerInfo()
{
    if (!isViewLoaded())
        return;
    const MDAudioFile* track = currentTrack();
    // The player's own length comes first, then the one from the tags, then 0 when there is no
    // track.
    const double duration = player && player->duration() > 0 ? player->duration() / 1000.0
                            : track                          ? track->duration()
                                                             : 0;
    durationLabel->setText(minutesText(int(duration)));
    indexLabel->setText(QStringLiteral("%1 %2 %3")
                            .arg(selectedIndex + 1)
                            .arg(playerText("of"))
                            .arg(soundFiles.size()));
    progressSlider->setMaximum(int(duration));
    const float saved = savedPlayerVolume();
    // Setting the slider would otherwise call volumeSliderMoved, which would save a volume that
    // the user never chose.
    const QSignalBlocker quiet(volumeSlider);
    // The saved volume comes first, then the output's, then full. Rounding matters, as a fraction
    // times 100 may land just below the whole number.
    volumeSlider->setValue(int(std::lround((saved > 0 ? saved : output ? output->volume() : 1.f) * 100)));
}

void MDAudioPlayerController::updateViewForPlayerState()
{
    // Reported before the view is tested, so the system's display follows a player whose page
    // isn't loaded.
    platform::RemoteCommandCenter::shared()->setNowPlaying(
        isPlaying() ? QStringLiteral("Playing")
        : player && player->playbackState() == QMediaPlayer::PausedState ? QStringLiteral("Paused")
                                                                         : QStringLiteral("Stopped"),
        currentTrack() ? currentTrack()->title() : QString());
    if (!isViewLoaded())
        return;
    const MDAudioFile* track = currentTrack();
    CReInterface::changeNavigationBarTitleNormal(track ? track->title() : QString(), m_NavigationItem());
    // The timer is stopped, the times are set once, and the timer starts again if a track is
    // playing. That order matters, since updateCurrentTime may stop the timer itself.
    stopUpdateTimer();
    updateCurrentTime();
    const bool playing = isPlaying();
    // Both buttons share one place on the bar, so exactly one of them may be visible.
    playButton->setVisible(!playing);
    pauseButton->setVisible(playing);
    if (playing)
        updateTimer.start();
    nextButton->setEnabled(canGoToNextTrack());
    previousButton->setEnabled(canGoToPreviousTrack());
    // Looked up at every refresh, because devices come and go while the page is open.
    noDeviceLabel->setVisible(QMediaDevices::defaultAudioOutput().isNull());
    if (songTableView)
        songTableView->viewport()->update();
}

void MDAudioPlayerController::updateCurrentTime()
{
    if (!isViewLoaded())
        return;
    // Without a player nothing moves, so the timer needn't run on.
    if (!player) {
        stopUpdateTimer();
        currentTimeLable->setText(minutesText(0));
        return;
    }
    const qint64 durationMs = player->duration();
    const qint64 at = player->position();
    // Near the end the timer stops, since the next tick comes 500 ms later. At 199500 of 200000 ms
    // the test reads 200000 < 200100 and holds. The next refresh of the player's state starts the
    // timer again if needed.
    if (durationMs > 0 && durationMs < at + 600) {
        progressSlider->setValue(int(durationMs / 1000));
        stopUpdateTimer();
    }
    const int elapsed = int(at / 1000);
    currentTimeLable->setText(minutesText(elapsed));
    if (durationMs > 0)
        durationLabel->setText(QStringLiteral("-") + minutesText(int(durationMs / 1000) - elapsed));
    // While the user holds the knob it stays under the pointer.
    if (!progressSlider->isSliderDown())
        progressSlider->setValue(elapsed);
}

void MDAudioPlayerController::stopUpdateTimer() { updateTimer.stop(); }

// Gives the folder and not the file: "/music/a.mp3" gives "/music". startAudioPlay relies on this.
QString MDAudioPlayerController::getNowPlayFullPath() const { return QFileInfo(soundFilesPath).path(); }

void MDAudioPlayerController::remoteControlReceivedWithEvent(platform::RemoteCommandCenter::Command command)
{
    using Command = platform::RemoteCommandCenter::Command;
    switch (command) {
    // play() switches between the two states, so a Play command for a track already playing would
    // pause it without this test. Pause has the same test the other way round.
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
        if (player)
            player->stop();
        break;
    }
}

// ---- the page -------------------------------------------------------------

void MDAudioPlayerController::loadView()
{
    // The base goes first, as the content view used below comes from it.
    CBaseViewControllerForAdShow::loadView();
    QWidget* page = m_ContentViewForAllInterface();
    // Holds all that turns in the flip: cover, reflection, overlay and list. The control bar is a
    // child of the page instead, so it stays still and usable meanwhile.
    containerView = new QWidget(page);
    containerView->setObjectName(QStringLiteral("containerView"));
    artworkView = new platform::Button(containerView);
    artworkView->setObjectName(QStringLiteral("artworkView"));
    songTableView = new platform::TableView(platform::TableView::Style::Plain, containerView);
    songTableView->setObjectName(QStringLiteral("songTableView"));
    songTableView->setDataSource(this);
    songTableView->setTableDelegate(this);
    songTableView->setContentInset(QMargins(0, 0, 0, 37));
    songTableView->setShowsVerticalScrollIndicator(false);
    CSkinManager::changeTableSeparatorLineAndColor(songTableView);
    songTableView->hide();
    reflectionView = new platform::ImageView(containerView);
    reflectionView->setObjectName(QStringLiteral("reflectionView"));
    reflectionView->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    reflectionView->setAttribute(Qt::WA_TransparentForMouseEvents);
    gradientLayer = new AudioPlayerListShade(containerView);
    gradientLayer->setObjectName(QStringLiteral("gradientLayer"));
    gradientLayer->hide();
    overlayView = new QWidget(containerView);
    overlayView->setObjectName(QStringLiteral("overlayView"));
    // A plain QWidget doesn't paint its palette's window colour unless this is set.
    overlayView->setAutoFillBackground(true);
    QPalette shade = overlayView->palette();
    // Dark enough under the white index and times on a light cover.
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 153));
    overlayView->setPalette(shade);
    controlBar = new AudioPlayerControlBar(page);
    controlBar->setObjectName(QStringLiteral("controlBar"));
    // A bar of controls: what floats over the page keeps off all of it.
    CControlPlaces::markAsControl(controlBar);

    // Makes a named button with its picture and connects its click, so that the six below differ
    // in their arguments alone.
    auto button = [this](QWidget* in, const char* name, const QString& image, void (MDAudioPlayerController::*slot)()) {
        auto* b = new platform::Button(in);
        b->setObjectName(QString::fromLatin1(name));
        setButtonImage(b, image);
        connect(b, &QAbstractButton::clicked, this, slot);
        return b;
    };
    playButton = button(controlBar, "playButton", QStringLiteral("AudioPlayerPlay.png"), &MDAudioPlayerController::play);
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
    auto* volumeStyle = new AudioPlayerSliderStyle(true);
    // setStyle doesn't take ownership, so the slider is made the parent and the style goes with
    // it.
    volumeStyle->setParent(volumeSlider);
    volumeSlider->setStyle(volumeStyle);
    // valueChanged covers dragging, keys and clicks alike. updateViewForPlayerInfo blocks it when
    // it sets the slider itself.
    connect(volumeSlider, &QSlider::valueChanged, this, &MDAudioPlayerController::volumeSliderMoved);
    progressSlider = new QSlider(Qt::Horizontal, overlayView);
    progressSlider->setObjectName(QStringLiteral("progressSlider"));
    auto* progressStyle = new AudioPlayerSliderStyle(false);
    progressStyle->setParent(progressSlider);
    progressSlider->setStyle(progressStyle);
    // valueChanged wouldn't do here: updateCurrentTime sets the value twice a second, and each
    // time the player would be made to seek.
    connect(progressSlider, &QSlider::sliderMoved, this, &MDAudioPlayerController::progressSliderMoved);
    // Keys and clicks beside the knob arrive as actions and not as sliderMoved. At this moment
    // sliderPosition() is already the new place while value() is still the old one. A drag is left
    // out, as the connection above handles it.
    connect(progressSlider, &QSlider::actionTriggered, this, [this](int action) {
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
        // The boxes have fixed widths, so a longer time or a longer index shrinks to fit.
        l->setAdjustsFontSizeToFitWidth(true);
        return l;
    };
    indexLabel = label(overlayView, "indexLabel", 12, Qt::AlignCenter);
    currentTimeLable = label(overlayView, "currentTimeLable", 14, Qt::AlignRight | Qt::AlignVCenter);
    durationLabel = label(overlayView, "durationLabel", 14, Qt::AlignLeft | Qt::AlignVCenter);
    noDeviceLabel = label(controlBar, "noDeviceLabel", 13, Qt::AlignCenter);
    noDeviceLabel->setText(playerText("noAudioOutput"));

    toggleItem = new platform::BarButtonItem(this);
    toggleButton = new platform::Button;
    toggleButton->setObjectName(QStringLiteral("toggleButton"));
    toggleButton->setFixedSize(30, 30);
    connect(toggleButton, &QAbstractButton::clicked, this, &MDAudioPlayerController::showSongFiles);
    toggleItem->setCustomView(toggleButton);
}

void MDAudioPlayerController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    // Has an effect from here on, as the view is now loaded. It also gives the toggle button its
    // first picture and puts it in the navigation bar.
    changeLanguage();
    // The tracks carry no artwork: a track shows the player's own picture.
    artworkView->setImage(currentTrack()
                              ? CImageManager::getOrCreatePubImage(QStringLiteral("AudioPlayerNoArtwork.png"), true)
                              : QImage());
    // The repeat mode may have been set before the buttons existed, as it is for a new live page.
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
    // A flip drawn for the old size ends.
    if (m_Flip && containerView->size() != QSize(w, h))
        endFlip();
    const int barTop = h - kAudioPlayerBarHeight;
    // The page under the navigation bar holds the cover (or the list), and
    // the control bar over its lower end.
    containerView->setGeometry(0, 0, w, h);
    artworkView->setGeometry(0, 0, w, h);
    // The list ends 20 points above the control bar.
    const int listHeight = qMax(0, barTop - 20);
    songTableView->setGeometry(0, 0, w, listHeight);
    // The shade covers the lowest 48 points of the list. On a page 600 high the bar starts at 504,
    // the list ends at 484 and the shade begins at 436.
    gradientLayer->setGeometry(0, listHeight - 48, w, 48);
    gradientLayer->raise();
    overlayView->setGeometry(0, 0, w, 76);
    overlayView->raise();
    // The 54 points on either side leave room for the time labels, each 48 wide.
    progressSlider->setGeometry(54, 20, w - 108, 23);
    indexLabel->setGeometry((w - 64) / 2, 2, 64, 21);
    currentTimeLable->setGeometry(0, 21, 48, 21);
    durationLabel->setGeometry(w - 48, 21, 48, 21);
    repeatButton->setGeometry(10, 45, 32, 28);
    shuffleButton->setGeometry(w - 40, 45, 32, 28);
    controlBar->setGeometry(0, barTop, w, kAudioPlayerBarHeight);
    if (w > 40 && h > 40) {
        playButton->setGeometry((w - 40) / 2, 6, 40, 40);
        pauseButton->setGeometry((w - 40) / 2, 6, 40, 40);
    }
    // The buttons stand at one third, one half and two thirds of the free width: on a page 340
    // wide, at 100, 150 and 200.
    previousButton->setGeometry((w - 40) / 3, 6, 40, 40);
    nextButton->setGeometry(2 * (w - 40) / 3, 6, 40, 40);
    // A 9-point track 56 points into the bar, in a taller strip for the knob.
    volumeSlider->setGeometry(25, 51, w - 50, 20);
    noDeviceLabel->setGeometry(0, 76, w, 18);
    // The container fills the whole page, so the bar has to be raised above it.
    controlBar->raise();
    // Drawn once this layout is done.
    QMetaObject::invokeMethod(this, &MDAudioPlayerController::updateReflection, Qt::QueuedConnection);
}

void MDAudioPlayerController::updateReflection()
{
    if (!isViewLoaded() || m_IsListShown || artworkView->width() <= 0) {
        reflectionView->setImage(QImage());
        return;
    }
    // The cover sits in the middle of its button: its mirror image hangs
    // under it, within the strip above the control bar.
    const QSizeF cover = platform::ImageRendering::pointSize(artworkView->image());
    // For a button 320 wide and a cover of 200 the left edge is at 60.
    const QRect at(QPoint(int((artworkView->width() - cover.width()) / 2),
                          int((artworkView->height() - cover.height()) / 2)),
                   cover.toSize());
    // QRect::bottom() is the last row inside, hence the 1. With the bar at 504 and the cover's
    // last row at 399 there are 104 rows free, and the limit of 96 holds.
    const int height = qMin(96, controlBar->y() - at.bottom() - 1);
    if (cover.isEmpty() || height <= 0) {
        reflectionView->setImage(QImage());
        return;
    }
    reflectionView->setGeometry(at.x(), at.bottom() + 1, at.width(), height);
    // Taken from the button as it is drawn, so the mirror image matches what the user sees.
    const QImage shown = artworkView->grab(at).toImage();
    // More of the cover is mirrored than the strip is high, and the view squeezes it to fit: for
    // 96 points, int(96 / 0.65) = 147 points of cover.
    const QImage mirrored = reflectedImage(shown, int(height / 0.65));
    QImage faint(mirrored.size(), QImage::Format_ARGB32_Premultiplied);
    faint.setDevicePixelRatio(mirrored.devicePixelRatio());
    faint.fill(Qt::transparent);
    QPainter p(&faint);
    p.setOpacity(0.65);
    p.drawImage(0, 0, mirrored);
    // The painter has to be finished before the image is handed on.
    p.end();
    reflectionView->setImage(faint);
}

void MDAudioPlayerController::viewDidAppear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidAppear(animated);
    platform::RemoteCommandCenter::shared()->beginReceivingRemoteControlEvents();
    // Opening the page starts the track, and one that is already playing goes on undisturbed.
    startPlayerAudio();
}

void MDAudioPlayerController::viewDidDisappear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidDisappear(animated);
    // When another page, the live one, is on screen by now, it still needs the remote commands, so
    // they stay on.
    if (!liveAudioPlayer() || liveAudioPlayer() == this || !liveAudioPlayer()->isOnScreen())
        platform::RemoteCommandCenter::shared()->endReceivingRemoteControlEvents();
}

void MDAudioPlayerController::changeAdsPoint()
{
    CBaseViewControllerForAdShow::changeAdsPoint();
    // The banner sits right on top of the control bar: with a page 600 high and a banner of 50 it
    // starts at 600 - 96 - 50 = 454.
    if (isViewLoaded())
        m_GAdStartPoint = QPoint(0, view()->height() - kAudioPlayerBarHeight - CGADAndIAdViews::bannerHeight());
}

void MDAudioPlayerController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    doRemoveBackgroundView();
    // For the live page the flag is false, so its track plays on after the page is left.
    if (isStopPlay && player) {
        player->stop();
        updateViewForPlayerState();
    }
}

void MDAudioPlayerController::showSongFiles()
{
    // A flip under way ends at once; this one starts from where it ended.
    endFlip();
    // Noted before the switch, as it decides which way the flip turns.
    const bool wasShown = m_IsListShown;
    const bool flip = platform::Animation::enabled() && isOnScreen();
    QPixmap leavingSide;
    QPixmap leavingToggle;
    if (flip) {
        // The reflection follows a layout a moment later: the cover leaves
        // with it.
        updateReflection();
        // The leaving side has to be pictured before anything below is shown or hidden.
        leavingSide = audioPlayerSidePicture(containerView);
        leavingToggle = audioPlayerSidePicture(toggleButton);
    }
    m_IsListShown = !m_IsListShown;
    // The list takes the place of the cover and its overlay.
    songTableView->setVisible(m_IsListShown);
    artworkView->setVisible(!m_IsListShown);
    overlayView->setVisible(!m_IsListShown);
    reflectionView->setVisible(!m_IsListShown);
    gradientLayer->setVisible(m_IsListShown);
    gradientLayer->raise();
    changeToggleItem();
    if (m_IsListShown)
        songTableView->reloadData();
    overlayView->raise();
    // Brings the reflection up to date for the new side before that side is pictured.
    updateReflection();
    if (!flip)
        return;
    // From the left when the list was shown, from the right when it was not.
    auto* sideFlip = new AudioPlayerFlipEffect(leavingSide, audioPlayerSidePicture(containerView), wasShown);
    auto* toggleFlip = new AudioPlayerFlipEffect(leavingToggle, audioPlayerSidePicture(toggleButton), wasShown);
    // The widget owns its effect from here on and deletes it when another is set.
    containerView->setGraphicsEffect(sideFlip);
    toggleButton->setGraphicsEffect(toggleFlip);
    // The turning pictures are drawn over the real views: those take no taps
    // until the flip ends.
    containerView->setEnabled(false);
    m_SideFlip = sideFlip;
    m_ToggleFlip = toggleFlip;
    m_Flip = platform::Animation::animate(
        this, 1.0,
        [this](qreal t) {
            // Either effect may be gone by now, so each is tested. The cast holds because these
            // two members are given no other kind of effect.
            for (QGraphicsEffect* effect : {m_SideFlip.data(), m_ToggleFlip.data()})
                if (auto* turning = static_cast<AudioPlayerFlipEffect*>(effect))
                    turning->setProgress(t);
        },
        [this](bool) { endFlip(); }, QEasingCurve::InOutSine);
}

// May be called at any time, also when no flip is running. It brings back the real widgets and
// lets them take clicks again.
void MDAudioPlayerController::endFlip()
{
    if (QVariantAnimation* running = m_Flip) {
        // Cleared before stop(), so a call that comes back here from the stopping finds nothing
        // left to stop.
        m_Flip = nullptr;
        running->stop();
    }
    // Setting no effect deletes the flip, and the container draws itself again.
    if (m_SideFlip)
        containerView->setGraphicsEffect(nullptr);
    containerView->setEnabled(true);
    if (m_ToggleFlip)
        toggleButton->setGraphicsEffect(nullptr);
}

// Shows the icon of the side a click leads to. As a template the picture takes the skin's click
// colour, so this has to run again when the colours or the language change.
void MDAudioPlayerController::changeToggleItem()
{
    const QString name = m_IsListShown ? QStringLiteral("AudioPlayerPlayInfo.png")
                                       : QStringLiteral("AudioPlayerAlbumInfo.png");
    toggleButton->setImage(platform::ImageRendering::withMode(audioPlayerToggleIcon(name),
                                                              platform::ImageRendering::Mode::Template));
    toggleButton->setProperty("imageName", name);
    toggleButton->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    toggleButton->setToolTip(playerText("playList"));
    toggleButton->setAccessibleName(playerText("playList"));
    m_NavigationItem()->setRightBarButtonItem(toggleItem);
}

void MDAudioPlayerController::changeTextColor()
{
    if (!isViewLoaded())
        return;
    changeTheBackOrCloseButton();
    changeToggleItem();
    CSkinManager::changeTableSeparatorLineAndColor(songTableView);
    // The rows keep the colour and font they were made with, so they are made anew.
    songTableView->reloadData();
}

void MDAudioPlayerController::changeLanguage()
{
    if (!isViewLoaded())
        return;
    changeTheBackOrCloseButton();
    changeToggleItem();
    nameControls();
    noDeviceLabel->setText(playerText("noAudioOutput"));
    updateViewForPlayerInfo();
}

// ---- the track list -------------------------------------------------------

int MDAudioPlayerController::numberOfRowsInSection(platform::TableView*, int) { return int(soundFiles.size()); }

// The base height is 64 on a pad and 50 elsewhere, plus what the chosen text size needs.
qreal MDAudioPlayerController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return CSkinManager::addTheHeightUseTextSizeForCell() + (platform::Device::isPad() ? 64 : 50);
}

void MDAudioPlayerController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                    platform::TableViewCell& cell)
{
    // The row is the index in soundFiles, as the list has one row per track. A change of
    // soundFiles therefore has to be followed by reloadData.
    const MDAudioFile& track = soundFiles.at(indexPath.row);
    const QString number = QStringLiteral("%1.").arg(indexPath.row + 1);
    const QString title = track.title();
    const QString duration = track.durationInMinutes();
    const bool current = quint64(indexPath.row) == selectedIndex;
    const QColor color = CSkinManager::getSkinManager()->textColor();
    const QFont font = CSkinManager::getSkinManager()->font();
    const bool pad = platform::Device::isPad();
    cell.text = title;
    cell.replaceContent = true;
    // Runs later, when the row is drawn, so it holds copies of all it needs. A new current track,
    // colour or font shows once the row is made again.
    cell.paint = [=](QPainter& p, const QRect& r, bool) {
        p.save();
        p.setPen(color);
        p.setFont(font);
        // QFontInfo gives a size in pixels even for a font that was set in points. With 16 pixels
        // in a row 50 high the text box is 20 high and starts 15 down.
        const int t = int(QFontInfo(font).pixelSize() + 4);
        const int h = r.height();
        const int y = r.top() + (h - t) / 2;
        auto text = [&](const QRect& at, const QString& s, Qt::Alignment align) {
            p.drawText(at, int(align | Qt::AlignVCenter), p.fontMetrics().elidedText(s, Qt::ElideRight, at.width()));
        };
        // The time ends a margin before the row's right edge; the title
        // takes the room up to it.
        constexpr int kEdge = 15;
        const int timeWidth = pad ? 80 : 60;
        // QRect::right() is one less than the true edge, hence the 1. In a row 320 wide the
        // 60-point time box starts at 320 - 15 - 60 = 245, which leaves the title 245 - 8 - 75 =
        // 162 points.
        const QRect timeAt(r.right() + 1 - kEdge - timeWidth, y, timeWidth, t);
        text(QRect(r.left() + 5, y, 35, t), number, Qt::AlignLeft);
        text(QRect(r.left() + 75, y, qMax(0, timeAt.left() - 8 - (r.left() + 75)), t), title, Qt::AlignLeft);
        text(timeAt, duration, Qt::AlignRight);
        // The sign fills the gap between number and title, from 45 to 55 points.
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
    selectedIndex = quint64(indexPath.row);
    // Makes a new player even for the current row, so choosing that one starts it from the
    // beginning.
    createAudioPlayer();
    startPlayerAudio();
    tableView->reloadData();
}
