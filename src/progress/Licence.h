#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "progress/LicenceStruct.h"
#include "progress/SaturatingAdd.h"

struct AchievementProgress;

// Which missions a completion requirement covers.
enum MissionTypeRequired : int32_t {
    kMissionType_Any = 0,
    kMissionType_AllStarring = 1,
    kMissionType_AllStandard = 2,
    kMissionType_All = 3,
    kMissionType_Specific = 4,
};

// The counts every profile shares: taken by the first InitialiseLicence of
// the run, since every profile is built from the same tables. Records are
// entered in table order, so records 0 to m_uNumTracks - 1 are the regular
// tracks with the arenas after them, and drivers 0 to m_uNumRacers - 1 the
// regular drivers with the bonus drivers after them.
struct StaticLicenceData {
    uint32_t m_uNumRacers = 0;        // regular drivers
    uint32_t m_uNumInitialRacers = 0; // of those, owned from the start
    uint32_t m_uNumTotalRacers = 0;   // regular and bonus drivers
    uint32_t m_uNumTracks = 0;        // regular tracks
    uint32_t m_uNumTotalTracks = 0;   // regular tracks and arenas
    uint32_t m_uNumInitialTracks = 0;
    uint32_t m_uNumMissions = 0;
    uint32_t m_uNumGrandPrix = 0;
    uint32_t m_uNumMusicItems = 0;
    uint32_t m_uNumInitialMusicItems = 0;
    uint32_t m_uNumPictureItems = 0;
    uint32_t m_uNumInitialPictureItems = 0;
    uint32_t m_uNumMovieItems = 0;
    uint32_t m_uNumInitialMovieItems = 0;
    bool m_bInitialised = false;
    bool m_bIsFinalRound = false;
};

// One player profile: everything the game records about a player.
class Licence {
public:
    // The default name of a new profile in each of the resource manager's
    // languages (empty where the game has none).
    static const char* DefaultPlayerName(uint32_t language);

    void Init() {}
    void ReInit() { InitialiseLicence(); }
    // Rebuilds the profile blank from the tuning tables: name, owned
    // drivers, tracks, music, pictures and movies from the shop list and the
    // racer and track tables, mission records, grand prix; every statistic
    // zero.
    void InitialiseLicence();

    // Applies the developer option "cmdline_miss_unlock" (n, from 3) after a
    // load: the first n missions unlocked with rank A, the three after them
    // unlocked and just unlocked (never the last mission).
    void UpdateAfterLoad();

    // The mission record a new profile has at pyramid position `position`:
    // its mission's, locked unless the pyramid opens it at once; past the
    // pyramid, a record of no mission (hash 0), unlocked.
    static MissionData NewMissionRecord(uint32_t position);
    // After a load: record i holds the mission of pyramid position i, as a
    // new profile's records do. A record that names a mission elsewhere
    // moves to its mission's place; one of a mission the pyramid does not
    // have, or a second of one mission, gives way, and a mission without a
    // record gets a new one; a mission the pyramid opens from the start is
    // unlocked. Each record changed adds a line to `lines`,
    // which names it with `name` ("m_Licence[2]"). Nothing without a
    // pyramid.
    void MatchMissionRecordsToPyramid(const char* name, std::vector<std::string>& lines);

