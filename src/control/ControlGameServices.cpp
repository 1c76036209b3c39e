/*
 * Gives the control code one way to ask about the running game, whether or not a game has
 * installed its services. Get falls back to a default object that reports an empty race: no
 * racers, zero distances, no race state. Callers therefore need no test of the services
 * themselves, but do have to cope with null racers and with -1 as an answer.
 */
#include "control/ControlGameServices.h"

namespace {

ControlGameServices g_defaults;
ControlGameServices* g_pServices = nullptr;

} // namespace

ControlGameServices& ControlGameServices::Get() { return g_pServices != nullptr ? *g_pServices : g_defaults; }

// Only the pointer is kept, so the object must stay alive until another is set; null brings the
// defaults back.
void ControlGameServices::Set(ControlGameServices* services) { g_pServices = services; }

// Get never shows whether its answers are the defaults, so this is the way to tell.
bool ControlGameServices::IsInstalled() { return g_pServices != nullptr; }

StateID ControlGameServices::GetCurrentRaceState() const { return STATE_Undefined; }

int32_t ControlGameServices::GetGameType() const { return -1; }

// With a length of 0, Control::IsAllowedToHaveRevenge limits a racer that has an aggression
// profile to a race distance of 0 or less.
float ControlGameServices::GetTotalRaceLength() const { return 0.0f; }

uint32_t ControlGameServices::GetCurrentPosition(uint32_t) const { return 0; }

uint32_t ControlGameServices::GetRacerHeadTextureHash(const Racer&) const { return 0; }

float ControlGameServices::GetCurrentTrackDistance(uint32_t) const { return 0.0f; }

float ControlGameServices::GetCurrentRelativeTrackDistance(uint32_t) const { return 0.0f; }

bool ControlGameServices::GetIsFinished(uint32_t) const { return false; }

uint32_t ControlGameServices::GetNumHumanRacers() const { return 0; }

Racer* ControlGameServices::GetRacer(uint32_t) const { return nullptr; }

uint32_t ControlGameServices::GetNumRacers() const { return 0; }

Circuit* ControlGameServices::GetCircuit() const { return nullptr; }

Racer* ControlGameServices::GetLead(ControlType_t, float* distance) const
{
    // Written even though no racer is returned, so a caller that reads the distance first finds 0
    // and not an uninitialised value.
    if (distance != nullptr)
        *distance = 0.0f;
    return nullptr;
}

Racer* ControlGameServices::GetLast(ControlType_t, float* distance) const
{
    if (distance != nullptr)
        *distance = 0.0f;
    return nullptr;
}

Racer* ControlGameServices::GetNearestHumanRacer_AnyLap(const Racer*) const { return nullptr; }

Racer* ControlGameServices::GetFirstHumanRacer() const { return nullptr; }

Racer* ControlGameServices::GetFirstAIRacer() const { return nullptr; }

uint32_t ControlGameServices::GetNumTraffic() const { return 0; }

bool ControlGameServices::AnyRacersInStartState() const { return false; }

int32_t ControlGameServices::GetFinisherId(uint32_t) const { return -1; }

bool ControlGameServices::IsTournamentLeader(uint32_t) const { return false; }

bool ControlGameServices::IsTournamentInProgress() const { return false; }

Racer* ControlGameServices::GetTournamentLeaderboardRacer(uint32_t) const { return nullptr; }

int32_t ControlGameServices::GetMissionScoreType() const { return -1; }

uint32_t ControlGameServices::GetMissionAIWeapon() const { return 0; }

uint32_t ControlGameServices::GetEliminatorRacersLeft() const { return 0; }

// Pads 0 to 3 report configuration 1, the number Control::IsMotionControlled compares with; higher
// pad numbers report 0.
uint32_t ControlGameServices::GetControllerConfig(uint32_t pad) const { return pad < 4 ? 1u : 0u; }

bool ControlGameServices::PostMissionMessage(uint32_t, void*, void*, float) { return false; }

void ControlGameServices::NotifyRacerOffCourse(uint32_t) {}

// The record is left untouched, so its contents mean nothing after a false.
bool ControlGameServices::GetReceivedControls(uint32_t, ReceivedControls*) const { return false; }
