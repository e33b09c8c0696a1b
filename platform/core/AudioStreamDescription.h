#pragma once
#include <QtGlobal>

namespace platform {

// The layout of an audio stream: what a recorder or file writer needs to
// know about its frames.
struct AudioStreamDescription {
    double sampleRate = 0;
    quint32 formatId = 0;
    quint32 formatFlags = 0;
    quint32 bytesPerPacket = 0;
    quint32 framesPerPacket = 0;
    quint32 bytesPerFrame = 0;
    quint32 channelsPerFrame = 0;
    quint32 bitsPerChannel = 0;

    // Four-character format codes.
    static constexpr quint32 kLinearPCM = 0x6c70636d; // 'lpcm'
    // Format flags of linear PCM.
    static constexpr quint32 kFlagIsFloat = 1u << 0;
    static constexpr quint32 kFlagIsBigEndian = 1u << 1;
    static constexpr quint32 kFlagIsSignedInteger = 1u << 2;
    static constexpr quint32 kFlagIsPacked = 1u << 3;
};

} // namespace platform
