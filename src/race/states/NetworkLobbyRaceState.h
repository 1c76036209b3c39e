#pragma once

#include <cstdint>

#include "racer/net/InterpolateFloat.h"

class NetInPacket;
class NetOutPacket;

// The view of a running race that the host of a match sends, about every
// three seconds, to the consoles waiting in its lobby: racers and laps, and
// per racer its position, lap, progress and whether a human drives it. A
// lobby console keeps the last view and smooths each racer's progress
// between views; the host rebuilds it from its race before each send.
//
// On the wire, most significant bit first: racers (4 bits), laps (3), then
// per racer position (3), lap (3), progress code (8) and human (1): 7 + 15
// bits a racer. Main thread only.
class NetworkLobbyRaceState {
public:
    static constexpr uint32_t kMaxRacers = 8;
    static constexpr uint32_t kNoPlayer = 0xFFFFFFFFu;
    static constexpr uint32_t kProgressBits = 8;

    NetworkLobbyRaceState();

    // No view; with the flag also no samples.
    void Reset(bool bResetInterpolation);
    // Host: the view of the race the race manager runs.
    void BuildLobbyRaceState();
    void Write(NetOutPacket* packet);
    // A view received from the host. A view of more than eight racers, or
    // one the packet cuts short, is refused whole (false, counted) and the
    // view held stays.
    bool Read(NetInPacket* packet);
    // Once a logic tick in the lobby while a race of the match runs.
    void Update();

    bool IsDataAvailable() const { return m_uNumRacers != 0; }
    // The first racer in `position`; kNoPlayer when none holds it.
    uint32_t GetPlayerInPos(uint32_t position) const;
    // Racer `index`'s position; `index` below 8.
    uint32_t GetPlayerPosFromIdx(uint32_t index) const;
    uint32_t GetNumRefusedViews() const { return m_uNumRefusedViews; }

    uint32_t m_uNumRacers = 0;
    uint32_t m_uNumLaps = 0;
    uint32_t m_playerRacePos[kMaxRacers] = {};  // 0 leads
    uint32_t m_playerRaceLap[kMaxRacers] = {};  // as shown to players
    bool m_playerRaceHuman[kMaxRacers] = {};
    float m_playerRacePct[kMaxRacers] = {};     // track distance covered / race length
    float m_playerRacePctPred[kMaxRacers] = {}; // smoothed, refreshed every tick
    uint8_t m_playerRacePctCompressed[kMaxRacers] = {};
    InterpolateFloat m_InterpolatePos[kMaxRacers];
    uint32_t m_uInterpTime = 0; // ticks since the first view
    uint32_t m_uNumInterps = 0; // views since the last full reset

private:
    uint32_t m_uNumRefusedViews = 0;
};
