/*
 * Tests what SaveGameManager does with the current profile: choosing and unlocking missions,
 * reacting to results, counting events, storing ghosts, and deciding on the credits. The tests
 * write records straight into g_SaveData, call the manager, and read the same records back.
 * Mission results start at MissionData::Synchronise, and from there reach the mission handler and
 * the front end, both of which MissionResultTest stands in for. Ranks run from 0, the best,
 * upwards: 2 is A, and 7 is what unplayed missions hold here.
 */
#include "progress/SaveGameManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ProfileFixture.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "items/Item.h"
#include "progress/missions/MissionHandler.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "progress/SaveData.h"
#include "progress/SaveDataImage.h"
#include "race/GhostData.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"

namespace {

// The current profile's mission records, written directly.
class SaveGameManagerTest : public ProfileTest {
protected:
    // Each test starts from a newly initialised current profile, and the destructor resets all of
    // the profiles, so records written directly do not reach the next test.
    SaveGameManagerTest() { g_SaveData.GetCurrentLicence().InitialiseLicence(); }
    ~SaveGameManagerTest() override { g_SaveData.ReInit(-1); }

    // Looks up the current profile on each call and returns a reference into the global save, so
    // writing through it changes what m_progress sees.
    static MissionData& Record(uint32_t index)
    {
        return g_SaveData.GetCurrentLicence().m_LicenceData.m_MissionData[index];
    }
    // Record `index` holds mission `name`, unlocked with `flags` and `rank`.
    static void Set(uint32_t index, const char* name, uint8_t flags, uint8_t rank)
    {
        Record(index).hMissionNameHash = Hash(name);
        Record(index).uUnlockFlags = flags;
        Record(index).eBestRank = rank;
    }

    SaveGameManager m_progress;
};

constexpr uint8_t kOpen = MissionData::kUnlocked;
// The state a mission has right after UnlockNextMission, until ClearMissionJustUnlockedFlags takes
// it back to kOpen.
constexpr uint8_t kJust = MissionData::kUnlocked | MissionData::kJustUnlocked;

TEST_F(SaveGameManagerTest, TheNextMissionPrefersJustUnlockedThenUndoneThenAnyAfterTheCurrentOne)
{
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
        Record(i) = MissionData();
    // The search starts after the current mission, here index 10, and wraps round. With nothing
    // just unlocked and nothing worse than A, it takes the first unlocked record it meets: 20
    // comes before 5, which is reached only by wrapping.
    Set(10, "cur", kOpen, 0);
    Set(5, "done", kOpen, 1);     // before the current one: reached by wrapping
    Set(20, "done2", kOpen, 2);   // done to rank A
    Set(30, "locked", MissionData::kLocked, 7);
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("done2")) << "the third pass: any unlocked";
    // Index 4 lies behind the current mission, yet rank 3 is worse than A, so it beats the
    // finished mission at 20.
    Set(4, "undone", kOpen, 3);
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("undone")) << "wraps for a rank worse than A";
    Set(3, "fresh", kJust, 7);
    // Counting on from 10, index 40 comes before index 3, but a record with hash 0 names no
    // mission and must be passed over.
    Set(40, "unnamed", kJust, 7);
    Record(40).hMissionNameHash = 0;
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("fresh"));
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("nowhere")), 0u);

    m_progress.ClearMissionJustUnlockedFlags(Hash("fresh"));
    EXPECT_EQ(Record(3).uUnlockFlags, kOpen);
    // Without its flag "fresh" has lost its first claim, but rank 7 is worse than A, and after
    // wrapping index 3 is met before "undone" at 4.
    EXPECT_EQ(m_progress.GetNextUnlockedMission(Hash("cur")), Hash("fresh")) << "still not done to rank A";
}