    // --- identity ---------------------------------------------------------
    // Cut at 19 characters.
    void SetLicenceName(const char* name);
    // This console reports no user name: the stored name.
    const char* GetLicenceName() const { return m_LicenceData.m_LicenceName; }
    void SetLicenceIsBlank(bool blank) { m_LicenceData.m_bBlankLicence = blank; }
    void SetTutorialPlayed(bool played) { m_LicenceData.m_bTutorialPlayed = played; }
    bool GetTutorialPlayed() const { return m_LicenceData.m_bTutorialPlayed; }
    // Passed on to the online layer for the current profile.
    void SetLicenceNationality(uint32_t nationality);
    // This console reports no country: the stored nationality.
    uint32_t GetLicenceNationality() const { return m_LicenceData.m_hNationality; }
    void SetLicencePortrait(uint32_t portrait) { m_LicenceData.m_hPortrait = portrait; }
    uint32_t GetLicencePortrait() const { return m_LicenceData.m_hPortrait; }
    void SetLicenceGPCreditsPlayed(bool played) { m_LicenceData.m_bGPCreditsPlayed = played; }
    void SetLicenceMissionCreditsPlayed(bool played) { m_LicenceData.m_bMissionCreditsPlayed = played; }
    void SetFirstTimeFlag(uint8_t flags) { m_LicenceData.m_uFirstTimeFlags |= flags; }
    bool GetFirstTimeFlag(uint8_t flags) const { return (m_LicenceData.m_uFirstTimeFlags & flags) != 0; }
    void SetLicenceMiiDatabaseIndex(uint8_t index) { m_LicenceData.m_iMiiDatabaseIndex = index; }
    uint8_t GetLicenceMiiDatabaseIndex() const { return m_LicenceData.m_iMiiDatabaseIndex; }
    void SetLicenceMiiDatabase(uint8_t database) { m_LicenceData.m_iMiiDatabase = database; }
    uint8_t GetLicenceMiiDatabase() const { return m_LicenceData.m_iMiiDatabase; }
    void SetLicenceMiiCreateId(const uint8_t* id);
    const uint8_t* GetLicenceMiiCreateId() const { return m_LicenceData.m_iMiiCreateId; }
    void SetLicenceDistanceTravelled(uint32_t distance) { m_LicenceData.m_iDistanceTravelled = distance; }
    uint32_t GetLicenceTrophyAwarded(uint32_t) const { return 0; }
    uint32_t GetLicenceTrophyProgress() const { return 0; }
    uint32_t GetLicenceDriversPercentageUnlocked() const { return 0; }
    uint32_t GetLicenceTracksPercentageUnlocked() const { return 0; }

    // --- statistics -------------------------------------------------------
    uint32_t GetLicenceVexaMiles() const { return m_LicenceData.m_iVexaMiles; }
    uint32_t GetLicenceVexaMilesCash() const { return m_LicenceData.m_iVexaMilesCash; }
    uint32_t GetLicenceTimePlayed() const { return m_LicenceData.m_iTimePlayed; }
    uint32_t GetLicenceRacePoints() const { return m_LicenceData.m_iRacePoints; }
    uint32_t GetLicenceSoloEvents() const { return m_LicenceData.m_iSoloEvents; }
    uint32_t GetLicenceSoloWins() const { return m_LicenceData.m_iSoloWins; }
    uint32_t GetLicenceGroupEvents() const { return m_LicenceData.m_iGroupEvents; }
    uint32_t GetLicenceGroupWins() const { return m_LicenceData.m_iGroupWins; }
    uint32_t GetLicenceRacesPlayed() const { return m_LicenceData.m_iRacesPlayed; }
    uint32_t GetLicenceTimeTrialsPlayed() const { return m_LicenceData.m_iTimeTrialsPlayed; }
    uint32_t GetLicenceMissionsPlayed() const { return m_LicenceData.m_iMissionsPlayed; }
    uint32_t GetLicenceOtherEventsPlayed() const { return m_LicenceData.m_iOtherEventsPlayed; }
    uint32_t GetLicenceDistanceTravelled() const { return m_LicenceData.m_iDistanceTravelled; }
    uint32_t GetLicenceLongestDrift() const { return m_LicenceData.m_iLongestDrift; }
    uint32_t GetLicenceLongestWheelie() const { return m_LicenceData.m_iLongestWheelie; }
    uint32_t GetLicenceLongestJump() const { return m_LicenceData.m_iLongestJump; }
    uint32_t GetLicenceNumTricksPerformed() const { return m_LicenceData.m_iNumTricksPerformed; }
    uint32_t GetLicenceItemsCollectedCount() const { return m_LicenceData.m_iItemsCollectedCount; }
    uint32_t GetLicenceOpponentHits() const { return m_LicenceData.m_iOpponentHits; }
    uint32_t GetLicenceItemsUsed() const { return m_LicenceData.m_iItemsUsed; }
    uint32_t GetLicenceGimmicksDestroyed() const { return m_LicenceData.m_iGimmicksDestroyed; }
    uint32_t GetNumNetworkKills() const { return m_LicenceData.m_iNetworkKills; }
    uint32_t GetNumItemKills() const { return m_LicenceData.m_iItemKills; }

