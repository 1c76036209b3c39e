// Two consoles' peer records over an in-process wire: reliable channels and
// state streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "NetTestPeer.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "foundation/random/MTRandom.h"
#include "online/transport/NetRejectCounters.h"
#include "online/transport/NetSequencePacket.h"
#include "online/transport/NetSyncObject.h"

namespace {

// What a handler received: channel and value, in order.
using Deliveries = std::vector<std::pair<int, uint32_t>>;

// The callback is a plain function with no state of its own, so the channel is a template argument
// and the list to fill comes in through userData. Handlers for several channels can then share one
// list.
template <int Channel>
void Record(NetInPacket& payload, void*, void* userData)
{
    static_cast<Deliveries*>(userData)->push_back({Channel, payload.Read(32)});
}

NetSizedOutPacket<8> MessageOf(uint32_t value)
{
    NetSizedOutPacket<8> message;
    message.Write(value, 32);
    return message;
}

// A wire that loses, repeats and reorders about a third of the datagrams,
// always the same way.
class LossyWire {
public:
    explicit LossyWire(uint32_t seed) { m_random.Seed(seed); }

    // Empties from.sent. Of nine draws two lose a datagram, one holds it back, one delivers it
    // twice and five deliver it once. Held-back datagrams arrive at the end of the same call, so
    // reordering never reaches past one batch.
    void Carry(NetTestPeer& from, NetTestPeer& to)
    {
        for (NetTestPeer::Datagram& datagram : from.sent) {
            switch (m_random.Next() % 9) {
            case 0:
            case 1:
                break; // lost
            case 2:
                m_late.push_back(datagram); // reordered: after the next ones
                break;
            case 3:
                to.Receive(datagram.data(), static_cast<uint32_t>(datagram.size()));
                to.Receive(datagram.data(), static_cast<uint32_t>(datagram.size()));
                break;
            default:
                to.Receive(datagram.data(), static_cast<uint32_t>(datagram.size()));
                break;
            }
        }
        from.sent.clear();
        for (NetTestPeer::Datagram& datagram : m_late)
            to.Receive(datagram.data(), static_cast<uint32_t>(datagram.size()));
        m_late.clear();
    }

private:
    KoRand m_random;
    std::vector<NetTestPeer::Datagram> m_late;
};

TEST(NetReliableTest, EveryChannelsMessagesArriveOnceAndInOrderOverALossyWire)
{
    NetTestPeer a;
    NetTestPeer b;
    Deliveries delivered;
    b.reliableIn.AddRecvCallback(1, Record<1>, &delivered);
    b.reliableIn.AddRecvCallback(8, Record<8>, &delivered);
    LossyWire there(7);
    LossyWire back(8);
    // Counts accepted messages and is also the next value, so a refused message is tried again
    // with the same value and the values run from 0 to 119 without gaps. Multiples of 3 go to
    // channel 8, 40 in all, the other 80 to channel 1.
    uint32_t queued = 0;
    // At two messages a frame the 120 need at least 60 frames, which leaves up to 340 for
    // repeating what the wire lost in either direction.
    for (int frame = 0; frame < 400; ++frame) {
        // A few new messages a frame while there is room in the queue.
        for (int n = 0; n < 2 && queued < 120; ++n)
            if (a.reliableOut.SendPacket(MessageOf(queued), queued % 3 == 0 ? 8 : 1, nullptr, nullptr))
                ++queued;
        a.Serve();
        there.Carry(a, b);
        b.Serve();
        back.Carry(b, a);
    }
    EXPECT_EQ(queued, 120u);
    EXPECT_EQ(a.reliableOut.GetPacketNum(), 0u) << "everything acknowledged";
    ASSERT_EQ(delivered.size(), 120u);
    // Each channel's messages in the order they were sent, each once.
    for (int channel : {1, 8}) {
        std::vector<uint32_t> values;
        for (const auto& [c, v] : delivered)
            if (c == channel)
                values.push_back(v);
        // Sorted alone would let equal neighbours through, so the next check looks for them.
        // Together they demand strictly rising values, and with the total of 120 nothing is lost
        // or repeated.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << channel;
        EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end()) << channel;
    }
}

