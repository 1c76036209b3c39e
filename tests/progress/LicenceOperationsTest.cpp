/*
 * Checks the rules by which a driver's profile keeps its purchases, miles, event counters,
 * records, tournament results and missions. Most tests change the fixture's licence through its
 * methods, then read it back through the getters or straight from the tables behind Data(), so the
 * record numbers in the tests depend on the order in which the fixture fills those tables. Tests
 * that need zero counters or empty tables make a Licence of their own. The current profile, the
 * game settings and the counts shared between licences are global, so the tests that touch them
 * put them back or reset them at the end.
 */
#include "progress/Licence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ProfileFixture.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "progress/AchievementProgress.h"
#include "progress/SaveData.h"

namespace {

// What a gift leaves in an item's flags; a purchase sets kOwned_Owned alone, and that difference
// keeps gifts out of the shopping count.
constexpr uint32_t kGivenAndOwned = kOwned_Given | kOwned_Owned;

using LicenceOperations = ProfileTest;

TEST_F(LicenceOperations, BuyingGivingAndTakingAway)
{
    Licence& l = *m_licence;
    AchievementProgress shop;
    ASSERT_TRUE(l.GetLicenceShoppingProgress(&shop));
    EXPECT_EQ(shop.m_iNumComplete, 0);
    EXPECT_EQ(shop.m_iTotal, 3) << "bob, tune2 and pic are on sale";

    // The second argument gives or takes away, the third marks a gift. It is false here, so bob
    // counts as bought.
    l.SetLicenceDriverOwned(Hash("bob"), true, false);
    EXPECT_EQ(Data().m_RacerInfo[1].m_uFlags, kOwned_Owned);
    l.SetLicenceMusicOwned(Hash("tune2"), true, true);
    EXPECT_EQ(Data().m_MusicInfo[1].m_uFlags, kGivenAndOwned);
    l.GetLicenceShoppingProgress(&shop);
    EXPECT_EQ(shop.m_iNumComplete, 1) << "a gift is not a purchase";
    EXPECT_FALSE(l.GetLicenceAreAllItemsPurchased(15));
    // With bob and pic bought the count is 2 of 3. The gift tune2 is taken away first, which drops
    // its gift flag, and then bought, which makes 3 of 3.
    l.SetLicencePictureOwned(Hash("pic"), true, false);
    l.SetLicenceMusicOwned(Hash("tune2"), false, false);
    l.SetLicenceMusicOwned(Hash("tune2"), true, false);
    EXPECT_TRUE(l.GetLicenceAreAllItemsPurchased(15));

    l.SetLicenceDriverOwned(Hash("ann"), false, false);
    EXPECT_EQ(Data().m_RacerInfo[0].m_uFlags, 0u) << "taking away clears the gift too";
    EXPECT_FALSE(l.GetLicenceDriverOwned(Hash("ann")));
    EXPECT_TRUE(l.GetLicenceDriverOwned(Hash("bob")));
    EXPECT_FALSE(l.GetLicenceDriverOwned(Hash("dan")));

    // Tracks are bought among the regular ones and looked up among all.
    l.SetLicenceStageOwned(Hash("pit"), true, false);
    EXPECT_EQ(Data().m_TrackInfo[1].m_uFlags, kOwned_Extra);
    // The purchase above left pit's flags at kOwned_Extra, so the owned bit is set by hand to show
    // that the lookup, unlike the purchase, does find it.
    Data().m_TrackInfo[1].m_uFlags |= kOwned_Owned;
    EXPECT_TRUE(l.GetLicenceStageOwned(Hash("pit")));
}

TEST_F(LicenceOperations, MilesEarnedAddToTheCashOnlyWhenTheTotalGrows)
{
    Licence& l = *m_licence;
    l.SetLicenceVexaMiles(300);
    // Cleared after the first total is set, as raising the total may itself have paid out. From
    // here 300 to 500 pays 200, and the drop to 200 is stored but takes nothing back.
    l.SetLicenceVexaMilesCash(0);
    l.SetLicenceVexaMiles(500);
    EXPECT_EQ(l.GetLicenceVexaMilesCash(), 200u);
    l.SetLicenceVexaMiles(200);
    EXPECT_EQ(l.GetLicenceVexaMiles(), 200u);
    EXPECT_EQ(l.GetLicenceVexaMilesCash(), 200u);
}

TEST_F(LicenceOperations, EventsCountByKind)
{
    struct Case {
        bool group;
        int32_t kind;
        bool won;
        // races, time trials, missions, other, solo events, solo wins, group events, group wins, games
        uint32_t expected[9];
    };
    // A single event counts as a solo event whatever its kind, and kinds outside 1 to 3 go to the
    // other events. Group events differ: kind 2 adds to no kind counter, kind 3 goes to the other
    // events, and kind 5 counts as both a race and another event but, even when won, as neither a
    // group event nor a group win. Each case adds one game.
    const Case cases[] = {
        {false, 1, false, {1, 0, 0, 0, 1, 0, 0, 0, 1}}, {false, 2, true, {0, 1, 0, 0, 1, 1, 0, 0, 1}},
        {false, 3, true, {0, 0, 1, 0, 1, 1, 0, 0, 1}},  {false, 5, false, {0, 0, 0, 1, 1, 0, 0, 0, 1}},
        {false, 9, false, {0, 0, 0, 1, 1, 0, 0, 0, 1}}, {true, 1, true, {1, 0, 0, 0, 0, 0, 1, 1, 1}},
        {true, 2, false, {0, 0, 0, 0, 0, 0, 1, 0, 1}},  {true, 3, false, {0, 0, 0, 1, 0, 0, 1, 0, 1}},
        {true, 5, true, {1, 0, 0, 1, 0, 0, 0, 0, 1}},   {true, 7, true, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group ? "group" : "single") + " kind " + std::to_string(c.kind));
        // A new licence for each case, because the expected values are totals counted from zero.
        Licence l;
        if (c.group)
            l.SetLicenceGroupEventPlayed(c.kind, c.won);
        else
            l.SetLicenceSingleEventPlayed(c.kind, c.won);
        // Must stay in the order of Case::expected, since the two are compared index by index.
        const uint32_t counts[9] = {l.GetLicenceRacesPlayed(), l.GetLicenceTimeTrialsPlayed(),
                                    l.GetLicenceMissionsPlayed(), l.GetLicenceOtherEventsPlayed(),
                                    l.GetLicenceSoloEvents(), l.GetLicenceSoloWins(), l.GetLicenceGroupEvents(),
                                    l.GetLicenceGroupWins(), l.m_LicenceData.m_iGamesPlayed};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(counts[i], c.expected[i]) << "counter " << i;
    }
}

