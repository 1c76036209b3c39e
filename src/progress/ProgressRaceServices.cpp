/*
 * Connects the race code to the saved progress: one static ProgressRaceServices object takes the
 * race's calls and passes them to the current licence, the save-game manager, the achievements and
 * the miles tracker. The install functions create the save manager and the tracker and then
 * register the hooks and the service object; the remove functions unregister first and delete
 * afterwards. For miles, the state of the race is gathered into a VexaMilesEvent, which the
 * tracker turns into an amount earned.
 */
#include "progress/ProgressRaceServices.h"

#include <algorithm>
#include <cstdint>

#include "foundation/DebugTTY.h"
#include "items/Item.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "progress/SaturatingAdd.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesEvent.h"
#include "progress/VexaMilesTracker.h"
#include "progress/achievements/AchievementManager.h"
#include "progress/missions/MissionHandler.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceHandlerServices.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/RacerInfo.h"
#include "race/handler/TournamentData.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "vehicle/Vehicle.h"

namespace {

ProgressRaceServices s_raceServices;

// An item's script reports that it was hit by item `by`: a hit for the
// achievements, a gimmick destroyed for the saved progress.
void ItemHitByItem(Item& item, Item& by)
{
    // The arguments travel as untyped pointers, so each item is cast to CollidableBody first: a
    // receiver casting back to that type gets the right address even if the base does not lie at
    // the start of Item.
    g_achievementManager.AchievementNotification(eHitItem, static_cast<CollidableBody*>(&item),
                                                 static_cast<CollidableBody*>(&by), nullptr);
    SaveGameManager::s_pInstance->GimmickDestroyed(&by);
}

uint32_t CurrentTrackHash()
{
    // Gives 0 when there is no circuit or the circuit has no track set-up.
    const Circuit* circuit = RaceHandlerServices::Get().GetCircuit();
    const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
    return track != nullptr ? track->m_uUniqueObjectNameHash : 0;
}

} // namespace

uint32_t ProgressRaceServices::GetBestLapTime(uint32_t trackHash) const
{
    return g_SaveData.GetCurrentLicence().GetBestLap(trackHash, 0).m_uTime;
}

void ProgressRaceServices::NotifyTrackUsed(uint32_t trackHash)
{
    // The hash itself travels in the pointer argument, widened through uintptr_t; it is not an
    // address and must not be dereferenced.
    g_achievementManager.AchievementNotification(eTrackUsed, reinterpret_cast<void*>(static_cast<uintptr_t>(trackHash)),
                                                 nullptr, nullptr);
}

void ProgressRaceServices::NotifyPlayerUsed(uint32_t racerHash)
{
    // Without a save manager only the saved record is skipped; the achievements are still told.
    if (SaveGameManager* progress = SaveGameManager::s_pInstance)
        progress->UpdatePlayersUsed(racerHash);
    g_achievementManager.AchievementNotification(ePlayerUsed, reinterpret_cast<void*>(static_cast<uintptr_t>(racerHash)),
                                                 nullptr, nullptr);
}

void ProgressRaceServices::SetupRaceAchievements() { g_achievementManager.SetupRace(); }

void ProgressRaceServices::NotifyLapComplete(Racer* racer)
{
    g_achievementManager.AchievementNotification(eLapComplete, racer, nullptr, nullptr);
}

void ProgressRaceServices::CountTimePlayed()
{
    if (SaveGameManager* save = SaveGameManager::s_pInstance; save != nullptr)
        CountOne(save->m_TimePlayedTimer.m_uTime);
}

void ProgressRaceServices::UpdateRaceEndAchievements() { g_achievementManager.UpdateRaceEndAchievements(); }

int32_t ProgressRaceServices::GetTournamentDifficulty() const { return Licence::GetTournamentDifficultyFromHash(); }

void ProgressRaceServices::AddRacePoints(uint32_t points)
{
    SaveGameManager* save = SaveGameManager::s_pInstance;
    if (save == nullptr)
        return;
    constexpr uint32_t key = SaveGameManager::SD_LICENCE_RACE_POINTS;
    // Reads the total, adds and writes it back under the same key: a stored 120 and 10 points give
    // 130.
    save->SetLicenceValue(key, save->GetLicenceValue(key, -1) + static_cast<int32_t>(points), -1);
}

void ProgressRaceServices::SetTournamentUnlocked(uint32_t tournamentHash)
{
    g_SaveData.GetCurrentLicence().SetLicenceTournamentUnlocked(tournamentHash, GetTournamentDifficulty(), true);
}

void ProgressRaceServices::SetTournamentResult(uint32_t tournamentHash, uint8_t place)
{
    // Filed under the difficulty read at this moment, not one the caller passes, so the call must
    // come while the cup's difficulty still holds.
    g_SaveData.GetCurrentLicence().SetTournamentResult(tournamentHash, GetTournamentDifficulty(), place);
}

