#include "progress/VexaMilesTracker.h"

#include <gtest/gtest.h>

#include <string>

#include "../framework/TTYCapture.h"
#include "ProfileFixture.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "progress/ProgressOnlineHooks.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesEvent.h"

namespace {

// Each value differs, so a row read into the wrong field shows.
const char* const kMiles = R"(
name,                        SingleRace:uint, TimeTrial:uint, Mission:uint, Bogus:uint
DistanceMultiplier:float,    0.5,             0.25,           0.1,          9
PositionMultiplier,          3,               0,              0,            9
Bonus1st,                    100,             0,              0,            9
Bonus2nd,                    60,              0,              0,            9
Bonus3rd,                    40,              0,              0,            9
BonusEasy,                   11,              0,              0,            9
BonusMedium,                 22,              0,              0,            9
BonusHard,                   33,              0,              0,            9
StarMissionAAA,              0,               0,              150,          9
StarMissionAA,               0,               0,              100,          9
StarMissionA,                0,               0,              50,           9
WinWithNoItems,              1,               0,              0,            9
WinHavingHitOpponents,       2,               0,              0,            9
NumOpponentsToHitWithItems,  2,               0,              0,            9
WinWithBestLap,              4,               7,              0,            9
WinWithoutFallingOff,        8,               13,             0,            9
WinWithoutHitAnything,       16,              17,             0,            9
WinWithoutDrifting,          32,              0,              0,            9
WinHavingUsedABoostStart,    64,              0,              0,            9
GhostBonus,                  0,               50,             0,            9
PersonalBestBonus,           0,               40,             0,            9
StarPointsMultiplier,        ,                ,               10,           9
)";
const char* const kColours = R"(
name,                Green:string,   Blue:string
DisplayString,       LICENCE_GREEN,  LICENCE_BLUE
MilesRequired:uint,  100,            2000
LicenceImage,        licence_green,  licence_blue
)";

// The profile of the fixture made current, with the facade and a tracker
// that has read the sheets above.
class VexaMilesTrackerTest : public ProfileTest {
protected:
    VexaMilesTrackerTest()
    {
        g_SaveData.GetCurrentLicence().InitialiseLicence();
        g_SaveData.m_OptionsData[g_SaveData.m_uCurrentLicence].m_RuleData.m_eDifficulty = eDL_Medium;
        m_tracker.InitialiseVexaMilesParams(m_table.Data());
    }
    ~VexaMilesTrackerTest() override { g_SaveData.ReInit(-1); }

    // A racer that finished at `position` on the regular track, having
    // used items, drifted and hit something, so no winner's bonus applies.
    static VexaMilesEvent Finished(int32_t position)
    {
        VexaMilesEvent event;
        event.m_bHasRacer = true;
        event.m_fDistanceTravelled = 100.0f;
        event.m_iPosition = position;
        event.m_uPositionPoints = 5;
        event.m_uTrackHash = Hash("oval");
        event.m_uBestLap = 500;
        event.m_uFastestLapOfRace = 400;
        event.m_bUsedGadget = true;
        event.m_bHasDrifted = true;
        event.m_bHasFallenOffTrack = true;
        event.m_bHasCollidedDuringRace = true;
        return event;
    }

    CsvTable m_table{{{"Miles", kMiles}, {"LicenceColours", kColours}}};
    SaveGameManager m_progress;
    VexaMilesTracker m_tracker;
};

