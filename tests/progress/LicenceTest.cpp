/*
 * Builds a profile from small shop, driver, track, cup and mission tables and compares its records
 * and the shared counts with what those tables say. The base fixture puts the tables in place,
 * clears the counts and builds the profile once; the fixture's tests then run Build, a second pass
 * over the same object. The counts are static and keep the values of the first build, so a test
 * that changes the tables and wants new counts must call ResetSharedCounts before building. The
 * language test at the end needs neither tables nor a profile.
 */
#include "progress/Licence.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "../framework/TTYCapture.h"
#include "ProfileFixture.h"
#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"

namespace {

constexpr uint32_t kGivenOwned = kOwned_Given | kOwned_Owned;

class LicenceTest : public ProfileTest {
protected:
    // The reference points into m_licence, so a later build or a direct write to the record shows
    // through it.
    const LicenceStruct& Build()
    {
        m_licence->InitialiseLicence();
        return m_licence->m_LicenceData;
    }
};

TEST_F(LicenceTest, DriversComeFromTheShopForThisConsoleBonusDriversLast)
{
    const LicenceStruct& d = Build();
    EXPECT_EQ(d.m_RacerInfo[0].m_uHash, Hash("ann"));
    EXPECT_EQ(d.m_RacerInfo[0].m_uFlags, kGivenOwned);
    EXPECT_EQ(d.m_RacerInfo[1].m_uHash, Hash("bob"));
    EXPECT_EQ(d.m_RacerInfo[1].m_uFlags, 0u);
    // Rex is the first column of the driver table but takes slot 2, since the regular drivers are
    // entered before the bonus ones. His Unlocked cells are 0 in both the shop and the driver
    // table, yet he is given and owned.
    EXPECT_EQ(d.m_RacerInfo[2].m_uHash, Hash("rex"));
    EXPECT_EQ(d.m_RacerInfo[2].m_uFlags, kOwned_Extra | kGivenOwned);
    EXPECT_EQ(d.m_RacerInfo[3].m_uHash, 0u) << "cat is for another console, dan is not sold";
    const StaticLicenceData& n = Licence::GetSharedCounts();
    EXPECT_EQ(n.m_uNumRacers, 2u);
    EXPECT_EQ(n.m_uNumInitialRacers, 1u);
    // The total adds the bonus driver: ann and bob make 2, rex makes 3. Only ann counts as
    // initial.
    EXPECT_EQ(n.m_uNumTotalRacers, 3u);
}

TEST_F(LicenceTest, TracksNeedTheShopButArenasDoNot)
{
    const LicenceStruct& d = Build();
    EXPECT_EQ(d.m_TrackInfo[0].m_uHash, Hash("oval"));
    EXPECT_EQ(d.m_TrackInfo[0].m_uFlags, kGivenOwned);
    // An arena follows the regular tracks. With Unlocked 0, pit carries the extra flag alone,
    // unlike the bonus driver.
    EXPECT_EQ(d.m_TrackInfo[1].m_uHash, Hash("pit"));
    EXPECT_EQ(d.m_TrackInfo[1].m_uFlags, kOwned_Extra);
    for (const TrackInfo& track : {d.m_TrackInfo[0], d.m_TrackInfo[1]}) {
        for (const BestTime& t : track.m_BestLap)
            EXPECT_EQ(t.m_uTime, BestTime::kNoTime);
        for (const BestTime& t : track.m_BestRaces)
            EXPECT_EQ(t.m_uTime, BestTime::kNoTime);
    }
    EXPECT_EQ(d.m_TrackInfo[2].m_uHash, 0u);
    EXPECT_EQ(d.m_TrackInfo[2].m_BestLap[0].m_uTime, 0u) << "records not entered are left alone";
    const StaticLicenceData& n = Licence::GetSharedCounts();
    EXPECT_EQ(n.m_uNumTracks, 1u);
    EXPECT_EQ(n.m_uNumInitialTracks, 1u);
    EXPECT_EQ(n.m_uNumTotalTracks, 2u);
}

TEST_F(LicenceTest, ShopItemsGrandPrixAndMissionsOfAFreshProfile)
{
    const LicenceStruct& d = Build();
    // Every item type fills its own array from index 0, so pic and film come first in theirs
    // although they are the eighth and ninth shop columns.
    EXPECT_EQ(d.m_MusicInfo[0].m_uHash, Hash("tune1"));
    EXPECT_EQ(d.m_MusicInfo[0].m_uFlags, kGivenOwned);
    EXPECT_EQ(d.m_MusicInfo[1].m_uFlags, 0u);
    EXPECT_EQ(d.m_PictureInfo[0].m_uHash, Hash("pic"));
    EXPECT_EQ(d.m_MovieInfo[0].m_uFlags, kGivenOwned);
    const StaticLicenceData& n = Licence::GetSharedCounts();
    EXPECT_EQ(n.m_uNumMusicItems, 2u);
    EXPECT_EQ(n.m_uNumInitialMusicItems, 1u);
    EXPECT_EQ(n.m_uNumPictureItems, 1u);
    EXPECT_EQ(n.m_uNumInitialPictureItems, 0u);
    EXPECT_EQ(n.m_uNumInitialMovieItems, 1u);

    // cup_b and cup_c in each difficulty block; cup_c open from the start.
    EXPECT_EQ(n.m_uNumGrandPrix, 2u);
    // A difficulty block has eight slots, so the blocks start at 0, 8 and 16. cup_a is not user
    // selectable and takes no slot, although it is unlocked; the count of 2 is per block, not 6
    // over all three.
    for (uint32_t block = 0; block < 3; ++block) {
        const TournamentInfo* gp = &d.m_Tournaments[block * 8];
        EXPECT_EQ(gp[0].m_uNameHash, Hash("cup_b"));
        EXPECT_FALSE(gp[0].m_bUnlocked);
        EXPECT_EQ(gp[1].m_uNameHash, Hash("cup_c"));
        EXPECT_TRUE(gp[1].m_bUnlocked);
        EXPECT_EQ(gp[2].m_uNameHash, 0u);
    }
    // Empty slots get this value too, unlike the lap times of empty track records.
    for (const TournamentInfo& gp : d.m_Tournaments)
        EXPECT_EQ(gp.m_uBestPosition, TournamentInfo::kNeverFinished);
    // The pyramid's missions in its first positions, m1 open and not yet
    // played; every other position empty and open.
    EXPECT_EQ(n.m_uNumMissions, 2u);
    EXPECT_EQ(d.m_MissionData[0].hMissionNameHash, Hash("m1"));
    EXPECT_EQ(d.m_MissionData[0].uUnlockFlags, MissionData::kUnlocked | MissionData::kJustUnlocked);
    EXPECT_EQ(d.m_MissionData[1].hMissionNameHash, Hash("m2"));
    EXPECT_EQ(d.m_MissionData[1].uUnlockFlags, MissionData::kLocked);
    for (const MissionData& mission : d.m_MissionData) {
        EXPECT_EQ(mission.eBestRank, MissionData::kNoRank);
        EXPECT_FALSE(mission.bStarringMission);
    }
    // An empty position is marked unlocked, so the flag alone does not prove that a mission is
    // there; the hash must be checked as well.
    for (uint32_t i = 2; i < LicenceStruct::kMissions; ++i) {
        EXPECT_EQ(d.m_MissionData[i].hMissionNameHash, 0u);
        EXPECT_EQ(d.m_MissionData[i].uUnlockFlags, MissionData::kUnlocked);
    }
    EXPECT_TRUE(d.m_bBlankLicence);
    EXPECT_STREQ(d.m_LicenceName, "PLAYER");
}

TEST_F(LicenceTest, ARebuildResetsStatisticsAndKeepsTheSharedCounts)
{
    LicenceStruct& d = m_licence->m_LicenceData;
    Build();
    // Marks left in the record, so that the checks after the rebuild can tell a cleared field from
    // a kept one.
    d.m_bBlankLicence = false;
    d.m_bTutorialPlayed = true;
    d.m_iVexaMilesCash = 500;
    d.m_iGimmicksDestroyed = 3;
    d.m_iRacePoints = 4;
    d.m_iHighSpeedStartCounter = 2;
    d.m_OnlineId[100] = 1;
    d.m_iMiiCreateId[7] = 1;
    d.m_bMusicPlaylist[1] = true;
    d.m_uMissionVexaMilesAwarded[3] = kAAGrade;
    d.m_RacerInfo[0].m_uTimesUsed = 9;

    // Destroying the table leaves an empty one in the setup manager's slot, so the rebuild finds
    // no drivers and does not touch slot 0.
    m_racers.reset(); // the tables change: the counts are the first build's
    Build();
    EXPECT_EQ(Licence::GetSharedCounts().m_uNumRacers, 2u);
    EXPECT_EQ(d.m_RacerInfo[0].m_uTimesUsed, 9u) << "no driver entered this time";
    EXPECT_TRUE(d.m_bBlankLicence);
    EXPECT_FALSE(d.m_bTutorialPlayed);
    EXPECT_EQ(d.m_iVexaMilesCash, 0u);
    EXPECT_EQ(d.m_iGimmicksDestroyed, 0u);
    EXPECT_EQ(d.m_iRacePoints, 0u);
    EXPECT_EQ(d.m_iHighSpeedStartCounter, 0u);
    EXPECT_EQ(d.m_OnlineId[100], 0);
    EXPECT_EQ(d.m_iMiiCreateId[7], 0);
    EXPECT_TRUE(d.m_bMusicPlaylist[1]) << "the play list is kept";
    EXPECT_EQ(d.m_uMissionVexaMilesAwarded[3], kAAGrade);
}

TEST_F(LicenceTest, EntriesBeyondARecordArrayAreLeftOutWithALogLine)
{
    std::string shop = "name";
    std::string types = "ItemType", ids = "UnlockID";
    // This makes 81 items, t0 to t80, one more than the music array holds.
    for (int i = 0; i <= 80; ++i) {
        shop += ", t" + std::to_string(i) + ":hash";
        types += ", Music";
        ids += ", t" + std::to_string(i);
    }
    // A TestTable empties its slot when destroyed, so the old table has to go before the new one
    // is put in.
    m_shop.reset();
    m_shop.emplace(SetupManager::GetShoppingList(),
                   std::vector<std::pair<std::string, std::string>>{{"Sheet1", shop + "\n" + types + "\n" + ids + "\n"}});
    TTYCapture tty(tty::kGame);
    // Without this the count would stay at the 2 tunes of the fixture's build.
    Licence::ResetSharedCounts();
    const LicenceStruct& d = Build();
    EXPECT_EQ(d.m_MusicInfo[79].m_uHash, Hash("t79"));
    EXPECT_EQ(Licence::GetSharedCounts().m_uNumMusicItems, 80u);
    EXPECT_NE(tty.Take().find("holds 80 music records"), std::string::npos);
}

TEST(LicenceNames, EachLanguageHasItsDefaultName)
{
    const char* const expected[] = {"PLAYER", "", "", "", "JOUEUR", "SPIELER", "GIOCATORE",
                                    "",       "", "", "JUGADOR", "", "", ""};
    // The list is indexed by language number, 4 being JOUEUR and 10 JUGADOR. A language added
    // without an entry here stops the build instead of reading past the end.
    static_assert(sizeof expected / sizeof expected[0] == Language_Count);
    for (uint32_t language = 0; language < Language_Count; ++language)
        EXPECT_STREQ(Licence::DefaultPlayerName(language), expected[language]) << GetLanguageCode(static_cast<eLanguage>(language));
}

} // namespace
