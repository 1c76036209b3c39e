/*
 * Carries a running race's standings from the console that runs it to consoles that only watch.
 * The sender calls BuildLobbyRaceState and then Write, which turns the float progress into small
 * codes. The receiver calls Read, which checks a whole view before storing it and adds each
 * racer's progress to that racer's interpolator, stamped with a local tick. Update advances that
 * tick and refreshes the smoothed progress, so it has to run between views.
 */
#include "race/states/NetworkLobbyRaceState.h"

#include "foundation/DebugTTY.h"
#include "foundation/bits/NetCompress.h"
#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"

namespace {

// Each racer's progress is smoothed with these.
constexpr float kErrorSnapThreshold = 1.0f;
constexpr float kErrorBlendFactor = 0.1f;

// Write and Read share these widths and must use them in the same order. Eight racers need four
// bits for the count, while positions 0 to 7 fit in three.
constexpr uint32_t kRacerCountBits = 4;
constexpr uint32_t kLapCountBits = 3;
constexpr uint32_t kPositionBits = 3;
constexpr uint32_t kLapBits = 3;

} // namespace

NetworkLobbyRaceState::NetworkLobbyRaceState()
{
    for (InterpolateFloat& interpolator : m_InterpolatePos)
        interpolator.Initialise(kErrorSnapThreshold, kErrorBlendFactor);
}

void NetworkLobbyRaceState::Reset(bool bResetInterpolation)
{
    // The clock restarts even when the samples are kept, so the flag decides whether samples
    // stamped by the earlier clock survive.
    m_uInterpTime = 0;
    m_uNumRacers = 0;
    m_uNumLaps = 0;
    for (uint32_t i = 0; i < kMaxRacers; ++i) {
        m_playerRacePos[i] = 0;
        m_playerRaceLap[i] = 0;
        m_playerRaceHuman[i] = false;
        m_playerRacePct[i] = 0.0f;
        m_playerRacePctPred[i] = 0.0f;
        m_playerRacePctCompressed[i] = 0;
    }
    if (bResetInterpolation) {
        m_uNumInterps = 0;
        for (InterpolateFloat& interpolator : m_InterpolatePos)
            interpolator.Reset();
    }
}

void NetworkLobbyRaceState::BuildLobbyRaceState()
{
    Reset(false);
    const RaceManager* manager = RaceManager::s_pInstance;
    if (manager == nullptr)
        return;
    // The count is capped at the array size, since the loops here and in Write index the arrays by
    // it.
    m_uNumRacers = manager->GetNumActiveRacers() < kMaxRacers ? manager->GetNumActiveRacers() : kMaxRacers;
    m_uNumLaps = RaceHandler::GetNumLaps();
    for (uint32_t i = 0; i < m_uNumRacers; ++i) {
        const RacerInfo* info = RaceHandler::GetRacerInfo(i);
        // A racer without info keeps the zeros from Reset but still counts, so the ids after it
        // keep their slots.
        if (info == nullptr)
            continue;
        m_playerRaceLap[i] = info->GetCurrentLap_ForDisplay();
        m_playerRacePct[i] = info->GetCurrentTrackDistance() / RaceHandler::GetTotalRaceLength();
        if (const Racer* racer = manager->GetRacer(i); racer != nullptr) {
            // A finished racer reports its final position instead of the running one.
            m_playerRacePos[i] = RaceHandler::GetIsFinished(racer)
                                     ? static_cast<uint32_t>(RaceHandler::GetFinalPositionForRacerId(i))
                                     : info->m_uCurrentPosition;
            m_playerRaceHuman[i] = racer->IsControlType_Human();
        }
    }
}

void NetworkLobbyRaceState::Write(NetOutPacket* packet)
{
    // Eight bits give 256 codes, so progress travels in steps of about 0.004.
    for (uint32_t i = 0; i < m_uNumRacers; ++i)
        m_playerRacePctCompressed[i] =
            static_cast<uint8_t>(NetFloatCompress(kProgressBits, m_playerRacePct[i], 0.0f, 1.0f));
    packet->Write(m_uNumRacers, kRacerCountBits);
    packet->Write(m_uNumLaps, kLapCountBits);
    for (uint32_t i = 0; i < m_uNumRacers; ++i) {
        packet->Write(m_playerRacePos[i], kPositionBits);
        packet->Write(m_playerRaceLap[i], kLapBits);
        packet->Write(m_playerRacePctCompressed[i], kProgressBits);
        packet->Write(m_playerRaceHuman[i] ? 1u : 0u, 1);
    }
}

bool NetworkLobbyRaceState::Read(NetInPacket* packet)
{
    // Read whole before anything changes, so a refused view leaves the last.
    const uint32_t racers = packet->Read(kRacerCountBits);
    const uint32_t laps = packet->Read(kLapCountBits);
    // Four bits can carry up to 15, but the arrays below hold eight, so the count is checked
    // before it bounds the loop.
    if (racers > kMaxRacers) {
        ++m_uNumRefusedViews;
        DebugTTYPrint(tty::kNetwork, "Lobby race view of %u racers refused\n", racers);
        return false;
    }
    uint32_t position[kMaxRacers], lap[kMaxRacers], code[kMaxRacers];
    bool human[kMaxRacers];
    for (uint32_t i = 0; i < racers; ++i) {
        position[i] = packet->Read(kPositionBits);
        lap[i] = packet->Read(kLapBits);
        code[i] = packet->Read(kProgressBits);
        human[i] = packet->Read(1) == 1;
    }
    // A negative remainder means the reads ran past the end. Eight racers need 7 + 8 * 15 = 127
    // bits.
    if (packet->GetBitsLeft() < 0) {
        ++m_uNumRefusedViews;
        DebugTTYPrint(tty::kNetwork, "Lobby race view cut short, refused\n");
        return false;
    }

    m_uNumRacers = racers;
    m_uNumLaps = laps;
    for (uint32_t i = 0; i < racers; ++i) {
        m_playerRacePos[i] = position[i];
        m_playerRaceLap[i] = lap[i];
        m_playerRacePctCompressed[i] = static_cast<uint8_t>(code[i]);
        m_playerRaceHuman[i] = human[i];
        m_playerRacePct[i] = NetFloatDecompress(kProgressBits, code[i], 0.0f, 1.0f);
        // The stamp is the local tick at arrival; the packet carries no time of its own.
        m_InterpolatePos[i].PushBackFloat(m_uInterpTime, m_playerRacePct[i]);
    }
    ++m_uNumInterps;
    return true;
}

void NetworkLobbyRaceState::Update()
{
    // The clock stands still until a view with racers is held, so the first one is stamped 0.
    if (m_uNumRacers != 0)
        ++m_uInterpTime;
    // Prediction waits for two views; until then the smoothed progress keeps its earlier value.
    if (m_uNumInterps >= 2)
        for (uint32_t i = 0; i < m_uNumRacers; ++i)
            m_playerRacePctPred[i] = m_InterpolatePos[i].EvaluateFloat(m_uInterpTime, true);
}

uint32_t NetworkLobbyRaceState::GetPlayerInPos(uint32_t position) const
{
    for (uint32_t i = 0; i < m_uNumRacers; ++i)
        if (m_playerRacePos[i] == position)
            return i;
    return kNoPlayer;
}

uint32_t NetworkLobbyRaceState::GetPlayerPosFromIdx(uint32_t index) const
{
    return index < kMaxRacers ? m_playerRacePos[index] : kNoPlayer;
}
