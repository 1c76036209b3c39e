/*
 * Covers the packed fields that hold a unit vector or a unit quaternion, both inside a record and
 * on their own at an odd bit position. Pack and UnPack go through the lossy 32-bit code, whereas
 * Copy and Compare work on the full floats. A value can therefore survive the trip as the same
 * direction or rotation and still compare as changed.
 */
#include "foundation/bits/PackedQuaternion.h"
#include "foundation/bits/PackedVector3.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/bits/CompressCodec.h"
#include "foundation/bits/PackedFloat.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shaped like the racer's position state: a length, then its direction.
struct PositionRecord : CompressCodec<2> {
    PackedFloat<float, 16, 0, 10000, true> mLength;
    PackedVector3<32, 2, true> mNormalisedPosition;

    PositionRecord()
    {
        AddElement(&mLength);
        AddElement(&mNormalisedPosition);
    }
};

TEST(PackedVector3, PacksItsCodeBigEndianInARecord)
{
    PositionRecord record;
    EXPECT_EQ(record.GetNumPackedBytes(), 6u);
    record.mLength.m_Data = 10000.0f;
    // Within the code the order bits are the lowest, but the code itself goes out with its highest
    // byte first, so they end up in the last byte, 0x0D.
    record.mNormalisedPosition.m_Data = KoVector3(0.0f, 0.0f, -1.0f); // code 0x8002000D
    Bytes bytes(6);
    ASSERT_TRUE(record.Pack(bytes.data(), 6));
    EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF, 0x80, 0x02, 0x00, 0x0D}));

    PositionRecord received;
    ASSERT_TRUE(received.UnPack(bytes.data(), 6));
    EXPECT_EQ(received.mLength.m_Data, 10000.0f);
    EXPECT_NEAR(received.mNormalisedPosition.m_Data.z, -1.0f, 1e-6f);
    EXPECT_FALSE(received.UnPack(bytes.data(), 5));
}

TEST(PackedVector3, UnpackedFormIsThreeFloats)
{
    PackedVector3<32, 2, true> direction;
    EXPECT_EQ(direction.GetNumPackedBits(), 32u);
    EXPECT_EQ(direction.GetNumUnpackedBits(), 96u);
    direction.m_Data = KoVector3(0.6f, 0.0f, 0.8f);
    uint8_t stored[16];
    // The 0xEE filler reveals where Copy stops: 12 bytes are written and byte 12 keeps its value.
    std::fill(std::begin(stored), std::end(stored), uint8_t{0xEE});
    direction.Copy(stored);
    float xyz[3];
    std::memcpy(xyz, stored, 12);
    EXPECT_EQ(xyz[0], 0.6f);
    EXPECT_EQ(xyz[1], 0.0f);
    EXPECT_EQ(xyz[2], 0.8f);
    EXPECT_EQ(stored[12], 0xEE); // the pad is not part of it
    // Compare returns true when the values differ, so false means unchanged.
    EXPECT_FALSE(direction.Compare(stored));

    direction.m_Data.pad = 7.0f;
    EXPECT_FALSE(direction.Compare(stored));
    direction.m_Data.z = 0.80001f; // any change counts, even one that would pack the same
    EXPECT_TRUE(direction.Compare(stored));
}

TEST(PackedQuaternion, PacksAtAnyBitAndKeepsFourFloats)
{
    PackedQuaternion<32, 4, true> orientation;
    EXPECT_EQ(orientation.GetNumPackedBits(), 32u);
    EXPECT_EQ(orientation.GetNumUnpackedBits(), 128u);
    orientation.m_Data = KoQuaternion(KoVector4(0.0f, 0.6f, 0.0f, -0.8f));

    uint8_t buffer[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Starting at bit 5, the field takes the last three bits of byte 0, bytes 1 to 3 and the first
    // five bits of byte 4, ending at 37.
    uint32_t position = 5;
    orientation.Pack(buffer, &position);
    EXPECT_EQ(position, 37u);
    EXPECT_EQ(buffer[0] >> 3, 0x1F) << "bits before the field keep their values";
    EXPECT_EQ(buffer[4] & 0x07, 0x07) << "bits after the field keep their values";

    PackedQuaternion<32, 4, true> received;
    position = 5;
    received.UnPack(buffer, &position);
    EXPECT_EQ(position, 37u);
    // Sent with the largest (w) positive: the same rotation.
    EXPECT_NEAR(received.m_Data.m_Quat.y, -0.6f, 2e-3f);
    EXPECT_NEAR(received.m_Data.m_Quat.w, 0.8f, 2e-3f);

    uint8_t stored[16];
    orientation.Copy(stored);
    float xyzw[4];
    std::memcpy(xyzw, stored, 16);
    EXPECT_EQ(xyzw[1], 0.6f);
    EXPECT_EQ(xyzw[3], -0.8f);
    EXPECT_FALSE(orientation.Compare(stored));
    // The received value is the negated quaternion. It is the same rotation, but Compare looks at
    // components and reports a change.
    EXPECT_TRUE(received.Compare(stored));
}

} // namespace