TEST_F(VexaMilesTrackerTest, TheSheetFillsEachGameTypeAndSkipsAnUnknownColumn)
{
    CsvTable table{{{"Miles", kMiles}}};
    VexaMilesTracker::s_pInstance = nullptr; // a second tracker for the read
    TTYCapture tty(tty::kGame);
    VexaMilesTracker tracker;
    tracker.InitialiseVexaMilesParams(table.Data());
    EXPECT_NE(tty.Take().find("\"Bogus\" is no game type; skipped"), std::string::npos);
    VexaMilesTracker::s_pInstance = &m_tracker;

    const VexaMilesSetup& race = tracker.GetSetup(VMGT_SingleRace);
    EXPECT_EQ(race.m_fMilesMultiplier, 0.5f);
    EXPECT_EQ(race.m_uPositionMultiplier, 3u);
    EXPECT_EQ(race.m_uPositionBonus[1], 60u);
    EXPECT_EQ(race.m_uDifficultyBonus[2], 33u);
    EXPECT_EQ(race.m_uItemHitsRequired, 2u);
    EXPECT_EQ(race.m_uWinWithABoost, 64u);
    EXPECT_EQ(tracker.GetSetup(VMGT_TimeTrial).m_uPBBonus, 40u);
    EXPECT_EQ(tracker.GetSetup(VMGT_TimeTrial).m_uGhostTimeBonus, 50u);
    EXPECT_EQ(tracker.GetSetup(VMGT_Mission).m_uMissionRankingBonus[1], 100u);
    const VexaMilesSetup& absent = tracker.GetSetup(VMGT_GrandPrix);
    EXPECT_EQ(absent.m_fMilesMultiplier, 0.0f) << "a column the sheet lacks pays nothing";
    EXPECT_EQ(absent.m_uPositionBonus[0], 0u);
    EXPECT_EQ(tracker.GetLicenceColourForMiles(5000), 0u) << "no colour sheet, no colour";
}

TEST_F(VexaMilesTrackerTest, APodiumPlaceIsPaidOncePerTrackAndItsPointsEveryTime)
{
    Licence& licence = g_SaveData.GetCurrentLicence();
    const VexaMilesEvent second = Finished(1);
    // 100 x 0.5 distance, 22 medium difficulty, 3 x 5 points, 60 second place.
    EXPECT_EQ(m_tracker.UpdateMilesTracker(second, VexaMilesTracker::kSingleRace), 50u + 22u + 15u + 60u);
    EXPECT_EQ(m_tracker.UpdateMilesTracker(second, VexaMilesTracker::kSingleRace), 50u + 22u + 15u);
    const VexaMilesStruct miles = m_tracker.GetMiles();
    EXPECT_EQ(miles.m_uCurrentTotalMiles, 147u);
    EXPECT_EQ(miles.m_uNewTotalMiles, 234u);
    EXPECT_EQ(miles.m_uPosition_bonus, 15u);
    EXPECT_EQ(licence.GetLicenceVexaMiles(), 234u);
    EXPECT_EQ(licence.GetLicenceVexaMilesCash(), 234u) << "the balance rises with the total";
    EXPECT_EQ(licence.GetLicenceDistanceTravelled(), 100u);

    // Third place on the same track is a bonus of its own; fourth pays no
    // position or difficulty at all.
    EXPECT_EQ(m_tracker.UpdateMilesTracker(Finished(2), VexaMilesTracker::kSingleRace), 50u + 22u + 15u + 40u);
    EXPECT_EQ(m_tracker.UpdateMilesTracker(Finished(3), VexaMilesTracker::kSingleRace), 50u);
}

TEST_F(VexaMilesTrackerTest, AWinnerIsPaidEachBonusItEarned)
{
    VexaMilesEvent clean = Finished(0);
    clean.m_bRaceLike = true;
    clean.m_bUsedGadget = false;
    clean.m_bHasDrifted = false;
    clean.m_bHasFallenOffTrack = false;
    clean.m_bHasCollidedDuringRace = false;
    clean.m_uRacersHitByItems = 3;
    clean.m_uFastestLapOfRace = clean.m_uBestLap;
    const uint32_t base = 50 + 22 + 15 + 100;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(clean, VexaMilesTracker::kSingleRace), base + 1 + 2 + 4 + 8 + 16 + 32);

    VexaMilesEvent notRaceLike = clean;
    notRaceLike.m_bRaceLike = false;
    notRaceLike.m_uRacersHitByItems = 2; // not more than required
    EXPECT_EQ(m_tracker.UpdateMilesTracker(notRaceLike, VexaMilesTracker::kSingleRace), base - 100 + 4 + 8 + 16);
}