// b is not served between the two passes, so its acknowledgements pile up until all 17 ids are
// owed at once.
TEST(NetReliableTest, SeventeenIdsAreAcknowledgedAsGroupsOfSixteenAndOne)
{
    NetTestPeer a;
    NetTestPeer b;
    Deliveries delivered;
    b.reliableIn.AddRecvCallback(5, Record<5>, &delivered);
    for (uint32_t i = 0; i < 17; ++i)
        ASSERT_TRUE(a.reliableOut.SendPacket(MessageOf(i), 5, nullptr, nullptr));
    // The 70-byte budget takes 11 of the 6-byte messages a pass.
    for (int pass = 0; pass < 2; ++pass) {
        a.Serve();
        for (auto& d : a.sent)
            b.Receive(d.data(), static_cast<uint32_t>(d.size()));
        a.sent.clear();
    }
    ASSERT_EQ(delivered.size(), 17u);
    b.subPackets.clear();
    b.reliableIn.SendAcks();
    ASSERT_EQ(b.subPackets.size(), 1u);
    EXPECT_EQ(b.subPackets[0].first, NetPacket::RELIABLE_ACKS);
    // A group is 8 bits for channel and count, then 16 for each id: 264 bits for the full group
    // and 24 for the one left over, 288 in all. The count has four bits and is stored less one, so
    // a group can name 16 ids at most.
    EXPECT_EQ(b.subPackets[0].second, 8u + 16 * 16 + 8 + 16) << "two groups";
    b.Serve();
    for (auto& d : b.sent)
        a.Receive(d.data(), static_cast<uint32_t>(d.size()));
    EXPECT_EQ(a.reliableOut.GetPacketNum(), 0u);
}

TEST(NetReliableTest, MessagesWaitingForALateHandlerArriveInArrivalOrder)
{
    NetTestPeer a;
    NetTestPeer b;
    for (uint32_t i = 0; i < 3; ++i)
        a.reliableOut.SendPacket(MessageOf(100 + i), 1, nullptr, nullptr);
    a.reliableOut.SendPacket(MessageOf(7), 2, nullptr, nullptr);
    a.Serve();
    for (auto& d : a.sent)
        b.Receive(d.data(), static_cast<uint32_t>(d.size()));
    EXPECT_EQ(b.reliableIn.GetStoredNum(), 4u);
    Deliveries delivered;
    b.reliableIn.AddRecvCallback(1, Record<1>, &delivered);
    // Hands over what was held for channel 1, oldest first. A message without a handler is kept
    // and not dropped, which is why all four were stored before.
    b.reliableIn.UpdateCallbacks();
    EXPECT_EQ(delivered, (Deliveries{{1, 100}, {1, 101}, {1, 102}}));
    EXPECT_EQ(b.reliableIn.GetStoredNum(), 1u) << "channel 2 still waits";
}

// a repeats the message because it never hears the acknowledgement. b has to answer the repeat
// too, or a would go on sending it, but must not call the handler again.
TEST(NetReliableTest, ARepeatAfterALostAcknowledgementIsAcknowledgedAgainNotDeliveredAgain)
{
    NetTestPeer a;
    NetTestPeer b;
    Deliveries delivered;
    b.reliableIn.AddRecvCallback(3, Record<3>, &delivered);
    a.reliableOut.SendPacket(MessageOf(42), 3, nullptr, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        a.Serve();
        for (auto& d : a.sent)
            b.Receive(d.data(), static_cast<uint32_t>(d.size()));
        a.sent.clear();
        b.Serve(); // its acknowledgement is lost
        b.sent.clear();
    }
    EXPECT_EQ(delivered, (Deliveries{{3, 42}}));
    int acks = 0;
    for (const auto& [type, bits] : b.subPackets)
        acks += type == NetPacket::RELIABLE_ACKS ? 1 : 0;
    EXPECT_EQ(acks, 2) << "one for each copy";
}

