#pragma once
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace platform {

class CodeCamera;

// Qt Multimedia's cameras, microphones and player, from the multimedia
// module (libtarnvel_multimedia.so) that the first of them loads, so that Qt
// Multimedia and what it pulls in (PulseAudio, the sound file codecs) stay
// out of a program's start. Without the module each answers as a machine
// with no camera, no microphone and no player. Main thread.
class Multimedia {
public:
    static bool hasCamera();
    static bool hasAudioInput();
    // A photo taken with the camera in a dialog; null when cancelled or when
    // it failed.
    static QImage takePhoto(QWidget* parent, const QString& title);
    // A video recorded with the camera in a dialog into a new file in
    // `folder`; its path, null when cancelled or when it failed.
    static QString recordVideo(QWidget* parent, const QString& title, const QString& folder);
    // The default camera as the code scanners and the torch use it.
    static std::unique_ptr<CodeCamera> codeCamera();
    // What a player reports: its playback state (0 stopped, 1 playing, 2
    // paused), its media status (QMediaPlayer::MediaStatus: 2 loaded, 7
    // invalid), its duration and position in milliseconds, and that it
    // failed (value 1).
    enum class PlayerChange { State, Status, Duration, Position, Error };
    using PlayerChanged = std::function<void(PlayerChange change, qint64 value)>;
    // A QMediaPlayer (a child of `owner`) of the file at `path`, playing to
    // the default output, that reports its changes to `changed`. With
    // `video`, its pictures go to a new video widget without a parent, put
    // in *video for the caller to place. It is driven through its slots
    // (QMetaObject::invokeMethod: play, pause, stop, setPosition) and read
    // through its properties (playbackState, mediaStatus, error). Null
    // without the module.
    static QObject* player(const QString& path, QObject* owner, QWidget** video, const PlayerChanged& changed);
};

} // namespace platform
