#pragma once

#include <cstdint>

class GhostData;
class Racer;

// What the race flow asks of the player's progress: the save data's best
// laps, the miles, the tournaments and the achievements. Progress lives
// above the race flow, so it installs an implementation at start-up; until
// then no best lap is on record and nothing is reported.
class RaceProgressServices {
public:
    virtual ~RaceProgressServices() = default;

    // The services in force: the installed ones, else these defaults.
    static RaceProgressServices& Get();
    // Installs `services` (null restores the defaults); not owned.
    static void Set(RaceProgressServices* services);

    // The current profile's best lap (record 0) on the track whose set-up
    // has this unique name hash, in race time; 0xFFFFFFFF for none.
    virtual uint32_t GetBestLapTime(uint32_t trackHash) const;
    // The race will be on the track whose name hashes to `trackHash` (not
    // an arena): the track-used achievement event.
    virtual void NotifyTrackUsed(uint32_t trackHash);
    // A person drives the racer set-up `racerHash` in the race: the profile
    // records the driver used and the achievements hear of it.
    virtual void NotifyPlayerUsed(uint32_t racerHash);
    // A race has been set up: the achievements prepare for it.
    virtual void SetupRaceAchievements();
    // `racer` has completed a lap: the lap-complete achievement event.
    virtual void NotifyLapComplete(Racer* racer);
    // The race is over: the miles tracker takes racer `racerId`'s place
    // (-1 when it did not finish) in a race of miles kind `raceType`;
    // returns the miles the race earned (0 without a tracker).
    virtual uint32_t UpdateMilesTracker(uint32_t racerId, uint32_t raceType, int32_t place);
    // A cup race is over: racer `racerId`'s miles of it (`place` its final
    // place, -1 when it did not finish) wait for the cup's last race.
    virtual void UpdateMilesTrackerForGrandPrix(uint32_t racerId, int32_t place);
    // One more logic step spent racing, for the current profile's time
    // played.
    virtual void CountTimePlayed();
    // The achievements that the end of a race decides.
    virtual void UpdateRaceEndAchievements();
    // After the miles: the master player's race time (outside the mission
    // pyramid's missions) and its longest drift, wheelie and jump and its
    // stunts offered to the current profile's records.
    virtual void UpdateSaveGameAtRaceEnd();

    // --- tournaments -------------------------------------------------------------
    // The current profile's tournament difficulty, 0 to 2.
    virtual int32_t GetTournamentDifficulty() const;
    // The current profile's race points grow by `points`.
    virtual void AddRacePoints(uint32_t points);
    // Recorded for the current profile at its tournament difficulty: a cup
    // unlocked, and the player's final leaderboard place in a cup (0 first).
    virtual void SetTournamentUnlocked(uint32_t tournamentHash);
    virtual void SetTournamentResult(uint32_t tournamentHash, uint8_t place);
    // A human racer completed cup `tournamentHash`: its leaderboard place
    // in bits 0-3, 0x10 when the player won every race.
    virtual void NotifyCupComplete(Racer* racer, uint32_t flags, uint32_t tournamentHash);

    // The time-trial ghost saved for the track: its best lap in race time,
    // 0xFFFFFFFF for none; storing `ghost`'s clip in its place; and a lap
    // offered to the current profile's best laps on the track.
    virtual uint32_t GetBestGhostTime(uint32_t trackHash) const;
    virtual void SaveGhostData(const GhostData& ghost, uint32_t trackHash);
    virtual void UpdateBestLap(uint32_t trackHash, uint32_t lapTime, uint32_t racerHash);
};
