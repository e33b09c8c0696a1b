// Which stranger gives way to a newcomer, and what known connections count.
#include "platform/core/ConnectionGate.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using platform::ConnectionGate;

namespace {

struct Held {
    QString from;
    std::optional<ConnectionGate::Ticket> ticket;
    bool gaveWay = false;
};

// Admits a connection from `from` that records when it gives way.
bool admit(ConnectionGate& gate, std::vector<std::unique_ptr<Held>>& held, const QString& from, bool engaged = false)
{
    std::optional<ConnectionGate::Ticket> ticket = gate.admit(QHostAddress(from));
    if (!ticket)
        return false;
    auto h = std::make_unique<Held>();
    h->from = from;
    h->ticket.emplace(std::move(*ticket));
    Held* raw = h.get();
    h->ticket->setGiveWay([raw] { raw->gaveWay = true; });
    if (engaged)
        h->ticket->setEngaged();
    held.push_back(std::move(h));
    gate.tellPushedOut();
    return true;
}

QStringList gaveWay(const std::vector<std::unique_ptr<Held>>& held)
{
    QStringList out;
    for (const auto& h : held) {
        if (h->gaveWay)
            out << h->from;
    }
    return out;
}

} // namespace

// With the strangers' places full, the newcomer pushes out the oldest of the
// most crowded network (an IPv6 /64), there of the most crowded address,
// one not logging in before one that is; only a crowd more crowded than the
// newcomer's would be gives way, else the newcomer is refused.
TEST(ConnectionGate, TheMostCrowdedAddressGivesWay)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> first; // address, engaged
        const char* newcomer;
        int leaving; // index into first; -1: the newcomer is refused
    };
    const Case cases[] = {
        {"crowded address", {{"10.0.0.1", false}, {"10.0.0.2", false}, {"10.0.0.2", false}, {"10.0.0.3", false}}, "10.0.0.9", 1},
        {"idle before logging in", {{"10.0.0.2", true}, {"10.0.0.2", false}, {"10.0.0.2", true}, {"10.0.0.1", false}}, "10.0.0.9", 1},
        {"oldest of the crowd", {{"10.0.0.1", false}, {"10.0.0.2", true}, {"10.0.0.2", true}, {"10.0.0.2", true}}, "10.0.0.9", 1},
        {"equals", {{"10.0.0.1", false}, {"10.0.0.2", false}, {"10.0.0.3", false}, {"10.0.0.4", false}}, "10.0.0.9", -1},
        {"the crowd's own newcomer", {{"10.0.0.1", false}, {"10.0.0.1", false}, {"10.0.0.2", false}, {"10.0.0.3", false}}, "10.0.0.1", -1},
        {"one /64, two addresses", {{"2001:db8::66", false}, {"2001:db8::66", false}, {"2001:db8::66", false}, {"2001:db8::1", false}},
         "2001:db8::1", 0},
        {"crowded /64 first", {{"2001:db8:0:1::1", false}, {"2001:db8:0:1::2", false}, {"2001:db8:0:1::3", false}, {"10.0.0.1", false}},
         "10.0.0.2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionGate gate(ConnectionGate::Bounds{4, 2, 0});
        std::vector<std::unique_ptr<Held>> held;
        for (const auto& [from, engaged] : c.first)
            ASSERT_TRUE(admit(gate, held, QString::fromLatin1(from), engaged));
        EXPECT_TRUE(gaveWay(held).isEmpty());
        EXPECT_EQ(admit(gate, held, QString::fromLatin1(c.newcomer)), c.leaving >= 0);
        for (int i = 0; i < int(c.first.size()); ++i)
            EXPECT_EQ(held[i]->gaveWay, i == c.leaving) << i;
    }
}

// Known connections leave the strangers their places and are never pushed
// out; beyond their own bound a connection stays a stranger.
TEST(ConnectionGate, KnownConnectionsAreNotCountedAgainstStrangers)
{
    ConnectionGate gate(ConnectionGate::Bounds{2, 3, 0});
    std::vector<std::unique_ptr<Held>> held;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(admit(gate, held, QStringLiteral("10.0.0.1")));
        EXPECT_EQ(held.back()->ticket->makeKnown(), i < 3) << i;
    }
    EXPECT_TRUE(gaveWay(held).isEmpty());
    // The fourth is a stranger; one more stranger fits, the next pushes out
    // the oldest stranger, never a known one.
    ASSERT_TRUE(admit(gate, held, QStringLiteral("10.0.0.1")));
    ASSERT_TRUE(admit(gate, held, QStringLiteral("10.0.0.2")));
    EXPECT_TRUE(held[3]->gaveWay);
    EXPECT_EQ(gaveWay(held).size(), 1);
    // One pushed out cannot become known; one known that goes frees its place.
    EXPECT_FALSE(held[3]->ticket->makeKnown());
    held.erase(held.begin());
    EXPECT_TRUE(held[3]->ticket->makeKnown());

    // A stranger no more crowded than the newcomer's would be stays.
    ConnectionGate fixed(ConnectionGate::Bounds{1, 1, 0});
    std::optional<ConnectionGate::Ticket> first = fixed.admit(QHostAddress(QStringLiteral("10.0.0.1")));
    ASSERT_TRUE(first);
    EXPECT_FALSE(fixed.admit(QHostAddress(QStringLiteral("10.0.0.2"))));
    first.reset();
    EXPECT_TRUE(fixed.admit(QHostAddress(QStringLiteral("10.0.0.2"))));
}

// The one pushed out is told after the newcomer is admitted, when the gate
// is asked to; one still on its way to its connection (nobody has said how
// to tell it) is pushed out as well, and told as soon as that is said.
TEST(ConnectionGate, TheOnePushedOutIsToldAfterTheNewcomerEvenOnItsWay)
{
    ConnectionGate gate(ConnectionGate::Bounds{3, 1, 0});
    std::vector<std::optional<ConnectionGate::Ticket>> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(gate.admit(QHostAddress(QStringLiteral("10.0.0.1"))));
    bool toldSecond = false;
    first[1]->setGiveWay([&] { toldSecond = true; });

    // The oldest, still on its way, gives way to the first newcomer.
    std::optional<ConnectionGate::Ticket> newcomer = gate.admit(QHostAddress(QStringLiteral("10.0.0.2")));
    ASSERT_TRUE(newcomer);
    EXPECT_FALSE(first[0]->makeKnown());
    gate.tellPushedOut();
    bool toldFirst = false;
    first[0]->setGiveWay([&] { toldFirst = true; });
    EXPECT_TRUE(toldFirst);

    // The next, whose holder said how, is told only when the gate is asked.
    std::optional<ConnectionGate::Ticket> another = gate.admit(QHostAddress(QStringLiteral("10.0.0.3")));
    ASSERT_TRUE(another);
    EXPECT_FALSE(toldSecond);
    gate.tellPushedOut();
    EXPECT_TRUE(toldSecond);

    // A ticket gone before it was told is not told.
    ConnectionGate small(ConnectionGate::Bounds{2, 1, 0});
    std::optional<ConnectionGate::Ticket> gone = small.admit(QHostAddress(QStringLiteral("10.0.0.1")));
    std::optional<ConnectionGate::Ticket> stays = small.admit(QHostAddress(QStringLiteral("10.0.0.1")));
    bool toldGone = false;
    gone->setGiveWay([&] { toldGone = true; });
    ASSERT_TRUE(small.admit(QHostAddress(QStringLiteral("10.0.0.2"))));
    gone.reset();
    small.tellPushedOut();
    EXPECT_FALSE(toldGone);
}
