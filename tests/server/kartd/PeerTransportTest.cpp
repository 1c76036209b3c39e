#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dwc/PeerTransport.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Two consoles of match 9: node 0 on port 1000, node 1 on port 1001.
struct Pair {
    Pair()
    {
        key.fill(0x42);
        host.Reset(9, 0);
        client.Reset(9, 1);
        host.SetPeer(1, kLoopback, 1001, key);
        client.SetPeer(0, kLoopback, 1000, key);
    }
    // To the other node of the pair.
    std::vector<uint8_t> Seal(PeerTransport& from, const char* text)
    {
        return SealTo(from, &from == &host ? 1 : 0, text);
    }
    static std::vector<uint8_t> SealTo(PeerTransport& from, uint8_t node, const char* text)
    {
        std::vector<uint8_t> datagram(PeerTransport::kMaxDatagram);
        datagram.resize(from.Seal(node, reinterpret_cast<const uint8_t*>(text), std::strlen(text), datagram.data(),
                                  datagram.size()));
        return datagram;
    }
    kartd::Digest key{};
    PeerTransport host, client;
};

bool Open(PeerTransport& to, const std::vector<uint8_t>& datagram, uint16_t fromPort, std::string* text = nullptr)
{
    uint8_t node = 0xFF;
    const uint8_t* payload = nullptr;
    size_t size = 0;
    if (!to.Open(datagram.data(), datagram.size(), kLoopback, fromPort, node, payload, size))
        return false;
    if (text)
        text->assign(reinterpret_cast<const char*>(payload), size);
    return true;
}

TEST(PeerTransport, DatagramsPassBothWaysUntouched)
{
    Pair pair;
    std::string text;
    ASSERT_TRUE(Open(pair.client, pair.Seal(pair.host, "from host"), 1000, &text));
    EXPECT_EQ(text, "from host");
    ASSERT_TRUE(Open(pair.host, pair.Seal(pair.client, "from client"), 1001, &text));
    EXPECT_EQ(text, "from client");
    ASSERT_TRUE(Open(pair.host, pair.Seal(pair.client, ""), 1001, &text));
    EXPECT_EQ(text, "");
}

TEST(PeerTransport, ForgedReplayedAndMalformedDatagramsAreRefusedByReason)
{
    Pair pair;
    const std::vector<uint8_t> good = pair.Seal(pair.host, "race state");
    const std::vector<uint8_t> later = pair.Seal(pair.host, "later");

    std::vector<uint8_t> flipped = good;
    flipped.back() ^= 1; // the game's bytes changed
    std::vector<uint8_t> otherMatch = good;
    otherMatch[3] ^= 1;
    std::vector<uint8_t> otherSender = good;
    otherSender[4] = 5;
    std::vector<uint8_t> renumbered = good;
    renumbered[11] = 0x77; // counter moved without the key
    const std::vector<uint8_t> shortOne(good.begin(), good.begin() + PeerTransport::kHeaderBytes - 1);
    const std::vector<uint8_t> longOne(PeerTransport::kMaxDatagram + 1, 0);

    struct Case {
        const std::vector<uint8_t>* datagram;
        uint16_t port;
        PeerTransport::Reject reason;
    };
    const Case cases[] = {
        {&flipped, 1000, PeerTransport::kBadTag},       {&renumbered, 1000, PeerTransport::kBadTag},
        {&otherMatch, 1000, PeerTransport::kWrongMatch}, {&otherSender, 1000, PeerTransport::kUnknownSender},
        {&good, 1002, PeerTransport::kWrongAddress},     {&shortOne, 1000, PeerTransport::kShort},
        {&longOne, 1000, PeerTransport::kLong},
    };
    for (const Case& c : cases) {
        const uint32_t before = pair.client.Rejected(c.reason);
        EXPECT_FALSE(Open(pair.client, *c.datagram, c.port)) << c.reason;
        EXPECT_EQ(pair.client.Rejected(c.reason), before + 1) << c.reason;
    }

    // In order or out of it, each counter passes once.
    EXPECT_TRUE(Open(pair.client, later, 1000));
    EXPECT_TRUE(Open(pair.client, good, 1000));
    EXPECT_FALSE(Open(pair.client, good, 1000));
    EXPECT_FALSE(Open(pair.client, later, 1000));
    EXPECT_EQ(pair.client.Rejected(PeerTransport::kReplayed), 2u);

    // A datagram that fell more than the window behind is refused too.
    std::vector<uint8_t> old = pair.Seal(pair.host, "old");
    for (int i = 0; i < 70; ++i)
        pair.Seal(pair.host, "skipped");
    EXPECT_TRUE(Open(pair.client, pair.Seal(pair.host, "new"), 1000));
    EXPECT_FALSE(Open(pair.client, old, 1000));

    // A peer that left sends nothing more: what is still on its way from its
    // address is let go without counting it refused; from elsewhere, counted.
    pair.client.RemovePeer(0);
    const uint32_t unknown = pair.client.Rejected(PeerTransport::kUnknownSender);
    const std::vector<uint8_t> late = pair.Seal(pair.host, "gone");
    EXPECT_FALSE(Open(pair.client, late, 1000));
    EXPECT_EQ(pair.client.Rejected(PeerTransport::kUnknownSender), unknown);
    EXPECT_FALSE(Open(pair.client, late, 1003));
    EXPECT_EQ(pair.client.Rejected(PeerTransport::kUnknownSender), unknown + 1);
}