TEST(NetReliableTest, TheQueueRefusesTheThirtyThirdMessageAndOversizedOnes)
{
    NetTestPeer a;
    for (uint32_t i = 0; i < 32; ++i)
        ASSERT_TRUE(a.reliableOut.SendPacket(MessageOf(i), 0, nullptr, nullptr));
    EXPECT_FALSE(a.reliableOut.SendPacket(MessageOf(32), 0, nullptr, nullptr));
    EXPECT_EQ(a.reliableOut.GetPacketNum(), 32u);
    // Makes room again, so that the refusals below can only come from the size and the channel.
    a.reliableOut.ClearPackets(0);
    // 72 bytes hold 576 bits, enough for the 545 written here, so the refusal is the queue's and
    // not the packet's.
    NetSizedOutPacket<72> big;
    for (int i = 0; i < 17; ++i)
        big.Write(0, 32);
    big.Write(0, 1);
    EXPECT_FALSE(a.reliableOut.SendPacket(big, 0, nullptr, nullptr)) << "544 bits at most";
    EXPECT_FALSE(a.reliableOut.SendPacket(MessageOf(1), 11, nullptr, nullptr)) << "channels 0-10";
    EXPECT_EQ(a.reliableOut.GetPacketNum(), 0u);
}

TEST(NetReliableTest, IdsWrapFrom65535ToZeroWithoutLosingMessages)
{
    NetTestPeer a;
    NetTestPeer b;
    Deliveries delivered;
    b.reliableIn.AddRecvCallback(4, Record<4>, &delivered);
    // Ids run on across 65,536 messages; every one still arrives once.
    uint32_t sent = 0;
    while (sent < 65540) {
        // sent goes up whether or not the queue accepts the message, so the limit of 10 matters:
        // it stays well under the queue's 32 places, and ten 6-byte messages also fit in one pass.
        while (a.reliableOut.GetPacketNum() < 10 && sent < 65540)
            a.reliableOut.SendPacket(MessageOf(sent++), 4, nullptr, nullptr);
        a.Serve();
        for (auto& d : a.sent)
            b.Receive(d.data(), static_cast<uint32_t>(d.size()));
        a.sent.clear();
        b.Serve();
        for (auto& d : b.sent)
            a.Receive(d.data(), static_cast<uint32_t>(d.size()));
        b.sent.clear();
    }
    a.Serve();
    for (auto& d : a.sent)
        b.Receive(d.data(), static_cast<uint32_t>(d.size()));
    // 65,540 is 4 more than the 65,536 values of a 16-bit id, so the last id is a small number
    // again.
    EXPECT_LT(a.reliableOut.GetLastIdNum(), 10u) << "wrapped";
    ASSERT_EQ(delivered.size(), 65540u);
    EXPECT_EQ(delivered.back().second, 65539u);
}

TEST(NetReliableTest, CutAcknowledgementsAndForgedChannelsAreCountedAndStopTheRead)
{
    NetTestPeer a;
    a.reliableOut.SendPacket(MessageOf(1), 1, nullptr, nullptr);
    NetSizedOutPacket<8> acks;
    // The high four bits are the channel and the low four the number of ids less one. Channel 15
    // is beyond the last one, 10, so the read must stop there and count the packet as forged.
    acks.Write(0xF0, 8); // channel 15, one id
    acks.Write(1, 16);
    NetInPacket forged(acks.GetData(), acks.GetBitSize(), false);
    // The counters are global and may already hold counts from elsewhere, so the checks compare
    // with a copy taken first.
    const NetRejectCounters before = g_NetRejectCounters;
    a.reliableOut.ReadAcksPacket(forged);
    EXPECT_EQ(g_NetRejectCounters.forged, before.forged + 1);
    NetSizedOutPacket<8> cut;
    cut.Write(0x11, 8); // channel 1, two ids, only one there
    // Id 1 is the message queued at the top. The read acknowledges it before it runs out of bits
    // looking for the second id.
    cut.Write(1, 16);
    NetInPacket short_(cut.GetData(), cut.GetBitSize(), false);
    a.reliableOut.ReadAcksPacket(short_);
    EXPECT_EQ(g_NetRejectCounters.truncated, before.truncated + 1);
    EXPECT_EQ(a.reliableOut.GetPacketNum(), 0u) << "the id that was there still counts";
}

// Stream 2's state: one 16-bit value.
struct HeldState {
    std::vector<uint32_t> taken;
    bool refuse = false;
};

// A refusal returns before anything is read. The stream then keeps the state and offers it again
// on UpdateCallbacks, until a true return settles it.
bool TakeState(NetInPacket& payload, void*, void* userData)
{
    auto& held = *static_cast<HeldState*>(userData);
    if (held.refuse)
        return false;
    held.taken.push_back(payload.Read(16));
    return true;
}