TEST_F(VexaMilesTrackerTest, ATimeTrialPaysAPersonalBestOnlyForACompletedLap)
{
    VexaMilesEvent noLap = Finished(0);
    noLap.m_bHasFallenOffTrack = false;
    noLap.m_bHasCollidedDuringRace = false;
    noLap.m_uBestLap = 0;
    noLap.m_uFastestLapOfRace = 400;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(noLap, VexaMilesTracker::kTimeTrial), 25u)
        << "distance only: no personal best, no clean-lap bonuses";

    VexaMilesEvent lap = noLap;
    lap.m_uBestLap = 400;
    // No lap on record: distance, personal best, best lap, no fall, no hit.
    EXPECT_EQ(m_tracker.UpdateMilesTracker(lap, VexaMilesTracker::kTimeTrial), 25u + 40u + 7u + 13u + 17u);
    g_SaveData.UpdateBestLap(Hash("oval"), 300, Hash("ann"));
    EXPECT_EQ(m_tracker.UpdateMilesTracker(lap, VexaMilesTracker::kTimeTrial), 25u + 7u + 13u + 17u)
        << "slower than the record";
}

TEST_F(VexaMilesTrackerTest, AMissionPaysStarPointsAndARankAwardOnce)
{
    Licence& licence = g_SaveData.GetCurrentLicence();
    VexaMilesEvent event = Finished(0);
    event.m_fDistanceTravelled = 0.0f;
    event.m_uMissionRank = 3; // B
    m_tracker.SetMissionHash(Hash("m1"));
    EXPECT_EQ(m_tracker.UpdateMilesTracker(event, VexaMilesTracker::kMission), (7u - 3u) * 10u);
    EXPECT_EQ(m_tracker.GetMiles().m_uStar_mission_bonus, 0u);

    event.m_uMissionRank = 1; // AA
    m_tracker.SetMissionHash(Hash("m1"));
    EXPECT_EQ(m_tracker.UpdateMilesTracker(event, VexaMilesTracker::kMission), 60u + 100u);
    EXPECT_TRUE(licence.GetLicenceMissionAwardedVexaMiles(Hash("m1"), kAAGrade));
    m_tracker.SetMissionHash(Hash("m1"));
    EXPECT_EQ(m_tracker.UpdateMilesTracker(event, VexaMilesTracker::kMission), 60u) << "the award once";

    event.m_uMissionRank = VexaMilesEvent::kNoRank;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(event, VexaMilesTracker::kMission), 0u);
}

// A cup's own sheet, and a time trial's ghost bonus.
const char* const kCupMiles = R"(
name,                        GrandPrix:uint, TimeTrial:uint
DistanceMultiplier:float,    0.5,            0.25
PositionMultiplier,          2,              0
Bonus1st,                    300,            0
Bonus2nd,                    200,            0
Bonus3rd,                    100,            0
BonusEasy,                   1,              0
BonusMedium,                 5,              0
BonusHard,                   9,              0
PerfectGP,                   1000,           0
GhostBonus,                  0,              50
)";

// The tracker of the fixture reads the cup sheet instead.
class CupMilesTest : public VexaMilesTrackerTest {
protected:
    CupMilesTest() { m_tracker.InitialiseVexaMilesParams(m_cupTable.Data()); }

    // Racer 0's race of cup_b in `place` (points 4 - place, none from
    // fifth), over 200 m.
    static VexaMilesEvent CupRace(int32_t place, bool last, int32_t cupPlace, bool allWon)
    {
        VexaMilesEvent event = Finished(place);
        event.m_fTrackDistance = 200.0f;
        event.m_uPositionPoints = place < 4 ? static_cast<uint32_t>(4 - place) : 0u;
        event.m_bCupComplete = last;
        event.m_iCupPosition = cupPlace;
        event.m_bAllCupRacesWon = allWon;
        event.m_uCupHash = Hash("cup_b");
        return event;
    }
    // The cup's races, each run as the results states run it.
    uint32_t Cup(std::initializer_list<int32_t> places, int32_t cupPlace, bool allWon)
    {
        uint32_t last = 0;
        size_t race = 0;
        for (const int32_t place : places) {
            const VexaMilesEvent event = CupRace(place, ++race == places.size(), cupPlace, allWon);
            m_tracker.UpdateMilesTrackerForGrandPrix(event);
            last = m_tracker.UpdateMilesTracker(event, VexaMilesTracker::kGrandPrixRace);
        }
        return last;
    }

