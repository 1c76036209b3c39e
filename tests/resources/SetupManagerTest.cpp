/*
 * Drives the static SetupManager and the setups registered with it against a live ResourceManager.
 * Tests append resource records and requests for dependents to a setup, then load either through
 * the manager's phases (request, trigger, repeated UpdateLoadResources) or directly with
 * StartLoadResources and UnloadResources. Results are read back as the records and reference
 * counts held under a hashed file name. Managers, settings and hooks are shared global state, so
 * each test has to leave them as it found them. The tuning table test at the end needs no fixture.
 */
#include "resources/setup/SetupManager.h"

#include <gtest/gtest.h>

#include <string>

#include "../framework/TTYCapture.h"
#include "ExcelTableWriter.h"
#include "TestDisc.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/TrackSetup.h"

namespace {

using SM = SetupManager;

// Hooks installed by a test are not reset here; a test that sets one clears it itself.
class SetupManagerTest : public ::testing::Test {
protected:
    SetupManagerTest() { ResourceManager::Create(); }
    ~SetupManagerTest() override
    {
        // The setups go first, while the ResourceManager that holds their records still exists.
        // The setting returns to 0 because it outlives the fixture, and a leftover 1 would make
        // later track loads pick the _mp file.
        SM::Destroy();
        ResourceManager::Destroy();
        g_GameSettings.Set(Hash("use_multiplayer_level"), 0u);
    }

    ResourceManager& rm() { return *ResourceManager::s_pResourceManager; }
    // Records of the name: one per load that is still held.
    uint32_t Records(const char* name)
    {
        // FindRecord takes a position among the records of one name, so counting up to the first
        // null gives their number: with two held, positions 0 and 1 answer and 2 does not.
        uint32_t n = 0;
        while (rm().FindRecord(Hash(name), n) != nullptr)
            ++n;
        return n;
    }
    uint32_t RefCount(const char* name)
    {
        // Looks at the first record of the name and reads as 0 when there is none. Duplicates are
        // separate records, so count those with Records.
        const auto* record = rm().FindRecord(Hash(name), 0);
        return record != nullptr ? record->m_iRefCount : 0;
    }
    // Loads walk the list in the order of these calls. A nonzero loadFlag is matched against the
    // setup's m_uExtraInfoFlag; duplicate asks for a separate copy per request.
    static void AddResource(BaseSetup* s, const char* type, const char* file, uint32_t loadFlag = 0,
                            bool duplicate = false)
    {
        s->AddResourceLoadInfoToList()->FillInResourceLoadInfo(file, loadFlag, Hash(type), false, duplicate);
    }
    // The dependent is looked up when its owner is requested, so it may be registered after this
    // call as long as the request comes later.
    static void AddRequest(BaseSetup* s, uint32_t classMask, const char* name)
    {
        SetupLoadRequestInfo* r = s->AddSetupLoadRequestInfoToList();
        r->m_uClassTypeFlag = classMask;
        r->m_uSetupNameHash = Hash(name);
    }
    // Runs the ResourceManager alone, so the SetupManager's phase stays where it is while the
    // files finish. There is no call limit, unlike in RunLoad.
    void DrainQueue()
    {
        while (rm().GetQueueLength() > 0)
            rm().Update();
    }
    // Calls UpdateLoadResources until it reports the load complete; the
    // number of calls, the last one included.
    int RunLoad(bool pumpResources)
    {
        // The limit turns a load stuck in a wait phase into -1 after 99 calls instead of a test
        // that hangs.
        for (int calls = 1; calls < 100; ++calls) {
            if (SM::UpdateLoadResources())
                return calls;
            if (pumpResources)
                rm().Update();
        }
        return -1;
    }

