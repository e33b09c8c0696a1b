#pragma once
#include "platform/core/MovieEncoder.h"

#include <memory>

namespace platform {

// The H.264 QuickTime encoder behind MovieWriter, on FFmpeg (in the codecs'
// module, so that FFmpeg stays out of the app's start).
class FfmpegMovieEncoder : public MovieEncoder {
public:
    FfmpegMovieEncoder();
    ~FfmpegMovieEncoder() override;
    FfmpegMovieEncoder(const FfmpegMovieEncoder&) = delete;
    FfmpegMovieEncoder& operator=(const FfmpegMovieEncoder&) = delete;

    bool open(const QString& path, const QSize& size, qint64 bitRate) override;
    bool addFrame(const QImage& image, qint64 timeMs) override;
    bool finish() override;
    bool isOpen() const override;
    int frameCount() const override;
    QString errorString() const override;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace platform