    CsvTable m_cupTable{{{"Miles", kCupMiles}}};
};

// A cup pays its distance, points and podium difficulty after its last
// race; every race won pays the perfect bonus once per cup and difficulty,
// and a later win there pays no cup bonus but still the cup's own miles.
TEST_F(CupMilesTest, ACupPaysAfterItsLastRaceAndItsBonusOnce)
{
    // Per race: 200 x 0.5 distance; places 0, 0, 1: points 4 + 4 + 3 (x 2);
    // medium difficulty 5 on each podium. Earlier races pay winners only.
    const uint32_t own = 3 * 100 + 2 * (4 + 4 + 3) + 3 * 5;
    EXPECT_EQ(Cup({0, 0, 1}, 0, true), own + 1000);
    EXPECT_EQ(m_tracker.GetMiles().m_uGrand_prix_bonus, 1000u);
    EXPECT_EQ(m_tracker.GetMiles().m_uDistanceTraveled, 300u);
    EXPECT_EQ(Cup({0, 0, 1}, 0, true), own) << "the perfect cup once";
    EXPECT_EQ(Cup({2, 1, 3}, 1, false), 3 * 100 + 2 * (2 + 3 + 1) + 2 * 5 + 200);
    g_GameSettings.Set(Hash("GameSetup.Difficulty"), Hash("GS_Hard"));
    EXPECT_EQ(Cup({0, 0, 0}, 0, true), own - 5 + 2 + 5 + 1000) << "another difficulty's record";
    g_GameSettings.Set(Hash("GameSetup.Difficulty"), 0u);
    EXPECT_EQ(Cup({5, 6, 7}, 5, false), 3 * 100) << "no podium, no cup bonus";
}

// A cup left unfinished is forgotten at the next other event.
TEST_F(CupMilesTest, AnUnfinishedCupIsForgottenByTheNextEvent)
{
    m_tracker.UpdateMilesTrackerForGrandPrix(CupRace(0, false, 0, false));
    m_tracker.UpdateMilesTracker(Finished(4), VexaMilesTracker::kSingleRace);
    const VexaMilesEvent last = CupRace(4, true, 4, false);
    m_tracker.UpdateMilesTrackerForGrandPrix(last);
    EXPECT_EQ(m_tracker.UpdateMilesTracker(last, VexaMilesTracker::kGrandPrixRace), 100u + 2 * 0u);
}

// Outrunning a staff ghost pays its bonus once per track; a slower lap than
// the ghost's, or no lap, pays none.
TEST_F(CupMilesTest, AStaffGhostOutrunPaysOncePerTrack)
{
    VexaMilesEvent lap = Finished(3);
    lap.m_uBestLap = 400;
    lap.m_uFileGhostBestLap = 400;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(lap, VexaMilesTracker::kTimeTrial), 25u) << "level with the ghost";
    lap.m_uFileGhostBestLap = 450;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(lap, VexaMilesTracker::kTimeTrial), 25u + 50u);
    EXPECT_EQ(m_tracker.GetMiles().m_uGhost_bonus, 50u);
    EXPECT_EQ(m_tracker.UpdateMilesTracker(lap, VexaMilesTracker::kTimeTrial), 25u) << "once per track";
    lap.m_uTrackHash = Hash("hill");
    lap.m_uBestLap = 0;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(lap, VexaMilesTracker::kTimeTrial), 25u) << "no lap";
}