TEST(PeerTransport, TheGamesLongestDatagramFitsAndLongerIsNotSealed)
{
    Pair pair;
    std::vector<uint8_t> payload(PeerTransport::kMaxPayload, 7);
    std::vector<uint8_t> out(PeerTransport::kMaxDatagram + 8);
    EXPECT_EQ(pair.host.Seal(1, payload.data(), payload.size(), out.data(), out.size()), PeerTransport::kMaxDatagram);
    EXPECT_EQ(pair.host.Seal(2, payload.data(), payload.size(), out.data(), out.size()), 0u) << "no such peer";
    payload.push_back(7);
    EXPECT_EQ(pair.host.Seal(1, payload.data(), payload.size(), out.data(), out.size()), 0u);
}

// Three members, each holding only the keys of its own pairs: member 1 can
// talk to both others, but a datagram it dresses up as the host's (to 2) or
// as member 2's (to the host), even one sent from the right address, fails
// its tag, and is counted.
TEST(PeerTransport, AMemberCannotTagDatagramsAsAnother)
{
    kartd::Digest keys[3][3]{};
    for (uint8_t a = 0; a < 3; ++a)
        for (uint8_t b = 0; b < 3; ++b)
            keys[a][b].fill(static_cast<uint8_t>(0x10 * (a < b ? a : b) + (a < b ? b : a)));
    PeerTransport members[3];
    for (uint8_t own = 0; own < 3; ++own) {
        members[own].Reset(9, own);
        for (uint8_t other = 0; other < 3; ++other)
            if (other != own)
                members[own].SetPeer(other, kLoopback, static_cast<uint16_t>(1000 + other), keys[own][other]);
    }
    ASSERT_TRUE(Open(members[2], Pair::SealTo(members[1], 2, "hello"), 1001));
    ASSERT_TRUE(Open(members[0], Pair::SealTo(members[1], 0, "hello"), 1001));

    const struct {
        uint8_t victim, claimed, to;
    } forgeries[] = {{0, 0, 2}, {2, 2, 0}};
    for (const auto& f : forgeries) {
        // Member 1's own datagram to the receiver, re-labelled as the
        // claimed sender's and re-tagged with each key member 1 holds.
        for (uint8_t keyOf : {uint8_t{0}, uint8_t{2}}) {
            PeerTransport forger;
            forger.Reset(9, f.claimed);
            forger.SetPeer(f.to, kLoopback, static_cast<uint16_t>(1000 + f.to), keys[1][keyOf]);
            const std::vector<uint8_t> forged = Pair::SealTo(forger, f.to, "KICK");
            ASSERT_FALSE(forged.empty());
            const uint32_t before = members[f.to].Rejected(PeerTransport::kBadTag);
            EXPECT_FALSE(Open(members[f.to], forged, static_cast<uint16_t>(1000 + f.claimed)))
                << "as " << int(f.claimed) << " to " << int(f.to);
            EXPECT_EQ(members[f.to].Rejected(PeerTransport::kBadTag), before + 1);
            const uint32_t wrongAddress = members[f.to].Rejected(PeerTransport::kWrongAddress);
            EXPECT_FALSE(Open(members[f.to], forged, 1001)) << "from the forger's own address";
            EXPECT_EQ(members[f.to].Rejected(PeerTransport::kWrongAddress), wrongAddress + 1);
        }
    }
    // The genuine ones still pass.
    EXPECT_TRUE(Open(members[2], Pair::SealTo(members[0], 2, "from the host"), 1000));
    EXPECT_TRUE(Open(members[0], Pair::SealTo(members[2], 0, "from 2"), 1002));
}

} // namespace
