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
        host.Reset(9, key, 0);
        client.Reset(9, key, 1);
        host.SetPeer(1, kLoopback, 1001);
        client.SetPeer(0, kLoopback, 1000);
    }
    std::vector<uint8_t> Seal(PeerTransport& from, const char* text)
    {
        std::vector<uint8_t> datagram(PeerTransport::kMaxDatagram);
        datagram.resize(from.Seal(reinterpret_cast<const uint8_t*>(text), std::strlen(text), datagram.data(),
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

    // A peer that left sends nothing more.
    pair.client.RemovePeer(0);
    EXPECT_FALSE(Open(pair.client, pair.Seal(pair.host, "gone"), 1000));
}

TEST(PeerTransport, TheGamesLongestDatagramFitsAndLongerIsNotSealed)
{
    Pair pair;
    std::vector<uint8_t> payload(PeerTransport::kMaxPayload, 7);
    std::vector<uint8_t> out(PeerTransport::kMaxDatagram + 8);
    EXPECT_EQ(pair.host.Seal(payload.data(), payload.size(), out.data(), out.size()), PeerTransport::kMaxDatagram);
    payload.push_back(7);
    EXPECT_EQ(pair.host.Seal(payload.data(), payload.size(), out.data(), out.size()), 0u);
}

} // namespace