// A counter at the top of 32 bits stays there: it never wraps to 0.
TEST_F(LicenceOperations, CountersAtTheTopStayThere)
{
    Licence l;
    LicenceStruct& d = l.m_LicenceData;
    d.m_iRacesPlayed = d.m_iSoloEvents = d.m_iSoloWins = d.m_iGamesPlayed = 0xFFFFFFFFu;
    // One below the top: the first hit reaches it and the second would wrap. Adding 5 tricks in
    // one go would wrap to 3, so a test for the top value before adding would not be enough.
    d.m_iOpponentHits = d.m_iNumTricksPerformed = 0xFFFFFFFEu;
    l.SetLicenceSingleEventPlayed(1, true);
    l.IncrementOpponentHits();
    l.IncrementOpponentHits();
    l.UpdateNumTricks(5);
    for (const uint32_t counter : {d.m_iRacesPlayed, d.m_iSoloEvents, d.m_iSoloWins, d.m_iGamesPlayed,
                                   d.m_iOpponentHits, d.m_iNumTricksPerformed})
        EXPECT_EQ(counter, 0xFFFFFFFFu);
}

TEST_F(LicenceOperations, UseWinsAndSpecialMovesOfDrivers)
{
    Licence& l = *m_licence;
    EXPECT_EQ(l.GetLicenceFavouriteRacer(), 0u);
    // Both drivers end at two uses. bob was used first and last, so ann wins the tie by her place
    // in the table, not by the order of use.
    l.SetRacerUsed(Hash("bob"));
    l.SetRacerUsed(Hash("ann"));
    l.SetRacerUsed(Hash("ann"));
    l.SetRacerUsed(Hash("bob"));
    EXPECT_EQ(l.GetLicenceRacerUsed(Hash("bob")), 2u);
    EXPECT_EQ(l.GetLicenceFavouriteRacer(), Hash("ann")) << "the first on a tie";
    EXPECT_TRUE(l.AllRacersUsed()) << "the bonus driver need not be used";

    // rex is a bonus driver, so his win is left out and the count below is 1.
    l.SetLicenceRacerWon(Hash("rex"));
    l.SetLicenceRacerWon(Hash("ann"));
    EXPECT_EQ(l.GetLicenceRacersThatHaveWon(), 1u);

    // The result tells whether the regular drivers have now all used their move: false after ann,
    // true once bob completes the pair.
    EXPECT_FALSE(l.UpdateRacerZentrixMoveUsed(Hash("ann")));
    EXPECT_FALSE(l.UpdateRacerZentrixMoveUsed(Hash("rex"))) << "bonus drivers do not count";
    EXPECT_TRUE(l.UpdateRacerZentrixMoveUsed(Hash("bob")));
    EXPECT_EQ(l.GetLicenceNumRacerZentrixMovesUsed(), 2u);

    EXPECT_FALSE(l.AllTracksUsed());
    // oval alone completes the set; the arena pit has not been used and does not hold it back.
    l.SetTrackUsed(Hash("oval"));
    l.SetLicenceTrackUsed(Hash("oval"));
    EXPECT_TRUE(l.AllTracksUsed());
    EXPECT_EQ(l.GetLicenceFavouriteTrack(), Hash("oval"));
}

