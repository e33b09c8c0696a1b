#pragma once
#include "platform/core/Descriptors.h"

#include <QHostAddress>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// Admits the connections of one server: at most `perAddress` at once from
// one address (an IPv6 client counts by its /64) and `total` in all, each
// with a claim on the descriptors it may open beyond its socket. A
// connection it refuses is closed by the caller at once.
class ConnectionGate {
public:
    // Held by an admitted connection; its place is free again when it goes.
    class Ticket {
    public:
        Ticket(Ticket&&) noexcept = default;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();

    private:
        friend class ConnectionGate;
        struct Counts;
        Ticket(std::shared_ptr<Counts> counts, QString address, Descriptors::Claim claim);
        std::shared_ptr<Counts> m_counts;
        QString m_address;
        Descriptors::Claim m_claim;
    };

    ConnectionGate(int perAddress, int total, int descriptorsEach);
    ~ConnectionGate();

    // A ticket for an accepted socket, or nothing.
    std::optional<Ticket> admit(int descriptor);
    int count() const;

    // The key of an address that shares a bound.
    static QString addressKey(const QHostAddress& address);

private:
    int m_perAddress;
    int m_total;
    int m_descriptorsEach;
    std::shared_ptr<Ticket::Counts> m_counts;
};

} // namespace platform
