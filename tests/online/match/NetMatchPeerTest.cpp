// A match's peer and player records: their wire forms, the latency from
// pings, and kicks, which leave in datagrams of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../wfc/WfcLayer.h"
#include "TTYCapture.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/NetAvatarHooks.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/transport/NetRejectCounters.h"
#include "online/match/NetMatch.h"
#include "online/wfc/WfcContext.h"
#include "platform/os/OSClock.h"

namespace {

// Packs a peer's wire forms by hand, reads them into a NetMatchPeer and checks its getters, then
// writes the record out again to compare. This reader turns a written packet into the input side,
// with its length in bits. PeerRecord serves the tests that need only the record, AvatarPeer adds
// stub avatar hooks, and PeerSends runs over the WFC layer to see which datagrams really go out.
// Join flags have to be read before players or state, because those forms carry no player count of
// their own.
NetInPacket PeerTestReader(const NetOutPacket& written)
{
    return NetInPacket(written.GetData(), written.GetBitSize(), false);
}

// A peer of an idle match, with `players` players named after their index.
struct PeerRecord : ::testing::Test {
    NetMatch match;
    // Initialised from `match`, so `match` has to stay declared above it.
    NetMatchPeer& peer = *match.AddPeer();

    // Sets the player count the way the wire does. The count sits in the low two bits, so 2 is
    // sent as 0x02, which also means JOIN_PUBLIC_USER; 3 would be refused and fail the assertion.
    void GivePlayers(uint32_t players)
    {
        NetSizedOutPacket<1> flags;
        flags.Write(players, 8);
        NetInPacket in = PeerTestReader(flags);
        ASSERT_TRUE(peer.ReadJoinFlags(in));
    }
};

TEST_F(PeerRecord, JoinFlagsCarryTheJoinTypeAndPlayerCountAndRefuseThreePlayers)
{
    struct Case {
        uint8_t byte;
        bool accepted;
        NetMatchPeer::JoinType joinType;
        NetMatchPeer::Type type;
        uint32_t players;
    };
    // In 0x22 bits 5-4 are 2, a private join, and bits 1-0 are 2, the player count. 0xC6 has 0 and
    // 2 there, its other set bits being ignored. 0x23 asks for three players, so the whole byte is
    // refused and the expected fields are those of a reset peer, not a private join.
    const Case cases[] = {
        {0x22, true, NetMatchPeer::JOIN_PRIVATE, NetMatchPeer::PRIVATE, 2},
        {0x31, true, NetMatchPeer::JOIN_SPECTATOR, NetMatchPeer::SPECTATOR, 1},
        {0x11, true, NetMatchPeer::JOIN_PUBLIC_USER_PLAYER, NetMatchPeer::PUBLIC, 1},
        // Only bits 5-4 and 1-0 count.
        {0xC6, true, NetMatchPeer::JOIN_PUBLIC_USER, NetMatchPeer::PUBLIC, 2},
        {0x23, false, NetMatchPeer::JOIN_PUBLIC_USER, NetMatchPeer::PUBLIC, 0},
    };
    for (const Case& c : cases) {
        // Without this the refused 0x23 would be checked against the two players left by the case
        // before it.
        peer.reset();
        NetSizedOutPacket<1> flags;
        flags.Write(c.byte, 8);
        NetInPacket in = PeerTestReader(flags);
        // The counter is global and keeps its value between cases, so only the difference is
        // checked.
        const uint32_t forgedBefore = g_NetRejectCounters.forged;
        EXPECT_EQ(peer.ReadJoinFlags(in), c.accepted) << int(c.byte);
        EXPECT_EQ(g_NetRejectCounters.forged - forgedBefore, c.accepted ? 0u : 1u) << int(c.byte);
        EXPECT_EQ(peer.GetJoinType(), c.joinType) << int(c.byte);
        EXPECT_EQ(peer.GetType(), c.type) << int(c.byte);
        EXPECT_EQ(peer.GetNumPlayers(), c.players) << int(c.byte);
        if (!c.accepted)
            continue;
        // What the reader took, written again, reads back the same.
        NetSizedOutPacket<1> again;
        peer.WriteJoinFlags(again);
        // The mask 0x33 keeps just the two fields that count, so 0xC6 has to match only as 0x02.
        EXPECT_EQ(again.GetData()[0] & 0x33, c.byte & 0x33) << int(c.byte);
    }
}

TEST_F(PeerRecord, PlayersReadBackWithNamesEndedAtTheFieldAndJoinTheRecentPlayers)
{
    GivePlayers(2);
    NetSizedOutPacket<128> players;
    const char longName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; // 26 characters
    // Fills the whole 21-byte name field with A to U and no terminator, so the reader has to end
    // the string itself.
    players.WriteBytes(reinterpret_cast<const uint8_t*>(longName), 21);
    players.Write(7, 8);
    players.Write64(0x1122334455667788ull);
    // The name field has a fixed width, so a short name is padded with zeros to 21 bytes. Each
    // player takes 21 + 1 + 8 = 30 bytes.
    players.WriteBytes(reinterpret_cast<const uint8_t*>("Bo\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"), 21);
    players.Write(200, 8);
    players.Write64(42);
    NetInPacket in = PeerTestReader(players);
    peer.ReadPlayers(in);
    EXPECT_STREQ(peer.GetPlayer(0).GetName(), "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(peer.GetPlayer(0).GetNationality(), 7);
    EXPECT_EQ(peer.GetPlayer(0).GetOnlineId(), 0x1122334455667788ull);
    EXPECT_STREQ(peer.GetPlayer(1).GetName(), "Bo");
    // 200 is above 127, so it comes back intact only if the nationality is treated as unsigned.
    EXPECT_EQ(peer.GetPlayer(1).GetNationality(), 200);
    // Nothing here adds recent players directly; ReadPlayers does it as it takes each online id,
    // in wire order.
    ASSERT_EQ(match.GetRecentPlayerNum(), 2u);
    EXPECT_EQ(match.GetRecentPlayer(0), 0x1122334455667788ull);
    EXPECT_EQ(match.GetRecentPlayer(1), 42u);

    // Written again, the players read back into another record unchanged.
    NetSizedOutPacket<128> again;
    peer.WritePlayers(again);
    EXPECT_EQ(again.GetBitSize(), players.GetBitSize());
    // Belongs to the same match, so its read goes to the same recent-player list and shows that
    // known ids are not added twice.
    NetMatchPeer& other = *match.AddPeer();
    NetSizedOutPacket<1> flags;
    peer.WriteJoinFlags(flags);
    NetInPacket flagsIn = PeerTestReader(flags);
    ASSERT_TRUE(other.ReadJoinFlags(flagsIn));
    NetInPacket againIn = PeerTestReader(again);
    other.ReadPlayers(againIn);
    EXPECT_STREQ(other.GetPlayer(0).GetName(), "ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(other.GetPlayer(1).GetOnlineId(), 42u);
    EXPECT_EQ(match.GetRecentPlayerNum(), 2u); // the same two, not again
}

TEST_F(PeerRecord, PeerStateCarriesStatusFlagsAndEachPlayersLobbyData)
{
    GivePlayers(2);
    NetSizedOutPacket<64> state;
    // The low four bits hold the status and the high four are flags, all of them set here.
    state.Write(0x80 | 0x40 | 0x20 | 0x10 | PEER_IN_ROUND, 8);
    // Each player's part is the character in its own wire form, a flag byte and 32 bits of miles.
    // The values differ by player so that a swapped or skipped record shows up.
    for (uint32_t p = 0; p < 2; ++p) {
        NetCharacter character;
        character.SetPlayerHash(0xABCD0000u + p);
        character.Write(state);
        state.Write(p == 0 ? NetMatchPlayer::kComPlayerFlag : 0, 8);
        state.Write(1000 + p, 32);
    }
    NetInPacket in = PeerTestReader(state);
    peer.ReadState(in);
    EXPECT_EQ(peer.GetStatus(), PEER_IN_ROUND);
    EXPECT_TRUE(peer.IsLobbyReady());
    EXPECT_TRUE(peer.IsLobbyReturnRequested());
    EXPECT_TRUE(peer.IsPlaying());
    EXPECT_EQ(peer.GetPlayer(1).get_character().GetPlayerHash(), 0xABCD0001u);
    EXPECT_TRUE(peer.GetPlayer(0).IsComPlayer());
    EXPECT_FALSE(peer.GetPlayer(1).IsComPlayer());
    EXPECT_EQ(peer.GetPlayer(1).GetVexaMiles(), 1001u);

    NetSizedOutPacket<64> again;
    peer.WriteState(again);
    ASSERT_EQ(again.GetBitSize(), state.GetBitSize());
    // Comparing the bytes also covers what no getter above checks, such as the fourth flag bit.
    EXPECT_EQ(std::memcmp(again.GetData(), state.GetData(), state.GetByteSize()), 0);

    // A status past PEER_DYING is refused; the flags still count.
    NetSizedOutPacket<64> bad;
    // Status 15 with all flags clear: the old status stays, while the ready flag set by the
    // earlier packet is dropped.
    bad.Write(0x0F, 8);
    NetInPacket badIn = PeerTestReader(bad);
    peer.ReadState(badIn);
    EXPECT_EQ(peer.GetStatus(), PEER_IN_ROUND);
    EXPECT_FALSE(peer.IsLobbyReady());
}

TEST_F(PeerRecord, PingIdsWrapAtEightBitsAndLatencyIsSmoothedAndCapped)
{
    TTYCapture tty(tty::kNetwork);
    uint8_t id = 0;
    // Ids start at 1, so the 255th call returns 255 and the next one wraps to 0.
    for (int i = 0; i < 255; ++i)
        id = peer.GetNewPingId();
    EXPECT_EQ(id, 255);
    EXPECT_EQ(peer.GetNewPingId(), 0); // the 256th

    // One way is half the round trip: 40 ms, then 60 ms, average 50.
    const uint8_t first = peer.GetNewPingId();
    // The test moves the clock by hand, which makes each round trip exact.
    host_clock::Advance(OSMillisecondsToTicks(80));
    peer.CalculateLatency(first);
    EXPECT_EQ(peer.GetLatency(), 40);
    const uint8_t second = peer.GetNewPingId();
    host_clock::Advance(OSMillisecondsToTicks(120));
    peer.CalculateLatency(second);
    EXPECT_EQ(peer.GetLatency(), 50);

    // 800 ms round trip: 400 one way, over the limit, discarded.
    const uint8_t slow = peer.GetNewPingId();
    host_clock::Advance(OSMillisecondsToTicks(800));
    peer.CalculateLatency(slow);
    EXPECT_EQ(peer.GetLatency(), 50);

    // An id no ping carried changes nothing.
    peer.CalculateLatency(static_cast<uint8_t>(slow + 100));
    // `slow` is 3, so the id tried is 103. The opening loop did hand that one out, but so many
    // pings ago that it now counts as unknown.
    EXPECT_EQ(peer.GetLatency(), 50);
    const std::string text = tty.Take();
    EXPECT_EQ(CountOf(text, "NetMatchPeer: Warning, discarding latency measurement of 400\n"), 1);
    EXPECT_EQ(CountOf(text, "NetMatchPeer: Warning, received unknown ping id\n"), 1);
}

// Avatar data: a flag byte, then the 76 bytes the application hands out.
struct AvatarPeer : PeerRecord {
    // Static because the hook lambdas capture nothing; it therefore outlives each test and is
    // cleared in the constructor.
    static inline std::vector<std::pair<uint32_t, uint8_t>> s_stored; // slot, first byte
    AvatarPeer()
    {
        // The stub picks its answer by `db`: 9 has no data, 8 fills the buffer but reports
        // failure, and other values succeed with each byte set to `mii`.
        SetNetAvatarHooks({[](uint8_t db, uint8_t mii, uint8_t* data) {
                               if (db == 9)
                                   return NetAvatarHooks::Store::None;
                               std::memset(data, mii, NetAvatarHooks::kStoreDataBytes);
                               return db == 8 ? NetAvatarHooks::Store::Failed : NetAvatarHooks::Store::Read;
                           },
                           [](uint32_t slot, const uint8_t* data) { s_stored.push_back({slot, data[0]}); }});
        s_stored.clear();
    }
    // The hooks are global, so they are emptied here to keep later tests from calling these stubs.
    ~AvatarPeer() override { SetNetAvatarHooks({}); }
};

TEST_F(AvatarPeer, WrittenDataIsAFlagAndTheStoreDataOrNothing)
{
    GivePlayers(1);
    struct Case {
        uint8_t db;
        uint32_t bits;
    };
    // A successful read gives 8 + 608 = 616 bits. A failed one still writes flag 1 but no data
    // after it, so a set flag does not promise that 76 bytes follow; with no data the flag is 0.
    for (const Case& c : {Case{0, 8 + 76 * 8}, Case{8, 8}, Case{9, 8}}) {
        peer.GetPlayer(0).SetSelectedMii(0x5A, c.db);
        NetSizedOutPacket<128> out;
        peer.WriteMiiData(out);
        EXPECT_EQ(out.GetBitSize(), c.bits) << int(c.db);
        EXPECT_EQ(out.GetData()[0], c.db == 9 ? 0 : 1) << int(c.db);
    }
}

TEST_F(AvatarPeer, ReadDataOfAPlayerWithoutASetupSlotOrCutShortIsDropped)
{
    GivePlayers(1);
    peer.SetId(NetId(8));
    NetSizedOutPacket<128> out;
    out.Write(1, 8);
    uint8_t data[76];
    std::memset(data, 0x77, sizeof data);
    out.WriteBytes(data, sizeof data);
    NetInPacket in = PeerTestReader(out);
    peer.ReadMiiData(in); // no setup slot holds the player: dropped
    EXPECT_TRUE(s_stored.empty());

    // Truncated data is dropped too.
    NetSizedOutPacket<128> cut;
    cut.Write(1, 8);
    // The flag announces data, but only 40 of the 76 bytes follow.
    cut.WriteBytes(data, 40);
    NetInPacket cutIn = PeerTestReader(cut);
    peer.ReadMiiData(cutIn);
    EXPECT_TRUE(s_stored.empty());
}

// The layer's rings hold what a peer sends, unsent: nobody is online.
struct PeerSends : WfcLayer {
    NetMatch match;
    NetMatchPeer& peer = *match.AddPeer();

    // The aid is what Sent() expects on every datagram, and the lobby status is needed because an
    // unknown peer accepts only join and kick messages.
    PeerSends()
    {
        NetAddr addr;
        addr.SetAid(3);
        peer.SetAddr(addr);
        peer.SetId(NetId(12));
        peer.SetStatus(PEER_LOBBY);
    }

    // The sub-packet types of each datagram sent, in order.
    static std::vector<std::vector<uint8_t>> Sent()
    {
        std::vector<std::vector<uint8_t>> datagrams;
        uint8_t buffer[kPktLen];
        uint8_t aid = 0;
        // Reading empties the ring, so each call to Sent() reports only what has gone out since
        // the last one.
        for (int32_t n; (n = pktRead(&aid, buffer, sizeof buffer, &wfcContext->Buffers->SendPacketsNet)) > 0;) {
            EXPECT_EQ(aid, 3);
            NetInCoalescePacket datagram(buffer, static_cast<uint32_t>(n));
            std::vector<uint8_t> types;
            uint8_t type = 0;
            NetInPacket payload;
            while (datagram.RemovePacket(type, payload))
                types.push_back(type);
            datagrams.push_back(types);
        }
        return datagrams;
    }
};

TEST_F(PeerSends, KicksAndQuitsLeaveAloneAndNeverToADyingPeer)
{
    TTYCapture tty(tty::kNetwork);
    NetSizedOutPacket<1> ping;
    ping.Write(1, 8);
    peer.send_packet(NetPacket::PING, ping); // queued before the kick
    peer.KickYou(5);
    // One datagram with two sub-packets: the kick joins the PING already waiting, and KickYou
    // sends them without a separate flush.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint8_t>>{{NetPacket::PING, NetPacket::KICK_YOU}}));
    EXPECT_TRUE(peer.IsDying());

    peer.KickYou(1);
    peer.KickMe();
    peer.SendQuit();
    // The first kick left the peer dying, so neither further kicks nor a quit produce a datagram.
    EXPECT_TRUE(Sent().empty());

    // A peer still unknown takes only join and kick messages: no PING, no QUIT.
    peer.SetStatus(PEER_UNKNOWN);
    peer.send_packet(NetPacket::PING, ping);
    EXPECT_FALSE(peer.IsPacketReady());
    peer.SendQuit();
    EXPECT_TRUE(Sent().empty());
    peer.SetStatus(PEER_LOBBY);
    peer.SendQuit();
    // QUIT arrives alone, which shows that the PING refused earlier was dropped and not held until
    // the status changed.
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint8_t>>{{NetPacket::QUIT}}));
}

TEST_F(PeerSends, ASubPacketThatDoesNotFitFlushesTheDatagramEarly)
{
    TTYCapture tty(tty::kNetwork);
    NetSizedOutPacket<512> big;
    for (int i = 0; i < 500; ++i)
        big.Write(static_cast<uint32_t>(i), 8);
    peer.send_packet(NetPacket::STATE_DATA_0, big);
    peer.send_packet(NetPacket::STATE_DATA_0, big);
    peer.send_packet(NetPacket::STATE_DATA_0, big); // 1,500 bytes: the third goes in a second datagram
    // The third packet is still waiting at this point; without the flush Sent() would find only
    // the first datagram.
    peer.flush_packet();
    EXPECT_EQ(Sent().size(), 2u);
    // Only the overflow logs the warning; the explicit flush does not, hence one line for two
    // datagrams.
    EXPECT_EQ(CountOf(tty.Take(), "NetMatchPeer::send_packet: warning packet flushed early\n"), 1);
}

} // namespace
