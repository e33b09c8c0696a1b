/*
 * Takes a TCP_INFO snapshot between two readings of the monotonic clock, so that the kernel's
 * relative time can be placed within a known span.
 */
#include "platform/core/TcpState.h"

#include <cstddef>
#include <ctime>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

qint64 TcpState::nowMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::optional<TcpState::Reading> TcpState::read(int descriptor)
{
    tcp_info info {};
    socklen_t length = sizeof(info);
    Reading reading;
    reading.takenAfterMs = nowMs();
    const int result = ::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length);
    reading.takenBeforeMs = nowMs();
    // A kernel too old to count bytes says nothing usable.
    if (result != 0 || length < offsetof(tcp_info, tcpi_bytes_retrans) + sizeof(info.tcpi_bytes_retrans))
        return std::nullopt;
    reading.state = info.tcpi_state;
    reading.acknowledged = info.tcpi_bytes_acked;
    // Bytes sent include repeats, which are taken off: 1500 sent, 500 of them resent, and 200
    // still waiting give 1000 + 200 = 1200.
    reading.queuedEnd = info.tcpi_bytes_sent - info.tcpi_bytes_retrans + info.tcpi_notsent_bytes;
    reading.sinceLastAckMs = info.tcpi_last_ack_recv;
    return reading;
}

} // namespace platform