    void IncrementNetworkKills() { CountOne(m_LicenceData.m_iNetworkKills); }
    void IncrementItemKills() { CountOne(m_LicenceData.m_iItemKills); }
    void IncrementOpponentHits() { CountOne(m_LicenceData.m_iOpponentHits); }
    // Counts a special move started.
    void IncrementValtorMoves() { CountOne(m_LicenceData.m_iItemsUsed); }
    void IncrementItemsCollected() { CountOne(m_LicenceData.m_iItemsCollectedCount); }
    void IncrementGimmicksDestroyed() { CountOne(m_LicenceData.m_iGimmicksDestroyed); }
    void ClearHighSpeedStartCounter() { m_LicenceData.m_iHighSpeedStartCounter = 0; }
    void UpdateNumTricks(uint32_t n) { m_LicenceData.m_iNumTricksPerformed = SaturatingAdd(m_LicenceData.m_iNumTricksPerformed, n); }
    // Each keeps the greater: the jump in whole units, the drift and the
    // wheelie turned from seconds into logic frames.
    void UpdateLongestJump(float length);
    void UpdateLongestDrift(float seconds);
    void UpdateLongestWheelie(float seconds);
    // A greater total adds the difference to the spendable miles; the total
    // is stored either way.
    void SetLicenceVexaMiles(uint32_t total);
    void SetLicenceVexaMilesCash(uint32_t cash) { m_LicenceData.m_iVexaMilesCash = cash; }
    // An event finished, by the scripts' event kind (1 race, 2 time trial, 3
    // mission, 5 a race of a group game).
    void SetLicenceSingleEventPlayed(int32_t kind, bool won);
    void SetLicenceGroupEventPlayed(int32_t kind, bool won);

    // --- ownership, use and wins ------------------------------------------
    // Every record of the family with the hash: given sets 0x4 first; owned
    // sets 0x8, not owned clears 0x8 and 0x4.
    void SetLicenceDriverOwned(uint32_t hash, bool owned, bool given);
    void SetLicenceStageOwned(uint32_t hash, bool owned, bool given); // regular tracks
    void SetLicenceMusicOwned(uint32_t hash, bool owned, bool given);
    void SetLicenceMovieOwned(uint32_t hash, bool owned, bool given);
    void SetLicencePictureOwned(uint32_t hash, bool owned, bool given);
    // Owned bit of the first record with the hash (tracks: arenas included).
    bool GetLicenceDriverOwned(uint32_t hash) const;
    bool GetLicenceStageOwned(uint32_t hash) const;
    bool GetLicenceMusicOwned(uint32_t hash) const;
    bool GetLicenceMovieOwned(uint32_t hash) const;
    bool GetLicencePictureOwned(uint32_t hash) const;

    void SetRacerUsed(uint32_t hash);
    void SetTrackUsed(uint32_t hash);
    void SetMusicUsed(uint32_t hash);
    void SetLicenceTrackUsed(uint32_t hash);
    void SetLicenceRacerUsed(uint32_t) {}
    void SetLicenceRacerWon(uint32_t hash);
    bool AllTracksUsed() const;
    bool AllRacersUsed() const;
    uint32_t GetNumTracksUsed() const;
    uint32_t GetNumMusicUsed() const;
    uint32_t GetLicenceRacerUsed(uint32_t hash) const;
    uint32_t GetLicenceFavouriteRacer() const;
    uint32_t GetLicenceFavouriteTrack() const;
    uint32_t GetLicenceRacersThatHaveWon() const;
    // Marks the regular driver's special move used; true once every regular
    // driver's is.
    bool UpdateRacerZentrixMoveUsed(uint32_t hash);
    uint32_t GetLicenceNumRacerZentrixMovesUsed() const;

    // --- missions -----------------------------------------------------------
    void SetLicenceMissionUnlocked(uint32_t hash, bool unlocked);
    bool GetLicenceMissionUnlocked(uint32_t hash) const;
    // False above 98.
    bool GetLicenceMissionUnlockedFromIndex(uint32_t index) const;
    bool GetLicenceMissionJustUnlocked(uint32_t hash) const;
    // Record indices, -1 when none.
    int32_t GetLicenceMissionFirstUnplayed() const;
    int32_t GetLicenceMissionLastUnplayed() const;
    int32_t GetLicenceMissionLastPlayed() const;
    // 6 (E) for a mission the profile lacks.
    uint8_t GetLicenceMissionRank(uint32_t hash) const;
    void UpdateMissionScore(uint32_t hash, uint32_t rank, float score);
    // Completion to `rank` (0 AAA best) of the missions `type` covers.
    bool AllMissionsCompleteToRank(uint8_t rank, MissionTypeRequired type, uint32_t hash) const;
    bool GetNumMissionsCompleteToRank(uint8_t rank, MissionTypeRequired type, uint32_t hash,
                                      AchievementProgress* progress) const;

