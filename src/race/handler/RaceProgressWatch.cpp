#include "race/handler/RaceProgressWatch.h"

#include <cmath>

#include "framework/GameTime.h"
#include "race/RacerInfo.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "track/circuit/Circuit.h"

namespace {

// What counts as coming further, in metres: less is a racer rocking where
// it stands, or running at a wall that turns it back a little further on
// one try than on another.
constexpr float kProgressStep = 10.0f;

} // namespace

void RaceProgressWatch::Reset()
{
    for (float& furthest : m_afFurthest)
        furthest = -INFINITY;
    m_uStillSteps = 0;
}

void RaceProgressWatch::NoProgress(uint32_t id, float distance)
{
    if (id < kMaxRacers && distance > m_afFurthest[id])
        m_afFurthest[id] = distance;
}

bool RaceProgressWatch::Step()
{
    const uint32_t type = RaceHandler::GetGameType();
    if ((type != kGameType_Race && type != kGameType_TimeTrial) || Circuit::ms_bIsArena)
        return false;
    const RaceHandlerServices& services = RaceHandlerServices::Get();
    bool moved = false, computerWaited = false;
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers() && id < kMaxRacers; ++id) {
        const RacerInfo* info = RaceHandler::GetRacerInfo(id);
        const Racer* racer = info != nullptr ? info->m_pMyRacer : nullptr;
        if (racer == nullptr || services.IsGhostCar(*racer) || RaceHandler::GetIsFinished(racer))
            continue;
        computerWaited = computerWaited || !services.IsControlType_Human(*racer);
        // A distance that is not a number (a racer lost in the void) never
        // comes further.
        const float distance = info->GetCurrentTrackDistance();
        if (distance > m_afFurthest[id] + kProgressStep) {
            m_afFurthest[id] = distance;
            moved = true;
        }
    }
    if (moved || !computerWaited) {
        m_uStillSteps = 0;
        return false;
    }
    return ++m_uStillSteps == kStallSeconds * GameTime::ms_uiLogicRate;
}
