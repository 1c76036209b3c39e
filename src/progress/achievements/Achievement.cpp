/*
 * Answers what achievements ask about the running race: which racer is theirs, whether it is
 * boosting or has won, and whether racer, track or object is the one wanted. The racer is looked
 * up through g_achievementManager from the user index on each call. It may be null, and the
 * methods that depend on it then answer false or null.
 */
#include "progress/achievements/Achievement.h"

#include "collision/body/CollidableBody.h"
#include "foundation/VornHash.h"
#include "framework/StateID.h"
#include "items/Item.h"
#include "progress/AchievementProgress.h"
#include "progress/achievements/AchievementManager.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/BaseSetup.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "vehicle/engine/BKTCarEngine.h"

Racer* Achievement::GetRacerForThisAchievement() const
{
    return g_achievementManager.GetRacerForAchievement(m_uUserIndex);
}

bool Achievement::IsRacerForThisAchievementBoosting() const
{
    const Racer* racer = GetRacerForThisAchievement();
    const BKTCarEngine* engine = racer != nullptr ? racer->GetVehicleEngine() : nullptr;
    return engine != nullptr &&
        (engine->m_bDashActive || engine->m_bZipperDashActive || engine->m_bSuperDashActive ||
         engine->m_bRevengeDashActive || engine->m_bMiniBoostActive);
}

bool Achievement::IsARace()
{
    const uint32_t type = RaceHandler::GetGameType();
    return type == kGameType_Race || type == kGameType_NetworkRace;
}

bool Achievement::IsAchievementForPrimaryUser() const { return g_achievementManager.IsPrimaryUser(m_uUserIndex); }

bool Achievement::IsCorrectRaceSetup(uint32_t racerHash, uint32_t trackHash) const
{
    const Racer* racer = GetRacerForThisAchievement();
    if (racer == nullptr)
        return false;
    // Either hash may be this wildcard, which matches any racer or track.
    static const uint32_t s_uAny = Hash("<Empty>");
    const RaceManager* race = RaceManager::s_pInstance;
    const Circuit* circuit = race != nullptr ? race->GetCircuit() : nullptr;
    const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    // Without a circuit or its setup the hash is 0, so a track asked for by a non-zero hash does
    // not match, while the wildcard still does.
    const uint32_t trackSetupHash = track != nullptr ? track->m_uUniqueObjectNameHash : 0;
    return (racerHash == s_uAny || racerHash == SetupHashOf(racer)) &&
        (trackHash == s_uAny || trackHash == trackSetupHash);
}

bool Achievement::IsMine(const void* racer) const { return racer != nullptr && racer == GetRacerForThisAchievement(); }

bool Achievement::IsMyRacerTheWinner() const
{
    const Racer* racer = GetRacerForThisAchievement();
    // The finisher count is tested first, so GetWinner is asked only once someone has finished.
    return racer != nullptr && RaceHandler::GetNumFinishers() > 0 && RaceHandler::GetWinner() == racer->m_uRacerID;
}

bool Achievement::IsRacing()
{
    const StateID state = RaceHandler::GetCurrentState();
    // Waiting for the remaining finishers still counts as racing, in local and network races
    // alike.
    return state == STATE_Racing || state == STATE_WaitingForFinishers || state == STATE_NetRace_WaitingForFinishers;
}

uint32_t Achievement::SetupHashOf(const CollidableBody* body)
{
    return body != nullptr && body->m_pSetupObject != nullptr ? body->m_pSetupObject->m_uUniqueObjectNameHash : 0;
}

bool Achievement::IsObjectNamed(const void* body, uint32_t hash)
{
    // The cast from void adjusts nothing, so the caller must pass the address of the
    // CollidableBody itself.
    const auto* object = static_cast<const CollidableBody*>(body);
    if (object == nullptr)
        return false;
    if (SetupHashOf(object) == hash)
        return true;
    // An item also matches by the name of its model tree. The body type has to be checked before
    // the downcast to Item.
    return object->m_eCollidableBodyType == kTypeItem && static_cast<const Item*>(object)->m_uModelTreeNameHash == hash;
}

RacerInfo* Achievement::GetMyRacerInfo() const
{
    const Racer* racer = GetRacerForThisAchievement();
    return racer != nullptr ? RaceHandler::GetRacerInfo(racer) : nullptr;
}

bool Achievement::Progress(AchievementProgress* progress, uint32_t done, uint32_t total)
{
    // The result is always true, so a caller can fill in its progress and return in one statement;
    // the pointer must not be null.
    progress->m_iNumComplete = static_cast<int32_t>(done);
    progress->m_iTotal = static_cast<int32_t>(total);
    return true;
}
