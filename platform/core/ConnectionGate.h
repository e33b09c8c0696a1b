#pragma once
#include "platform/core/Descriptors.h"

#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// Admits the connections of one server, each with a claim on the
// descriptors it may open beyond its socket. A connection it refuses is
// closed by the caller at once.
//
// A server whose connections become known (log in, make a request) bounds
// strangers and known ones apart: a stranger that comes when the strangers'
// places are full takes the place of one already there, and the one that
// gives way is the oldest of the address that holds the most (an IPv6
// address's /64 first, then the address), those that have not begun to log
// in before those that have; only one from an address more crowded than
// the newcomer's would be gives way, else the newcomer is refused. A known connection is never pushed out and
// does not count against strangers. Without known connections (the
// three-number form), a connection beyond its address's bound (an IPv6
// client counts by its /64) or the total is refused.
class ConnectionGate {
public:
    struct Bounds {
        int strangers = 0;  // not yet known, in all
        int known = 0;      // known, in all
        int descriptorsEach = 0;
    };

    // Held by an admitted connection; its place is free again when it goes.
    class Ticket {
    public:
        Ticket(Ticket&&) noexcept = default;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();

        // The connection is known from now on: false when the known ones
        // are as many as allowed, or when it has been pushed out already.
        bool makeKnown();
        bool isKnown() const;
        // Called, under the gate's lock, when the connection is told that a
        // newcomer took its place (see tellPushedOut; at once when it was
        // told before this): it may only post to the connection's thread.
        void setGiveWay(std::function<void()> giveWay);
        // The connection has begun to log in (or to make a request).
        void setEngaged();

    private:
        friend class ConnectionGate;
        struct Counts;
        struct Entry;
        Ticket(std::shared_ptr<Counts> counts, std::shared_ptr<Entry> entry, Descriptors::Claim claim);
        std::shared_ptr<Counts> m_counts;
        std::shared_ptr<Entry> m_entry;
        Descriptors::Claim m_claim;
    };

    explicit ConnectionGate(const Bounds& bounds);
    ConnectionGate(int perAddress, int total, int descriptorsEach);
    ~ConnectionGate();

    // A ticket for an accepted socket, or nothing.
    std::optional<Ticket> admit(int descriptor);
    // A ticket for a connection from `peer`, or nothing. A stranger whose
    // place it takes is told by tellPushedOut(), so that the newcomer can
    // be on its way first.
    std::optional<Ticket> admit(const QHostAddress& peer);
    // Tells the strangers pushed out since the last call (see setGiveWay).
    void tellPushedOut();
    // Connections that hold a place, known or not.
    int count() const;

    // The key of an address: the address itself (IPv4 for a mapped one).
    static QString addressKey(const QHostAddress& address);
    // The key of the network an address lies in: its /64 for IPv6, the
    // address for IPv4.
    static QString prefixKey(const QHostAddress& address);
    // The prefix key of an address key.
    static QString prefixOfAddressKey(const QString& addressKey);

private:
    std::optional<Ticket> admitKnowing(const QString& address, const QString& prefix);
    std::optional<Ticket> admitBounded(const QString& prefix);

    Bounds m_bounds;
    // The three-number form: per /64 or IPv4 address and in all; no known ones.
    int m_perAddress = 0;
    int m_total = 0;
    std::shared_ptr<Ticket::Counts> m_counts;
};

} // namespace platform