// A boost start earns its winner's bonus at the next payment only; while
// a match is up every payment adds to the online miles too.
TEST_F(VexaMilesTrackerTest, ABoostStartPaysItsWinnerOnceAndMatchesCountOnlineMiles)
{
    const VexaMilesEvent winner = Finished(0);
    const uint32_t plain = m_tracker.UpdateMilesTracker(winner, VexaMilesTracker::kSingleRace);
    m_tracker.SetBoostStart();
    EXPECT_EQ(m_tracker.UpdateMilesTracker(winner, VexaMilesTracker::kSingleRace), plain - 100u + 64u)
        << "the podium bonus was paid the first time; the boost start is new";
    EXPECT_EQ(m_tracker.UpdateMilesTracker(winner, VexaMilesTracker::kSingleRace), plain - 100u);
    m_tracker.SetBoostStart();
    m_tracker.UpdateMilesTracker(Finished(1), VexaMilesTracker::kSingleRace);
    EXPECT_EQ(m_tracker.UpdateMilesTracker(winner, VexaMilesTracker::kSingleRace), plain - 100u)
        << "a payment without the win still ends the boost start";
    EXPECT_EQ(m_tracker.GetMiles().m_uOnlineMiles, 0u);

    ProgressOnlineHooks hooks;
    hooks.isMatchInitialised = [] { return true; };
    SetProgressOnlineHooks(hooks);
    const uint32_t first = m_tracker.UpdateMilesTracker(winner, VexaMilesTracker::kSingleRace);
    const uint32_t second = m_tracker.UpdateMilesTracker(Finished(3), VexaMilesTracker::kSingleRace);
    SetProgressOnlineHooks({});
    EXPECT_EQ(m_tracker.GetMiles().m_uOnlineMiles, first + second);
}

TEST_F(VexaMilesTrackerTest, AnAbsentRacerPaysNothing)
{
    m_tracker.UpdateMilesTracker(Finished(3), VexaMilesTracker::kSingleRace);
    EXPECT_EQ(m_tracker.UpdateMilesTracker(VexaMilesEvent(), VexaMilesTracker::kSingleRace), 0u);
    EXPECT_EQ(m_tracker.GetMiles().m_uNewTotalMiles, 50u);
    EXPECT_EQ(m_tracker.GetMiles().m_uDistanceTraveled, 0u);
    EXPECT_EQ(g_SaveData.GetCurrentLicence().GetLicenceVexaMiles(), 50u);
}

// Totals near the top of 32 bits stop there: a payment never wraps the
// total, the spendable balance or the distance to a small number.
TEST_F(VexaMilesTrackerTest, TotalsNearTheTopStopThereInsteadOfWrapping)
{
    LicenceStruct& record = g_SaveData.GetCurrentLicence().m_LicenceData;
    record.m_iVexaMiles = 0xFFFFFFF0u;
    record.m_iVexaMilesCash = 0xFFFFFFF8u;
    record.m_iDistanceTravelled = 0xFFFFFFE0u;
    EXPECT_EQ(m_tracker.UpdateMilesTracker(Finished(3), VexaMilesTracker::kSingleRace), 50u);
    EXPECT_EQ(m_tracker.GetMiles().m_uNewTotalMiles, 0xFFFFFFFFu);
    EXPECT_EQ(record.m_iVexaMiles, 0xFFFFFFFFu);
    EXPECT_EQ(record.m_iVexaMilesCash, 0xFFFFFFFFu);
    EXPECT_EQ(record.m_iDistanceTravelled, 0xFFFFFFFFu);
    // At the top, a further payment changes nothing.
    m_tracker.UpdateMilesTracker(Finished(3), VexaMilesTracker::kSingleRace);
    EXPECT_EQ(record.m_iVexaMiles, 0xFFFFFFFFu);
    EXPECT_EQ(record.m_iVexaMilesCash, 0xFFFFFFFFu);
}

TEST_F(VexaMilesTrackerTest, AMilesTotalReachesTheLastColourAtOrBelowIt)
{
    struct Case {
        uint32_t miles, colour, image;
    };
    const Case cases[] = {
        {99, 0, 0},
        {100, Hash("LICENCE_GREEN"), Hash("licence_green")},
        {1999, Hash("LICENCE_GREEN"), Hash("licence_green")},
        {2000, Hash("LICENCE_BLUE"), Hash("licence_blue")},
        {0xFFFFFFFFu, Hash("LICENCE_BLUE"), Hash("licence_blue")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_tracker.GetLicenceColourForMiles(c.miles), c.colour) << c.miles;
        EXPECT_EQ(m_tracker.GetLicenceImageHashForMiles(c.miles), c.image) << c.miles;
    }
}

} // namespace