// The achievements read the place and the cup from the event's words.
void ProgressRaceServices::NotifyCupComplete(Racer* racer, uint32_t flags, uint32_t tournamentHash)
{
    g_achievementManager.AchievementNotification(eCupComplete, racer, reinterpret_cast<void*>(uintptr_t{flags}),
                                                 reinterpret_cast<void*>(uintptr_t{tournamentHash}));
}

uint32_t ProgressRaceServices::GetBestGhostTime(uint32_t trackHash) const
{
    const SaveGameManager* save = SaveGameManager::s_pInstance;
    return save != nullptr ? save->GetBestGhostTime(trackHash) : kNoRaceTime;
}

void ProgressRaceServices::SaveGhostData(const GhostData& ghost, uint32_t trackHash)
{
    if (SaveGameManager* save = SaveGameManager::s_pInstance; save != nullptr)
        save->SaveGhostData(ghost, trackHash);
}

void ProgressRaceServices::UpdateBestLap(uint32_t trackHash, uint32_t lapTime, uint32_t racerHash)
{
    g_SaveData.UpdateBestLap(trackHash, lapTime, racerHash);
}

// Takes a snapshot of one racer's race for the miles tracker. If the racer or its info is missing,
// the event goes back as constructed, before m_bHasRacer is set.
VexaMilesEvent ProgressRaceServices::MilesEventOf(uint32_t racerId, int32_t place)
{
    VexaMilesEvent event;
    const RaceManager* race = RaceManager::s_pInstance;
    const Racer* racer = race != nullptr ? race->GetRacer(racerId) : nullptr;
    const RacerInfo* info = RaceHandler::GetRacerInfo(racerId);
    if (racer == nullptr || info == nullptr)
        return event;
    event.m_bHasRacer = true;
    event.m_fDistanceTravelled = racer->m_fDistanceTravelled;
    event.m_iPosition = place;
    event.m_uPositionPoints = RaceHandler::GetFinalPositionPoints(racerId);
    event.m_uTrackHash = CurrentTrackHash();
    event.m_uBestLap = info->m_uBestLap;
    // Finds the least best lap among the racers that have info: 61000, 59500 and 60200 give 59500.
    // The minimum starts from the event's own default, so that default must not be below a real
    // lap time.
    for (uint32_t i = 0; i < RaceHandler::GetNumRacers(); ++i)
        if (const RacerInfo* other = RaceHandler::GetRacerInfo(i); other != nullptr)
            event.m_uFastestLapOfRace = std::min(event.m_uFastestLapOfRace, other->m_uBestLap);
    event.m_uMissionRank = info->m_uMissionRank;
    const uint32_t gameType = RaceHandler::GetGameType();
    // A mission scored by the race rule counts as race-like even when its game type is neither of
    // the two race types.
    event.m_bRaceLike = gameType == kGameType_Race || gameType == kGameType_NetworkRace ||
                        RaceHandler::GetRaceMission().bIsRuleInstalled(kScoreType_Race);
    event.m_bUsedGadget = racer->m_bUsedGadget;
    event.m_uRacersHitByItems = racer->m_uRacersHitByItems;
    event.m_bHasFallenOffTrack = racer->m_bHasFallenOffTrack;
    event.m_bHasCollidedDuringRace = racer->m_bHasCollidedDuringRace;
    event.m_bHasDrifted = racer->m_bHasDrifted;
    event.m_fTrackDistance = info->GetCurrentTrackDistance();
    const Racer* target = race->GetTargetGhostRacer();
    const GhostData* ghost = target != nullptr ? target->GetGhostData() : nullptr;
    // Only a target ghost of the file type supplies this lap; with another type, or no target
    // ghost, the field keeps its default.
    if (ghost != nullptr && ghost->GetType() == GHOST_TYPE_FILE)
        event.m_uFileGhostBestLap = ghost->GetBestLapTime();
    event.m_bCupComplete = TournamentHandler::bIsTournamentComplete();
    // The cup's place, its all-races-won flag and its hash are filled only while there is a
    // current tournament; otherwise they keep their defaults.
    if (const TournamentData* cup = TournamentHandler::lpGetCurrentTournament()) {
        event.m_iCupPosition = static_cast<int32_t>(TournamentHandler::GetHumanPosition());
        event.m_bAllCupRacesWon = TournamentHandler::AllRacesWon();
        event.m_uCupHash = cup->m_iTournamentHash;
    }
    return event;
}

void OfferPlayerRecords(const Racer& player)
{
    // The drift is kept on the vehicle, so it alone is skipped for a racer without one; the other
    // figures lie on the racer itself.
    if (player.m_pVehicle != nullptr)
        g_SaveData.UpdateLongestDrift(player.m_pVehicle->m_fLongestDrift);
    g_SaveData.UpdateLongestWheelie(player.m_fMaxWheelyTime);
    g_SaveData.UpdateLongestJump(player.m_fMaxJumpDistance);
    g_SaveData.UpdateNumTricks(player.m_uTotalStunts);
}

