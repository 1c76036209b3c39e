/*
 * Rewards a win taken in reverse by sampling the engine until the finish and judging afterwards,
 * so it depends on being called during the race.
 */
#include "progress/achievements/driving/AchievementBackwardsWinner.h"

#include "race/handler/RaceHandler.h"
#include "racer/Racer.h"
#include "vehicle/engine/BKTCarEngine.h"

bool AchievementBackwardsWinner::IsAchievementComplete()
{
    const Racer* racer = GetRacerForThisAchievement();
    if (racer == nullptr)
        return false;
    // The flag keeps the last value seen before the finish.
    if (!RaceHandler::GetIsFinished(racer)) {
        const BKTCarEngine* engine = racer->GetVehicleEngine();
        // A car without an engine counts as not reversing.
        m_bGoingBackwards = engine != nullptr && engine->m_bReversing;
        return false;
    }
    return IsARace() && IsMyRacerTheWinner() && m_bGoingBackwards;
}
