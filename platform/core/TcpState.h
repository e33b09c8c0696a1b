#pragma once

#include <QtGlobal>
#include <optional>

namespace platform {

// What the system knows of a TCP connection, read in one go from the
// kernel (TCP_INFO): its state, the data it sent and had acknowledged, and
// when the last acknowledgement came. Readable after the connection has
// failed too, as long as the descriptor is open.
class TcpState {
public:
    // The kernel's connection states that callers tell apart.
    enum State { Established = 1, Close = 7, CloseWait = 8 };

    struct Reading {
        int state = 0;
        // Data bytes the peer has acknowledged.
        quint64 acknowledged = 0;
        // Data bytes handed to the system so far, sent or not.
        quint64 queuedEnd = 0;
        // Milliseconds since the last acknowledgement arrived, to a tick.
        quint32 sinceLastAckMs = 0;
        // When the reading was taken: between these, on the monotonic
        // clock, in milliseconds.
        qint64 takenAfterMs = 0;
        qint64 takenBeforeMs = 0;
    };

    // The reading of a connected TCP socket, or nothing.
    static std::optional<Reading> read(int descriptor);
    // The longest a kernel tick may put sinceLastAckMs off by.
    static constexpr int kTickMs = 10;
    // The monotonic clock the readings use, in milliseconds.
    static qint64 nowMs();
};

} // namespace platform
