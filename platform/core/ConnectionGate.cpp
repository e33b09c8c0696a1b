#include "platform/core/ConnectionGate.h"

#include <QByteArray>
#include <QHash>
#include <QVarLengthArray>

#include <mutex>
#include <tuple>
#include <vector>
#include <sys/socket.h>

namespace platform {

struct ConnectionGate::Ticket::Entry {
    QString address;
    QString prefix;
    quint64 serial = 0;
    bool known = false;
    bool engaged = false;
    // Pushed out by a newcomer: no longer counted, though still open.
    bool gaveWay = false;
    // Pushed out and to be told now: by giveWay once the holder sets it.
    bool told = false;
    std::function<void()> giveWay;
};

// Shared with the tickets, which may outlive the gate.
struct ConnectionGate::Ticket::Counts {
    std::mutex lock;
    // Strangers per address and per prefix; in the three-number form,
    // every connection per prefix.
    QHash<QString, int> perAddress;
    QHash<QString, int> perPrefix;
    int strangers = 0;
    int known = 0;
    quint64 serial = 0;
    std::vector<std::shared_ptr<Entry>> entries;
    // Pushed out, not yet told (see tellPushedOut).
    std::vector<std::shared_ptr<Entry>> pushedOut;
    Bounds bounds;

    void countStranger(const Entry& entry, int by)
    {
        strangers += by;
        for (auto [table, key] : {std::pair{&perAddress, entry.address}, std::pair{&perPrefix, entry.prefix}}) {
            if (((*table)[key] += by) <= 0)
                table->remove(key);
        }
    }
    void forget(const Entry* entry)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->get() == entry) {
                entries.erase(it);
                return;
            }
        }
    }
};

ConnectionGate::Ticket::Ticket(std::shared_ptr<Counts> counts, std::shared_ptr<Entry> entry, Descriptors::Claim claim)
    : m_counts(std::move(counts))
    , m_entry(std::move(entry))
    , m_claim(std::move(claim))
{
}

ConnectionGate::Ticket::~Ticket()
{
    if (!m_counts)
        return;
    std::lock_guard<std::mutex> locker(m_counts->lock);
    if (m_entry->known)
        --m_counts->known;
    else if (!m_entry->gaveWay)
        m_counts->countStranger(*m_entry, -1);
    m_entry->giveWay = nullptr;
    m_counts->forget(m_entry.get());
}

bool ConnectionGate::Ticket::makeKnown()
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    if (m_entry->known)
        return true;
    if (m_entry->gaveWay || m_counts->known >= m_counts->bounds.known)
        return false;
    m_counts->countStranger(*m_entry, -1);
    m_entry->known = true;
    m_entry->giveWay = nullptr;
    ++m_counts->known;
    return true;
}

bool ConnectionGate::Ticket::isKnown() const
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    return m_entry->known;
}

void ConnectionGate::Ticket::setGiveWay(std::function<void()> giveWay)
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    if (m_entry->known)
        return;
    if (m_entry->told)
        giveWay();
    else
        m_entry->giveWay = std::move(giveWay);
}

void ConnectionGate::Ticket::setEngaged()
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    m_entry->engaged = true;
}

ConnectionGate::ConnectionGate(const Bounds& bounds)
    : m_bounds(bounds)
    , m_counts(std::make_shared<Ticket::Counts>())
{
    m_counts->bounds = bounds;
}

ConnectionGate::ConnectionGate(int perAddress, int total, int descriptorsEach)
    : m_bounds{total, 0, descriptorsEach}
    , m_perAddress(perAddress)
    , m_total(total)
    , m_counts(std::make_shared<Ticket::Counts>())
{
    m_counts->bounds = m_bounds;
}

ConnectionGate::~ConnectionGate() = default;

QString ConnectionGate::addressKey(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.c), 16).toHex());
}

QString ConnectionGate::prefixOfAddressKey(const QString& addressKey)
{
    // An IPv6 key is 32 hex digits, its prefix's the first 16; an IPv4 key
    // is its own prefix.
    return addressKey.size() == 32 && !addressKey.contains(QLatin1Char('.')) ? addressKey.left(16) : addressKey;
}

QString ConnectionGate::prefixKey(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.c), 8).toHex());
}

std::optional<ConnectionGate::Ticket> ConnectionGate::admit(int descriptor)
{
    sockaddr_storage storage {};
    socklen_t length = sizeof(storage);
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return std::nullopt;
    return admit(QHostAddress(reinterpret_cast<const sockaddr*>(&storage)));
}