TEST_F(LicenceOperations, BestLapsStayInOrder)
{
    Licence& l = *m_licence;
    const uint32_t oval = Hash("oval");
    // Writes the five places as text: the time, then the racer as a letter, or "-" for an empty
    // place. The racer hashes here are small numbers for that reason, so 400 by racer 1 reads
    // "400b".
    const auto laps = [&] {
        std::string s;
        for (uint32_t i = 0; i < 5; ++i) {
            const BestTime& t = l.GetBestLap(oval, i);
            s += t.m_uTime == BestTime::kNoTime ? "-" : std::to_string(t.m_uTime) + char('a' + t.m_uRacerHash);
            s += ' ';
        }
        return s;
    };
    l.UpdateBestLap(oval, 500, 0);
    l.UpdateBestLap(oval, 400, 1);
    EXPECT_EQ(laps(), "400b 500a - - - ");
    EXPECT_NE(Data().m_TrackInfo[0].m_uFlags & kOwned_PersonalBestLap, 0u);
    l.UpdateBestLap(oval, 400, 2);
    EXPECT_EQ(laps(), "400b 400c 500a - - ") << "an equal time of another racer goes after";
    l.UpdateBestLap(oval, 400, 1);
    EXPECT_EQ(laps(), "400b 400c 500a - - ") << "the same racer and time";
    // 300 goes in at the front and 600 takes the fifth and last place. 350 then goes in second,
    // moves the slower laps down one and pushes 600 off the end.
    l.UpdateBestLap(oval, 300, 3);
    l.UpdateBestLap(oval, 600, 4);
    l.UpdateBestLap(oval, 350, 5);
    EXPECT_EQ(laps(), "300d 350f 400b 400c 500a ");
    l.UpdateBestLap(oval, 900, 6);
    EXPECT_EQ(laps(), "300d 350f 400b 400c 500a ") << "slower than all five";
    l.UpdateBestLap(Hash("pit"), 100, 7); // an arena has no best laps
    EXPECT_EQ(Data().m_TrackInfo[1].m_BestLap[0].m_uTime, BestTime::kNoTime);

    EXPECT_EQ(l.GetBestLap(oval, 5).m_uTime, BestTime::kNoTime) << "no sixth lap";
    // The caller gets oval's lap here, not an empty one, so a time alone does not prove that the
    // track is known. GetBestRaceTime below answers kNoTime instead.
    EXPECT_EQ(&l.GetBestLap(Hash("hill"), 0), &Data().m_TrackInfo[0].m_BestLap[0]) << "record 0 for an unknown track";

    l.UpdateBestRaceTime(oval, 9000, 1, 3);
    l.UpdateBestRaceTime(oval, 9500, 2, 3);
    EXPECT_EQ(l.GetBestRaceTime(oval, 3).m_uTime, 9000u);
    // A time of 1 would beat any real record, so kNoTime shows that these lap counts were refused
    // rather than that the time was too slow.
    for (const uint32_t laps : {0u, 10u}) {
        l.UpdateBestRaceTime(oval, 1, 1, laps);
        EXPECT_EQ(l.GetBestRaceTime(oval, laps).m_uTime, BestTime::kNoTime) << laps;
    }
    EXPECT_EQ(l.GetBestRaceTime(Hash("hill"), 3).m_uTime, BestTime::kNoTime);
    EXPECT_TRUE(l.GetLicencePersonalBestAchieved(true));
}

