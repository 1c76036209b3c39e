#pragma once

#include <cstdint>

#include "progress/LicenceStruct.h"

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
    static StaticLicenceData ms_Shared;
};
