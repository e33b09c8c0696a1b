#pragma once
#include "foundation/shell/CBaseViewControllerForAdShow.h"
#include "media/engine/MDAudioFile.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/RemoteCommandCenter.h"
#include "platform/widgets/TableView.h"

#include <QGraphicsEffect>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
namespace platform {
class ImageView;
class BarButtonItem;
class Button;
class Label;
}

// The audio player: the MP3, WAV and AIFF files of one folder as a
// playlist, play/pause, previous and next, shuffle, three repeat modes,
// seeking, volume and the track list. One live player plays on after its
// page closes; other pages stop when they close. A file that cannot be
// played is skipped with a notice.
class MDAudioPlayerController : public CBaseViewControllerForAdShow,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
    Q_OBJECT
public:
    static MDAudioPlayerController* createAudioPlayerController(const QString& fullPath);
    static MDAudioPlayerController* getAudioPlayerController(const QString& fullPath);
    // The live player, or null before the first.
    static MDAudioPlayerController* livePlayer();
    // The desktop has no system music player: this is the app's own.
    static bool isIpodAudioInPlay() { return false; }
    static bool isAudioInPlay();
    static void stopAudioPlay();
    static void startAudioPlay();
    static void refreshAudioPlayerColor();
    static void refreshAudioPlayerLanguage();
    static void clearChangeInterfaceGestures();
    static void refreshChangeInterfaceAnimation();

    // The files of the path's folder with the suffixes "mp3", "wav" and
    // "aif", in listing order; the path alone when the folder is missing.
    static QStringList playlistFor(const QString& fullPath);
    // The mirror image of the lowest `height` rows of `image`, fading from
    // opaque at its top to clear at its bottom.
    static QImage reflectedImage(const QImage& image, int height);
    // The pseudo-random numbers of shuffle (tests; null: the default).
    static void setRandomForTesting(std::function<quint32()> random);

    MDAudioPlayerController(const QList<MDAudioFile>& soundFiles, const QString& path, quint64 selectedIndex,
                            QObject* parent = nullptr);
    ~MDAudioPlayerController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void gotoBackDoSomething() override;
    // The banner sits just above the control bar.
    void changeAdsPoint() override;

    void doInit(const QList<MDAudioFile>& soundFiles, const QString& path, quint64 selectedIndex);
    void createAudioPlayer();
    void startPlayerAudio();
    void stopPlayer();
    void play();
    void next();
    void previous();
    bool canGoToNextTrack() const;
    bool canGoToPreviousTrack() const;
    void toggleShuffle();
    void toggleRepeat();
    void changeRepeatButtonImage();
    // Shows the track list in place of the cover, or the cover again, with
    // a 1 s flip of the two sides and of the toggle button.
    void showSongFiles();
    bool isSongListShown() const { return m_IsListShown; }
    // The flip under way (null when none); the page is already in its end
    // state while it runs.
    QVariantAnimation* flipAnimation() const { return m_Flip; }
    void volumeSliderMoved(int value);
    void progressSliderMoved(int seconds);
    void updateViewForPlayerInfo();
    void updateViewForPlayerState();
    void updateCurrentTime();
    void stopUpdateTimer();
    QString getNowPlayFullPath() const;
    // A background task while the app is not active, ending any earlier one.
    void beginBackGroundTask();
    void closeBackGroupTask();
    void changeTextColor();
    void changeLanguage();
    void remoteControlReceivedWithEvent(platform::RemoteCommandCenter::Command command);

    // The player's callbacks: a track played to its end, and the audio
    // session's interruption (the player pauses, its time is kept under
    // "Interruption", and it plays on when the interruption ends).
    void audioPlayerDidFinishPlaying(QMediaPlayer* finished, bool successfully);
    void audioPlayerBeginInterruption(QMediaPlayer* interrupted);
    void audioPlayerEndInterruption(QMediaPlayer* interrupted);

    bool isPlaying() const;
    const MDAudioFile* currentTrack() const;

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    QList<MDAudioFile> soundFiles;
    QString soundFilesPath;
    quint64 selectedIndex = 0;
    QPointer<QMediaPlayer> player;
    QPointer<QAudioOutput> output;
    bool shuffle = false;
    bool repeatAll = false;
    bool repeatOne = false;
    bool isStopPlay = true;
    QTimer updateTimer;
    platform::Application::BackgroundTaskId m_BackTaskId = platform::Application::kInvalidBackgroundTask;

    QWidget* containerView = nullptr;
    platform::Button* artworkView = nullptr;
    QWidget* overlayView = nullptr;
    platform::ImageView* reflectionView = nullptr;
    // The shade over the list's lower end, while the list shows.
    QWidget* gradientLayer = nullptr;
    platform::TableView* songTableView = nullptr;
    platform::Button* playButton = nullptr;
    platform::Button* pauseButton = nullptr;
    platform::Button* nextButton = nullptr;
    platform::Button* previousButton = nullptr;
    platform::BarButtonItem* toggleItem = nullptr;
    // The list toggle, the custom view of toggleItem.
    platform::Button* toggleButton = nullptr;
    platform::Button* repeatButton = nullptr;
    platform::Button* shuffleButton = nullptr;
    platform::Label* currentTimeLable = nullptr;
    platform::Label* durationLabel = nullptr;
    platform::Label* indexLabel = nullptr;
    platform::Label* noDeviceLabel = nullptr;
    QSlider* volumeSlider = nullptr;
    QSlider* progressSlider = nullptr;
    QWidget* controlBar = nullptr;
    // The last notice of a track that could not be played.
    QString m_LastNotice;

private:
    void trackCannotPlay(QMediaPlayer* broken);
    void playerStatusChanged(QMediaPlayer* from, int status);
    void setButtonImage(platform::Button* button, const QString& name);
    // The list toggle's image for the side shown, in the skin's click colour.
    void changeToggleItem();
    // Tips and accessible names of the image-only controls, by their state.
    void nameControls();
    // Ends a flip under way: the page shows its end state.
    void endFlip();
    // Draws the cover's reflection again.
    void updateReflection();
    // Tracks in a row that could not be played; the playlist stops once
    // every track failed.
    int m_FailedInRow = 0;
    bool m_IsListShown = false;
    // The player paused by an interruption, to play on when it ends.
    QPointer<QMediaPlayer> m_Interrupted;
    bool m_IsInterruptionKept = false;
    QPointer<QVariantAnimation> m_Flip;
    QPointer<QGraphicsEffect> m_SideFlip;
    QPointer<QGraphicsEffect> m_ToggleFlip;
};
