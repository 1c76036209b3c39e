#pragma once

#include <cstdint>
#include <memory>

class ExcelData;
struct VexaMilesEvent;

// The game types whose payment rules the "Miles" sheet gives, one column each.
enum VexaMilesGameTypes : uint32_t {
    VMGT_GrandPrix = 0,
    VMGT_SingleRace = 1,
    VMGT_TimeTrial = 2,
    VMGT_SplitScreen = 3,
    VMGT_Online = 4,
    VMGT_Mission = 5,
    VMGT_NumGameTypes = 6,
};

// The payment rules of one game type.
struct VexaMilesSetup {
    uint32_t m_uPositionBonus[3] = {};
    uint32_t m_uDifficultyBonus[3] = {};
    uint32_t m_uMissionRankingBonus[3] = {};
    uint32_t m_uNoItems = 0;
    uint32_t m_uOpponentsWithItems = 0;
    uint32_t m_uWinWithBestLap = 0;
    uint32_t m_uWinWithoutFallingOff = 0;
    uint32_t m_uWinWithNoHit = 0;
    uint32_t m_uWinWithNoDrift = 0;
    uint32_t m_uWinWithABoost = 0;
    float m_fMilesMultiplier = 0.0f;
    uint32_t m_uPositionMultiplier = 0;
    uint32_t m_uGhostTimeBonus = 0;
    uint32_t m_uPBBonus = 0;
    uint32_t m_uItemHitsRequired = 0;
};

// The breakdown of the last payment, which the results screens show.
struct VexaMilesStruct {
    uint32_t m_uCurrentTotalMiles = 0;
    uint32_t m_uNewTotalMiles = 0;
    uint32_t m_uRaceTotalMiles = 0;
    uint32_t m_uDistanceTraveled = 0;
    uint32_t m_uDifficultyBonus = 0;
    uint32_t m_uPosition_bonus = 0;
    uint32_t m_uGrand_prix_bonus = 0;
    uint32_t m_uGhost_bonus = 0;
    uint32_t m_uPersonalBest_bonus = 0;
    uint32_t m_uStar_points = 0;
    uint32_t m_uStar_mission_bonus = 0;
    uint32_t m_uOnlineMiles = 0;
};

struct VexaMilesLicenceColour {
    uint32_t m_uColourHash = 0;
    uint32_t m_uMilesRequired = 0;
    uint32_t m_uLicenceImageHash = 0;
};

// Pays the in-game currency for an event from the rules of the miles
// table, writes the new total into the current profile and keeps the
// breakdown; also maps a total to the profile's licence colour.
class VexaMilesTracker {
public:
    // The race type codes the race flow passes.
    enum RaceType : uint32_t {
        kSingleRace = 0,
        kTimeTrial = 1,
        kGrandPrixRace = 2,
        kSplitScreen = 3,
        kMission = 4,
    };

    VexaMilesTracker();
    ~VexaMilesTracker();
    VexaMilesTracker(const VexaMilesTracker&) = delete;
    VexaMilesTracker& operator=(const VexaMilesTracker&) = delete;

    static VexaMilesTracker* s_pInstance;

    // Reads the "Miles" and "LicenceColours" sheets; a missing sheet pays
    // nothing or gives no colours.
    void InitialiseVexaMilesParams(const ExcelData& table);
    // A cup race adds its distance, position and difficulty miles to the
    // cup's, which the cup's last race pays (race type kGrandPrixRace).
    void UpdateMilesTrackerForGrandPrix(const VexaMilesEvent& event);
    // Pays the event of race type `raceType` through the game-progress
    // facade; returns the miles the event earned.
    uint32_t UpdateMilesTracker(const VexaMilesEvent& event, uint32_t raceType);

    VexaMilesStruct GetMiles() const { return sVexaMiles; }
    uint32_t GetLicenceColourForMiles(uint32_t miles) const;
    uint32_t GetLicenceImageHashForMiles(uint32_t miles) const;
    const VexaMilesSetup& GetSetup(VexaMilesGameTypes type) const { return m_VexaMilesSetup[type]; }

    // The mission just finished, whose rank awards the next payment marks.
    void SetMissionHash(uint32_t hash) { m_uMissionHash = hash; }
    // The player made a boost start good enough for the high-speed-start
    // achievement: the next payment's winner earns its bonus.
    void SetBoostStart() { m_bBoostStart = true; }

private:
    const VexaMilesLicenceColour* ColourForMiles(uint32_t miles) const;
    void ReadMilesSheet(const ExcelData& table);
    void ReadLicenceColours(const ExcelData& table);
    uint32_t WinnerBonus(const VexaMilesEvent& event, const VexaMilesSetup& setup, bool cleanRaceBonuses) const;
    // The cup bonus of a person placed in the top three of a finished cup,
    // once per cup and difficulty; then the cup's own miles are paid.
    void PayCup(const VexaMilesEvent& event, const VexaMilesSetup& setup);

    VexaMilesStruct sVexaMiles;
    std::unique_ptr<VexaMilesLicenceColour[]> m_pVexaMilesLicenceColours;
    uint32_t m_uNumVexaMilesLicenceColours = 0;
    VexaMilesSetup m_VexaMilesSetup[VMGT_NumGameTypes];
    uint32_t m_uStarPointsMultiplier = 0;
    uint32_t m_uGPPerfectBonus = 0;
    uint32_t m_uMissionHash = 0;
    bool m_bBoostStart = false;
    // The cup so far: cleared when it is paid or another event is.
    uint32_t m_uGrandPrixMiles = 0;
    uint32_t m_uGrandPrixPositionBonus = 0;
    uint32_t m_uGrandPrixRaceDifficultyBonus = 0;
};
