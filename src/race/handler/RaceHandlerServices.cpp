/*
 * Holds the one pointer that decides who answers the race handler's questions, and the base-class
 * answers used while it is null. The defaults keep no state and change nothing, so callers can run
 * the same code with or without a race manager.
 */
#include "race/handler/RaceHandlerServices.h"

namespace {

RaceHandlerServices g_handlerDefaults;
RaceHandlerServices* g_pHandlerServices = nullptr;

} // namespace

RaceHandlerServices& RaceHandlerServices::Get()
{
    // The pointer is read on each call, so a reference kept across a Set still names the earlier
    // object.
    return g_pHandlerServices != nullptr ? *g_pHandlerServices : g_handlerDefaults;
}

// The installer must pass null before its object dies, or Get would return a dangling reference.
void RaceHandlerServices::Set(RaceHandlerServices* services) { g_pHandlerServices = services; }

Racer* RaceHandlerServices::GetRacer(uint32_t) { return nullptr; }

void RaceHandlerServices::ChangeControlState(RacerBody::RacerControlsState_t, int32_t) {}

// With zero humans, UpdateRaceCompleteStatus outside the battle arena falls through to comparing
// finishers with active racers.
uint32_t RaceHandlerServices::GetNumHumanRacers() const { return 0; }

bool RaceHandlerServices::IsCarViewerActive() const { return false; }

void RaceHandlerServices::SetDisableCommentary(bool) {}

const Circuit* RaceHandlerServices::GetCircuit() const { return nullptr; }

float RaceHandlerServices::GetTrackDist(const Racer&) const { return 0.0f; }

float RaceHandlerServices::GetLastTrackDist(const Racer&) const { return 0.0f; }

void RaceHandlerServices::SetLastTrackDist(Racer&, float) {}

// On null, AddFinisher skips the racer's own message but still records its place.
MessageReceiver* RaceHandlerServices::GetMessageReceiver(Racer&) { return nullptr; }

bool RaceHandlerServices::IsControlType_Human(const Racer&) const { return false; }

bool RaceHandlerServices::IsControlType_Remote(const Racer&) const { return false; }

bool RaceHandlerServices::IsGhostCar(const Racer&) const { return false; }

bool RaceHandlerServices::IsOnMasterController(const Racer&) const { return false; }

GhostData* RaceHandlerServices::GetGhostData(Racer&) { return nullptr; }

bool RaceHandlerServices::HasReceivedRaceResults(const Racer&) const { return false; }
// False lets the standings place the racer by local timing.
bool RaceHandlerServices::HasReceivedArbitratedRaceResults(const Racer&) const { return false; }

StateID RaceHandlerServices::GetControlStateID(const Racer&) const { return STATE_Undefined; }

void RaceHandlerServices::ResetHudMarkerArray(Racer&) {}

const RacerSetup* RaceHandlerServices::GetRacerSetup(const Racer&) const { return nullptr; }

void RaceHandlerServices::CalculateGadgetAttachmentPoint(Racer&) {}

void RaceHandlerServices::ResetRumble(Racer&) {}
