/*
 * Checks how a racer's state is packed into bits and read back into another racer's ring of
 * records. Deliver writes the sender and reads the result into the receiver, giving both sides the
 * same time, because the time decides which parts a record holds. Time divided by three numbers
 * the record, and that number picks its slot. The receiver is Reset before each test, so its ring
 * and counters start afresh.
 */
#include "online/racer/NetRacerRecord.h"

#include <gtest/gtest.h>

#include <memory>

#include "TTYCapture.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "racer/Racer.h"

namespace {

class RacerRecord : public ::testing::Test {
protected:
    RacerRecord()
    {
        sender->m_vPosition = KoVector3(120.0f, -4.0f, 2500.0f);
        sender->m_qRotation = KoQuaternionConstants::g_IDENTITY;
        NetRacerRecord::Reset(*receiver);
    }

    // A record of the sender at `time`, read by the receiver; the bits read.
    uint32_t Deliver(int32_t time, uint32_t* written = nullptr)
    {
        NetSizedOutPacket<64> out;
        const uint32_t bits = NetRacerRecord::CompressPacket(*sender, time, out);
        if (written)
            *written = bits;
        EXPECT_EQ(out.GetBitSize(), bits);
        NetInPacket in(out.GetData(), out.GetBitSize(), false);
        return NetRacerRecord::ReadPacket(*receiver, time, in);
    }

    std::unique_ptr<Racer> sender = std::make_unique<Racer>();
    std::unique_ptr<Racer> receiver = std::make_unique<Racer>();
};

TEST_F(RacerRecord, ThePositionAlwaysTravelsTheOrientationEveryFourthAndTheControlsEveryThird)
{
    // These are records 1, 3, 4 and 12. The position alone takes 56 bits, the controls add 19 and
    // the orientation 32, so record 12, a multiple of both three and four, takes 56 + 19 + 32 =
    // 107.
    const struct {
        int32_t time;
        uint32_t bits;
    } cases[] = {{3, 56}, {9, 75}, {12, 88}, {36, 107}};
    for (const auto& c : cases) {
        uint32_t written = 0;
        EXPECT_EQ(Deliver(c.time, &written), c.bits) << c.time;
        EXPECT_EQ(written, c.bits) << c.time;
    }
    const KoVector3& got = receiver->m_DataPackets[12].data.position;
    EXPECT_NEAR(got.x, 120.0f, 0.5f);
    EXPECT_NEAR(got.z, 2500.0f, 0.5f);
    // Only records that carry the orientation count as physics updates; 3 and 9 add none.
    EXPECT_EQ(receiver->m_iNumPhysicsUpdates, 2); // times 12 and 36
}

TEST_F(RacerRecord, TheRingKeepsTheNewestTimeOfEachSlot)
{
    EXPECT_GT(Deliver(300), 0u);
    EXPECT_EQ(receiver->m_DataPackets[10].time, 300);
    EXPECT_EQ(receiver->m_iNewestPacket, 100);
    const int32_t pushed = receiver->m_iNumPhysicsUpdates;
    Deliver(300);
    // Record 210 / 3 = 70 shares slot 10 with record 100, but its time is older than the 300 held
    // there.
    Deliver(210);
    EXPECT_EQ(receiver->m_DataPackets[10].time, 300) << "a repeat and an older record are ignored";
    EXPECT_EQ(receiver->m_iNumPhysicsUpdates, pushed);
    TTYCapture tty(tty::kNetwork);
    // 301 / 3 is still 100, so the slot takes the later time while the newest record number stays
    // put.
    Deliver(301);
    EXPECT_EQ(receiver->m_DataPackets[10].time, 301);
    EXPECT_EQ(receiver->m_iNewestPacket, 100);
    EXPECT_EQ(tty.Take(), "Discarding Old Packet(301,100), m_uRacerId(0)\n");
}

TEST_F(RacerRecord, AnIgnoredRecordIsSkippedSoTheNextIsReadFromItsStart)
{
    Deliver(36);
    auto other = std::make_unique<Racer>();
    other->m_vPosition = KoVector3(-50.0f, 10.0f, 7.0f);
    NetSizedOutPacket<64> out;
    NetRacerRecord::CompressPacket(*sender, 36, out); // ignored: the slot has 36
    NetRacerRecord::CompressPacket(*other, 36, out);
    auto third = std::make_unique<Racer>();
    NetRacerRecord::Reset(*third);
    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    // Even when ignored, a record must use up its 107 bits, or third would start reading in the
    // middle of it.
    EXPECT_EQ(NetRacerRecord::ReadPacket(*receiver, 36, in), 107u);
    EXPECT_EQ(NetRacerRecord::ReadPacket(*third, 36, in), 107u);
    EXPECT_TRUE(in.EndOfBits());
    EXPECT_NEAR(third->m_DataPackets[12].data.position.x, -50.0f, 0.5f);
}

TEST_F(RacerRecord, ARacerAtTheOriginSendsLengthZero)
{
    sender->m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
    NetSizedOutPacket<64> out;
    NetRacerRecord::CompressPacket(*sender, 3, out);
    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    in.Read(NetRacerRecord::kHeaderBits);
    EXPECT_EQ(in.Read(16), 0u);
}

TEST_F(RacerRecord, StampsAreWidenedAgainstTheReceiversTime)
{
    // The upper bits are chosen to bring the stamp nearest to now: 5 at 0x1FFF0 becomes 0x20005,
    // 21 ahead, and not 0x10005, far behind.
    const struct {
        uint16_t stamp;
        int32_t now, time;
    } cases[] = {{300, 310, 300}, {0xFFF0, 0x10005, 0xFFF0}, {5, 0x1FFF0, 0x20005}, {0x8000, 0x18000, 0x18000}};
    for (const auto& c : cases)
        EXPECT_EQ(NetRacerRecord::WidenTime(c.stamp, c.now), c.time) << c.stamp << " at " << c.now;
}

} // namespace