TEST_F(SaveGameManagerTest, UnlockingTakesTheFirstLockedRecordUntilNoneIsLeft)
{
    for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
        Set(i, "m", kOpen, 0);
    // All other records are open, so the unlocking can only find 0 and then 7. The pyramid here
    // has two blocks, so its last index is 1.
    Set(0, "first", MissionData::kLocked, 7);
    Set(7, "seventh", MissionData::kLocked, 7);
    ASSERT_EQ(MissionPyramid::GetNumBlocks(), 2u);
    EXPECT_FALSE(m_progress.IsNextMissionToUnlockTheLast());
    EXPECT_EQ(m_progress.UnlockNextMission(), Hash("first"));
    EXPECT_TRUE(m_progress.IsNextMissionToUnlockTheLast()) << "index 7 is past the pyramid's last block";
    EXPECT_EQ(m_progress.UnlockNextMission(), Hash("seventh"));
    EXPECT_EQ(Record(7).uUnlockFlags, kJust);

    // With nothing left to unlock the call returns hash 0, and there is no next mission that could
    // be the last.
    EXPECT_EQ(m_progress.UnlockNextMission(), 0u) << "every record unlocked";
    EXPECT_FALSE(m_progress.IsNextMissionToUnlockTheLast());
}

// What a mission's result asks of the front end and the mission handler:
// the unlock text, and which mission loads next.
class MissionResultTest : public SaveGameManagerTest {
protected:
    MissionResultTest()
    {
        // The port's handler captures nothing and finds the list through this static pointer, so
        // it is set before Connect. Each message is flattened to target, message and then the
        // array's values.
        s_posted = &m_posted;
        FEMessagePort::Connect([](uint32_t, uint32_t target, uint32_t message, const VrnScriptVM::VMValue& value) {
            std::vector<uint32_t> values{target, message};
            for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(value); ++i)
                values.push_back(VrnScriptVMArrayTypeHandler::Get(value, i)->get<unsigned int>());
            s_posted->push_back(values);
            return true;
        });
        MissionHandler::SetInstance(&m_handler);
        for (uint32_t i = 0; i < LicenceStruct::kMissions; ++i)
            Record(i) = MissionData();
        // The front-end name differs from the mission's own name, so the posted text shows that it
        // was looked up in the set-up.
        SetupManager::RegisterGameSetup("m2", nullptr)->m_uFrontEndMissionName = Hash("The Second");
    }
    ~MissionResultTest() override
    {
        // Takes down the globals while m_handler and m_posted still exist: members are destroyed
        // only after this body. The port is disconnected before s_posted becomes null, as the
        // handler writes through it.
        SetupManager::Destroy();
        MissionHandler::SetInstance(nullptr);
        FEMessagePort::Disconnect();
        s_posted = nullptr;
    }
    // The unlock texts posted, each as its target, message and values.
    static inline std::vector<std::vector<uint32_t>>* s_posted = nullptr;
    std::vector<std::vector<uint32_t>> m_posted;
    MissionHandler m_handler;
};

// The last mission to unlock opens only once no unlocked mission is left
// below rank A, and its set-up's front-end name goes to the unlock screen;
// a result of A or better loads the next mission, the unlocked one first.
TEST_F(MissionResultTest, ARankOfAOrBetterUnlocksTheNextMissionOnlyWhileFewAreLeftBelowA)
{
    // With m2 at index 1, the last of the two blocks, the stricter rule for the final mission
    // applies. m1 at rank 4 is the one unlocked mission worse than 2.
    Set(0, "m1", kOpen, 4); // C: below A
    Set(1, "m2", MissionData::kLocked, 7);
    ASSERT_EQ(m_progress.GetNumMissionsUnlockedBelowSuccessLevel(2), 1u);
    ASSERT_TRUE(m_progress.IsNextMissionToUnlockTheLast());

    // This record is not part of the profile, so its A leaves the count below A at 1 and m2 stays
    // locked. The success still asks for the next mission to be loaded.
    MissionData other;
    other.Create(Hash("m9"));
    other.Synchronise(Hash("m9"), 2, 10.0f); // A, but m1 is still below A
    EXPECT_EQ(Record(1).uUnlockFlags, MissionData::kLocked);
    EXPECT_TRUE(m_posted.empty());
    EXPECT_TRUE(m_handler.GetNeedToLoadNextMission());

    // Rank 1 brings the count to 0, so this result unlocks m2 and posts one message of four
    // values. m2, just unlocked, is also the mission to load next.
    Record(0).Synchronise(Hash("m1"), 1, 50.0f); // AA: none below A now
    EXPECT_EQ(Record(1).uUnlockFlags, kJust);
    ASSERT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_posted[0], (std::vector<uint32_t>{Hash("ingame_unlocks"), Hash("SETUP_UNLOCK_TEXT"),
                                                  Hash("MISSION_UNLOCKED"), Hash("The Second")}));
    EXPECT_TRUE(m_handler.GetNeedToLoadNextMission());
    EXPECT_EQ(m_handler.GetNextMission(), Hash("m2"));
}

