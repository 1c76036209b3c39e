/*
 * Calls the save-data natives straight from their function table, and now and then from compiled
 * scripts, then compares what they return with the profiles they read or change. The fixture
 * builds the global save data from small shop, racer and mission tables, makes profile 1 current
 * and points the progress hooks at a recorder. A test can therefore tell a value that was stored
 * from one that was only played or shown. Save data, hooks and mission pyramid are globals shared
 * between tests, so the destructor sets them back before the tables go away.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../framework/TTYCapture.h"
#include "../../progress/ProgressTables.h"
#include "../FrontEndTest.h"
#include "../NativeCall.h"
#include "platform/os/HostArena.h"
#include "progress/Licence.h"
#include "progress/MissionPyramid.h"
#include "progress/ProgressHooks.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// A shop of a driver and eleven tunes: ten of the IP "ip_a" (the first nine
// owned from the start), one of "ip_b" (owned); two missions.
const char* const kSdnShop = R"(
name,          ann:hash, t0:hash, t1:hash, t2:hash, t3:hash, t4:hash, t5:hash, t6:hash, t7:hash, t8:hash, t9:hash, tb:hash
ItemType,      Driver,   Music,   Music,   Music,   Music,   Music,   Music,   Music,   Music,   Music,   Music,   Music
UnlockID,      ann,      t0,      t1,      t2,      t3,      t4,      t5,      t6,      t7,      t8,      t9,      tb
ItemIP,        none,     ip_a,    ip_a,    ip_a,    ip_a,    ip_a,    ip_a,    ip_a,    ip_a,    ip_a,    ip_a,    ip_b
CardText:int,  0,        100,     101,     102,     103,     104,     105,     106,     107,     108,     109,     200
Unlocked:int,  1,        1,       1,       1,       1,       1,       1,       1,       1,       1,       0,       1
Platform,      All,      All,     All,     All,     All,     All,     All,     All,     All,     All,     All,     All
)";
// The one racer carries the name of the shop's only Driver item, so the hash of "ann" names both.
const char* const kSdnRacers = R"(
name,             Ann:string
HashName,         ann
Unlocked:int,     1
BonusDriver:int,  0
)";
// The second mission starts locked, so unlocking it in a single profile makes a difference that
// can be checked.
const char* const kSdnMissions = R"(
name,               M1:string, M2:string
IsRealMission:int,  1,         1
MissionName,        "One",     "Two"
MissionHash,        m1,        m2
Unlocked:int,       1,         0
)";

// What the progress hooks are asked while a test runs.
struct SdnCalls {
    std::vector<float> brightness;
    std::vector<std::string> mixGroups; // "event attenuation"
    // Read by the hook at each call, so a test can switch autosave off halfway without installing
    // the hooks again.
    bool autosave = true;
};
// The hooks capture nothing and reach the running test's record through this pointer. It must be
// set before they are installed and cleared only after they are removed.
SdnCalls* g_sdnCalls = nullptr;

// A call of the group's native at `position`.
NativeCall SdnCall(uint32_t position) { return NativeCall(g_native_function_table_SaveData[position]); }

// Positions in the group's native table. The tests call by position, so a reordered table would
// make them call a different native.
constexpr uint32_t kSdnGet = 3, kSdnSet = 4, kSdnSetButDontSave = 5, kSdnRestore = 6;

// The key comes first, then what that key needs: {64, hash, 1} is key, mission and profile index.
// Leaving the index out asks the current profile.
VMValue Get(std::initializer_list<int32_t> args)
{
    NativeCall call = SdnCall(kSdnGet);
    for (int32_t a : args)
        call.Int(a);
    return call.Run();
}

// The value follows the key and its hash, if it has one, and the profile index comes last: {22, 1,
// 3} stores 1 in profile 3, and {63, hash, 1, 3} does so for one mission.
void Set(std::initializer_list<int32_t> args)
{
    NativeCall call = SdnCall(kSdnSet);
    for (int32_t a : args)
        call.Int(a);
    call.Run();
}

// Reads the element as a signed number without looking at its type, so a hash has to be cast back
// to uint32_t before it is compared.
int32_t Element(const VMValue& array, int i) { return VrnScriptVMArrayTypeHandler::Get(array, i)->m_data.vali; }

std::vector<int32_t> Elements(const VMValue& array)
{
    std::vector<int32_t> out;
    for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(array); ++i)
        out.push_back(Element(array, i));
    return out;
}

// Get and Set take signed arguments only; the cast keeps the hash's 32 bits.
int32_t HashArg(const char* name) { return static_cast<int32_t>(Hash(name)); }

// Four profiles built from the tables, profile 1 current, the progress
// hooks recording.
class SaveDataNativesTest : public FrontEndTest {
protected:
    SaveDataNativesTest()
    {
        g_sdnCalls = &m_calls;
        // The second and third hooks are left null. The mix-group hook notes the event in
        // hexadecimal and the attenuation in decimal, and drops its two flags.
        SetProgressHooks({[](float b) { g_sdnCalls->brightness.push_back(b); }, nullptr, nullptr,
                          [](uint32_t event, uint16_t attenuation, bool, bool) {
                              char text[32];
                              std::snprintf(text, sizeof text, "%08X %u", event, attenuation);
                              g_sdnCalls->mixGroups.push_back(text);
                          },
                          [] { return g_sdnCalls->autosave; }});
        Licence::ResetSharedCounts();
        MissionPyramid::Setup(SetupManager::GetMissionParams());
        g_SaveData.Init();
        g_SaveData.ReInit(-1);
        // Profile 1 rather than 0, so that reading the current profile and falling back to profile
        // 0 give different answers.
        g_SaveData.m_uCurrentLicence = 1;
        // Reading the flag clears it for the next test.
        SdnCall(12).Int(0).Run();
    }
    // The body runs while the test tables still exist: the pyramid is set up again from an empty
    // table before m_missions is destroyed.
    ~SaveDataNativesTest() override
    {
        g_SaveData.ReInit(-1);
        g_SaveData.Init();
        ExcelData none;
        MissionPyramid::Setup(none);
        Licence::ResetSharedCounts();
        SetProgressHooks({});
        g_sdnCalls = nullptr;
    }

    // Returns a reference, so tests write through it as well as read; without an argument it is
    // the profile the fixture makes current.
    static SaveOptionsData& Options(uint32_t licence = 1) { return g_SaveData.m_OptionsData[licence]; }
    static LicenceStruct& Profile(uint32_t licence) { return g_SaveData.m_Licence[licence].m_LicenceData; }

    SdnCalls m_calls;
    // Members are initialised before the constructor's body, so the three tables are already in
    // place when it sets up the pyramid and the profiles.
    TestTable m_shop{SetupManager::GetShoppingList(), {{"Sheet1", kSdnShop}}};
    TestTable m_racers{SetupManager::GetRacerParams(), {{"Settings", kSdnRacers}}};
    TestTable m_missions{SetupManager::GetMissionParams(), {{"MissionParams", kSdnMissions}}};
};

TEST_F(SaveDataNativesTest, OptionKeysReadAndStoreTheCurrentProfilesOptions)
{
    // Different lap counts in profiles 1 and 0 show which one key 2 reads: 5 can only come from
    // the current profile.
    Options().m_RuleData.m_iNumLaps = 5;
    Options(0).m_RuleData.m_iNumLaps = 7;
    EXPECT_EQ(Get({2}).m_data.vali, 5);

    // Rumble is always on; motion controls and the wheel never, whatever is asked.
    EXPECT_EQ(Get({8}).m_data.vali, 1);
    for (int32_t key : {9, 10, 11})
        EXPECT_EQ(Get({key}).m_data.vali, 0) << key;

    // Cleared first so that the store is visible. A switch takes a number that is not zero as on:
    // 7 is stored as true and reads back as 1.
    Options().m_RuleData.m_bGimmicksEnabled = false;
    Set({5, 7});
    EXPECT_TRUE(Options().m_RuleData.m_bGimmicksEnabled);
    EXPECT_EQ(Get({5}).m_data.vali, 1);
    Set({1, 6});
    EXPECT_EQ(Options().m_RuleData.m_iNumRacers, 6);

    // Storing a volume is not heard; storing the brightness is seen at once.
    Set({12, 40});
    EXPECT_EQ(Options().m_AudioData.m_iMusicVolume, 40);
    EXPECT_TRUE(m_calls.mixGroups.empty());
    Set({17, 80});
    EXPECT_EQ(Options().m_DisplayData.m_iBrightness, 80);
    // The hook gets the percentage as a fraction: 80 arrives as 0.8.
    EXPECT_EQ(m_calls.brightness, std::vector<float>{0.8f});
    EXPECT_EQ(Options(0).m_RuleData.m_iNumLaps, 7) << "another profile's options";

    // Keys outside both ranges leave the result null and change nothing.
    g_SaveData.SaveLoadOrInitDone();
    // The stores above have changed options, so the changed state is settled just before this
    // loop; the check after it then answers for these keys alone. They lie below, between and
    // above the valid ranges.
    for (int32_t key : {0, 18, 19, 92, -1}) {
        EXPECT_EQ(Get({key, 0}).m_type, SCVT_NULL) << key;
        Set({key, 3});
    }
    EXPECT_FALSE(g_SaveData.HaveOptionsChanged());
}

// A script storing values its keys cannot hold: each is refused with its
// line on standard error and the stored value stays, so that no later race
// or load meets it; values within range are stored.
TEST_F(SaveDataNativesTest, AScriptsValuesOutsideTheirKeysRangesAreNotStored)
{
    Load({{"t", R"(
while (true) { wait -1; }
function Wrong() {
    SaveGame_Set(1, 1000);
    SaveGame_Set(2, -5);
    SaveGame_Set(3, 99);
    SaveGame_Set(4, 3);
    SaveGame_Set(13, 101);
    SaveGame_Set(17, 1000);
    SaveGame_Set(26, 300);
    SaveGame_Set(32, -7);
    SaveGame_Set(32, 41);
}
function Right() {
    SaveGame_Set(1, 1);
    SaveGame_Set(2, 99);
    SaveGame_Set(3, 2);
    SaveGame_Set(32, 40);
}
)"}});
    ASSERT_NE(Start("t"), nullptr);
    // The upper limit of key 32 is the profile's own miles, not a constant: with 40 miles, 41 is
    // refused here and 40 is accepted later.
    Profile(1).m_iVexaMiles = 40;
    Profile(1).m_iVexaMilesCash = 30;
    TTYCapture tty(tty::kScript);
    KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Wrong"), ArrayOf({}));
    EXPECT_EQ(tty.Take(), "kart: SaveGame_Set: key 1: 1000 is outside 1 to 8: not stored\n"
                          "kart: SaveGame_Set: key 2: -5 is outside 1 to 99: not stored\n"
                          "kart: SaveGame_Set: key 3: 99 is outside 0 to 2: not stored\n"
                          "kart: SaveGame_Set: key 4: 3 is outside 0 to 2: not stored\n"
                          "kart: SaveGame_Set: key 13: 101 is outside 0 to 100: not stored\n"
                          "kart: SaveGame_Set: key 17: 1000 is outside 0 to 100: not stored\n"
                          "kart: SaveGame_Set: key 26: 300 is outside 0 to 255: not stored\n"
                          "kart: SaveGame_Set: key 32: -7 is outside 0 to 40: not stored\n"
                          "kart: SaveGame_Set: key 32: 41 is outside 0 to 40: not stored\n");
    // A reference to the live options, so the checks after the second call see what that call
    // stored.
    const SaveRuleData& rules = Options().m_RuleData;
    EXPECT_EQ(rules.m_iNumRacers, 8);
    EXPECT_EQ(rules.m_iNumLaps, 3);
    EXPECT_EQ(rules.m_eDifficulty, eDL_Easy);
    EXPECT_EQ(rules.m_eItemTypes, eIT_ALL);
    EXPECT_EQ(Options().m_AudioData.m_iEffectsVolume, 90);
    EXPECT_EQ(Options().m_DisplayData.m_iBrightness, 50);
    EXPECT_TRUE(m_calls.brightness.empty()) << "nothing refused is seen";
    EXPECT_EQ(Profile(1).m_iMiiDatabaseIndex, 0);
    // The field is compared as unsigned, where a stored -7 would read as 4294967289. Clamping
    // would show as well, leaving 0 or 40 instead of 30.
    EXPECT_EQ(Profile(1).m_iVexaMilesCash, 30u) << "miles never wrap";

    KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Right"), ArrayOf({}));
    // These values sit on the ends of their ranges, which shows that the limits themselves are
    // allowed: 1 racer is the lowest, 99 laps and difficulty 2 the highest.
    EXPECT_EQ(rules.m_iNumRacers, 1);
    EXPECT_EQ(rules.m_iNumLaps, 99);
    EXPECT_EQ(rules.m_eDifficulty, eDL_Hard);
    EXPECT_EQ(Profile(1).m_iVexaMilesCash, 40u);
}

TEST_F(SaveDataNativesTest, APreviewIsHeardWithoutBeingStoredAndARestorePlaysTheStoredValueAgain)
{
    SdnCall(kSdnSetButDontSave).Int(12).Int(50).Run();
    EXPECT_EQ(Options().m_AudioData.m_iMusicVolume, 90);
    // A restore takes no value: it plays the stored volume, 90, which the preview of 50 left
    // alone.
    SdnCall(kSdnRestore).Int(12).Run();
    SdnCall(kSdnSetButDontSave).Int(17).Int(30).Run();
    EXPECT_EQ(Options().m_DisplayData.m_iBrightness, 50);
    // Attenuation grows by 36 for each step below 100: the preview of 50 gives 50 * 36 = 1800, the
    // restored 90 gives 10 * 36 = 360.
    EXPECT_EQ(m_calls.mixGroups, (std::vector<std::string>{"6A6A861C 1800", "6A6A861C 360"}));
    EXPECT_EQ(m_calls.brightness, std::vector<float>{0.3f});

    // Options nobody hears or sees have no preview.
    SdnCall(kSdnSetButDontSave).Int(2).Int(9).Run();
    SdnCall(kSdnRestore).Int(16).Run();
    EXPECT_EQ(Options().m_RuleData.m_iNumLaps, 3);
    EXPECT_EQ(m_calls.mixGroups.size(), 2u);
}

TEST_F(SaveDataNativesTest, AProfileIndexChoosesTheProfileAndOneOutsideTheFourIsHandledSafely)
{
    // Once the next two lines have run, profiles 0 and 2 are blank and 1 and 3 are not, so each
    // answer tells which profile was read.
    for (uint32_t i = 0; i < SaveData::kLicences; ++i)
        Profile(i).m_bBlankLicence = i == 2;
    Profile(0).m_bBlankLicence = true;
    Profile(1).m_bBlankLicence = false;

    EXPECT_EQ(Get({21, 2}).m_data.vali, 1);
    EXPECT_EQ(Get({21, 7}).m_data.vali, 1) << "past the last: profile 0";
    EXPECT_EQ(Get({21}).m_data.vali, 0) << "the current profile";
    EXPECT_EQ(Get({21, -1}).m_type, SCVT_NULL);

    // Storing is stricter than reading: index 4 does not fall back to profile 0, and neither it
    // nor -2 changes a profile. Only the store to profile 3 takes effect.
    Set({22, 1, 3});
    Set({22, 1, 4});
    Set({22, 1, -2});
    for (uint32_t i = 0; i < SaveData::kLicences; ++i)
        EXPECT_EQ(Profile(i).m_bTutorialPlayed, i == 3) << i;

    // The current profile's index reads no profile, so no index bars it.
    for (int32_t index : {3, -1}) {
        const VMValue current = Get({20, index});
        EXPECT_EQ(current.m_type, SCVT_UINT);
        EXPECT_EQ(current.m_data.valu, 1u);
    }
}

TEST_F(SaveDataNativesTest, KeysWithAHashReadAndChangeTheNamedRecord)
{
    MissionData& m2 = Profile(1).m_MissionData[1];
    ASSERT_EQ(m2.hMissionNameHash, Hash("m2"));
    m2.eBestRank = 3;
    EXPECT_EQ(Get({64, HashArg("m2"), 1}).m_data.vali, 3);
    // A hash that names no mission gives the number 6, not null.
    EXPECT_EQ(Get({64, HashArg("nothing"), 1}).m_data.vali, 6);

    // The index 3 wins over the current profile, which stays locked like the others.
    Set({63, HashArg("m2"), 1, 3});
    for (uint32_t i = 0; i < SaveData::kLicences; ++i)
        EXPECT_EQ(g_SaveData.m_Licence[i].GetLicenceMissionUnlocked(Hash("m2")), i == 3) << i;

    // Each call adds one to the racer's count, hence 2 below.
    g_SaveData.m_Licence[1].SetRacerUsed(Hash("ann"));
    g_SaveData.m_Licence[1].SetRacerUsed(Hash("ann"));
    const VMValue used = Get({81, HashArg("ann")});
    EXPECT_EQ(used.m_type, SCVT_UINT);
    EXPECT_EQ(used.m_data.valu, 2u);

    // A key without a reading, or without a setting.
    EXPECT_EQ(Get({65, 1}).m_type, SCVT_NULL);
    EXPECT_EQ(Get({77}).m_type, SCVT_NULL);
    Profile(1).m_iVexaMiles = 40;
    Set({31, 999});
    EXPECT_EQ(Get({31}).m_data.valu, 40u);
}

TEST_F(SaveDataNativesTest, TheNameIsCutAndTheCreateIdIsReadOnlyWithinItsArray)
{
    // Of the 26 letters the first 19 are kept, a to s.
    SdnCall(kSdnSet).Int(23).Value(Text("abcdefghijklmnopqrstuvwxyz")).Run();
    EXPECT_STREQ(Profile(1).m_LicenceName, "abcdefghijklmnopqrs");
    const VMValue name = Get({23});
    EXPECT_STREQ(name.AsString(), "abcdefghijklmnopqrs");

    // A short array is accepted, and the rest of the eight bytes become 0.
    SdnCall(kSdnSet).Int(28).Value(ArrayOf({Int(1), Int(2), Int(255)})).Run();
    EXPECT_EQ(Elements(Get({28})), (std::vector<int32_t>{1, 2, 255, 0, 0, 0, 0, 0}));
    // One element that does not fit a byte refuses the whole array: the 3 before it is not stored
    // either.
    SdnCall(kSdnSet).Int(28).Value(ArrayOf({Int(3), Int(300)})).Run();
    EXPECT_EQ(Elements(Get({28})), (std::vector<int32_t>{1, 2, 255, 0, 0, 0, 0, 0})) << "no byte of 300";
    SdnCall(kSdnSet).Int(28).Int(5).Run();
    EXPECT_EQ(Elements(Get({28})), std::vector<int32_t>(8, 0)) << "a number is no array";
}

TEST_F(SaveDataNativesTest, TheOptionsFlagAnswersItsOldValue)
{
    // The native answers the flag as it was before the call; -1 only reads. So 5 sets it but
    // answers 0, the next read gives 1, and 0 clears it while still answering 1. The calls depend
    // on this order.
    auto flag = [](int32_t v) { return SdnCall(12).Int(v).Run().m_data.vali; };
    EXPECT_EQ(flag(-1), 0);
    EXPECT_EQ(flag(5), 0);
    EXPECT_EQ(flag(-1), 1);
    EXPECT_EQ(flag(0), 1);
    EXPECT_EQ(flag(-1), 0);
}

TEST_F(SaveDataNativesTest, TheMusicOfAnIPIsTheFirstEightOwnedInShopOrder)
{
    // With t9 owned too, ten tunes of the IP qualify, so it is the limit of eight that leaves out
    // t8 and t9.
    g_SaveData.m_Licence[1].SetLicenceMusicOwned(Hash("t9"), true, false);
    const VMValue list = SdnCall(14).Uint(Hash("ip_a")).Run();
    // One count and then eight pairs of card text and hash: 1 + 8 * 2 = 17.
    ASSERT_EQ(VrnScriptVMArrayTypeHandler::GetSize(list), 17);
    EXPECT_EQ(Element(list, 0), 8);
    for (int i = 0; i < 8; ++i) {
        // For i = 3, element 7 holds 103 and element 8 the hash of "t3".
        EXPECT_EQ(Element(list, 1 + 2 * i), 100 + i);
        EXPECT_EQ(static_cast<uint32_t>(Element(list, 2 + 2 * i)), Hash(("t" + std::to_string(i)).c_str()));
    }

    // An IP whose only music is not owned: none.
    g_SaveData.m_Licence[1].SetLicenceMusicOwned(Hash("tb"), false, false);
    EXPECT_EQ(Element(SdnCall(14).Uint(Hash("ip_b")).Run(), 0), 0);
}

TEST_F(SaveDataNativesTest, TheImageIsNamedNotAddressedAndTrophiesPastTheLastAreNotCounted)
{
    const VMValue size = SdnCall(1).Run();
    EXPECT_EQ(size.m_type, SCVT_UINT);
    EXPECT_EQ(size.m_data.valu, 1185080u);
    const VMValue block = SdnCall(0).Run();
    EXPECT_EQ(block.m_type, SCVT_UNKNOWN);
    // A value at or above the arena's size cannot be an offset into it.
    EXPECT_GE(block.m_data.valu, host_arena::GetLayout().size) << "no address of game memory";

    EXPECT_EQ(Elements(SdnCall(8).Int(60).Run()), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(SdnCall(23).Run().m_type, SCVT_NULL);
}

TEST_F(SaveDataNativesTest, TrashingAProfileResetsOnlyAProfileThatExists)
{
    // Index 4 is one past the last profile. If it were pulled back to 3, that profile would lose
    // its 10 miles.
    Profile(2).m_iVexaMiles = 10;
    Profile(3).m_iVexaMiles = 10;
    SdnCall(15).Int(4).Run();
    SdnCall(15).Int(2).Run();
    EXPECT_EQ(Profile(2).m_iVexaMiles, 0u);
    EXPECT_EQ(Profile(3).m_iVexaMiles, 10u);
}

// A save asked from script copies the time played and, with autosave on,
// reaches the memory-card script; with autosave off only the time is kept.
TEST_F(SaveDataNativesTest, ForceSaveKeepsTheTimePlayedAndAsksTheMemoryCardScriptWhenAutosaveIsOn)
{
    SaveGameManager manager;
    // The message queue is a flat array with five elements to a message, so for the second message
    // the script compares elements 7 and 9.
    Load({{"bkt_memcard", R"(
global saves;
saves = 0;
while (true) {
    var queue = Message_GetMessageQueue(1);
    for (i in 0 .. size(queue) / 5) {
        if (queue[i * 5 + 2] == #"MEMCARD_SAVE" && queue[i * 5 + 4] == #"SaveGameManager") {
            saves = saves + 1;
        }
    }
}
)"},
          {"saver", "SaveGame_ForceSave();\n"}});
    // The listening script is started before the save is asked for, so that it is there to count
    // the message.
    Start("bkt_memcard");
    manager.m_TimePlayedTimer.m_uTime = 120;
    Start("saver");
    Update(2);
    EXPECT_EQ(Global("saves"), "1");
    EXPECT_EQ(Profile(1).m_iTimePlayed, 120u);

    m_calls.autosave = false;
    // A new time, so that the last check cannot pass on the 120 kept by the first save.
    manager.m_TimePlayedTimer.m_uTime = 300;
    Start("saver");
    Update(2);
    EXPECT_EQ(Global("saves"), "1");
    EXPECT_EQ(Profile(1).m_iTimePlayed, 300u);
}

} // namespace
