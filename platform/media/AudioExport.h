#pragma once
#include <QString>

#include <functional>

namespace platform {

// The m4a export of an audio file: decodes any audio FFmpeg reads and
// writes AAC in an MPEG-4 audio file. Runs on the calling thread; the first
// export loads the codecs' module (FFmpeg).
class AudioExport {
public:
    // Writes `output` (made or overwritten) from the first audio stream of
    // `source`. keepGoing is polled between packets; a false
    // answer stops the export. On failure or stop nothing is left at
    // `output` and `error` (optional) says why.
    static bool toM4a(const QString& source, const QString& output, const std::function<bool()>& keepGoing,
                      QString* error = nullptr);
};

} // namespace platform
