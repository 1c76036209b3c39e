/*
 * Checks that a record of packed fields turns into one unbroken run of bits and back again. Two
 * sample records derive from CompressCodec and register their own fields while being constructed.
 * A test then fills the m_Data members, calls Pack, compares the raw bytes, and lets a second
 * record UnPack them. The remaining tests cover refusals: input of the wrong length, one element
 * too many, and a destination that is too small.
 */
#include "foundation/bits/CompressCodec.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/bits/PackedFloat.h"
#include "foundation/bits/PackedUInt.h"

namespace {

// Shaped like the racer's packet header and control packet.
struct HeaderRecord : CompressCodec<4> {
    PackedUInt<uint32_t, 5, true> muiPadding;
    PackedUInt<bool, 1, true> mbHasPositionData;
    PackedUInt<bool, 1, true> mbHasOrientationData;
    PackedUInt<bool, 1, true> mbHasControlData;

    HeaderRecord()
    {
        // The order of these calls is the order of the bits on the wire, first call in the highest
        // bits. The codec reads the fields through these pointers when Pack runs, so values
        // assigned after construction are the ones sent.
        AddElement(&muiPadding);
        AddElement(&mbHasPositionData);
        AddElement(&mbHasOrientationData);
        AddElement(&mbHasControlData);
    }
};

struct ControlRecord : CompressCodec<7> {
    PackedFloat<float, 5, -1, 1, true> mfLeftRight;
    PackedFloat<float, 6, -1, 1, true> mfUpDown;
    PackedFloat<float, 3, 0, 1, true> mfAccelerator;
    PackedFloat<float, 2, 0, 1, true> mfBrake;
    PackedUInt<bool, 1, true> mbDoHorn;
    PackedUInt<bool, 1, true> mbIsDrifting;
    PackedUInt<bool, 1, true> mbInStunt;

    ControlRecord()
    {
        // Seven calls match the 7 in CompressCodec<7>. The widths add up to 5+6+3+2+1+1+1 = 19
        // bits, which rounds up to 3 bytes.
        AddElement(&mfLeftRight);
        AddElement(&mfUpDown);
        AddElement(&mfAccelerator);
        AddElement(&mfBrake);
        AddElement(&mbDoHorn);
        AddElement(&mbIsDrifting);
        AddElement(&mbInStunt);
    }
};

TEST(CompressCodec, RecordsPackInDeclarationOrder)
{
    HeaderRecord header;
    EXPECT_EQ(header.GetNumPackedBits(), 8u);
    EXPECT_EQ(header.GetNumPackedBytes(), 1u);
    header.muiPadding.m_Data = 0;
    header.mbHasPositionData.m_Data = true;
    header.mbHasOrientationData.m_Data = false;
    header.mbHasControlData.m_Data = true;
    // Starting from 0xFF shows that Pack clears the zero bits too, rather than only setting ones.
    uint8_t headerBytes[1] = {0xFF};
    ASSERT_TRUE(header.Pack(headerBytes, 1));
    EXPECT_EQ(headerBytes[0], 0x05); // 00000 1 0 1

    ControlRecord control;
    EXPECT_EQ(control.GetNumPackedBits(), 19u);
    EXPECT_EQ(control.GetNumPackedBytes(), 3u);
    control.mfLeftRight.m_Data = 1.0f;    // 11111
    control.mfUpDown.m_Data = -1.0f;      // 000000
    control.mfAccelerator.m_Data = 0.5f;  // 100
    control.mfBrake.m_Data = 1.0f;        // 11
    control.mbDoHorn.m_Data = true;       // 1
    control.mbIsDrifting.m_Data = false;  // 0
    control.mbInStunt.m_Data = true;      // 1, then five cleared bits
    uint8_t controlBytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(control.Pack(controlBytes, 4));
    // Regrouped by eights, the codes read 11111000 00010011 10100000.
    const uint8_t expected[4] = {0xF8, 0x13, 0xA0, 0xFF}; // the byte after the record is not touched
    EXPECT_EQ(std::vector<uint8_t>(controlBytes, controlBytes + 4), std::vector<uint8_t>(expected, expected + 4));

    ControlRecord received;
    ASSERT_TRUE(received.UnPack(controlBytes, 3));
    EXPECT_EQ(received.mfLeftRight.m_Data, 0.99999994f); // the fused decode of the top 5-bit code
    EXPECT_EQ(received.mfUpDown.m_Data, -1.0f);
    // 0.5 is sent as code 4 of 7, so it comes back as 4/7 and not as 0.5.
    EXPECT_EQ(received.mfAccelerator.m_Data, 4.0f / 7.0f);
    EXPECT_EQ(received.mfBrake.m_Data, 1.0f);
    EXPECT_TRUE(received.mbDoHorn.m_Data);
    EXPECT_FALSE(received.mbIsDrifting.m_Data);
    EXPECT_TRUE(received.mbInStunt.m_Data);
}

TEST(CompressCodec, ReceivedRecordOfWrongLengthIsRefused)
{
    const uint8_t bytes[4] = {0xF8, 0x13, 0xA0, 0x00};
    ControlRecord record;
    record.mfUpDown.m_Data = 0.25f;
    record.mbIsDrifting.m_Data = true;
    // Only exactly 3 bytes are accepted. A refused call must leave the fields as they were, which
    // is why two of them hold values that these bytes would overwrite.
    for (uint32_t size : {0u, 2u, 4u}) {
        EXPECT_FALSE(record.UnPack(bytes, size)) << size;
        EXPECT_EQ(record.mfUpDown.m_Data, 0.25f);
        EXPECT_TRUE(record.mbIsDrifting.m_Data);
        EXPECT_EQ(record.mfLeftRight.m_Data, 0.0f);
    }
    EXPECT_TRUE(record.UnPack(bytes, 3));
    EXPECT_EQ(record.mfUpDown.m_Data, -1.0f);
}

int s_codecAssertions = 0;
void CountCodecAssertion(const char*, const char*, int) { ++s_codecAssertions; }

TEST(CompressCodec, OverfullRecordAndShortOwnBufferAreProgrammerErrors)
{
    const AssertHandler previous = SetAssertHandler(CountCodecAssertion);
    s_codecAssertions = 0;
    HeaderRecord header;
    PackedUInt<bool, 1, true> extra;
    header.AddElement(&extra); // a fifth element in a record of four
    uint8_t none[1] = {0xAB};
    const bool packed = header.Pack(none, 0);
    // Restored before the checks below, so that the counting handler does not stay installed for
    // later tests.
    SetAssertHandler(previous);

    // One assertion comes from the fifth AddElement and one from Pack with room for 0 bytes. The
    // rejected element adds no bits, so the size stays at 8.
    EXPECT_EQ(s_codecAssertions, 2);
    EXPECT_EQ(header.GetNumPackedBits(), 8u);
    EXPECT_FALSE(packed);
    EXPECT_EQ(none[0], 0xAB);
}

} // namespace