// A state is written between Start and End, and each further call puts a newer one in its place.
// The 16 bits match what TakeState reads.
void SetState(NetSizedOutSequencePacket<16>& state, uint32_t value)
{
    state.Start();
    state.Write(value, 16);
    state.End();
}

TEST(NetStateTest, StreamsConvergeOnTheNewestStateAndStopOnceAcknowledged)
{
    NetTestPeer a;
    NetTestPeer b;
    NetSizedOutSequencePacket<16> state(NetSequencePacket::MATCH_STATE_PEER);
    a.stateOut.Add(NetPacket::STATE_DATA_0 + 2, &state);
    HeldState held;
    b.stateIn.Add(NetPacket::STATE_DATA_0 + 2, TakeState, &held);
    LossyWire there(3);
    LossyWire back(4);
    // A new value each frame, 3 to 90 in steps of 3. Older values may never arrive once a newer
    // one has replaced them, so only the last value and the order are checked.
    for (uint32_t value = 1; value <= 30; ++value) {
        SetState(state, value * 3);
        a.Serve();
        there.Carry(a, b);
        b.Serve();
        back.Carry(b, a);
    }
    for (int frame = 0; frame < 20; ++frame) {
        a.Serve();
        there.Carry(a, b);
        b.Serve();
        back.Carry(b, a);
    }
    ASSERT_FALSE(held.taken.empty());
    EXPECT_EQ(held.taken.back(), 90u) << "the newest";
    EXPECT_TRUE(std::is_sorted(held.taken.begin(), held.taken.end())) << "never an older one after a newer";
    // Only what a sends from here on counts. b is not served any more, so silence over 8 frames
    // shows that a already has its acknowledgement.
    a.subPackets.clear();
    for (int frame = 0; frame < 8; ++frame)
        a.Serve();
    EXPECT_TRUE(a.subPackets.empty()) << "acknowledged: nothing more to send";
}

TEST(NetStateTest, ThreeStreamsNeedingSendingGoOutOneATurnInOrder)
{
    NetTestPeer a;
    NetSizedOutSequencePacket<16> states[3] = {NetSizedOutSequencePacket<16>(NetSequencePacket::MATCH_STATE_PEER_LIST),
                                               NetSizedOutSequencePacket<16>(NetSequencePacket::MATCH_STATE_MATCH),
                                               NetSizedOutSequencePacket<16>(NetSequencePacket::MATCH_STATE_PEER)};
    for (uint8_t id = 0; id < 3; ++id) {
        SetState(states[id], id);
        a.stateOut.Add(NetPacket::STATE_DATA_0 + id, &states[id]);
    }
    for (int turn = 0; turn < 3; ++turn)
        a.stateOut.SendStatePackets();
    // Types 32 to 34 are STATE_DATA_0 plus 0 to 2. The 26 bits are the 16-bit value and 10 that
    // the stream adds.
    EXPECT_EQ(a.subPackets, (std::vector<std::pair<uint8_t, uint32_t>>{{32, 26}, {33, 26}, {34, 26}}));
}

TEST(NetStateTest, AReceiverWithNothingAsksEachTurnAndAcknowledgesARepeatWithoutTakingIt)
{
    NetTestPeer a;
    NetTestPeer b;
    NetSizedOutSequencePacket<16> state(NetSequencePacket::MATCH_STATE_PEER);
    HeldState held;
    b.stateIn.Add(NetPacket::STATE_DATA_0 + 2, TakeState, &held);
    for (int turn = 0; turn < 2; ++turn) {
        b.subPackets.clear();
        // Nothing has arrived, so every turn asks again, as a single request could get lost. Three
        // bits are enough for a stream number from 0 to 7.
        b.stateIn.SendPackets();
        ASSERT_EQ(b.subPackets.size(), 1u);
        EXPECT_EQ(b.subPackets[0], (std::pair<uint8_t, uint32_t>{NetPacket::STATE_REQUEST, 3}));
    }
    // Stream 2's state arrives twice.
    SetState(state, 500);
    a.stateOut.Add(NetPacket::STATE_DATA_0 + 2, &state);
    a.stateOut.SendStatePackets();
    a.Serve();
    ASSERT_FALSE(a.sent.empty());
    for (int copy = 0; copy < 2; ++copy)
        b.Receive(a.sent[0].data(), static_cast<uint32_t>(a.sent[0].size()));
    EXPECT_EQ(held.taken, (std::vector<uint32_t>{500}));
    b.subPackets.clear();
    b.stateIn.SendPackets();
    // Two copies leave one acknowledgement, and the request is gone now that b has a state.
    EXPECT_EQ(b.subPackets, (std::vector<std::pair<uint8_t, uint32_t>>{{NetPacket::STATE_ACKS, 13}}));
}

