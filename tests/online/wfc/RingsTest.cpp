/*
 * Drives the packet ring, the message queue, the node address and the socket with no network
 * behind them. Packets go in through pktWrite or wfcRecvCb and come out through pktRead or Recv in
 * the order they came. A full queue drops the newcomer and keeps what it holds, so the tests fill
 * one, push once more, then drain it to see what stayed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TTYCapture.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "online/transport/NetAddr.h"
#include "online/transport/NetSocket.h"
#include "online/wfc/Mem.h"
#include "online/wfc/Msg.h"
#include "online/wfc/Pkt.h"
#include "WfcLayer.h"

namespace {

// The values wrap at 256, so a run of 1500 repeats; a different `first` for each packet tells the
// tests which one came out.
std::vector<uint8_t> Bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(first + i);
    return v;
}

struct Ring : ::testing::Test {
    pktHnd ring;
    Ring()
    {
        memInit();
        pktCreate(&ring, kPktLen, kPktMaxCount);
    }
    ~Ring() override
    {
        pktDestroy(&ring);
        memExit();
    }
};

TEST_F(Ring, AFullRingDropsTheNewPacketAndKeepsTheOldOnes)
{
    TTYCapture tty(tty::kNetwork);
    for (int i = 0; i < kPktMaxCount; ++i)
        EXPECT_EQ(pktWrite(Bytes(10, static_cast<uint8_t>(i)).data(), 10, static_cast<uint8_t>(i), &ring), 10);
    // A refused write returns 0, the same value pktRead gives below for an empty ring.
    EXPECT_EQ(pktWrite(Bytes(10, 99).data(), 10, 99, &ring), 0);
    EXPECT_EQ(CountOf(tty.Take(), "*** pktWrite() No more buffers...\n"), 1);
    uint8_t buffer[kPktLen];
    uint8_t aid = 0;
    for (int i = 0; i < kPktMaxCount; ++i) {
        ASSERT_EQ(pktRead(&aid, buffer, sizeof buffer, &ring), 10);
        EXPECT_EQ(aid, i);
        EXPECT_EQ(buffer[0], i);
    }
    EXPECT_EQ(pktRead(&aid, buffer, sizeof buffer, &ring), 0);
}

TEST_F(Ring, AnOverlongPacketIsCutAndAShortBufferLeavesThePacketFirst)
{
    TTYCapture tty(tty::kNetwork);
    const std::vector<uint8_t> big = Bytes(1500, 0);
    // The return value is what was stored, not what was asked, so a caller can tell a cut packet
    // by it.
    EXPECT_EQ(pktWrite(big.data(), 1500, 3, &ring), kPktLen);
    uint8_t buffer[kPktLen];
    uint8_t aid = 0;
    // Returns 0 as an empty ring would, but takes nothing out: the full-size read below still gets
    // the whole packet with sender 3.
    EXPECT_EQ(pktRead(&aid, buffer, 100, &ring), 0);
    const std::string log = tty.Take();
    EXPECT_EQ(CountOf(log, "*** pktWrite() Len>1462 !!!\n"), 1);
    EXPECT_EQ(CountOf(log, "*** pktRead() Buffer length to small (100)!!!\n"), 1);
    ASSERT_EQ(pktRead(&aid, buffer, sizeof buffer, &ring), kPktLen);
    EXPECT_EQ(aid, 3);
    EXPECT_TRUE(std::equal(buffer, buffer + kPktLen, big.begin()));
}

TEST(MessageQueue, DropsPastSixteenOrSixtyFourBytesAndKeepsOrder)
{
    memInit();
    msgHnd* queue = msgCreate();
    const std::vector<uint8_t> data = Bytes(65, 1);
    msgPush(1, 7, 0, data.data(), 65, queue); // too long: dropped
    // Message i has id i and i bytes, so message 0 is an empty one that must still come out. Of
    // the 17 pushed, 0 to 15 fill the queue and 16 is dropped; had the 65-byte push above taken a
    // place, 15 would be lost as well.
    for (uint8_t i = 0; i < 17; ++i)
        msgPush(i, kMsgToEveryFriend, i, data.data(), i, queue);
    uint8_t id = 0, from = 0;
    uint64_t to = 0;
    uint32_t length = 0;
    uint8_t out[kMsgMaxLen];
    for (uint8_t i = 0; i < 16; ++i) {
        ASSERT_TRUE(msgPop(&id, &to, &from, out, &length, queue));
        EXPECT_EQ(id, i);
        EXPECT_EQ(length, i);
        EXPECT_EQ(to, kMsgToEveryFriend);
    }
    EXPECT_FALSE(msgPop(&id, &to, &from, out, &length, queue));
    msgDestroy(queue);
    memExit();
}

TEST(NetAddr, ReadIsSetEvenForNodeZeroAndEqualityNeedsTheLeftSet)
{
    NetAddr host;
    // Node 0 is also the id in a NetAddr that nobody has set, so only the flag tells the two
    // apart.
    host.SetAid(0);
    uint8_t bytes[4] = {};
    NetOutPacket out(bytes, sizeof bytes);
    host.Write(out);
    NetInPacket in(bytes, 1, true);
    NetAddr read;
    read.Read(in);
    EXPECT_TRUE(read.IsSet());
    EXPECT_EQ(read.GetAid(), 0);

    NetAddr unset;
    EXPECT_FALSE(unset == read); // node ids equal, left not set
    EXPECT_TRUE(read == unset);
    NetAddr copy;
    copy.Set(unset); // the other's flag is not looked at
    EXPECT_TRUE(copy.IsSet());
}

using NetSocketTest = WfcLayer;

TEST_F(NetSocketTest, RecvWaitsForInitAndCarriesTheSendersNode)
{
    uint8_t datagram[200];
    for (size_t i = 0; i < sizeof datagram; ++i)
        datagram[i] = static_cast<uint8_t>(i);
    wfcRecvCb(5, datagram, sizeof datagram, nullptr);

    NetSocket socket;
    uint8_t buffer[1264];
    uint32_t length = 0;
    NetAddr from;
    EXPECT_FALSE(socket.Recv(buffer, sizeof buffer, &length, &from));
    EXPECT_FALSE(from.IsSet());

    socket.Init(0, nullptr);
    ASSERT_TRUE(socket.Recv(buffer, sizeof buffer, &length, &from)); // still in the ring
    EXPECT_EQ(length, sizeof datagram);
    EXPECT_EQ(from.GetAid(), 5);
    EXPECT_TRUE(std::equal(buffer, buffer + length, datagram));
    EXPECT_FALSE(socket.Recv(buffer, sizeof buffer, &length, &from));
}

// No wfcUpdate runs between the sends, so nothing drains the ring and exactly kPktMaxCount of them
// fit.
TEST_F(NetSocketTest, SendReportsWhetherTheWholeDatagramWasQueued)
{
    NetSocket socket;
    NetAddr to;
    to.SetAid(2);
    uint8_t datagram[100] = {};
    for (int i = 0; i < kPktMaxCount; ++i)
        EXPECT_TRUE(socket.Send(datagram, sizeof datagram, to));
    EXPECT_FALSE(socket.Send(datagram, sizeof datagram, to)); // the ring is full until the worker drains it
}

} // namespace
