#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// What MovieWriter asks of the encoder in the codecs' module; the same
// contract as MovieWriter's methods of the same names.
class MovieEncoder {
public:
    virtual ~MovieEncoder() = default; // an open movie not finished is closed and removed
    virtual bool open(const QString& path, const QSize& size, qint64 bitRate) = 0;
    virtual bool addFrame(const QImage& image, qint64 timeMs) = 0;
    virtual bool finish() = 0;
    virtual bool isOpen() const = 0;
    virtual int frameCount() const = 0;
    virtual QString errorString() const = 0;
};

} // namespace platform