TEST(NetStateTest, DataTheHandlerCannotTakeWaitsUntilItCan)
{
    NetTestPeer a;
    NetTestPeer b;
    NetSizedOutSequencePacket<16> state(NetSequencePacket::MATCH_STATE_PEER);
    a.stateOut.Add(NetPacket::STATE_DATA_0 + 5, &state);
    HeldState held;
    held.refuse = true;
    b.stateIn.Add(NetPacket::STATE_DATA_0 + 5, TakeState, &held);
    SetState(state, 0xBEEF);
    a.Serve();
    for (auto& d : a.sent)
        b.Receive(d.data(), static_cast<uint32_t>(d.size()));
    // b has the data but its handler said no. a is not served again, so the value taken later can
    // only come from what b kept.
    EXPECT_TRUE(held.taken.empty());
    held.refuse = false;
    b.stateIn.UpdateCallbacks();
    EXPECT_EQ(held.taken, (std::vector<uint32_t>{0xBEEF}));
    b.stateIn.UpdateCallbacks();
    EXPECT_EQ(held.taken.size(), 1u) << "taken once";
}

TEST(NetStateTest, ASeventeenthStreamAndForeignTypesAreRefused)
{
    NetTestPeer a;
    NetSizedOutSequencePacket<16> state(NetSequencePacket::MATCH_STATE_PEER);
    // The limit is on the number of entries and not on distinct ids: i % 8 adds each of eight
    // types twice, with the same state, and that is accepted.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(a.stateOut.Add(NetPacket::STATE_DATA_0 + static_cast<uint8_t>(i % 8), &state));
    EXPECT_FALSE(a.stateOut.Add(NetPacket::STATE_DATA_0, &state));
    EXPECT_FALSE(a.stateIn.Add(NetPacket::STATE_REQUEST, TakeState, nullptr));
    EXPECT_FALSE(a.stateIn.Add(NetPacket::RELIABLE_DATA_0, TakeState, nullptr));
}

class CountingObject : public NetSyncObject {
public:
    // The object id has already been read from the payload at this point, so the next 8 bits are
    // the value.
    void OnReceive(NetInPacket& payload, void*) override { values.push_back(payload.Read(8)); }
    std::vector<uint32_t> values;
};

TEST(NetSyncObjectTest, ARegisteredObjectHearsMessagesNamingItOnItsChannel)
{
    CountingObject first;
    CountingObject second;
    first.m_uiPacketId = second.m_uiPacketId = 7;
    first.m_uiObjectId = 1;
    second.m_uiObjectId = 2;
    NetSyncObjectManager::Register(&first);
    NetSyncObjectManager::Register(&second);
    NetTestPeer a;
    NetTestPeer b;
    NetSyncObjectManager::OnNotifyPlayerJoin(b.reliableIn);
    // Object 3 is not registered, so its message, with the value 30, must reach neither of the
    // two.
    for (uint32_t object : {2u, 1u, 3u}) {
        NetSizedOutPacket<8> message;
        message.Write(object, 32);
        message.Write(object * 10, 8);
        a.reliableOut.SendPacket(message, 7, nullptr, nullptr);
    }
    a.Serve();
    for (auto& d : a.sent)
        b.Receive(d.data(), static_cast<uint32_t>(d.size()));
    // The manager's list outlives the test while the objects are locals, so they have to come off
    // it before they go out of scope.
    NetSyncObjectManager::Unregister(&first);
    NetSyncObjectManager::Unregister(&second);
    EXPECT_EQ(first.values, (std::vector<uint32_t>{10}));
    EXPECT_EQ(second.values, (std::vector<uint32_t>{20}));
}

} // namespace