TEST_F(LicenceOperations, LongestDriftsAndJumpsKeepTheGreatest)
{
    // Drift times are counted in logic frames, so the rate has to be set first: 2.0 at 50 frames a
    // second gives 100.
    GameTime::SetLogicFrameRate(50);
    Licence& l = *m_licence;
    l.UpdateLongestDrift(2.0f);
    l.UpdateLongestDrift(1.0f);
    EXPECT_EQ(l.GetLicenceLongestDrift(), 100u);
    // Jumps lose their fraction: 12.9 is kept as 12. The later 12.5 and 12.6 are compared with
    // that 12, not with 12.9, and still come out as 12.
    l.UpdateLongestJump(12.9f);
    l.UpdateLongestJump(12.5f);
    EXPECT_EQ(l.GetLicenceLongestJump(), 12u);
    l.UpdateLongestJump(12.6f);
    EXPECT_EQ(l.GetLicenceLongestJump(), 12u) << "12.6 is greater than 12 and truncates to it";

    // The save image forwards the race's records to the current profile.
    const uint32_t saved = g_SaveData.m_uCurrentLicence;
    // The current profile is global, so its old number is put back below. The trick count of
    // profile 3 is cleared first, so the 4 can come from this call alone.
    g_SaveData.m_uCurrentLicence = 3;
    g_SaveData.m_Licence[3].m_LicenceData.m_iNumTricksPerformed = 0;
    g_SaveData.UpdateNumTricks(4);
    EXPECT_EQ(g_SaveData.m_Licence[3].GetLicenceNumTricksPerformed(), 4u);
    g_SaveData.m_uCurrentLicence = saved;
}

TEST_F(LicenceOperations, NamesAreCutToTheirField)
{
    // Nineteen characters are kept. The short name that follows must end after its own letters, or
    // the tail of the long one would show.
    m_licence->SetLicenceName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(m_licence->GetLicenceName(), "ABCDEFGHIJKLMNOPQRS");
    m_licence->SetLicenceName("Zoe");
    EXPECT_STREQ(m_licence->GetLicenceName(), "Zoe");
}

