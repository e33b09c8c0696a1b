// The entry points of the multimedia module (libtarnvel_multimedia.so): the
// cameras, the microphone's presence and the player on Qt Multimedia,
// loaded on their first use (platform/media/Multimedia.h).
#include "platform/media/CameraCapture.h"
#include "platform/media/Multimedia.h"
#include "platform/media/QtCodeCamera.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

// C linkage keeps the names unmangled, so they can be looked up as plain strings in the loaded
// library; default visibility exports them.
#define TARNVEL_ENTRY extern "C" __attribute__((visibility("default")))

TARNVEL_ENTRY bool tarnvel_multimedia_has_camera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

TARNVEL_ENTRY bool tarnvel_multimedia_has_audio_input()
{
    return !QMediaDevices::defaultAudioInput().isNull();
}

TARNVEL_ENTRY QImage tarnvel_multimedia_take_photo(QWidget* parent, const QString& title)
{
    platform::CameraCapture dialog(platform::CameraCapture::Mode::Photo, QString(), parent);
    dialog.setWindowTitle(title);
    // exec runs its own event loop and returns when the dialog closes; closing without accepting
    // gives a null image.
    return dialog.exec() == QDialog::Accepted ? dialog.photo() : QImage();
}

TARNVEL_ENTRY QString tarnvel_multimedia_record_video(QWidget* parent, const QString& title, const QString& folder)
{
    platform::CameraCapture dialog(platform::CameraCapture::Mode::Video, folder, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted ? dialog.video() : QString();
}

TARNVEL_ENTRY platform::CodeCamera* tarnvel_multimedia_code_camera()
{
    return new platform::QtCodeCamera;
}

// Builds a player that belongs to the owner and starts loading the file, but does not start
// playback. A null `video` means no picture widget is made.
TARNVEL_ENTRY QObject* tarnvel_multimedia_player(const QString& path, QObject* owner, QWidget** video,
                                                 const platform::Multimedia::PlayerChanged& changed)
{
    using Change = platform::Multimedia::PlayerChange;
    auto* player = new QMediaPlayer(owner);
    // A QMediaPlayer has no audio output of its own and would be silent without this; as a child
    // it is destroyed with the player.
    player->setAudioOutput(new QAudioOutput(player));
    if (video) {
        // The widget has no parent, so it does not go away with the player; it is handed out
        // through `video`.
        auto* picture = new QVideoWidget;
        player->setVideoOutput(picture);
        *video = picture;
    }
    if (changed) {
        // Each lambda copies the callback, since the reference ends with this call, and the player
        // as context ends the connection with it.
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                         [changed](QMediaPlayer::PlaybackState state) { changed(Change::State, state); });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player,
                         [changed](QMediaPlayer::MediaStatus status) { changed(Change::Status, status); });
        QObject::connect(player, &QMediaPlayer::durationChanged, player,
                         [changed](qint64 duration) { changed(Change::Duration, duration); });
        QObject::connect(player, &QMediaPlayer::positionChanged, player,
                         [changed](qint64 position) { changed(Change::Position, position); });
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [changed] { changed(Change::Error, 1); });
    }
    // Set last, so that changes raised while the source loads already reach the callback, possibly
    // before this function returns.
    player->setSource(QUrl::fromLocalFile(path));
    return player;
}
