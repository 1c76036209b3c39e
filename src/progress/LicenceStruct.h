#pragma once

#include <cstdint>

#include "progress/MissionData.h"

// The records of a player profile. In memory they are plain host
// structures; the stored form, byte for byte, is the save image
// (SaveDataImage.h), written and read field by field.

// m_uFlags of an owned object.
inline constexpr uint32_t kOwned_StaffGhostBeaten = 0x1; // tracks
inline constexpr uint32_t kOwned_Used = 0x2;             // tracks, drivers, music
inline constexpr uint32_t kOwned_Given = 0x4;            // owned without purchase
inline constexpr uint32_t kOwned_Owned = 0x8;
inline constexpr uint32_t kOwned_FirstMilesGiven = 0x10; // tracks: miles for 1st, 2nd, 3rd given
inline constexpr uint32_t kOwned_SecondMilesGiven = 0x20;
inline constexpr uint32_t kOwned_ThirdMilesGiven = 0x40;
inline constexpr uint32_t kOwned_TimeTrialMilesGiven = 0x80;
inline constexpr uint32_t kOwned_Extra = 0x200; // arenas, bonus drivers: outside totals and percentages
inline constexpr uint32_t kOwned_SpecialMoveUsed = 0x400; // drivers
inline constexpr uint32_t kOwned_RaceWon = 0x800;         // drivers
inline constexpr uint32_t kOwned_PersonalBestLap = 0x1000; // tracks

// Bits of a mission's m_uMissionVexaMilesAwarded byte.
enum VexaMilesAwardTypes : uint8_t {
    kFirstPosition = 0x1,
    kSecondPosition = 0x2,
    kThirdPosition = 0x4,
    kDefaultLapTime = 0x8,
    kAAAGrade = 0x10,
    kAAGrade = 0x20,
    kAGrade = 0x40,
    kPerfectGP = 0x80,
};

// The 27 regular tracks: nine themed tracks in three difficulty versions.
enum StageEnums : uint32_t {
    kStagePemberly_Easy,
    kStageDuneCove_Easy,
    kStageGlimmerwave5_Easy,
    kStageCumbio_Easy,
    kStageObt_Easy,
    kStageSprayline_Easy,
    kStageGravemoor_Easy,
    kStageIronSpire_Easy,
    kStageDiceGarden_Easy,
    kStagePemberly_Medium,
    kStageDuneCove_Medium,
    kStageGlimmerwave5_Medium,
    kStageCumbio_Medium,
    kStageObt_Medium,
    kStageSprayline_Medium,
    kStageGravemoor_Medium,
    kStageIronSpire_Medium,
    kStageDiceGarden_Medium,
    kStagePemberly_Hard,
    kStageDuneCove_Hard,
    kStageGlimmerwave5_Hard,
    kStageCumbio_Hard,
    kStageObt_Hard,
    kStageSprayline_Hard,
    kStageGravemoor_Hard,
    kStageIronSpire_Hard,
    kStageDiceGarden_Hard,
    kStageLastValid, // also "not found"
    kINITIALMAXSTAGES = 10,
    kMAXSTAGES = 60,
};

struct BaseOwnedObject {
    uint32_t m_uFlags = 0;
    uint32_t m_uHash = 0; // 0: an empty record
};

// A driver.
struct PlayerInfo : BaseOwnedObject {
    uint32_t m_uTimesUsed = 0;
};

struct BestTime {
    static constexpr uint32_t kNoTime = 0xFFFFFFFFu;

    uint32_t m_uRacerHash = 0;
    uint32_t m_uTime = 0; // 1/4096 of a logic frame
    bool m_bUserSet = false;
};

struct TrackInfo : BaseOwnedObject {
    static constexpr uint32_t kBestLaps = 5;
    static constexpr uint32_t kBestRaces = 9; // 1 to 9 laps, index laps - 1

    BestTime m_BestLap[kBestLaps]; // fastest first
    BestTime m_BestRaces[kBestRaces];
    uint32_t m_uTimesUsed = 0;
};

struct TournamentInfo {
    static constexpr uint8_t kNeverFinished = 255;

