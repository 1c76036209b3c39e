#pragma once

#include <cstdint>

#include "foundation/bits/NetId.h"

// The race itself between the consoles of a match: which console drives
// which racer, the common race clock (the network time, in logic ticks)
// and the start of the race on every console. One instance for the run,
// g_NetGameLogic. Outside an online race every racer is this console's.
// Main thread only.
class NetGameLogic {
public:
    // A peer's game-logic state as this console sees it.
    enum GameLogicState : uint8_t {
        kGameLogicState_Lobby = 0,
        kGameLogicState_Waiting = 1,
        kGameLogicState_Synchronising = 2,
        kGameLogicState_Playing = 3,
    };
    static constexpr uint32_t kMaxPeers = 13;
    static constexpr uint32_t kNumPingSlots = 16;

    NetGameLogic() { Reset(true); }

    // From the race's track intro: racer states may go out.
    void Init() { m_bNetInitialised = true; }
    // Back to the lobby; a new game also forgets who joined and clears the
    // initialised flag until the next track intro.
    void Reset(bool bNewGame);
    // The local peer, in the lobby, joins the race and waits for its start.
    void SetWaiting();
    bool IsPlaying() const;
    // Racer `iPlayer` belongs to this console.
    bool IsLocal(int32_t iPlayer) const;
    // This console drives racer `iPlayer`: a local human or AI racer, or a
    // traffic racer whose owning human is driven here.
    bool IsLocalControl(int32_t iPlayer) const;

    uint8_t m_uTick = 0; // 0, 1, 2: packets go out at 0
    bool m_bNetInitialised = false;
    bool m_bLocalPlaying = false; // IsPlaying's answer without a match
    bool m_bRacerInterpolationEnabled = false;
    NetId m_PeersAtStart[kMaxPeers];
    uint32_t m_uPingTimes[kNumPingSlots] = {}; // milliseconds, per ping slot
    uint8_t m_uPingTimeIndex = 0;
    int32_t m_iNetworkTime = 0; // logic ticks
    int32_t m_iSyncTime = 0;    // logic ticks left before the network time starts
    float m_fRaceStatePacketTimer = 0.0f;
};

extern NetGameLogic g_NetGameLogic;
