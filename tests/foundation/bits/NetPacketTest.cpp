/*
 * Exercises writing and reading packets bit by bit, most significant bit first. An out packet
 * appends fields at a cursor in a buffer of fixed capacity and drops a field that does not fit; an
 * in packet walks the same bits and returns zeros beyond its end. Round trips start with a few odd
 * bits so that later fields straddle byte boundaries. Windows onto another packet, copies between
 * packets and the 16-bit NetId, which travels through both kinds of packet, are covered as well.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "../../platform/AssertCounter.h"
#include "foundation/bits/NetId.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"

namespace {

using Bytes = std::vector<uint8_t>;

// In the second case six ones come first, then 111: two bits finish byte 0 as 0xFF and the third
// becomes the top bit of byte 1, giving 0x80.
TEST(NetOutPacket, WritesTheLowBitsMostSignificantFirst)
{
    struct Case {
        const char* what;
        uint32_t cursor; // ones written first
        uint32_t value, bits;
        Bytes expected;
    };
    const Case cases[] = {
        {"0x3F in 5 bits keeps the low five", 0, 0x3F, 5, {0xF8, 0x00}},
        {"7 in 3 bits at cursor 6 crosses into byte 1", 6, 7, 3, {0xFF, 0x80}},
        {"0 in 3 bits at cursor 6 over nothing", 6, 0, 3, {0xFC, 0x00}},
        {"32 bits at cursor 4", 4, 0x12345678, 32, {0xF1, 0x23, 0x45, 0x67, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buffer(c.expected.size(), 0);
        NetOutPacket out(buffer.data(), static_cast<uint32_t>(buffer.size()));
        // Ones are written so that a later field which damaged the bits before it would be
        // noticed.
        for (uint32_t i = 0; i < c.cursor; ++i)
            out.Write(1, 1);
        out.Write(c.value, c.bits);
        EXPECT_EQ(buffer, c.expected);
        EXPECT_EQ(out.GetBitSize(), c.cursor + c.bits);
    }
}

// The buffer starts as 10101010 twice. Eleven ones turn it into 0xFF and 111 01010, which is 0xEA,
// and the refused six-bit field must leave that remainder alone. Five zeros then fit exactly and
// give 0xE0.
TEST(NetOutPacket, AFieldPastTheCapacityIsDroppedWhole)
{
    Bytes buffer(2, 0xAA);
    NetOutPacket out(buffer.data(), 2);
    out.Write(0x7FF, 11);
    EXPECT_EQ(out.GetBitSpace(), 5u);
    out.Write(0x3F, 6); // one bit too many
    EXPECT_EQ(out.GetBitSize(), 11u);
    EXPECT_EQ(buffer, (Bytes{0xFF, 0xEA}));
    out.Write(0, 5); // exactly fills
    EXPECT_EQ(out.GetBitSpace(), 0u);
    EXPECT_EQ(buffer, (Bytes{0xFF, 0xE0}));
    out.Write64(1);
    EXPECT_EQ(out.GetBitSize(), 16u);
    EXPECT_EQ(out.GetByteSize(), 2u);
}

TEST(NetInPacket, ReadingPastTheEndGivesZerosAndMovesTheCursor)
{
    const Bytes data{0xAB, 0xCD};
    // With false as the last argument the size counts bits, with true it counts bytes.
    NetInPacket in(data.data(), 12, false);
    EXPECT_EQ(in.Read(8), 0xABu);
    EXPECT_EQ(in.GetBitsLeft(), 4);
    EXPECT_EQ(in.Read(8), 0u) << "the byte 0xCD lies half outside the 12 bits";
    EXPECT_EQ(in.GetBitPos(), 16u);
    // The count of bits left is signed, and a negative value is how a reader learns that it ran
    // past the end. EndOfBits does not tell: it is false here and true only with the cursor
    // exactly at the end.
    EXPECT_EQ(in.GetBitsLeft(), -4);
    EXPECT_FALSE(in.EndOfBits());
    EXPECT_EQ(in.Read(32), 0u);
    EXPECT_EQ(in.GetBitsLeft(), -36);
}

TEST(NetInPacket, DiscardAndPeekStayInside)
{
    const Bytes data{0xAB, 0xCD};
    NetInPacket in(data.data(), 12, false);
    in.Read(8);
    // Unlike Read, a discard that does not fit leaves the cursor where it is.
    in.DiscardBits(10);
    EXPECT_EQ(in.GetBitPos(), 8u) << "10 bits do not lie inside the 4 left";
    EXPECT_EQ(in.Peek(4), 0xCu);
    // The second argument is an offset from the cursor. The four bits left are 1100, so skipping
    // two gives 00.
    EXPECT_EQ(in.Peek(2, 2), 0x0u);
    EXPECT_EQ(in.Peek(2, 3), 0u) << "one of the two bits is past the end";
    EXPECT_EQ(in.GetBitPos(), 8u);
    in.DiscardBits(4);
    EXPECT_TRUE(in.EndOfBits());
    EXPECT_EQ(in.GetBitsLeft(), 0);
}

TEST(NetPacket, FieldsRoundTrip)
{
    NetSizedOutPacket<32> out;
    const std::array<uint8_t, 3> bytes{0x01, 0xFE, 0x80};
    const std::array<uint8_t, 2> stream{0xA5, 0x1F}; // 13 bits: all of 0xA5, the low 5 of 0x1F
    // These three bits push each later field off the byte boundary. The total of 136 bits is
    // exactly 17 bytes, so reading by byte size adds no spare bits.
    out.Write(5, 3);
    out.Write64(0x0123456789ABCDEFull);
    out.WriteBytes(bytes.data(), 3);
    out.WriteBitStream(stream.data(), 13);
    out.Write(0xFFFFFFFFu, 32);
    ASSERT_EQ(out.GetBitSize(), 3u + 64 + 24 + 13 + 32);

    NetInPacket in(out.GetData(), out.GetByteSize(), true);
    EXPECT_EQ(in.Read(3), 5u);
    EXPECT_EQ(in.Read64(), 0x0123456789ABCDEFull);
    std::array<uint8_t, 3> readBytes{};
    in.ReadBytes(readBytes.data(), 3);
    EXPECT_EQ(readBytes, bytes);
    std::array<uint8_t, 2> peeked{};
    // Peeking must not move the cursor, otherwise the read that follows would return different
    // bits.
    in.PeekBitStream(peeked.data(), 13);
    std::array<uint8_t, 2> readStream{};
    in.ReadBitStream(readStream.data(), 13);
    EXPECT_EQ(peeked, readStream);
    EXPECT_EQ(readStream, stream);
    EXPECT_EQ(in.Read(32), 0xFFFFFFFFu);
}

TEST(NetInPacket, BitStreamsPastTheEndAndEmpty)
{
    const Bytes data{0xC3};
    NetInPacket in(data.data(), 8, false);
    in.Read(4);
    std::array<uint8_t, 3> dest{0x11, 0x22, 0x33};
    // The stream is taken in chunks of eight and then four bits. Only four bits remain, so the
    // first chunk already fails and reads as 0, yet the cursor still advances by all 12.
    in.ReadBitStream(dest.data(), 12); // 4 bits inside, the rest beyond
    EXPECT_EQ(dest, (std::array<uint8_t, 3>{0x00, 0x00, 0x33})) << "a chunk not wholly inside reads as 0";
    EXPECT_EQ(in.GetBitsLeft(), -8);

    NetInPacket empty(data.data(), 8, false);
    dest = {0x11, 0x22, 0x33};
    // Even for zero bits the destination must have room for one byte, which is set to 0.
    empty.ReadBitStream(dest.data(), 0);
    EXPECT_EQ(dest, (std::array<uint8_t, 3>{0x00, 0x22, 0x33})) << "at least one byte is stored";
    EXPECT_EQ(empty.GetBitPos(), 0u);
}

TEST(NetInPacket, AWindowReadsFromTheSourceCursor)
{
    const Bytes data{0x12, 0x34, 0x56};
    NetInPacket source(data.data(), 3, true);
    source.Read(4);
    NetInPacket window;
    // The window covers bits 4 to 15 of the source, the hex digits 2, 3 and 4. Creating it does
    // not move the source cursor.
    window.Init(source, 12);
    EXPECT_EQ(window.Read(12), 0x234u);
    EXPECT_EQ(window.Read(4), 0u) << "the window ends where its bits end, not where the data does";
    EXPECT_EQ(source.GetBitPos(), 4u);

    NetInPacket inner(data.data(), 8, false);
    inner.Init(window, 4); // the window has -4 bits left
    EXPECT_EQ(inner.GetBitSize(), 8u) << "unchanged";
    source.Read(12);
    // The position of 16 checked next is left over from the earlier reads of 12 and 4 bits, which
    // proves that the refused Init did not reset the window.
    window.Init(source, 9); // 8 bits left: refused, window unchanged
    EXPECT_EQ(window.GetBitPos(), 16u);
    window.Init(source, 8);
    EXPECT_EQ(window.Read(8), 0x56u);
}

TEST(NetOutPacket, AppendsAnotherPacketsBits)
{
    NetSizedOutPacket<16> part;
    part.Write64(0xDEADBEEF01234567ull);
    part.Write(0x2A, 6);
    NetSizedOutPacket<32> whole;
    whole.Write(1, 1);
    whole.Write(part);
    ASSERT_EQ(whole.GetBitSize(), 71u);
    // The size is given in bits because 71 bits occupy 9 bytes; counted in bytes, one spare bit
    // would remain and EndOfBits would be false.
    NetInPacket in(whole.GetData(), whole.GetBitSize(), false);
    EXPECT_EQ(in.Read(1), 1u);
    EXPECT_EQ(in.Read64(), 0xDEADBEEF01234567ull);
    EXPECT_EQ(in.Read(6), 0x2Au);
    EXPECT_TRUE(in.EndOfBits());
}

TEST(NetOutPacket, AssignmentCopiesBitsIntoItsOwnBuffer)
{
    NetSizedOutPacket<8> a;
    a.Write(0xABCD, 16);
    a.Write(1, 1);
    NetSizedOutPacket<8> b(a);
    EXPECT_NE(b.GetData(), a.GetData());
    EXPECT_EQ(b.GetBitSize(), 17u);
    EXPECT_EQ(b.GetData()[0], 0xAB);
    EXPECT_EQ(b.GetData()[2], 0x80);
    a.Reset();
    a.Write(0, 8);
    EXPECT_EQ(b.GetData()[0], 0xAB) << "the copy does not share the buffer";

    NetSizedOutPacket<2> small;
    small.Write(0x5, 3);
    // Created just before the assignment so that it counts that failure alone. The target must
    // keep its three bits, 101, stored as 0xA0.
    AssertCounter asserts;
    small = b; // 3 bytes into 2
    EXPECT_EQ(asserts.Failures(), 1);
    EXPECT_EQ(small.GetBitSize(), 3u);
    EXPECT_EQ(small.GetData()[0], 0xA0);
    EXPECT_EQ(small.GetData()[1], 0x00);
}

TEST(NetId, PartsAndWireForm)
{
    // The low two bits are the user number and the rest identifies the peer: 0x1237 splits into
    // 0x1234 and 3, and 0x1237 >> 2 is 0x48D.
    const NetId id(0x1237);
    EXPECT_EQ(uint16_t{id.GetPeerId()}, 0x1234);
    EXPECT_EQ(id.GetUserNum(), 3u);
    EXPECT_EQ(id.GetPeerData(), 0x48Du);
    EXPECT_EQ(uint16_t{NetId(0x1234).GetUserNetId(2)}, 0x1236);
    EXPECT_FALSE(NetId().IsInitialised());

    NetSizedOutPacket<4> out;
    out.Write(1, 1);
    id.Write(out);
    EXPECT_EQ(out.GetBitSize(), 17u);
    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    in.Read(1);
    NetId read;
    read.Read(in);
    EXPECT_EQ(uint16_t{read}, 0x1237);
}

// The counter lives on between calls, so the test takes whatever id comes first and walks up to
// 0xFFFC. At four per step, 0x4000 rounds cover the 16-bit range. The step after that would wrap
// to 0, which is skipped in favour of 4.
TEST(NetId, PeerIdsStepByFourAndSkipZero)
{
    NetId id = NetId::GetPeerNetId();
    for (int i = 0; i < 0x4000 && uint16_t{id} != 0xFFFC; ++i) {
        const NetId next = NetId::GetPeerNetId();
        ASSERT_EQ(uint16_t{next}, uint16_t{id} + 4);
        id = next;
    }
    ASSERT_EQ(uint16_t{id}, 0xFFFC);
    EXPECT_EQ(uint16_t{NetId::GetPeerNetId()}, 4);
}

} // namespace