TEST_F(LicenceOperations, GrandPrixResultsAndAwardsByDifficulty)
{
    Licence& l = *m_licence;
    const uint32_t b = Hash("cup_b");
    l.SetTournamentResult(b, 1, 4);
    // A lower position is better, so 6 does not replace 4. 255 stands for no result, as difficulty
    // 0 shows.
    l.SetTournamentResult(b, 1, 6);
    EXPECT_EQ(l.GetLicenceTournamentBestPosition(b, 1), 4);
    EXPECT_EQ(l.GetLicenceTournamentBestPosition(b, 0), 255);
    EXPECT_TRUE(Licence::GetIsFinalRoundofGP());
    // Difficulty -1 writes the result to all three difficulties; 2 also improves on the 4 held at
    // difficulty 1.
    l.SetTournamentResult(b, -1, 2);
    for (int32_t d = 0; d < 3; ++d)
        EXPECT_EQ(l.GetLicenceTournamentBestPosition(b, d), 2) << d;
    // Indices count within one difficulty's block of eight records: cup_b at 0 now has a result,
    // which leaves 1 to 7 unplayed.
    EXPECT_EQ(l.GetLicenceTournamentFirstUnplayed(2), 1);
    EXPECT_EQ(l.GetLicenceTournamentLastUnplayed(2), 7);
    // An unknown cup stores nothing but still turns the final round flag off. That flag is read
    // through a static method and so belongs to no single licence.
    l.SetTournamentResult(Hash("cup_x"), 0, 0);
    EXPECT_FALSE(Licence::GetIsFinalRoundofGP());
    EXPECT_EQ(l.GetLicenceTournamentBestPosition(Hash("cup_x"), 0), 255);
    EXPECT_EQ(l.GetLicenceTournamentInfo(Hash("cup_x"), 2).m_uNameHash, b) << "the block's first record";

    // The third argument is not the unlock state: the record reads as unlocked although false is
    // passed, and difficulty 1 stays locked.
    l.SetLicenceTournamentUnlocked(b, 2, false);
    EXPECT_TRUE(l.GetLicenceTournamentInfo(b, 2).m_bUnlocked);
    EXPECT_FALSE(l.GetLicenceTournamentInfo(b, 1).m_bUnlocked);

    // The last argument sets or clears the given bits and leaves the others alone: 0x30 less 0x10
    // is 0x20. cup_c is second in its block, so at difficulty 2 its record is 2 * 8 + 1 = 17.
    l.SetLicenceGPAwardedVexaMiles(Hash("cup_c"), 2, 0x30, true);
    l.SetLicenceGPAwardedVexaMiles(Hash("cup_c"), 2, 0x10, false);
    EXPECT_EQ(Data().m_Tournaments[17].m_uVexaMilesAwarded, 0x20u);
    EXPECT_TRUE(l.GetLicenceGPAwardedVexaMiles(Hash("cup_c"), 2, 0x20));
    EXPECT_FALSE(l.GetLicenceGPAwardedVexaMiles(Hash("cup_c"), 1, 0x20));

    // A difficulty above hard touches nothing and gives the neutral answers.
    const auto before = Data().m_Tournaments[0];
    // Difficulty 3 would reach record 3 * 8 = 24, past the three blocks, so the setters must turn
    // it away before they index the table.
    l.SetTournamentResult(b, 3, 0);
    l.SetLicenceTournamentUnlocked(b, 3, true);
    l.SetLicenceGPAwardedVexaMiles(b, 3, 0xFF, true);
    EXPECT_EQ(Data().m_Tournaments[0].m_uBestPosition, before.m_uBestPosition);
    EXPECT_EQ(l.GetLicenceTournamentBestPosition(b, 3), 255);
    EXPECT_EQ(l.GetLicenceTournamentFirstUnplayed(3), -1);
    EXPECT_EQ(l.GetLicenceTournamentInfo(b, 3).m_uNameHash, 0u);
    EXPECT_FALSE(l.GetLicenceGPAwardedVexaMiles(b, 3, 0xFF));
}

