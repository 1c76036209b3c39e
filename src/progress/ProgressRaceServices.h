#pragma once

#include "race/handler/RaceProgressServices.h"

class ExcelData;
class Racer;
struct VexaMilesEvent;

// The race flow's questions answered by the current profile, its payment
// made by the miles tracker and its achievement events.
class ProgressRaceServices final : public RaceProgressServices {
public:
    uint32_t GetBestLapTime(uint32_t trackHash) const override;
    void NotifyTrackUsed(uint32_t trackHash) override;
    void NotifyPlayerUsed(uint32_t racerHash) override;
    void SetupRaceAchievements() override;
    void NotifyLapComplete(Racer* racer) override;
    uint32_t UpdateMilesTracker(uint32_t racerId, uint32_t raceType, int32_t place) override;
    void UpdateMilesTrackerForGrandPrix(uint32_t racerId, int32_t place) override;
    void CountTimePlayed() override;
    void UpdateRaceEndAchievements() override;
    void UpdateSaveGameAtRaceEnd() override;
    int32_t GetTournamentDifficulty() const override;
    void AddRacePoints(uint32_t points) override;
    void SetTournamentUnlocked(uint32_t tournamentHash) override;
    void SetTournamentResult(uint32_t tournamentHash, uint8_t place) override;
    void NotifyCupComplete(Racer* racer, uint32_t flags, uint32_t tournamentHash) override;
    uint32_t GetBestGhostTime(uint32_t trackHash) const override;
    void SaveGhostData(const GhostData& ghost, uint32_t trackHash) override;
    void UpdateBestLap(uint32_t trackHash, uint32_t lapTime, uint32_t racerHash) override;

    // What racer `racerId` of the running race did, for its payment.
    static VexaMilesEvent MilesEventOf(uint32_t racerId, int32_t place);
};

// Makes the game-progress facade; the miles tracker and the race's services
// follow the race manager. Each Remove undoes its Install.
void InstallGameProgress();
void RemoveGameProgress();
void InstallMilesTracker();
void RemoveMilesTracker();
// The miles table is fixed up: the tracker reads its rules.
void LoadVexaMilesParams(ExcelData& table);

// The player's longest drift, wheelie and jump and its stunt count offered
// to the current profile's records, each keeping the best.
void OfferPlayerRecords(const Racer& player);
