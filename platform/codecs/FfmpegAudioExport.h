#pragma once
#include <QString>

#include <functional>

namespace platform {

// The m4a export behind AudioExport, on FFmpeg (in the codecs' module, so
// that FFmpeg stays out of the app's start); the same contract as
// AudioExport::toM4a.
class FfmpegAudioExport {
public:
    static bool toM4a(const QString& source, const QString& output, const std::function<bool()>& keepGoing,
                      QString* error);
};

} // namespace platform
