/*
 * Checks on ticks of a network race whether my racer is more than a lap ahead of the last one,
 * while mine is still racing.
 */
#include "progress/achievements/online/AchievementNetworkLap.h"

#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"

namespace {

const RacerInfo* LastPlaced()
{
    const uint32_t racers = RaceHandler::GetNumRacers();
    // Positions start at 0, so among 4 racers the last has position 3. If nobody holds it, the
    // result is null.
    for (uint32_t id = 0; id < racers; ++id)
        if (const RacerInfo* info = RaceHandler::GetRacerInfo(id);
            info != nullptr && info->m_uCurrentPosition + 1 == racers)
            return info;
    return nullptr;
}

float LapLength()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const Circuit* circuit = race != nullptr ? race->GetCircuit() : nullptr;
    const Viff::NavData::Navigation* nav = circuit != nullptr ? circuit->GetNavigation() : nullptr;
    return nav != nullptr ? nav->m_fTotalTrackDist : 0.0f;
}

} // namespace

bool AchievementNetworkLap::IsAchievementComplete()
{
    const Racer* racer = GetRacerForThisAchievement();
    const RacerInfo* mine = GetMyRacerInfo();
    if (RaceHandler::GetGameType() != kGameType_NetworkRace || mine == nullptr || !racer->IsRacing() ||
        RaceHandler::GetIsFinished(racer))
        return false;
    const RacerInfo* last = LastPlaced();
    // Being last myself rules it out, and both racers need valid physics before their distances
    // are compared.
    if (last == nullptr || last == mine || last->m_pMyRacer == nullptr || !racer->IsPhysicsValid() ||
        !last->m_pMyRacer->IsPhysicsValid())
        return false;
    // With a lap of 1000 and the last racer at 500, mine must be beyond 1500.
    return mine->GetCurrentTrackDistance() > last->GetCurrentTrackDistance() + LapLength();
}