    // --- grand prix (difficulty 0 easy, 1 medium, 2 hard; negative: all
    // three where a change allows it; above 2: nothing, or the neutral
    // answer) --------------------------------------------------------------
    void SetLicenceTournamentUnlocked(uint32_t hash, int32_t difficulty, bool);
    void SetTournamentResult(uint32_t hash, int32_t difficulty, uint8_t position);
    // The block's first record when none has the hash.
    const TournamentInfo& GetLicenceTournamentInfo(uint32_t hash, int32_t difficulty) const;
    uint8_t GetLicenceTournamentBestPosition(uint32_t hash, int32_t difficulty) const;
    int32_t GetLicenceTournamentFirstUnplayed(int32_t difficulty) const;
    int32_t GetLicenceTournamentLastUnplayed(int32_t difficulty) const;
    bool IsProperGP(uint32_t hash) const;
    // From the setting "GameSetup.Difficulty".
    static int32_t GetTournamentDifficultyFromHash();

    // --- best times ---------------------------------------------------------
    void UpdateBestLap(uint32_t track, uint32_t time, uint32_t racer);
    void UpdateBestRaceTime(uint32_t track, uint32_t time, uint32_t racer, uint32_t laps);
    // Track record 0's entry for an unknown track; an index outside 0-4 (laps
    // outside 1-9, or an unknown track for race times) gives the empty entry.
    const BestTime& GetBestLap(uint32_t track, uint32_t index) const;
    const BestTime& GetBestRaceTime(uint32_t track, uint32_t laps) const;
    uint32_t GetLicenceNumPersonalBests() const;
    bool GetLicencePersonalBestAchieved(bool all) const;
    void SetLicenceTimeTrialBeaten(uint32_t hash);
    bool GetLicenceTimeTrialBeaten(uint32_t hash) const;
    // The position among the regular tracks; kStageLastValid when none.
    uint32_t StageHashToIndex(uint32_t hash) const;

    // --- miles awards given (each only once) -------------------------------
    // A track, grand prix or mission the profile lacks: false, nothing set.
    bool GetLicenceAwardedVexaMilesForTrack(uint32_t hash, uint32_t flags) const;
    void SetLicenceAwardedVexaMilesForTrack(uint32_t hash, uint32_t flags);
    bool GetLicenceGPAwardedVexaMiles(uint32_t hash, int32_t difficulty, uint32_t flags) const;
    void SetLicenceGPAwardedVexaMiles(uint32_t hash, int32_t difficulty, uint32_t flags, bool set);
    bool GetLicenceMissionAwardedVexaMiles(uint32_t hash, VexaMilesAwardTypes type) const;
    void SetLicenceMissionAwardedVexaMiles(uint32_t hash, VexaMilesAwardTypes type, bool set);

    // --- percentages (0 when the tables give nothing to count) -------------
    uint32_t GetLicenceMissionPercentageUnlocked() const;
    uint32_t GetLicenceGrandPrixPercentageUnlocked() const;
    uint32_t GetLicenceTimeTrialPercentageBeaten() const;
    uint32_t GetLicencePercentageUnlocked() const;
    bool GetLicenceShoppingProgress(AchievementProgress* progress) const;
    bool GetLicenceAreAllItemsPurchased(uint32_t) const;

    LicenceStruct* GetLicenceData() { return &m_LicenceData; }
    const LicenceStruct* GetLicenceData() const { return &m_LicenceData; }
    bool GetLicenceIsBlank() const { return m_LicenceData.m_bBlankLicence; }

    static uint32_t GetNumRacers() { return ms_Shared.m_uNumRacers; }
    static uint32_t GetNumTracks() { return ms_Shared.m_uNumTracks; }
    static uint32_t GetNumMissions() { return ms_Shared.m_uNumMissions; }
    static uint32_t GetNumMusic() { return ms_Shared.m_uNumMusicItems; }
    static bool GetIsFinalRoundofGP() { return ms_Shared.m_bIsFinalRound; }
    static const StaticLicenceData& GetSharedCounts() { return ms_Shared; }
    // Forgets the counts: the next InitialiseLicence takes them again from
    // the tables.
    static void ResetSharedCounts() { ms_Shared = StaticLicenceData(); }

    LicenceStruct m_LicenceData;

private:
    // Purchased items (owned, neither given nor extra) and those on sale.
    uint32_t GetNumPurchased() const;
    static uint32_t GetNumPurchasable();
    uint32_t GetNumMissionsAtSuccess() const;
    uint32_t GetNumGrandPrixPlaced() const;

    static StaticLicenceData ms_Shared;
};
