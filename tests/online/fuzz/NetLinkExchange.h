#pragma once

#include <cstdint>
#include <vector>

#include "../NetTestPeer.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "online/transport/NetSequencePacket.h"

// The peer pair the link fuzzer drives: the receiving side has handlers on
// channels 1 and 8 (channel 3 has none: its messages are kept) and takes
// state streams 0 and 2, keeping stream 2's content when asked to.
struct NetLinkExchange {
    NetLinkExchange()
    {
        receiver.reliableIn.AddRecvCallback(1, Take, this);
        receiver.reliableIn.AddRecvCallback(8, Take, this);
        receiver.stateIn.Add(NetPacket::STATE_DATA_0, TakeState, this);
        receiver.stateIn.Add(NetPacket::STATE_DATA_0 + 2, KeepState, this);
        sender.stateOut.Add(NetPacket::STATE_DATA_0, &stateA);
        sender.stateOut.Add(NetPacket::STATE_DATA_0 + 2, &stateB);
    }

    static void Take(NetInPacket& payload, void*, void* self)
    {
        static_cast<NetLinkExchange*>(self)->taken += payload.Read(8);
    }
    static bool TakeState(NetInPacket& payload, void*, void* self)
    {
        static_cast<NetLinkExchange*>(self)->taken += payload.Read(16);
        return true;
    }
    static bool KeepState(NetInPacket&, void*, void*) { return false; }

    // A frame of traffic from the sender, as datagrams.
    void SenderFrame(uint32_t frame)
    {
        NetSizedOutPacket<8> message;
        message.Write(frame, 8);
        sender.reliableOut.SendPacket(message, frame % 3 == 0 ? 3 : 1, nullptr, nullptr);
        stateA.Start();
        stateA.Write(frame / 2, 16);
        stateA.End();
        stateB.Start();
        stateB.Write(frame, 12);
        stateB.End();
        sender.Serve();
    }

    NetTestPeer sender;
    NetTestPeer receiver;
    NetSizedOutSequencePacket<16> stateA{NetSequencePacket::MATCH_STATE_PEER_LIST};
    NetSizedOutSequencePacket<16> stateB{NetSequencePacket::MATCH_STATE_PEER};
    uint64_t taken = 0;
};