TEST_F(LicenceOperations, AwardsForWhatTheProfileLacksChangeNothing)
{
    Licence& l = *m_licence;
    l.SetLicenceAwardedVexaMilesForTrack(Hash("oval"), kOwned_FirstMilesGiven);
    // One matching bit is enough: only the first miles were given, yet asking for first or third
    // answers true.
    EXPECT_TRUE(l.GetLicenceAwardedVexaMilesForTrack(Hash("oval"), kOwned_FirstMilesGiven | kOwned_ThirdMilesGiven));
    l.SetLicenceMissionAwardedVexaMiles(Hash("m2"), kAAGrade, true);
    EXPECT_TRUE(l.GetLicenceMissionAwardedVexaMiles(Hash("m2"), kAAGrade));
    EXPECT_EQ(Data().m_uMissionVexaMilesAwarded[1], kAAGrade);

    const auto before = std::make_unique<Licence>();
    // Copied and compared as raw bytes, so a stray write to any field shows up, even one this test
    // does not name. A copy by assignment need not carry the padding over, and memcmp could then
    // differ for no reason.
    std::memcpy(static_cast<void*>(before.get()), m_licence.get(), sizeof(Licence));
    l.SetLicenceAwardedVexaMilesForTrack(Hash("nowhere"), 0xFF);
    l.SetLicenceGPAwardedVexaMiles(Hash("cup_x"), 0, 0xFF, true);
    l.SetLicenceMissionAwardedVexaMiles(Hash("m9"), kAAAGrade, true);
    EXPECT_EQ(std::memcmp(before.get(), m_licence.get(), sizeof(Licence)), 0);
    EXPECT_FALSE(l.GetLicenceAwardedVexaMilesForTrack(Hash("nowhere"), 0xFF));
    EXPECT_FALSE(l.GetLicenceGPAwardedVexaMiles(Hash("cup_x"), 0, 0xFF));
    EXPECT_FALSE(l.GetLicenceMissionAwardedVexaMiles(Hash("m9"), kAAAGrade));
}

TEST_F(LicenceOperations, MissionQueries)
{
    Licence& l = *m_licence;
    EXPECT_EQ(l.GetLicenceMissionRank(Hash("m9")), 6) << "an unknown mission";
    EXPECT_TRUE(l.GetLicenceMissionJustUnlocked(Hash("m1")));
    EXPECT_FALSE(l.GetLicenceMissionUnlocked(Hash("m2")));
    EXPECT_EQ(l.GetLicenceMissionFirstUnplayed(), 0);
    EXPECT_EQ(l.GetLicenceMissionLastPlayed(), -1);
    // Missions can be asked for by hash or by table index. m2 is record 1, and an index past the
    // table answers false.
    l.SetLicenceMissionUnlocked(Hash("m2"), true);
    EXPECT_TRUE(l.GetLicenceMissionUnlockedFromIndex(1));
    EXPECT_FALSE(l.GetLicenceMissionUnlockedFromIndex(99));
    l.UpdateMissionScore(Hash("m2"), 3, 120.0f);
    EXPECT_EQ(l.GetLicenceMissionRank(Hash("m2")), 3);
    EXPECT_EQ(l.GetLicenceMissionLastPlayed(), 1);
}