std::optional<ConnectionGate::Ticket> ConnectionGate::admit(const QHostAddress& peer)
{
    const QString prefix = prefixKey(peer);
    return m_perAddress > 0 ? admitBounded(prefix) : admitKnowing(addressKey(peer), prefix);
}

std::optional<ConnectionGate::Ticket> ConnectionGate::admitBounded(const QString& prefix)
{
    Ticket::Counts& c = *m_counts;
    std::lock_guard<std::mutex> locker(c.lock);
    if (c.strangers >= m_total || c.perPrefix.value(prefix) >= m_perAddress)
        return std::nullopt;
    std::optional<Descriptors::Claim> claim = Descriptors::claim(m_bounds.descriptorsEach);
    if (!claim)
        return std::nullopt;
    auto entry = std::make_shared<Ticket::Entry>();
    entry->address = prefix;
    entry->prefix = prefix;
    entry->serial = ++c.serial;
    c.countStranger(*entry, 1);
    c.entries.push_back(entry);
    return Ticket(m_counts, std::move(entry), std::move(*claim));
}

std::optional<ConnectionGate::Ticket> ConnectionGate::admitKnowing(const QString& address, const QString& prefix)
{
    Ticket::Counts& c = *m_counts;
    std::lock_guard<std::mutex> locker(c.lock);
    std::shared_ptr<Ticket::Entry> leaving;
    if (c.strangers >= m_bounds.strangers) {
        // A flood from crowded addresses is refused without a walk over
        // every stranger: when the most crowded address (by its prefix,
        // then itself) is no more crowded than the newcomer's would be,
        // nobody gives way.
        int topPrefix = 0;
        int topAddress = 0;
        QString topAddressPrefix;
        // Every address as crowded as the most crowded (by its prefix, then
        // itself): one of their strangers gives way, if any does.
        QVarLengthArray<QString, 4> topAddresses;
        for (auto it = c.perAddress.cbegin(); it != c.perAddress.cend(); ++it) {
            const QString itsPrefix = prefixOfAddressKey(it.key());
            const int crowd = c.perPrefix.value(itsPrefix);
            const auto pair = std::make_pair(crowd, it.value());
            if (pair > std::make_pair(topPrefix, topAddress)) {
                topPrefix = crowd;
                topAddress = it.value();
                topAddressPrefix = itsPrefix;
                topAddresses.clear();
            }
            if (pair == std::make_pair(topPrefix, topAddress))
                topAddresses.append(it.key());
        }
        const bool mayGiveWay = topAddressPrefix == prefix ? topAddress > c.perAddress.value(address) + 1
                                                           : topPrefix > c.perPrefix.value(prefix) + 1;
        if (!mayGiveWay)
            return std::nullopt;
        // Of the strangers that can give way: the most crowded prefix, its
        // most crowded address, one not logging in yet, the oldest.
        for (const std::shared_ptr<Ticket::Entry>& e : c.entries) {
            if (e->known || e->gaveWay || !topAddresses.contains(e->address))
                continue;
            if (!leaving || std::make_pair(!e->engaged, ~e->serial) > std::make_pair(!leaving->engaged, ~leaving->serial))
                leaving = e;
        }
        // Only one more crowded than the newcomer's would be gives way, so
        // that a crowd's own newcomers never push out each other.
        const bool morecrowded = leaving && (leaving->prefix == prefix
            ? c.perAddress.value(leaving->address) > c.perAddress.value(address) + 1
            : c.perPrefix.value(leaving->prefix) > c.perPrefix.value(prefix) + 1);
        if (!morecrowded)
            return std::nullopt;
    }
    std::optional<Descriptors::Claim> claim = Descriptors::claim(m_bounds.descriptorsEach);
    if (!claim)
        return std::nullopt;
    if (leaving) {
        c.countStranger(*leaving, -1);
        leaving->gaveWay = true;
        c.pushedOut.push_back(std::move(leaving));
    }
    auto entry = std::make_shared<Ticket::Entry>();
    entry->address = address;
    entry->prefix = prefix;
    entry->serial = ++c.serial;
    c.countStranger(*entry, 1);
    c.entries.push_back(entry);
    return Ticket(m_counts, std::move(entry), std::move(*claim));
}

void ConnectionGate::tellPushedOut()
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    for (const std::shared_ptr<Ticket::Entry>& e : std::exchange(m_counts->pushedOut, {})) {
        e->told = true;
        if (std::function<void()> giveWay = std::exchange(e->giveWay, nullptr))
            giveWay();
    }
}

int ConnectionGate::count() const
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    return int(m_counts->entries.size());
}

} // namespace platform