    uint32_t m_uNameHash = 0;
    uint8_t m_uBestPosition = kNeverFinished; // from 0
    bool m_bUnlocked = false;
    uint32_t m_uVexaMilesAwarded = 0; // 0x10, 0x20, 0x40: 1st, 2nd, 3rd; 0x100: every race won
};

struct LicenceStruct {
    static constexpr uint32_t kNameChars = 20; // with the terminator
    static constexpr uint32_t kMissions = 99;
    static constexpr uint32_t kPlayersUsed = 30;
    static constexpr uint32_t kTracks = kMAXSTAGES;
    static constexpr uint32_t kGrandPrixPerDifficulty = 8;
    static constexpr uint32_t kTournaments = 3 * kGrandPrixPerDifficulty; // easy, medium, hard blocks
    static constexpr uint32_t kRacers = 30;
    static constexpr uint32_t kMusic = 80;
    static constexpr uint32_t kMovies = 20;
    static constexpr uint32_t kPictures = 100;
    // The online service's profile (1,912 bytes) and ranking data: opaque
    // here, stored as they stand.
    static constexpr uint32_t kOnlineIdBytes = 115120;
    static constexpr uint32_t kMiiCreateIdBytes = 8;

    char m_LicenceName[kNameChars] = {};
    bool m_bBlankLicence = false;
    bool m_bTutorialPlayed = false;
    uint32_t m_hNationality = 0;
    uint32_t m_hPortrait = 0;
    uint32_t m_iWins = 0;
    uint32_t m_iLosses = 0;
    uint32_t m_iDriveTime = 0;
    uint32_t m_iVexaMiles = 0;
    uint32_t m_iNetworkKills = 0;
    uint32_t m_iGamesPlayed = 0;
    uint32_t m_iItemKills = 0;
    uint32_t m_iNumCupsRaced = 0;
    bool m_bMusicPlaylist[kMusic] = {};
    MissionData m_MissionData[kMissions];
    uint32_t m_uPlayersUsedHashes[kPlayersUsed] = {};
    TrackInfo m_TrackInfo[kTracks];
    TournamentInfo m_Tournaments[kTournaments];
    PlayerInfo m_RacerInfo[kRacers];
    BaseOwnedObject m_MusicInfo[kMusic];
    BaseOwnedObject m_MovieInfo[kMovies];
    BaseOwnedObject m_PictureInfo[kPictures];
    uint8_t m_iLicenceColour = 0;
    uint32_t m_iTimePlayed = 0;
    uint32_t m_iVexaMilesCash = 0;
    uint32_t m_iRacePoints = 0;
    uint32_t m_iSoloEvents = 0;
    uint32_t m_iSoloWins = 0;
    uint32_t m_iGroupEvents = 0;
    uint32_t m_iGroupWins = 0;
    uint32_t m_iRacesPlayed = 0;
    uint32_t m_iTimeTrialsPlayed = 0;
    uint32_t m_iMissionsPlayed = 0;
    uint32_t m_iOtherEventsPlayed = 0;
    uint32_t m_iDistanceTravelled = 0;
    uint32_t m_iLongestDrift = 0;   // logic frames
    uint32_t m_iLongestWheelie = 0; // logic frames
    uint32_t m_iLongestJump = 0;    // whole units
    uint32_t m_iNumTricksPerformed = 0;
    uint32_t m_iItemsCollectedCount = 0;
    uint32_t m_iOpponentHits = 0;
    uint32_t m_iItemsUsed = 0;
    uint32_t m_iGimmicksDestroyed = 0;
    uint32_t m_iHighSpeedStartCounter = 0;
    bool m_bGPCreditsPlayed = false;
    bool m_bMissionCreditsPlayed = false;
    uint8_t m_uFirstTimeFlags = 0;
    uint8_t m_uMissionVexaMilesAwarded[kMissions] = {};
    uint8_t m_iMiiDatabaseIndex = 0;
    uint8_t m_iMiiDatabase = 0;
    uint8_t m_OnlineId[kOnlineIdBytes] = {};
    uint8_t m_iMiiCreateId[kMiiCreateIdBytes] = {};
};