    // Members are built before the constructor body runs, so the disc exists before
    // ResourceManager::Create and outlasts Destroy.
    TestDisc m_disc;
};

// Four groups take a start and a wait phase each: eight calls return false and the ninth returns
// true, even with nothing to load.
TEST_F(SetupManagerTest, PhasesTakeOneCallEachAndWaitForTheQueue)
{
    // Without a trigger there is no load to complete, so false here does not mean that one is
    // under way.
    EXPECT_FALSE(SM::UpdateLoadResources());
    EXPECT_EQ(SM::GetLoadState(), SM::kLoadState_Idle);

    SM::TriggerLoadResources();
    for (int call = 1; call <= 8; ++call) {
        EXPECT_FALSE(SM::IsResourceLoadingFinished()) << call;
        EXPECT_FALSE(SM::UpdateLoadResources()) << call;
    }
    // This turns true after the eighth call, one call before UpdateLoadResources itself returns
    // true.
    EXPECT_TRUE(SM::IsResourceLoadingFinished());
    EXPECT_TRUE(SM::UpdateLoadResources());

    // A queued load holds the track's wait phase until the queue is empty.
    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    AddResource(track, "viff", "bay.vif");
    SM::RequestTrackSetupLoad(Hash("bay"));
    SM::TriggerLoadResources();
    EXPECT_FALSE(SM::UpdateLoadResources());
    // The first call started the track group; these three find its file still queued and stay in
    // the wait phase.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(SM::UpdateLoadResources());
    EXPECT_EQ(SM::GetLoadState(), SM::kLoadState_WaitTrack);
    DrainQueue();
    EXPECT_EQ(RunLoad(false), 8); // the seven phases after the first, then complete
}

// The order is track, racers, items, game. The item is registered and requested first to show that
// neither order decides which group starts first.
TEST_F(SetupManagerTest, GroupsStartInClassOrderAfterThePreviousGroupHasLoaded)
{
    ItemSetup* item = SM::RegisterItemSetup("rocket", nullptr);
    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    GameSetup* game = SM::RegisterGameSetup("cup", nullptr);
    AddResource(item, "viff", "rocket.vif");
    AddResource(track, "viff", "bay.vif");
    AddRequest(track, kClass_GameSetup, "cup"); // pulled in with the track, started in its own phase
    SM::RequestItemSetupLoad(Hash("rocket"));
    SM::RequestTrackSetupLoad(Hash("bay"));
    // Requesting the track passed the request on to its dependent; nothing asked for "cup"
    // directly.
    EXPECT_EQ(game->m_eSetupLoadFlag, kSetupLoad_Requested);

    SM::TriggerLoadResources();
    SM::UpdateLoadResources();
    EXPECT_EQ(track->m_eSetupLoadFlag, kSetupLoad_Started);
    for (int i = 0; i < 5; ++i)
        SM::UpdateLoadResources(); // the track's file is still queued
    EXPECT_EQ(item->m_eSetupLoadFlag, kSetupLoad_Requested);
    EXPECT_EQ(Records("rocket.vif"), 0u);

    DrainQueue();
    SM::UpdateLoadResources(); // track group done
    SM::UpdateLoadResources(); // racers: none
    SM::UpdateLoadResources(); // racers waited for
    SM::UpdateLoadResources(); // items
    EXPECT_EQ(item->m_eSetupLoadFlag, kSetupLoad_Started);
    EXPECT_EQ(game->m_eSetupLoadFlag, kSetupLoad_Requested);
    // Pumping is needed now: the item's file has just been queued, and its wait phase must clear
    // before the game group can start.
    EXPECT_GT(RunLoad(true), 0);
    EXPECT_EQ(game->m_eSetupLoadFlag, kSetupLoad_Started);

    EXPECT_FALSE(SM::IsLoadingComplete()); // the loading script has not reported yet
    SM::SetLoadingScriptComplete();
    EXPECT_TRUE(SM::IsLoadingComplete());

    // Moves started setups to Finished, the state the unloads below begin from.
    SM::DoPostLoadTasks();
    EXPECT_EQ(track->m_eSetupLoadFlag, kSetupLoad_Finished);
    // Releases the track group alone; the item keeps its state and record until
    // UnloadAllResources.
    SM::UnloadTrackResources();
    EXPECT_EQ(track->m_eSetupLoadFlag, kSetupLoad_Unloaded);
    EXPECT_EQ(item->m_eSetupLoadFlag, kSetupLoad_Finished);
    EXPECT_EQ(Records("bay.vif"), 0u);
    EXPECT_EQ(Records("rocket.vif"), 1u);
    SM::UnloadAllResources();
    EXPECT_EQ(item->m_eSetupLoadFlag, kSetupLoad_Unloaded);
    EXPECT_EQ(Records("rocket.vif"), 0u);
}

// A record marked duplicate counts requests in m_uLoadCount and loads that many times; an unmarked
// one loads once. Three requests give three records of mine.vif and one reference to shared.vif.
TEST_F(SetupManagerTest, DuplicateRecordsLoadOncePerRequestSharedOnesOnce)
{
    ItemSetup* item = SM::RegisterItemSetup("mine", nullptr);
    AddResource(item, "viff", "mine.vif", 0, true);
    AddResource(item, "viff", "shared.vif");
    AddRequest(item, kClass_GameSetup, "rules");
    GameSetup* rules = SM::RegisterGameSetup("rules", nullptr);
    AddResource(rules, "viff", "rules.vif", 0, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SM::RequestItemSetupLoad(Hash("mine")), item);
    // The request list ran once: the dependent was counted once.
    EXPECT_EQ(rules->m_ResourceLoadInfoList.GetFirst()->m_uLoadCount, 1u);

    // Records exist as soon as a load is queued, so they can be counted without pumping the
    // ResourceManager.
    item->StartLoadResources();
    EXPECT_EQ(Records("mine.vif"), 3u);
    EXPECT_EQ(RefCount("shared.vif"), 1u);
    item->UnloadResources();
    EXPECT_EQ(Records("mine.vif"), 0u);
    EXPECT_EQ(Records("shared.vif"), 0u);
    // The unload clears the count, so later requests start from 0 again.
    EXPECT_EQ(item->m_ResourceLoadInfoList.GetFirst()->m_uLoadCount, 0u);
    EXPECT_EQ(item->m_eSetupLoadFlag, kSetupLoad_Unloaded);
}

// Setups are kept apart by class as well as name: an item, a track and a racer may all be "X", and
// lookups, requests and casts keep to their own class.
TEST_F(SetupManagerTest, RegistrationKeepsNamesApartByClass)
{
    TTYCapture tty(tty::kGame);
    ItemSetup* item = SM::RegisterItemSetup("X", nullptr);
    TrackSetup* track = SM::RegisterTrackSetup("X", "ignored");
    EXPECT_NE(static_cast<BaseSetup*>(item), static_cast<BaseSetup*>(track));
    // Registering a known name again returns the existing object, makes it the last registered one
    // and prints a message.
    EXPECT_EQ(SM::RegisterItemSetup("X", nullptr), item);
    EXPECT_EQ(SM::GetLastRegisteredSetupObj(), item);
    EXPECT_EQ(CountOf(tty.Take(), "already in the list"), 1);

    EXPECT_STREQ(item->m_szUniqueObjectNameString, "X");
    EXPECT_EQ(item->m_uUniqueObjectNameHash, Hash("X"));
    // Item 0x07, racer 0x0B and track 0x13 all contain 0x03, the flag of a plain
    // CollidableBodySetup, plus one bit of their own. The game's 0x21 lacks bit 0x02, and the cast
    // to a collidable body below gives null for it.
    EXPECT_EQ(item->m_uClassNameFlag, 0x07u);
    EXPECT_EQ(track->m_uClassNameFlag, 0x13u);
    EXPECT_EQ(SM::RegisterGameSetup("G", nullptr)->m_uClassNameFlag, 0x21u);
    RacerSetup* racer = SM::RegisterRacerSetup("X", nullptr);
    EXPECT_EQ(racer->m_uClassNameFlag, 0x0Bu);
    EXPECT_EQ(SM::FindRacerSetup(Hash("X")), racer);
    EXPECT_EQ(SM::SafelyCastToRacerSetup(item), nullptr);
    EXPECT_EQ(SM::SafelyCastToRacerSetup(racer), racer);
    racer->m_uNetworkId = 12;
    EXPECT_EQ(SM::FindRacerSetupByUniqueId(12), racer);
    EXPECT_EQ(SM::RequestRacerSetupLoad(Hash("X")), racer);
    EXPECT_EQ(item->m_eSetupLoadFlag, kSetupLoad_Unloaded);

    EXPECT_EQ(SM::FindTrackSetup(Hash("X")), track);
    EXPECT_EQ(SM::FindGameSetup(Hash("X")), nullptr);
    EXPECT_EQ(SM::SafelyCastToItemSetup(track), nullptr);
    EXPECT_EQ(SM::SafelyCastToCollidableBodySetup(track), track);
    EXPECT_EQ(SM::SafelyCastToCollidableBodySetup(SM::FindGameSetup(Hash("G"))), nullptr);
    EXPECT_EQ(SM::SafelyCastToTrackSetup(nullptr), nullptr);
    EXPECT_EQ(SM::RequestGameSetupLoad(Hash("X")), nullptr);
    // The racer already has id 12. Ids are searched within one class, so the track is still the
    // one found.
    track->m_uNetworkId = 12;
    EXPECT_EQ(SM::FindTrackSetupByUniqueId(12), track);
    EXPECT_EQ(SM::FindTrackSetupByUniqueId(13), nullptr);
}

// A set-up the game knows only by hash is registered as "#" and its eight
// hexadecimal digits; any other name is hashed as it stands.
TEST_F(SetupManagerTest, AHashNameRegistersUnderThatHash)
{
    // The hash form needs "#" and exactly eight hexadecimal digits, in either case. Seven or nine
    // digits, a "g" or a missing "#" make it ordinary text, hashed whole. Zero is an acceptable
    // result.
    const struct {
        const char* name;
        uint32_t hash;
    } cases[] = {
        {"#d3ed6613", 0xD3ED6613u}, {"#588F818F", 0x588F818Fu}, {"#00000000", 0u},
        {"#d3ed661", Hash("#d3ed661")}, {"#d3ed66133", Hash("#d3ed66133")}, {"#d3ed661g", Hash("#d3ed661g")},
        {"d3ed6613", Hash("d3ed6613")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SM::NameHash(c.name), c.hash) << c.name;
        const ItemSetup* setup = SM::RegisterItemSetup(c.name, nullptr);
        EXPECT_EQ(SM::FindItemSetup(c.hash), setup) << c.name;
    }
}

// A flagged record loads if the setup has that bit when the walk reaches it, and the vifftrack
// record sets the multiplayer bit during the same walk. Position therefore matters: records before
// it see the old bit, records after it the new one.
TEST_F(SetupManagerTest, MultiplayerTrackFileIsChosenWhileTheListIsWalked)
{
    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    track->m_bHasSeperateMultiplayerTrack = true;
    AddResource(track, "viff", "before.vif", kExtraInfo_MultiplayerTrack);
    // A vifftrack name is a stem: the load appends ".zif", or "_mp.zif" for the multiplayer file.
    AddResource(track, "vifftrack", "Tracks/bay");
    AddResource(track, "viff", "after.vif", kExtraInfo_MultiplayerTrack);
    AddResource(track, "viff", "never.vif", 0x80);

    track->StartLoadResources();
    EXPECT_EQ(Records("Tracks/bay.zif"), 1u);
    EXPECT_EQ(Records("after.vif") + Records("before.vif") + Records("never.vif"), 0u);
    track->UnloadResources();
    EXPECT_EQ(Records("Tracks/bay.zif"), 0u);

    g_GameSettings.Set(Hash("use_multiplayer_level"), 1u);
    track->StartLoadResources();
    EXPECT_EQ(Records("Tracks/bay_mp.zif"), 1u);
    EXPECT_EQ(Records("after.vif"), 1u);
    EXPECT_EQ(Records("before.vif"), 0u); // saw the bit as the last unload left it
    // The bit stays set while the track is loaded; the unload puts the flags back to 0 for the
    // next walk.
    EXPECT_NE(track->m_uExtraInfoFlag & kExtraInfo_MultiplayerTrack, 0u);
    track->UnloadResources();
    EXPECT_EQ(Records("Tracks/bay_mp.zif"), 0u);
    EXPECT_EQ(Records("after.vif"), 0u);
    EXPECT_EQ(track->m_uExtraInfoFlag, 0u);

    // Without a separate file the setting changes nothing.
    track->m_bHasSeperateMultiplayerTrack = false;
    track->StartLoadResources();
    EXPECT_EQ(Records("Tracks/bay.zif"), 1u);
    track->UnloadResources();
}

// A race several play takes the multiplayer file whatever the setting; a
// race played alone leaves it to the setting.
TEST_F(SetupManagerTest, AMultiplayerRaceTakesTheMultiplayerFile)
{
    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    track->m_bHasSeperateMultiplayerTrack = true;
    static bool s_several = false;
    // The lambda captures nothing and reads a static instead, so the test can change the answer
    // after installing it.
    TrackSetup::SetMultiplayerRaceHook([] { return s_several; });
    EXPECT_FALSE(track->WillUseMultiplayerTrack());
    s_several = true;
    EXPECT_TRUE(track->WillUseMultiplayerTrack());
    track->m_bHasSeperateMultiplayerTrack = false;
    EXPECT_FALSE(track->WillUseMultiplayerTrack()) << "no file to take";
    track->m_bHasSeperateMultiplayerTrack = true;
    s_several = false;
    g_GameSettings.Set(Hash("use_multiplayer_level"), 1u);
    EXPECT_TRUE(track->WillUseMultiplayerTrack());
    // The hook is not tied to this track or fixture, so it would stay in force for later tests.
    TrackSetup::SetMultiplayerRaceHook(nullptr);
}

// An unload has to undo what was queued, not evaluate flags and counts afresh, since both can
// change after the load. The outside owner's records reveal a release too many.
TEST_F(SetupManagerTest, UnloadReleasesExactlyWhatTheLoadQueued)
{
    // Another owner holds each name the setups use.
    rm().LoadViffResource("before.vif");
    rm().LoadViffResource("mine.vif", false, true);

    // A multiplayer load sets the track bit only after "before.vif" was
    // passed over, so its unload must not release that name.
    g_GameSettings.Set(Hash("use_multiplayer_level"), 1u);
    TrackSetup* track = SM::RegisterTrackSetup("bay", nullptr);
    track->m_bHasSeperateMultiplayerTrack = true;
    AddResource(track, "viff", "before.vif", kExtraInfo_MultiplayerTrack);
    AddResource(track, "vifftrack", "Tracks/bay");
    track->StartLoadResources();
    track->UnloadResources();
    EXPECT_EQ(RefCount("before.vif"), 1u);
    EXPECT_EQ(Records("Tracks/bay_mp.zif"), 0u);

    // A request between load and unload counts a duplicate that was never
    // loaded.
    ItemSetup* item = SM::RegisterItemSetup("mine", nullptr);
    AddResource(item, "viff", "mine.vif", 0, true);
    SM::RequestItemSetupLoad(Hash("mine"));
    item->StartLoadResources();
    EXPECT_EQ(Records("mine.vif"), 2u);
    // The count is now 2 with one copy loaded by the item. Releasing by that count would take the
    // owner's record too, so one must remain.
    SM::RequestItemSetupLoad(Hash("mine"));
    item->UnloadResources();
    EXPECT_EQ(Records("mine.vif"), 1u);
    EXPECT_EQ(item->m_ResourceLoadInfoList.GetFirst()->m_uLoadCount, 0u);
}

// A record skipped by the load must also be skipped by the unload, or it would release a reference
// held by another owner. The held names must therefore read 1 after both steps.
TEST_F(SetupManagerTest, RecordsThatCannotLoadAreSkippedBothWays)
{
    ItemSetup* item = SM::RegisterItemSetup("odd", nullptr);
    AddResource(item, "vifftrack", "Tracks/bay"); // not a track: nothing
    AddResource(item, "texture", "t.tpl");         // unknown type
    item->AddResourceLoadInfoToList();             // never filled: no name
    TrackSetup* track = SM::RegisterTrackSetup("long", nullptr);
    // One character past the limit is refused; the next record, exactly at the limit, still loads,
    // so a refusal does not end the walk.
    AddResource(track, "vifftrack", std::string(kMaxTrackFileStem + 1, 'a').c_str());
    AddResource(track, "vifftrack", std::string(kMaxTrackFileStem, 'b').c_str());

    // Another owner holds the names the skipped records would release.
    rm().LoadViffResource("Tracks/bay.zif");
    rm().LoadBinaryResource("t.tpl");
    TTYCapture tty(tty::kGame);
    item->StartLoadResources();
    track->StartLoadResources();
    EXPECT_EQ(RefCount("Tracks/bay.zif"), 1u);
    EXPECT_EQ(RefCount("t.tpl"), 1u);
    EXPECT_EQ(Records((std::string(kMaxTrackFileStem, 'b') + ".zif").c_str()), 1u);
    item->UnloadResources();
    track->UnloadResources();
    EXPECT_EQ(RefCount("Tracks/bay.zif"), 1u);
    EXPECT_EQ(RefCount("t.tpl"), 1u);
    EXPECT_EQ(Records((std::string(kMaxTrackFileStem, 'b') + ".zif").c_str()), 0u);
    EXPECT_EQ(CountOf(tty.Take(), "longer than"), 1); // at the load only
}

// The track parameters' light settings are read as numbers of any cell kind:
// an integer is checked as the number it is, text where a number belongs is
// refused, as is a number outside its range.
TEST(TuningTableRanges, ALightSettingIsANumberWithinItsRange)
{
    struct Case {
        ExcelCellSource cell;
        const char* why; // null: taken
    };
    // The upper bound counts as inside, so 10 is taken. 0x7FC00000 would be a NaN if read as float
    // bits; as an unsigned cell it is 2143289344, hence 2.14329e+09 in the message.
    const Case cases[] = {
        {Cell("PCRT_SH_LightContribMul", 0.25f), nullptr},
        {Cell("PCRT_SH_LightContribMul", 10), nullptr},
        {Cell("PCRT_SH_LightContribMul", 11), "PCRT_SH_LightContribMul of 11 is outside 0 to 10"},
        {CellU("PCRT_SH_LightMax", 0x7FC00000u), "PCRT_SH_LightMax of 2.14329e+09 is outside 0 to 255"},
        {Cell("PCRT_SH_LightMax", "bright"), "PCRT_SH_LightMax is not a number"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(WriteExcelTable({{"Easy", {{"harbour_easy", {Cell("Name", "harbour_easy"), c.cell}}}}}, &bytes,
                                    &error))
            << error;
        // The table points into bytes, which must stay alive and unresized while the table is
        // used.
        ExcelData table;
        table.m_pBuffer = reinterpret_cast<char*>(bytes.data());
        table.m_uBufferSize = static_cast<uint32_t>(bytes.size());
        ASSERT_TRUE(table.FixupData());
        char why[256] = {};
        const bool taken = SM::TuningTableInRange("Resource\\TrackParams.dat", table, why, sizeof why);
        EXPECT_EQ(taken, c.why == nullptr) << c.cell.row;
        if (c.why != nullptr) {
            EXPECT_EQ(why, std::string("worksheet \"Easy\" column \"harbour_easy\": ") + c.why);
        }
        // The tables without ranged numbers take it as it is.
        EXPECT_TRUE(SM::TuningTableInRange("Resource\\RumbleParams.dat", table, why, sizeof why));
    }
}

} // namespace
