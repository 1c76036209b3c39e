/*
 * Answers the audio code's questions about the race by reading live state at the moment of the
 * call. Per-player data comes from the manager this object holds, while race flow, finish order
 * and view counts come from the static state of RaceHandler, RaceManager and KoCameraManager.
 * Racers are named by id in both directions, so a lookup that finds no racer, vehicle or race info
 * turns into a neutral value instead of a null pointer. TriggerVoice is the one call here that
 * acts on the race and not just reads it.
 */
#include "race/manager/RaceManagerAudioState.h"

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "track/circuit/Circuit.h"
#include "vehicle/Vehicle.h"

namespace {

// Shared by the lookups that end in a racer pointer, so that null comes out as kNoRacer
// everywhere.
int32_t IdOf(const Racer* racer)
{
    return racer != nullptr ? static_cast<int32_t>(racer->m_uRacerID) : AudioGameState::kNoRacer;
}

} // namespace

// This switch is static and applies whichever manager is held; IsRaceCommentaryOff asks the
// manager itself.
bool RaceManagerAudioState::IsCommentaryOff() const { return RaceManager::g_bAudioDisableCommentary; }

bool RaceManagerAudioState::IsRaceCommentaryOff() const { return m_manager.IsCommentaryDisabled(); }

uint32_t RaceManagerAudioState::GetGameType() const { return RaceHandler::GetGameType(); }

bool RaceManagerAudioState::IsRacing() const { return RaceHandler::GetIsRacing(); }

uint32_t RaceManagerAudioState::GetNumRacers() const { return RaceHandler::GetNumRacers(); }

uint32_t RaceManagerAudioState::GetNumActiveRacers() const { return m_manager.GetNumActiveRacers(); }

uint32_t RaceManagerAudioState::GetNumLaps() const { return RaceHandler::GetNumLaps(); }

int32_t RaceManagerAudioState::GetRacerInPosition(uint32_t position) const
{
    // Positions count from 0: with 4 racers, 0 to 3 are looked up and 4 gives kNoRacer. The test
    // comes before the signed cast, so a huge value cannot arrive as a negative position.
    const RacePosition* entry =
        position < RaceHandler::GetNumRacers() ? RaceHandler::GetRacerInPosition(static_cast<int32_t>(position)) : nullptr;
    return entry != nullptr ? static_cast<int32_t>(entry->racer_id) : kNoRacer;
}

int32_t RaceManagerAudioState::GetFirstHumanRacer() const { return IdOf(m_manager.GetFirstHumanRacer()); }

int32_t RaceManagerAudioState::GetLocalRacer(int32_t localPlayer) const
{
    // A negative player must be turned away before the cast, which would make 4294967295 of -1.
    return localPlayer >= 0 ? IdOf(RaceManager::GetLocalRacer(static_cast<uint32_t>(localPlayer))) : kNoRacer;
}

// Both outputs are written only when the result is true; a place nobody has taken yet leaves them
// as they were.
bool RaceManagerAudioState::GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const
{
    if (place >= RaceHandler::GetNumFinishers())
        return false;
    const FinishPosition* finisher = RaceHandler::GetFinisher(static_cast<int32_t>(place));
    if (finisher == nullptr)
        return false;
    racerId = finisher->racer_id;
    completed = finisher->reason == eFinish_Complete;
    return true;
}

// Needs both the racer and its race info. Ask this first where a default from GetLap,
// GetRaceDistance or GetRacerPosition must be told from a real zero.
bool RaceManagerAudioState::RacerExists(uint32_t id) const
{
    return m_manager.GetRacer(id) != nullptr && RaceHandler::GetRacerInfo(id) != nullptr;
}

bool RaceManagerAudioState::IsRaceComplete(uint32_t id) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    return info != nullptr && info->IsMyRaceComplete();
}

uint32_t RaceManagerAudioState::GetPosition(uint32_t id) const { return RaceHandler::GetCurrentPosition(id); }

uint32_t RaceManagerAudioState::GetLap(uint32_t id) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    return info != nullptr ? info->m_uCurrentLap : 0u;
}

float RaceManagerAudioState::GetRaceDistance(uint32_t id) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    return info != nullptr ? info->GetCurrentTrackDistance() : 0.0f;
}

KoVector3 RaceManagerAudioState::GetRacerPosition(uint32_t id) const
{
    const Racer* racer = m_manager.GetRacer(id);
    return racer != nullptr ? racer->m_vPosition : KoVector3(0.0f, 0.0f, 0.0f);
}

uint32_t RaceManagerAudioState::GetCommentaryHash(uint32_t id, eComType kind) const
{
    const Racer* racer = m_manager.GetRacer(id);
    return racer != nullptr && racer->m_pVehicle != nullptr ? racer->m_pVehicle->GetCommentaryHash(kind) : 0;
}

// A racer without a vehicle is skipped silently, and a voice outside the three cases does nothing.
void RaceManagerAudioState::TriggerVoice(uint32_t id, Voice voice)
{
    Racer* racer = m_manager.GetRacer(id);
    if (racer == nullptr || racer->m_pVehicle == nullptr)
        return;
    Vehicle& vehicle = *racer->m_pVehicle;
    switch (voice) {
    case Voice::Start:
        vehicle.VOTriggerStart();
        break;
    case Voice::Positive:
        vehicle.VOTriggerPositive(false);
        break;
    case Voice::Negative:
        vehicle.VOTriggerNegative(false);
        break;
    }
}

// The impact racer pointer serves as a flag here: it is neither followed nor cleared.
bool RaceManagerAudioState::HasLargeCollision(uint32_t id) const
{
    const Racer* racer = m_manager.GetRacer(id);
    return racer != nullptr && racer->m_pLargeImpactRacer != nullptr;
}

bool RaceManagerAudioState::IsHuman(uint32_t id) const
{
    const Racer* racer = m_manager.GetRacer(id);
    return racer != nullptr && racer->IsControlType_Human();
}

uint32_t RaceManagerAudioState::GetNumViews() const { return KoCameraManager::ms_uNumViews; }

// A view number is used directly as a local player index, so view 0 gives the racer of local
// player 0.
int32_t RaceManagerAudioState::GetViewRacer(uint32_t view) const { return IdOf(RaceManager::GetLocalRacer(view)); }

XoAL2_Noise* RaceManagerAudioState::GetActiveAmbience() const
{
    const Circuit* circuit = m_manager.GetCircuit();
    return circuit != nullptr ? circuit->GetActiveAmbience() : nullptr;
}
