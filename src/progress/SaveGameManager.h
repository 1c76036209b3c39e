#pragma once

#include <cstdint>

#include "race/EventTimer.h"

struct AchievementProgress;
struct BestTime;
class GhostData;
class Item;
class Racer;

// The one way the running game reads and changes a player's progress: every
// operation works on the current profile of the save image in memory and
// never touches storage.
class SaveGameManager {
public:
    SaveGameManager();
    ~SaveGameManager();
    SaveGameManager(const SaveGameManager&) = delete;
    SaveGameManager& operator=(const SaveGameManager&) = delete;

    static SaveGameManager* s_pInstance;

    // --- save and load ------------------------------------------------------
    // The time played goes into the current profile.
    void UpdateLicenceBeforeSave();
    // Takes over the current profile after a load or a change of profile:
    // its grand prix unlocks, its after-load update, its audio and display
    // options and its time played.
    void UpdateGameAfterLoad();
    // UpdateLicenceBeforeSave, then, with autosave on, asks the memory-card
    // script to save. The request is lost when that script is not running.
    void ForceSave();
    // Whether the grand-prix credits are due, when asked: exactly six grand
    // prix won, the final round of one just played and the credits not yet
    // played.
    bool ShouldPlayCredits(bool asked) const;

    // The first mission record that is not unlocked is unlocked and flagged
    // just unlocked; its name hash, 0 when every record is unlocked.
    uint32_t UnlockNextMission();
    bool IsNextMissionToUnlockTheLast() const;
    // The unlocked missions, from the first up to the first locked one,
    // whose best rank is worse than `rank`.
    uint32_t GetNumMissionsUnlockedBelowSuccessLevel(uint8_t rank) const;
    // The mission to offer after `missionHash`: after its record, wrapping,
    // the first just-unlocked one, else the first unlocked one not yet done
    // to rank A, else the first unlocked one; 0 when none.
    uint32_t GetNextUnlockedMission(uint32_t missionHash) const;
    void ClearMissionJustUnlockedFlags(uint32_t missionHash);
    // A finished mission's result into its record (MissionData::Synchronise).
    void UpdateMissionScore(uint32_t missionHash, uint32_t rank, float score);

    // The profile values the scripts query by key, of profile `licence`
    // (negative: the current one). Only the race points can be set; other
    // keys change nothing and read as 0.
    enum eSAVE_DATA_QUERY : uint32_t {
        SD_LICENCE_RACE_POINTS = 33,
        SD_LICENCE_TOTAL_SOLO_EVENTS = 44,
        SD_LICENCE_TOTAL_GROUP_EVENTS = 46,
        SD_LICENCE_TOTAL_RACES_PLAYED = 48,
    };
    void SetLicenceValue(uint32_t key, int32_t value, int32_t licence);
    int32_t GetLicenceValue(uint32_t key, int32_t licence) const;

    uint32_t GetVexaMiles() const;
    // Also raises the spendable balance by any increase.
    void SetVexaMiles(uint32_t total);
    void UpdateMilesTravelled(uint32_t distance);
    // Entry 0 is the best lap; no time is BestTime::kNoTime.
    const BestTime& GetBestLap(uint32_t track, uint32_t index) const;

    // The current profile's record of completed achievements (one byte per
    // slot) into both arrays; and the achieved flags back into it.
    static void TransferAchievementsFromSaveGame(uint8_t* achieved, uint8_t* written);
    static void TransferAchievementsToSaveGame(const uint8_t* achieved, const uint8_t* written);

    // --- what the achievements count in the profile -------------------------
    // A gimmick counts when the racer that launched the item that destroyed
    // it is the primary local human (see IsPrimaryLocalHuman).
    void GimmickDestroyed(const Item* item);
    // A racer counts for the current profile only when a local human drives
    // it with the master controller; null never counts.
    static bool IsPrimaryLocalHuman(const Racer* racer);
    // A special move started by the racer counts for the profile only when
    // a person plays it here with the master controller.
    void IncrementValtorMoves(const Racer* racer);
    // The racer hit an opponent with weapon `weapon`: counted once a weapon
    // (the last ten weapons are remembered; 0 never counts), when it is that
    // racer's.
    void OpponentHit(const Racer* racer, uint32_t weapon);
    // An item the racer picked up, counted when it is the primary local
    // human's.
    void IncrementItemsCollected(const Racer* racer);
    void IncrementNetworkKills();
    uint32_t GetNumNetworkKills() const;
    void IncrementItemKills();
    uint32_t GetNumItemKills() const;
    void ClearHighSpeedStartCounter();
    uint32_t GetHighSpeedStartCounter() const;
    // The new count.
    uint32_t IncHighSpeedStartCounter();
    // True once every regular driver's special move has been used.
    bool UpdateRacerZentrixMoveUsed(uint32_t racerHash);
    // On every regular track (`all`) or on any.
    bool PersonalBestAchieved(bool all) const;
    void UpdateStaffGhostBeaten(uint32_t trackHash);
    bool AllStaffGhostsBeaten() const;
    // Marks the track used; true once every regular track has been.
    bool UpdateTracksUsed(uint32_t trackHash);
    // Marks the driver used; once every driver has been, the achievements
    // hear of it.
    void UpdatePlayersUsed(uint32_t racerHash);
    bool GetTracksUsedProgress(AchievementProgress* progress) const;
    // Drivers that have won a race, of the regular drivers.
    bool GetPlayersUsedProgress(AchievementProgress* progress) const;
    bool GetShoppingProgress(AchievementProgress* progress) const;
    // Marks the grand prix won at the current difficulty; the grand prix
    // won at any difficulty.
    uint32_t UpdateTournamentsWon(uint32_t grandPrixHash);
    uint32_t GetTournamentsWon() const;
    // The new count of grand prix taken part in.
    uint32_t UpdateTournamentsParticipatedIn();
    uint32_t GetTournamentsParticipatedIn() const;

    // The time-trial ghost slot of a regular track (shared by every
    // profile). A track without a slot reads no time and saves nothing.
    // The best lap of the slot's clip: 0xFFFFFFFF without a stored ghost
    // (no header, no race time, or no lap time in it).
    uint32_t GetBestGhostTime(uint32_t track) const;
    // Stores `ghost`'s clip and racer in the track's slot; a ghost without a
    // clip leaves the slot as it was.
    void SaveGhostData(const GhostData& ghost, uint32_t track);
    // The slot's stored clip: whether there is one, its racer's set-up hash,
    // its bytes (null for a track without a slot) and their count.
    bool GetGhostClipExists(uint32_t track) const;
    uint32_t GetGhostClipRacerName(uint32_t track) const;
    const uint8_t* GetGhostClipData(uint32_t track) const;
    uint32_t GetGhostClipDataSize(uint32_t track) const;

    // Logic steps spent racing: m_uTime only; kept in the profile across
    // saves.
    EventTimer m_TimePlayedTimer;

private:
    static constexpr uint32_t kWeaponRing = 10;
    uint32_t m_aWeaponRing[kWeaponRing] = {};
    uint32_t m_uWeaponCounter = 0;
};
