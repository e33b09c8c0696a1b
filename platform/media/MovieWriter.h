#pragma once
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace platform {

class MovieEncoder;

// Writes a silent H.264 QuickTime movie (".mov") from pictures, each with its
// presentation time in milliseconds from the start. Frames whose time is not
// after the previous frame's are left out. The encoder (FFmpeg) is in the
// codecs' module, loaded by the first open(). Not thread-safe: one thread at a
// time (it may be another thread than the one that made it).
class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter(); // an open movie that was not finished is closed and removed
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Makes the file (replacing one at the path) for frames of the size,
    // at an average bit rate in bits a second. False with errorString().
    bool open(const QString& path, const QSize& size, qint64 bitRate);
    // Encodes a picture of the movie's size (other sizes are scaled); false
    // when it could not be written, which leaves the movie unusable except
    // through finish().
    bool addFrame(const QImage& image, qint64 timeMs);
    // Flushes the encoder and writes the movie's index; the file is then
    // complete. False when that failed: the file is removed.
    bool finish();

    bool isOpen() const;
    int frameCount() const;
    QString errorString() const;

private:
    std::unique_ptr<MovieEncoder> m_Encoder;
    QString m_LoadError;
};

} // namespace platform
