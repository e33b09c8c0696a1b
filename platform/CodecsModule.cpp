// The entry points of the codecs' module (libtarnvel_codecs.so): the movie
// encoder and the m4a export on FFmpeg, loaded on their first use.
#include "platform/codecs/FfmpegAudioExport.h"
#include "platform/codecs/FfmpegMovieEncoder.h"

extern "C" __attribute__((visibility("default"))) platform::MovieEncoder* tarnvel_codecs_movie_encoder()
{
    return new platform::FfmpegMovieEncoder;
}

extern "C" __attribute__((visibility("default"))) bool
tarnvel_codecs_to_m4a(const QString& source, const QString& output, const std::function<bool()>& keepGoing,
                      QString* error)
{
    return platform::FfmpegAudioExport::toM4a(source, output, keepGoing, error);
}