// A failed mission is played again unless the session has done one to A
// or better.
TEST_F(MissionResultTest, AFailedMissionLoadsTheNextOnlyAfterASuccessThisSession)
{
    Set(0, "m1", kOpen, 7);
    Set(1, "m2", MissionData::kLocked, 7);
    for (const uint32_t best : {3u, 2u}) {
        m_handler.SetBestResultThisSession(best);
        // The flag is first set to the opposite of what is expected, true for best 3 and false for
        // best 2, so the result itself has to change it for the check to pass.
        m_handler.SetNeedToLoadNextMission(best == 3, Hash("m1"), 0);
        Record(0).Synchronise(Hash("m1"), 5, 1.0f); // D
        EXPECT_EQ(m_handler.GetNeedToLoadNextMission(), best == 2) << best;
    }
    EXPECT_EQ(Record(1).uUnlockFlags, MissionData::kLocked) << "a failure unlocks nothing";
}

TEST_F(SaveGameManagerTest, LicenceValuesReadTheirFieldsAndOnlyRacePointsAreSet)
{
    LicenceStruct& current = g_SaveData.GetCurrentLicence().m_LicenceData;
    current.m_iSoloEvents = 4;
    current.m_iGroupEvents = 6;
    current.m_iGamesPlayed = 8;
    current.m_iRacesPlayed = 9;
    struct Case {
        uint32_t key;
        int32_t value;
    };
    // Key 47 reads 0 although m_iRacesPlayed holds 9; the other three keys return their fields. A
    // profile of -1 means the current one.
    const Case cases[] = {{44, 4}, {46, 6}, {48, 8}, {47, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(m_progress.GetLicenceValue(c.key, -1), c.value) << c.key;

    for (const uint32_t key : {44u, 46u, 48u, 0u})
        m_progress.SetLicenceValue(key, 77, -1);
    EXPECT_EQ(current.m_iSoloEvents, 4u);
    EXPECT_EQ(current.m_iGroupEvents, 6u);
    EXPECT_EQ(current.m_iGamesPlayed, 8u);
    m_progress.SetLicenceValue(33, 77, -1);
    EXPECT_EQ(m_progress.GetLicenceValue(33, -1), 77);

    const uint32_t other = (g_SaveData.m_uCurrentLicence + 1) % SaveData::kLicences;
    m_progress.SetLicenceValue(33, 5, static_cast<int32_t>(other));
    EXPECT_EQ(g_SaveData.m_Licence[other].m_LicenceData.m_iRacePoints, 5u);
    // Index 4 is past the last profile: reading gives 0, and the write below has to return without
    // storing anything.
    EXPECT_EQ(m_progress.GetLicenceValue(33, 4), 0) << "no fifth profile";
    m_progress.SetLicenceValue(33, 5, 4);
}

// A destroyed gimmick counts for the profile only when the item that
// destroyed it was launched by the local human on the master controller; so
// does an item collected, by that racer.
TEST_F(SaveGameManagerTest, AGimmickOrAnItemCollectedCountsOnlyForThePrimaryLocalHuman)
{
    // Static, so that the hook, which captures nothing, can read the value each case sets. The
    // hook is global too and is removed at the end of the test.
    static int32_t s_master = 0;
    RaceManager::ms_pfnMasterController = [] { return s_master; };
    const struct {
        const char* what;
        bool launched;
        ControlType_t driver;
        uint32_t pad;
        int32_t master;
        bool counts;
    } cases[] = {
        {"the human on the master pad", true, kControlType_Human, 0, 0, true},
        {"a human on another pad", true, kControlType_Human, 1, 0, false},
        {"the master pad moved to theirs", true, kControlType_Human, 1, 1, true},
        {"a computer driver", true, kControlType_Ai, 0, 0, false},
        {"a remote player", true, kControlType_Remote, 0, 0, false},
        {"no launcher", false, kControlType_Human, 0, 0, false},
    };
    const Licence& licence = g_SaveData.GetCurrentLicence();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RacerControlBase control;
        control.m_eControlType = c.driver;
        control.m_ControlData.m_uiPadNum = c.pad;
        Racer racer;
        racer.m_pControl = &control;
        Item rocket;
        rocket.m_pLaunchRacer = c.launched ? &racer : nullptr;
        s_master = c.master;
        // The counters keep growing through the cases, so each case compares with its own starting
        // values.
        const uint32_t before = licence.GetLicenceGimmicksDestroyed();
        const uint32_t collected = licence.GetLicenceItemsCollectedCount();
        m_progress.GimmickDestroyed(&rocket);
        m_progress.IncrementItemsCollected(rocket.m_pLaunchRacer);
        EXPECT_EQ(licence.GetLicenceGimmicksDestroyed(), before + (c.counts ? 1u : 0u));
        EXPECT_EQ(licence.GetLicenceItemsCollectedCount(), collected + (c.counts ? 1u : 0u));
        // The item, racer and control all live on the stack. They are detached before they go out
        // of scope, so that no destructor meets a pointer to another of them.
        rocket.m_pLaunchRacer = nullptr;
        racer.m_pControl = nullptr;
    }
    const uint32_t before = licence.GetLicenceGimmicksDestroyed();
    m_progress.GimmickDestroyed(nullptr);
    EXPECT_EQ(licence.GetLicenceGimmicksDestroyed(), before);
    RaceManager::ms_pfnMasterController = nullptr;
}

// The oval's ghost slot takes a ghost's clip, keeps it through the save
// image, and reports its best lap; tracks without a slot and ghosts
// without a clip change nothing.
TEST_F(SaveGameManagerTest, AGhostSlotKeepsItsClipThroughTheSaveImage)
{
    const uint32_t oval = Hash("oval");
    EXPECT_EQ(m_progress.GetBestGhostTime(oval), kNoRaceTime) << "no ghost stored";

    auto racer = std::make_unique<Racer>();
    GhostData ghost;
    ghost.Init(GHOST_TYPE_SOURCE, racer.get(), nullptr, nullptr, 0, false);
    ghost.Allocate(false);
    m_progress.SaveGhostData(ghost, oval);
    EXPECT_EQ(m_progress.GetBestGhostTime(oval), kNoRaceTime) << "a ghost without a clip saves nothing";

    // A clip exists only after this sequence: a lap and the race are completed, then the recording
    // is compressed. Saving before it, as above, leaves the slot empty.
    ghost.UpdateLapCompleted(0, 1500u << 12, 0);
    ghost.UpdateRaceCompleted(0);
    ghost.CompressGameClip();
    ASSERT_NE(ghost.GetGameClip(), nullptr);
    m_progress.SaveGhostData(ghost, oval);
    m_progress.SaveGhostData(ghost, Hash("nowhere"));
    EXPECT_EQ(m_progress.GetBestGhostTime(oval), 1500u << 12);
    EXPECT_EQ(m_progress.GetBestGhostTime(Hash("nowhere")), kNoRaceTime);

    std::vector<uint8_t> image(kSaveImageSize);
    WriteSaveImage(g_SaveData, image.data());
    // Emptying the slots first shows that the time found afterwards came from the image and not
    // from memory.
    g_SaveData.m_GhostSaveData.Init();
    EXPECT_EQ(m_progress.GetBestGhostTime(oval), kNoRaceTime);
    ASSERT_TRUE(ReadSaveImage(image.data(), kSaveImageSize, g_SaveData));
    EXPECT_EQ(m_progress.GetBestGhostTime(oval), 1500u << 12);
    const GhostSaveDataStruct& slot = g_SaveData.m_GhostSaveData.m_GhostSaveData[0];
    ASSERT_EQ(slot.m_uiCompressedSize, ghost.GetGameClipSize());
    auto decoded = std::make_unique<sGhostData>();
    EXPECT_TRUE(GhostClip::Decode(slot.m_CompressedGhostClip, slot.m_uiCompressedSize, *decoded));

    // A stored header without a lap time reads as no ghost.
    sGhostDataHeader header;
    // Changes just the best lap in the stored header and writes it back over the clip's start, so
    // the slot still has its size but no usable time.
    header.Read(slot.m_CompressedGhostClip);
    header.best_lap = 0;
    header.Write(g_SaveData.m_GhostSaveData.m_GhostSaveData[0].m_CompressedGhostClip);
    EXPECT_EQ(m_progress.GetBestGhostTime(oval), kNoRaceTime);
}

TEST_F(SaveGameManagerTest, TheCreditsAreDueAfterTheFinalRoundWithExactlySixGrandPrixWon)
{
    LicenceStruct& profile = g_SaveData.GetCurrentLicence().m_LicenceData;
    for (uint32_t i = 0; i < 6; ++i)
        profile.m_Tournaments[i].m_uBestPosition = 0;
    // The six wins are written directly, but the credits also need a final round to have been
    // reported, which this call does.
    g_SaveData.GetCurrentLicence().SetTournamentResult(Hash("cup_b"), 0, 0); // the final round of a real cup
    EXPECT_TRUE(m_progress.ShouldPlayCredits(true));
    EXPECT_FALSE(m_progress.ShouldPlayCredits(false)) << "not asked";

    // A seventh win among the next difficulty's cups: the wins are counted across difficulties,
    // and more than six is refused as well. It is then taken back, so that the last check fails on
    // the played flag alone.
    profile.m_Tournaments[LicenceStruct::kGrandPrixPerDifficulty + 6].m_uBestPosition = 0;
    EXPECT_FALSE(m_progress.ShouldPlayCredits(true)) << "seven won";
    profile.m_Tournaments[LicenceStruct::kGrandPrixPerDifficulty + 6].m_uBestPosition = TournamentInfo::kNeverFinished;
    profile.m_bGPCreditsPlayed = true;
    EXPECT_FALSE(m_progress.ShouldPlayCredits(true)) << "played already";
}

TEST_F(SaveGameManagerTest, TheTimePlayedGoesIntoTheProfileBeforeASaveAndComesBackAfterALoad)
{
    m_progress.m_TimePlayedTimer.m_uTime = 500;
    m_progress.UpdateLicenceBeforeSave();
    EXPECT_EQ(g_SaveData.GetCurrentLicence().GetLicenceTimePlayed(), 500u);

    // A value other than the 500 saved above, so the timer can only have got 42 from the profile.
    g_SaveData.GetCurrentLicence().m_LicenceData.m_iTimePlayed = 42;
    m_progress.UpdateGameAfterLoad();
    EXPECT_EQ(m_progress.m_TimePlayedTimer.m_uTime, 42u);
}

} // namespace
