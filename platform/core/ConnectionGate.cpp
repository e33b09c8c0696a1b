#include "platform/core/ConnectionGate.h"

#include <QByteArray>
#include <QHash>

#include <mutex>
#include <sys/socket.h>

namespace platform {

// Shared with the tickets, which may outlive the gate.
struct ConnectionGate::Ticket::Counts {
    std::mutex lock;
    QHash<QString, int> perAddress;
    int total = 0;
};

ConnectionGate::Ticket::Ticket(std::shared_ptr<Counts> counts, QString address, Descriptors::Claim claim)
    : m_counts(std::move(counts))
    , m_address(std::move(address))
    , m_claim(std::move(claim))
{
}

ConnectionGate::Ticket::~Ticket()
{
    if (!m_counts)
        return;
    std::lock_guard<std::mutex> locker(m_counts->lock);
    --m_counts->total;
    if (--m_counts->perAddress[m_address] <= 0)
        m_counts->perAddress.remove(m_address);
}

ConnectionGate::ConnectionGate(int perAddress, int total, int descriptorsEach)
    : m_perAddress(perAddress)
    , m_total(total)
    , m_descriptorsEach(descriptorsEach)
    , m_counts(std::make_shared<Ticket::Counts>())
{
}

ConnectionGate::~ConnectionGate() = default;

QString ConnectionGate::addressKey(const QHostAddress& address)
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
    const QString address = addressKey(QHostAddress(reinterpret_cast<const sockaddr*>(&storage)));
    std::lock_guard<std::mutex> locker(m_counts->lock);
    if (m_counts->total >= m_total || m_counts->perAddress.value(address) >= m_perAddress)
        return std::nullopt;
    std::optional<Descriptors::Claim> claim = Descriptors::claim(m_descriptorsEach);
    if (!claim)
        return std::nullopt;
    ++m_counts->total;
    ++m_counts->perAddress[address];
    return Ticket(m_counts, address, std::move(*claim));
}

int ConnectionGate::count() const
{
    std::lock_guard<std::mutex> locker(m_counts->lock);
    return m_counts->total;
}

} // namespace platform
