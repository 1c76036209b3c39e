// Sequence numbers and the datagram's sub-packets.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/DebugTTY.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetSequencePacket.h"

namespace {

TEST(NetSequencePacketTest, LoopingNumbersSubtractTakesTheShortWayRound)
{
    struct Case {
        uint32_t a, b, bits;
        int32_t expected;
    };
    // The plain difference is brought into the half range either side of zero: 2 - 1020 is -1018,
    // and adding 1024 gives 6, while 600 - 0 exceeds half of 1024 and becomes 600 - 1024 = -424.
    // So number 2 counts as six newer than 1020 after a wrap.
    for (const Case& c : {Case{2, 1020, 10, 6}, Case{1020, 2, 10, -6}, Case{600, 0, 10, -424}, Case{5, 5, 10, 0},
                          Case{0, 65535, 16, 1}, Case{65535, 0, 16, -1}})
        EXPECT_EQ(LoopingNumbersSubtract(c.a, c.b, c.bits), c.expected) << c.a << " - " << c.b;
}

TEST(NetSequencePacketTest, AnUnchangedStateKeepsItsNumberAndOnlyTheOldOnlyReaderTakesItAgain)
{
    NetSizedOutSequencePacket<16> state(NetSequencePacket::MATCH_STATE_PEER_RANKINGS);
    const auto fill = [&state](uint32_t value) {
        state.Start();
        state.Write(value, 12);
        state.End();
    };
    fill(0xABC);
    const uint32_t first = state.GetSequenceNumber();
    fill(0xABC);
    EXPECT_EQ(state.GetSequenceNumber(), first) << "nothing changed";

    NetInSequencePacket strict(NetInSequencePacket::REJECT_SAME_AND_OLD);
    NetInSequencePacket lenient(NetInSequencePacket::REJECT_OLD_ONLY);
    // The same bytes arrive twice. The strict reader takes the first copy alone, while the lenient
    // one accepts the equal number again and reads the value anew. Each gets its own NetInPacket,
    // so neither depends on where the other stopped reading.
    for (int copy = 0; copy < 2; ++copy) {
        NetInPacket wire(state.GetData(), state.GetBitSize(), false);
        EXPECT_EQ(strict.Start(wire), copy == 0) << copy;
        NetInPacket again(state.GetData(), state.GetBitSize(), false);
        ASSERT_TRUE(lenient.Start(again)) << copy;
        EXPECT_EQ(lenient.Read(12), 0xABCu);
    }
    fill(0xABD);
    EXPECT_NE(state.GetSequenceNumber(), first) << "changed content, new number";
    NetInPacket newer(state.GetData(), state.GetBitSize(), false);
    EXPECT_TRUE(strict.Start(newer));
    EXPECT_EQ(strict.Read(12), 0xABDu);
}

TEST(NetSequencePacketTest, NumbersStartAtOneAndWrapFrom1023ToZero)
{
    NetSizedOutSequencePacket<8> packet(NetSequencePacket::TEAM_STATE_PARTNER);
    EXPECT_EQ(packet.GetSequenceNumber(), 1u) << "the type's first number";
    // Each Reset takes the next number, so 1022 of them lead from 1 to 1023, the highest that ten
    // bits hold.
    for (int i = 0; i < 1022; ++i)
        packet.Reset();
    EXPECT_EQ(packet.GetSequenceNumber(), 1023u);
    packet.Reset();
    EXPECT_EQ(packet.GetSequenceNumber(), 0u);
}

TEST(NetSequencePacketTest, ACopyShorterThanItsNumberIsRefusedAndCounted)
{
    const uint8_t bytes[1] = {0xFF};
    // Eight bits cannot hold a ten-bit number. The reject counter is global and may have been
    // raised by other tests, so it is compared with its earlier value.
    NetInPacket wire(bytes, 8, false);
    NetInSequencePacket reader;
    const uint32_t before = g_NetRejectCounters.truncated;
    EXPECT_FALSE(reader.Start(wire));
    EXPECT_EQ(g_NetRejectCounters.truncated, before + 1);
    EXPECT_FALSE(reader.HasSequenceNumber());
}

// A payload of `bits` bits, all ones.
NetSizedOutPacket<600> Payload(uint32_t bits)
{
    NetSizedOutPacket<600> payload;
    // The bits go in pieces of up to 32 with the remainder last: 351 bits are ten full pieces and
    // one of 31.
    for (uint32_t at = 0; at < bits; at += 32)
        payload.Write(0xFFFFFFFFu, bits - at < 32 ? bits - at : 32);
    return payload;
}

TEST(NetCoalescePacketTest, PayloadsTakeTheSmallestSizeClassUpTo4447Bits)
{
    struct Case {
        uint32_t bits, sizeClass, length;
    };
    // A length is stored relative to the first size of its class, and each class starts where the
    // one before ends: 0 to 31 in 5 bits, 32 to 95 in 6, 96 to 351 in 8 and 352 to 4447 in 12. So
    // 351 is stored as 351 - 96 = 255.
    for (const Case& c : {Case{0, 0, 0}, Case{31, 0, 31}, Case{32, 1, 0}, Case{351, 2, 255}, Case{4447, 3, 4095}}) {
        NetOutCoalescePacket out;
        ASSERT_TRUE(out.AddPacket(NetPacket::PING, Payload(c.bits))) << c.bits;
        // Twenty bits cover the longest header: 6 of type, 2 of size class and 12 of length.
        NetInPacket header(out.GetData(), 8 + 12, false);
        EXPECT_EQ(header.Read(6), static_cast<uint32_t>(NetPacket::PING));
        EXPECT_EQ(header.Read(2), c.sizeClass) << c.bits;
        EXPECT_EQ(header.Read(NetCoalescePacket::SIZE_BITS[c.sizeClass]), c.length) << c.bits;

        NetInCoalescePacket in(out.GetData(), out.GetByteSize());
        uint8_t type = 0;
        NetInPacket payload;
        ASSERT_TRUE(in.RemovePacket(type, payload)) << c.bits;
        EXPECT_EQ(type, NetPacket::PING);
        EXPECT_EQ(payload.GetBitSize(), c.bits);
        EXPECT_FALSE(in.RemovePacket(type, payload)) << "one sub-packet";
    }
    NetOutCoalescePacket out;
    // 4448 - 352 = 4096 does not fit 12 bits, so the payload is refused although the empty
    // datagram has room for it.
    EXPECT_FALSE(out.AddPacket(NetPacket::PING, Payload(4448)));
    EXPECT_FALSE(out.IsPacket()) << "nothing written";
}

TEST(NetCoalescePacketTest, AnEmptySubPacketMakesATwoByteDatagram)
{
    NetOutCoalescePacket out;
    ASSERT_TRUE(out.AddPacket(NetPacket::KEEP_ALIVE, NetSizedOutPacket<4>()));
    // The header's 6 + 2 + 5 bits make 13, rounded up to 16. The three bits left over are too few
    // for another header.
    EXPECT_EQ(out.GetByteSize(), 2u);
    NetInCoalescePacket in(out.GetData(), out.GetByteSize());
    uint8_t type = 0;
    NetInPacket payload;
    EXPECT_TRUE(in.RemovePacket(type, payload));
    EXPECT_EQ(type, NetPacket::KEEP_ALIVE);
    EXPECT_FALSE(in.RemovePacket(type, payload)) << "the padding is no sub-packet";
}

TEST(NetCoalescePacketTest, ASubPacketRunningPastTheEndEndsTheDatagram)
{
    NetOutCoalescePacket out;
    ASSERT_TRUE(out.AddPacket(NetPacket::PONG, Payload(8)));
    ASSERT_TRUE(out.AddPacket(NetPacket::PING, Payload(200)));
    // The second sub-packet cut to half its payload.
    std::vector<uint8_t> cut(out.GetData(), out.GetData() + out.GetByteSize() - 12);
    // PONG takes 21 bits and PING 216, together 237 bits or 30 bytes. In the 18 bytes kept, PING's
    // header is whole but only 107 of its 200 payload bits remain, so its length points past the
    // end.
    NetInCoalescePacket in(cut.data(), static_cast<uint32_t>(cut.size()));
    uint8_t type = 0;
    NetInPacket payload;
    const uint32_t before = g_NetRejectCounters.truncated;
    EXPECT_TRUE(in.RemovePacket(type, payload));
    EXPECT_EQ(type, NetPacket::PONG);
    EXPECT_FALSE(in.RemovePacket(type, payload));
    EXPECT_EQ(g_NetRejectCounters.truncated, before + 1);
    EXPECT_FALSE(in.RemovePacket(type, payload)) << "the rest is not read";
}

TEST(NetCoalescePacketTest, ADatagramTakesSubPacketsUntilItIsFull)
{
    NetOutCoalescePacket out;
    int added = 0;
    // Each sub-packet costs a 20-bit header besides its 1000 bits. Nine make 9180 bits, and a
    // tenth would reach 10,200, over the limit.
    while (out.AddPacket(NetPacket::GAME_LOGIC_REPLY, Payload(1000)))
        ++added;
    EXPECT_EQ(added, 9) << "9 x 1020 bits of 10,112";
    EXPECT_LE(out.GetByteSize(), NetCoalescePacket::kDatagramBytes);
}

TEST(NetCoalescePacketTest, TheDebugDropTakesEveryDatagramAtOneAndNoneAtZero)
{
    const float saved = NetDebugDrop::g_fSimulateDropPacketRate;
    NetDebugDrop::g_fSimulateDropPacketRate = 1.0f;
    int dropped = 0;
    for (int i = 0; i < 1000; ++i)
        dropped += NetDebugDrop::ShouldDropReceivedDatagram() ? 1 : 0;
    EXPECT_EQ(dropped, 1000);
    NetDebugDrop::g_fSimulateDropPacketRate = 0.0f;
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(NetDebugDrop::ShouldDropReceivedDatagram());
    // The rate is shared by the whole program, so it is put back for later tests. The checks above
    // are EXPECTs, which carry on after a failure, so this line is still reached.
    NetDebugDrop::g_fSimulateDropPacketRate = saved;
}

TEST(NetCoalescePacketTest, EachTypeHasItsReceiver)
{
    using NetPacket::Receiver;
    struct Case {
        uint32_t type;
        Receiver receiver;
        bool knownSender;
    };
    // The type field in a datagram has six bits, so 63 is the largest type that can arrive, and 64
    // checks that a number beyond it finds no receiver. Of the receivers listed, Connect alone
    // takes packets from a sender not yet known.
    for (const Case& c : {Case{0, Receiver::ReliableData, true}, Case{10, Receiver::ReliableData, true},
                          Case{11, Receiver::ReliableHeader, true}, Case{12, Receiver::ReliableAcks, true},
                          Case{13, Receiver::None, false}, Case{14, Receiver::Connect, false},
                          Case{19, Receiver::None, false}, Case{23, Receiver::Ping, true},
                          Case{27, Receiver::PlayUpdate, true}, Case{31, Receiver::Migration, true},
                          Case{32, Receiver::StateData, true}, Case{39, Receiver::StateData, true},
                          Case{40, Receiver::StateRequest, true}, Case{41, Receiver::StateAcks, true},
                          Case{42, Receiver::None, false}, Case{63, Receiver::None, false},
                          Case{64, Receiver::None, false}}) {
        EXPECT_EQ(NetPacket::ReceiverOf(c.type), c.receiver) << c.type;
        EXPECT_EQ(NetPacket::NeedsKnownSender(c.type), c.knownSender) << c.type;
    }
}

} // namespace
