/*
 * Checks that calling Setup on a used racer wipes its receive state, and that the bit counts of
 * its packed record parts agree with the buffers they are written to. The first test dirties the
 * state by hand, calls Setup once and reads the same members back, so a member that was passed
 * over still shows its dirty value. The second takes its sizes from a fresh racer and packs only
 * the controls.
 */
#include <gtest/gtest.h>

#include "RacerFixture.h"

namespace {

using RacerNetwork = RacerTest;

// A racer's set-up resets its network state in place: no records, every
// slot free (its data kept), empty interpolators and cleared codecs.
TEST_F(RacerNetwork, SetUpResetsTheNetworkStateInPlace)
{
    Racer& racer = Make(3);
    // The counters and flags set here all differ from what is expected after Setup, so none of
    // them can pass by chance.
    racer.m_iNumPhysicsUpdates = 4;
    racer.m_iOutOfSyncTime = 351;
    racer.m_iStartPacket = 9;
    racer.m_iLastPacketTime = 300;
    racer.m_iNewestPacket = 100;
    racer.m_iLastPacket = 99;
    racer.m_bReceivedRaceResults = true;
    racer.m_bReceivedArbitratedRaceResults = true;
    // Setup may change a slot's time but not this position. A reset that cleared whole slots would
    // fail the comparison below.
    const KoVector3 kept(1.0f, 2.0f, 3.0f);
    for (PacketBuffer& slot : racer.m_DataPackets) {
        slot.time = 300;
        slot.data.position = kept;
    }
    racer.m_InterpolatePosition.PushBackPosition(10, KoVector3(5.0f, 0.0f, 0.0f));
    racer.m_InterpolateOrientation.PushBack(10, KoQuaternionConstants::g_IDENTITY);
    racer.m_PackedPacketHeader.mbHasPositionData.m_Data = true;
    racer.m_PackedPacketHeader.mbHasOrientationData.m_Data = true;
    racer.m_PackedPacketHeader.mbHasControlData.m_Data = true;
    racer.m_PositionState.mLength.m_Data = 250.0f;
    racer.m_PositionState.mNormalisedPosition.m_Data = KoVector3(0.0f, 1.0f, 0.0f);
    // The identity is not all zeros, so it can be told from the cleared value checked after Setup.
    racer.m_OrientationState.mOrientation.m_Data = KoQuaternionConstants::g_IDENTITY;
    // Bound before Setup and read again after it, which works because the codec is a member that
    // is reset where it stands.
    PackedControlData& controls = racer.m_PackedControlData;
    controls.mfLeftRight.m_Data = -1.0f;
    controls.mfUpDown.m_Data = 0.5f;
    controls.mfAccelerator.m_Data = 1.0f;
    controls.mfBrake.m_Data = 1.0f;
    controls.mbDoHorn.m_Data = controls.mbIsDrifting.m_Data = controls.mbInStunt.m_Data = true;

    racer.Setup(true);

    EXPECT_EQ(racer.m_iNumPhysicsUpdates, 0);
    EXPECT_EQ(racer.m_iOutOfSyncTime, 0);
    EXPECT_EQ(racer.m_iStartPacket, 0);
    EXPECT_EQ(racer.m_iLastPacketTime, -1);
    EXPECT_EQ(racer.m_iNewestPacket, -1);
    EXPECT_EQ(racer.m_iLastPacket, -1);
    EXPECT_FALSE(racer.m_bReceivedRaceResults);
    EXPECT_FALSE(racer.m_bReceivedArbitratedRaceResults);
    for (const PacketBuffer& slot : racer.m_DataPackets) {
        EXPECT_EQ(slot.time, -1);
        EXPECT_EQ(slot.data.position, kept);
    }
    // With the pushed sample gone, the newest position reads as the origin and no longer has x =
    // 5.
    EXPECT_EQ(racer.m_InterpolatePosition.GetNewest(), KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(racer.m_InterpolateOrientation.GetNumSamples(), 0u);
    EXPECT_FALSE(racer.m_PackedPacketHeader.mbHasPositionData.m_Data);
    EXPECT_FALSE(racer.m_PackedPacketHeader.mbHasOrientationData.m_Data);
    EXPECT_FALSE(racer.m_PackedPacketHeader.mbHasControlData.m_Data);
    EXPECT_EQ(racer.m_PositionState.mLength.m_Data, 0.0f);
    EXPECT_EQ(racer.m_PositionState.mNormalisedPosition.m_Data, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(racer.m_OrientationState.mOrientation.m_Data.m_Quat, KoVector4(0.0f));
    EXPECT_EQ(controls.mfLeftRight.m_Data, 0.0f);
    EXPECT_EQ(controls.mfUpDown.m_Data, 0.0f);
    EXPECT_EQ(controls.mfAccelerator.m_Data, 0.0f);
    EXPECT_EQ(controls.mfBrake.m_Data, 0.0f);
    EXPECT_FALSE(controls.mbDoHorn.m_Data || controls.mbIsDrifting.m_Data || controls.mbInStunt.m_Data);
}

// The codecs pack the record's parts at their sizes: a 1-byte header, a
// 6-byte position, a 4-byte orientation and 3 bytes of controls.
TEST_F(RacerNetwork, TheRecordPartsHaveTheirPackedSizes)
{
    Racer& racer = Make(0);
    EXPECT_EQ(racer.m_PackedPacketHeader.GetNumPackedBits(), 8u);
    EXPECT_EQ(racer.m_PositionState.GetNumPackedBits(), 48u);
    EXPECT_EQ(racer.m_OrientationState.GetNumPackedBits(), 32u);
    // 19 bits do not fill whole bytes: they round up to 3 bytes, leaving 5 bits spare.
    EXPECT_EQ(racer.m_PackedControlData.GetNumPackedBits(), 19u);
    // Each buffer must match its codec exactly. A field added to a codec without resizing its
    // buffer fails here once the byte count grows.
    EXPECT_EQ(sizeof racer.m_PackedPacketHeader.mPackedPacketHeaderDataBuffer,
              racer.m_PackedPacketHeader.GetNumPackedBytes());
    EXPECT_EQ(sizeof racer.m_PositionState.mPositionStateBuffer, racer.m_PositionState.GetNumPackedBytes());
    EXPECT_EQ(sizeof racer.m_OrientationState.mOrientationStateBuffer, racer.m_OrientationState.GetNumPackedBytes());
    EXPECT_EQ(sizeof racer.m_PackedControlData.mPackedControlDataBuffer, racer.m_PackedControlData.GetNumPackedBytes());
    // The buffer has no byte to spare, so this shows that the exact size is enough for Pack.
    EXPECT_TRUE(racer.m_PackedControlData.Pack(racer.m_PackedControlData.mPackedControlDataBuffer,
                                               sizeof racer.m_PackedControlData.mPackedControlDataBuffer));
}

} // namespace