// Missions m1 (starring) and m2 (standard) and a third, starring, mission.
TEST_F(LicenceOperations, MissionRequirementsByType)
{
    Licence& l = *m_licence;
    MissionData* m = Data().m_MissionData;
    m[0].bStarringMission = true;
    m[2].Create(Hash("m3"));
    m[2].bStarringMission = true;
    // A lower rank is better. Against the required 2, m1 and m2 pass with 2 and 1, and m3 fails
    // with 4.
    m[0].eBestRank = 2; // A
    m[1].eBestRank = 1; // AA
    m[2].eBestRank = 4; // C
    struct Case {
        MissionTypeRequired type;
        uint32_t hash;
        bool all;
        int complete, total;
    };
    // Any needs a single mission, so its total is 1 although three exist. A specific mission that
    // is unknown gives 0 of 0 and still counts as not complete.
    const Case cases[] = {
        {kMissionType_Any, 0, true, 1, 1},          {kMissionType_AllStarring, 0, false, 1, 2},
        {kMissionType_AllStandard, 0, true, 1, 1},  {kMissionType_All, 0, false, 2, 3},
        {kMissionType_Specific, Hash("m1"), true, 1, 1}, {kMissionType_Specific, Hash("m3"), false, 0, 1},
        {kMissionType_Specific, Hash("m9"), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(l.AllMissionsCompleteToRank(2, c.type, c.hash), c.all);
        AchievementProgress progress;
        EXPECT_TRUE(l.GetNumMissionsCompleteToRank(2, c.type, c.hash, &progress));
        EXPECT_EQ(progress.m_iNumComplete, c.complete);
        EXPECT_EQ(progress.m_iTotal, c.total);
    }
    // Filled with fives to show that an unknown type clears the old progress as well as returning
    // false. AllMissionsCompleteToRank answers true for the same type.
    AchievementProgress progress{5, 5, false};
    EXPECT_FALSE(l.GetNumMissionsCompleteToRank(2, static_cast<MissionTypeRequired>(9), 0, &progress));
    EXPECT_EQ(progress.m_iTotal, 0);
    EXPECT_TRUE(l.AllMissionsCompleteToRank(2, static_cast<MissionTypeRequired>(9), 0));
    // Rank 0 is the best, not a missing result, so m3 now passes as well.
    m[2].eBestRank = 0;
    EXPECT_TRUE(l.AllMissionsCompleteToRank(2, kMissionType_All, 0));
}

TEST_F(LicenceOperations, Percentages)
{
    Licence& l = *m_licence;
    Data().m_MissionData[0].eBestRank = 2;
    Data().m_Tournaments[8 + 1].m_uBestPosition = 2; // cup_c, medium
    l.SetLicenceTimeTrialBeaten(Hash("oval"));
    l.SetLicenceDriverOwned(Hash("bob"), true, false);
    EXPECT_EQ(l.GetLicenceMissionPercentageUnlocked(), 50u);
    EXPECT_EQ(l.GetLicenceGrandPrixPercentageUnlocked(), 50u);
    EXPECT_EQ(l.GetLicenceTimeTrialPercentageBeaten(), 100u);
    // Time trials are left out of the overall figure. The cups count once each, not once per
    // difficulty, and 300 / 7 is cut to 42.
    EXPECT_EQ(l.GetLicencePercentageUnlocked(), 100u * 3 / 7) << "1 mission, 1 grand prix, 1 purchase of 2 + 2 + 3";
}

TEST(LicencePercentages, EmptyTablesGiveZero)
{
    // The shared counts outlive a licence: cleared here so that totals from an earlier test do not
    // apply to these empty tables, and again at the end for the tests that follow.
    Licence::ResetSharedCounts();
    const auto l = std::make_unique<Licence>();
    l->InitialiseLicence(); // no tables at all
    // A total of zero gives 0 percent instead of a division by zero, while the questions about all
    // items or all tracks answer true, as nothing is left to do.
    EXPECT_EQ(l->GetLicenceMissionPercentageUnlocked(), 0u);
    EXPECT_EQ(l->GetLicenceGrandPrixPercentageUnlocked(), 0u);
    EXPECT_EQ(l->GetLicenceTimeTrialPercentageBeaten(), 0u);
    EXPECT_EQ(l->GetLicencePercentageUnlocked(), 0u);
    EXPECT_TRUE(l->GetLicenceAreAllItemsPurchased(15));
    EXPECT_TRUE(l->AllTracksUsed());
    EXPECT_TRUE(l->GetLicencePersonalBestAchieved(true));
    Licence::ResetSharedCounts();
}

TEST(LicenceDifficulty, FromTheGameSetupSetting)
{
    struct Case {
        const char* name;
        int32_t difficulty;
    };
    // GS_Silly comes after GS_Hard, so its 0 is the fallback for an unknown name and not a value
    // left over from the case before.
    for (const Case c : {Case{"GS_Easy", 0}, Case{"GS_Medium", 1}, Case{"GS_Hard", 2}, Case{"GS_Silly", 0}}) {
        g_GameSettings.Set(Hash("GameSetup.Difficulty"), Hash(c.name));
        EXPECT_EQ(Licence::GetTournamentDifficultyFromHash(), c.difficulty) << c.name;
    }
    g_GameSettings.Set(Hash("GameSetup.Difficulty"), 0u);
}

} // namespace
