/*
 * Supplies the answers the race flow gets while no progress implementation is installed: queries
 * return neutral values and notifications do nothing. Get tests the pointer on each call, so
 * callers need no null check. An implementation that overrides only some methods inherits these
 * bodies for the rest.
 */
#include "race/handler/RaceProgressServices.h"

#include "race/RaceTypes.h"

namespace {

RaceProgressServices g_progressDefaults;
RaceProgressServices* g_pProgressServices = nullptr;

} // namespace

RaceProgressServices& RaceProgressServices::Get()
{
    return g_pProgressServices != nullptr ? *g_pProgressServices : g_progressDefaults;
}

void RaceProgressServices::Set(RaceProgressServices* services) { g_pProgressServices = services; }

// "No time" rather than 0, since 0 would read as a lap nobody could beat.
uint32_t RaceProgressServices::GetBestLapTime(uint32_t) const { return kNoRaceTime; }

void RaceProgressServices::NotifyTrackUsed(uint32_t) {}

void RaceProgressServices::NotifyPlayerUsed(uint32_t) {}

void RaceProgressServices::SetupRaceAchievements() {}

void RaceProgressServices::NotifyLapComplete(Racer*) {}

// Zero miles leave a total unchanged when added to it.
uint32_t RaceProgressServices::UpdateMilesTracker(uint32_t, uint32_t, int32_t) { return 0; }

void RaceProgressServices::UpdateMilesTrackerForGrandPrix(uint32_t, int32_t) {}

void RaceProgressServices::CountTimePlayed() {}

void RaceProgressServices::UpdateRaceEndAchievements() {}

void RaceProgressServices::UpdateSaveGameAtRaceEnd() {}

// The lowest of the difficulties 0 to 2, so still a valid value.
int32_t RaceProgressServices::GetTournamentDifficulty() const { return 0; }

void RaceProgressServices::AddRacePoints(uint32_t) {}

void RaceProgressServices::SetTournamentUnlocked(uint32_t) {}

void RaceProgressServices::SetTournamentResult(uint32_t, uint8_t) {}

void RaceProgressServices::NotifyCupComplete(Racer*, uint32_t, uint32_t) {}

uint32_t RaceProgressServices::GetBestGhostTime(uint32_t) const { return kNoRaceTime; }

void RaceProgressServices::SaveGhostData(const GhostData&, uint32_t) {}

void RaceProgressServices::UpdateBestLap(uint32_t, uint32_t, uint32_t) {}
