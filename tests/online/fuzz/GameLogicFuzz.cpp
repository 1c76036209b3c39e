// Feeds what other consoles send to the race's game logic: messages of
// types 25, 26, 28 and 30 from a peer into a hosting console's game logic,
// and racer records at any time stamp into a racer's ring. Byte 0 of each
// record picks the type (or a racer record), byte 1 its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../match/FakePresenceService.h"
#include "foundation/DebugTTY.h"
#include "foundation/bits/NetInPacket.h"
#include "online/transport/NetCoalescePacket.h"
#include "online/NetGameLogic.h"
#include "online/NetManager.h"
#include "online/match/NetMatch.h"
#include "online/racer/NetRacerRecord.h"
#include "online/wfc/Pkt.h"
#include "online/wfc/WfcContext.h"
#include "racer/Racer.h"

namespace {

// The order matters to the corpus: a record's pick byte indexes this list, and the value one past
// its end means a racer record.
constexpr uint8_t kTypes[] = {NetPacket::GAME_LOGIC_SEQUENCE, NetPacket::GAME_LOGIC_REPLY,
                              NetPacket::RACE_STATE_SEQUENCE, NetPacket::LOBBY_RACE_TIME};

// Empties a ring by reading until no packet is left. The rings outlive a single input, so
// leftovers would carry over into the next one.
void Drain(pktHnd& ring)
{
    uint8_t buffer[kPktLen];
    uint8_t aid = 0;
    while (pktRead(&aid, buffer, sizeof buffer, &ring) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > 16 * 1024)
        return 0;
    // The manager is initialised once per process; later inputs reuse it, which is why the match
    // and the game logic are reset at the end of each run.
    static const bool s_started = [] {
        g_NetManager.Init();
        return true;
    }();
    (void)s_started;
    static Racer* s_racer = new Racer();

    FakePresenceService service;
    NetMatch& match = *g_NetManager.GetMatch();
    NetLocals locals;
    locals.Add(0);
    NetMatchOptions options;
    options.SetTotalUsers(8);
    options.SetTotalPlayers(8);
    match.Host(options, locals, nullptr, 0);
    for (int frame = 0; frame < 3 && !match.IsRunning(); ++frame)
        match.Update();
    NetMatchPeer* other = match.AddPeer();
    if (other == nullptr)
        std::abort();
    NetAddr addr;
    addr.SetAid(1);
    other->SetAddr(addr);
    other->SetId(NetId(8));
    other->SetStatus(PEER_LOBBY);
    // The peer got its id after it was added, so the list is sorted again before any message
    // arrives.
    match.SortPeerList();
    g_NetGameLogic.Reset(true);
    g_NetGameLogic.SetWaiting();
    NetRacerRecord::Reset(*s_racer);

    for (size_t at = 0; at + 2 <= size;) {
        const uint8_t pick = data[at];
        // The length is cut to what remains: with size 10 and a record at 4, a length byte of 200
        // gives 4. A lone last byte is not a record.
        const size_t length = data[at + 1] < size - at - 2 ? data[at + 1] : size - at - 2;
        NetInPacket in(data + at + 2, static_cast<uint32_t>(length), true);
        at += 2 + length;
        // With four types this is modulo 5: picks 0 and 5 give the first type, 4 and 9 a racer
        // record.
        const uint32_t choice = pick % (sizeof kTypes + 1);
        if (choice == sizeof kTypes) {
            // The same byte sets the time stamp: picks 4, 9 and 254 give 148, 333 and 9398, so
            // records can arrive with time going backwards.
            const int32_t time = static_cast<int32_t>(pick) * 37;
            // The reader reports the bits it used, which can't exceed the bits it was given.
            const uint32_t bits = NetRacerRecord::ReadPacket(*s_racer, time, in);
            if (bits > length * 8)
                std::abort();
        } else if (kTypes[choice] == NetPacket::GAME_LOGIC_REPLY) {
            g_NetGameLogic.UpdatePacketsIn(&in, other);
        } else if (kTypes[choice] == NetPacket::LOBBY_RACE_TIME) {
            g_NetGameLogic.ReceieveLobbyRaceTime(&in);
        } else {
            g_NetGameLogic.UpdatePacketsInSequence(kTypes[choice], in, other);
        }
        // Whatever the peer sent, its latency must stay within the limit and the ping index within
        // its slots.
        if (other->mLatency > NetGameLogic::kMaxLatencyMs || g_NetGameLogic.m_uPingTimeIndex >= NetGameLogic::kNumPingSlots)
            std::abort();
        match.Update();
        // The update may queue packets and nothing here sends them, so the ring is emptied after
        // each record.
        Drain(wfcContext->Buffers->SendPacketsNet);
    }
    match.Reset(false);
    g_NetGameLogic.Reset(true);
    Drain(wfcContext->Buffers->SendPacketsNet);
    Drain(wfcContext->Buffers->RecvPacketsNet);
    return 0;
}
