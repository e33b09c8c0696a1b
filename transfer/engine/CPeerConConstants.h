#pragma once
#include <QtGlobal>

// The commands of peer packets.
namespace peercommand {
constexpr quint16 kNothing = 0x0300;
constexpr quint16 kFilesSent = 0x0301;
} // namespace peercommand