// A race time of a pyramid mission is not a record of its track, nor is
// the time of a race the player did not complete: one left from the pause
// menu holds only when its current lap began.
void ProgressRaceServices::UpdateSaveGameAtRaceEnd()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const Racer* player = race != nullptr ? race->GetMasterPlayer() : nullptr;
    if (player == nullptr)
        return;
    const RacerInfo* info = RaceHandler::GetRacerInfo(player->m_uRacerID);
    // Tests the cached mission rather than the current one: EndCurrentPyramidMission clears only
    // the current pointer, so a pyramid mission is still recognised here after that call.
    if (MissionPyramid::GetCachedMission() == nullptr && info != nullptr &&
        RaceHandler::GetReasonForFinishing(player) == eFinish_Complete) {
        const RacerSetup* setup = player->GetRacerSetup();
        g_SaveData.UpdateBestRaceTime(CurrentTrackHash(), info->m_uTotalTimeForCompletedLaps,
                                      setup != nullptr ? setup->m_uUniqueObjectNameHash : 0,
                                      RaceHandler::GetNumLaps());
    }
    // Outside the test above, so drift, wheelie, jump and trick figures are offered even after a
    // pyramid mission or a race left early.
    OfferPlayerRecords(*player);
}

void ProgressRaceServices::UpdateMilesTrackerForGrandPrix(uint32_t racerId, int32_t place)
{
    if (VexaMilesTracker* tracker = VexaMilesTracker::s_pInstance)
        tracker->UpdateMilesTrackerForGrandPrix(MilesEventOf(racerId, place));
}

uint32_t ProgressRaceServices::UpdateMilesTracker(uint32_t racerId, uint32_t raceType, int32_t place)
{
    VexaMilesTracker* tracker = VexaMilesTracker::s_pInstance;
    // Nothing is earned, and the tracker is not called, unless both objects exist.
    if (tracker == nullptr || SaveGameManager::s_pInstance == nullptr)
        return 0;
    const uint32_t earned = tracker->UpdateMilesTracker(MilesEventOf(racerId, place), raceType);
    // Read after the update so that the copy holds this race's figures. The bonus is what remains
    // of the earned miles: 500 earned, with 300 for distance and 120 for position, leaves 80. It
    // serves only the log line; the caller gets the whole amount.
    const VexaMilesStruct miles = tracker->GetMiles();
    const uint32_t bonus = earned - miles.m_uDistanceTraveled - miles.m_uPosition_bonus;
    DebugTTYPrint(tty::kGame, "Miles: racer %u type %u: distance %u, position %u, bonus %u, total +%u = %u\n", racerId,
                  raceType, miles.m_uDistanceTraveled, miles.m_uPosition_bonus, bonus, earned,
                  miles.m_uNewTotalMiles);
    return earned;
}

void InstallGameProgress()
{
    // The new object is reached only through s_pInstance, which its constructor must therefore
    // set; the null test keeps a second install from making another.
    if (SaveGameManager::s_pInstance == nullptr)
        new SaveGameManager();
    // Set after the manager exists, because this lambda and ItemHitByItem both use s_pInstance
    // without a null test.
    MissionHandler::SetNextUnlockedMissionHook(
        [](uint32_t current) { return SaveGameManager::s_pInstance->GetNextUnlockedMission(current); });
    Item::SetItemHitHook(ItemHitByItem);
}

void RemoveGameProgress()
{
    // Both hooks go before the delete: either one called afterwards would reach for a save manager
    // that is gone.
    Item::SetItemHitHook(nullptr);
    MissionHandler::SetNextUnlockedMissionHook(nullptr);
    delete SaveGameManager::s_pInstance;
}

void InstallMilesTracker()
{
    if (VexaMilesTracker::s_pInstance == nullptr)
        new VexaMilesTracker();
    // Registered once the tracker exists. The service object is static, so removal only withdraws
    // the pointer and never frees it.
    RaceProgressServices::Set(&s_raceServices);
}

void RemoveMilesTracker()
{
    // Withdrawn first, so the race code can no longer reach the tracker through the services when
    // it is deleted.
    RaceProgressServices::Set(nullptr);
    delete VexaMilesTracker::s_pInstance;
}

void LoadVexaMilesParams(ExcelData& table)
{
    // Needs InstallMilesTracker to have run: without a tracker the table is ignored, not kept for
    // one created later.
    if (VexaMilesTracker::s_pInstance != nullptr)
        VexaMilesTracker::s_pInstance->InitialiseVexaMilesParams(table);
}
