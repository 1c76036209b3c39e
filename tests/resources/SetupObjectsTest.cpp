/*
 * Tests the setup classes as plain objects. Script-style arguments built with SetupTestArgs go in
 * through SetAttribute and SetParam, tracks are filled through their setters, and the tests read
 * back fields or GetParam values. They pin defaults, the treatment of wrong types, unknown keys
 * and indices out of range, and the way lists of names become hashes, load requests and resource
 * records. Captured game text shows how often a refusal was reported. The network shuffle and
 * gadget tests seed the global RandGame first, so their results repeat.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../framework/TTYCapture.h"
#include "SetupTestArgs.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/TrackSetup.h"

namespace {

TEST(CollidableBodySetupTest, CollisionObjectsAndShapesFromAttributes)
{
    CollidableBodySetup body(Hash("crate"));
    EXPECT_EQ(body.m_uClassNameFlag, 0x03u);
    EXPECT_EQ(body.m_fMass.GetAsFloat(), 1000.0f);
    EmCollisionObjSetup* object = body.AddEmCollisionObjSetup(Hash("hull"));
    // With all bits set, a new object takes part in every collision and response type until a
    // script narrows the masks.
    EXPECT_EQ(object->m_uPhysCollideTypesFlag, 0xFFFFFFFFu);
    EXPECT_EQ(object->m_uPhysResponseTypesFlag, 0xFFFFFFFFu);
    // Null starts the walk, and passing the last object ends it with null.
    EXPECT_EQ(body.GetNextEmCollisionObjSetup(nullptr), object);
    EXPECT_EQ(body.GetNextEmCollisionObjSetup(object), nullptr);

    // A later type replaces the drivable bit; in the other order it stays.
    object->SetAttribute(0, SetupTestArgs().Uint(Hash("Drivable")).Uint(1).Get());
    object->SetAttribute(0, SetupTestArgs().Uint(Hash("PhysObjectType")).Uint(5).Get());
    EXPECT_EQ(object->m_uPhysObjectType, 5u);
    object->SetAttribute(0, SetupTestArgs().Uint(Hash("Drivable")).Uint(1).Get());
    EXPECT_EQ(object->m_uPhysObjectType, 5u | kPhysObjectType_Drivable);
    // Zero clears m_bIsDrivable but leaves the bit in m_uPhysObjectType, where it stays until a
    // new PhysObjectType overwrites the field.
    object->SetAttribute(0, SetupTestArgs().Uint(Hash("Drivable")).Uint(0).Get());
    EXPECT_FALSE(object->m_bIsDrivable);
    EXPECT_EQ(object->m_uPhysObjectType, 5u | kPhysObjectType_Drivable);
    // The first argument is the position of the key: here 1, behind a leading 0.
    object->SetAttribute(1, SetupTestArgs().Uint(0).Uint(Hash("PhysCollideTypesFlag")).Uint(6).Get());
    EXPECT_EQ(object->m_uPhysCollideTypesFlag, 6u);
    object->SetAttribute(0, SetupTestArgs().Uint(Hash("Unknown")).Uint(7).Get());
    object->SetAttribute(0, SetupTestArgs().Uint(Hash("PhysResponseTypesFlag")).Get()); // value missing: 0
    EXPECT_EQ(object->m_uPhysResponseTypesFlag, 0u);

    EmCollisionShapeSetup* mesh = object->AddEmCollisionShapeSetup(eMESH_TYPE);
    EXPECT_EQ(mesh->m_szMeshName, nullptr);
    mesh->SetAttribute(0, SetupTestArgs().Uint(Hash("MeshName")).Text("first").Get());
    mesh->SetAttribute(0, SetupTestArgs().Uint(Hash("MeshName")).Text("second").Get());
    EXPECT_STREQ(mesh->m_szMeshName, "second");
    mesh->SetAttribute(0, SetupTestArgs().Uint(Hash("MeshName")).Uint(0x1234).Get()); // not text: ignored
    EXPECT_STREQ(mesh->m_szMeshName, "second");
    // Three floats fill x, y and z; pad stays 0.
    mesh->SetAttribute(0, SetupTestArgs().Uint(Hash("Offset")).Float(1).Float(2).Float(3).Get());
    EXPECT_EQ(mesh->m_vOffset.y, 2.0f);
    EXPECT_EQ(mesh->m_vOffset.pad, 0.0f);
    EXPECT_EQ(object->m_uEmCollisionShapeSetupNum, 1u);

    body.Initialise(); // also a reset of the collision description
    EXPECT_EQ(body.GetNextEmCollisionObjSetup(nullptr), nullptr);
    EXPECT_EQ(body.m_uEmCollisionObjSetupNum, 0u);
}

// The forest is looked up by its hash after the load. If it is missing, the pointer stays null and
// the setup still becomes Finished, so code using m_pModelForest must allow for null.
TEST(ItemSetupTest, PostLoadWithoutItsForestKeepsNoModel)
{
    ItemSetup item(Hash("rocket"));
    item.m_uModelForestNameHash = Hash("not_loaded");
    item.DoPostLoadTasks();
    EXPECT_EQ(item.m_eSetupLoadFlag, kSetupLoad_Finished);
    EXPECT_EQ(item.m_pModelForest, nullptr);
    // Nothing above set these three; they are the item's defaults.
    EXPECT_TRUE(item.m_bAllowFallUnderGravity);
    EXPECT_EQ(item.m_uPhysBehaveType, 1u);
    EXPECT_EQ(item.m_fMaxSpeedKPH, 550.0f);
}

// A trailing _easy, _medium, _hard or _arena is cut off to give the family and selects difficulty
// 0, 1, 2 or 3.
TEST(TrackSetupTest, NameSuffixesGiveFamilyAndDifficulty)
{
    struct Case {
        const char* name;
        const char* family;
        uint32_t difficulty; // 9: unchanged
    };
    // One suffix is cut, the last: "x_medium_easy" keeps "x_medium" and gets 0. The underscore
    // belongs to the suffix, so "hard" is a family by itself while "_hard" leaves an empty one.
    // The stems "grvm" and "orbitop" are replaced by "gravemoor" and "obt".
    const Case cases[] = {
        {"dunecove_hard", "dunecove", 2}, {"dunecove_arena", "dunecove", 3}, {"dunecove", "dunecove", 9},
        {"bay_medium", "bay", 1},         {"bay_easy", "bay", 0},            {"grvm_arena", "gravemoor", 3},
        {"orbitop_arena", "obt", 3},      {"_hard", "", 2},                  {"hard", "hard", 9},
        {"x_medium_easy", "x_medium", 0},
    };
    for (const Case& c : cases) {
        TrackSetup track(Hash(c.name));
        // No suffix yields 9, so it shows whether SetTrackName wrote the field at all.
        track.m_uTrackDifficulty = 9;
        track.SetTrackName(c.name);
        EXPECT_STREQ(track.m_sTrackName, c.name);
        EXPECT_STREQ(track.m_sTrackFamilyName, c.family) << c.name;
        EXPECT_EQ(track.m_uTrackDifficulty, c.difficulty) << c.name;
    }
    TrackSetup track(Hash("t"));
    const char* names[] = {"Easy", "Medium", "Hard", "Arenas", nullptr};
    for (uint32_t d = 0; d < 5; ++d) {
        track.m_uTrackDifficulty = d;
        const char* name = track.GetTrackDifficultyName();
        // The pointers are compared first so that the null expected for difficulty 4 matches
        // without reaching strcmp, which must not be given null.
        EXPECT_TRUE(name == names[d] || std::strcmp(name, names[d]) == 0) << d;
    }
}

TEST(TrackSetupTest, NamesAndIndicesAreCheckedAgainstTheirBuffers)
{
    TTYCapture tty(tty::kGame);
    TrackSetup track(Hash("t"));
    track.SetTrackName("bay_hard");
    // This many characters leave no room for the terminating zero, so it is the shortest name
    // refused. Dropping one character below gives the longest that fits.
    const std::string longName(TrackSetup::kNameSize, 'n');
    track.SetTrackName(longName.c_str());
    track.SetDisplayName(longName.c_str());
    track.SetBloom_Name(0, longName.c_str());
    EXPECT_STREQ(track.m_sTrackName, "bay_hard");
    EXPECT_STREQ(track.m_sDisplayName, "");
    track.SetDisplayName(longName.substr(1).c_str());
    EXPECT_EQ(std::strlen(track.m_sDisplayName), TrackSetup::kNameSize - 1);

    // The audio name is compared as four raw bytes, not as a string: longer text is cut to "abcd"
    // without a terminator, and shorter text is padded with zeros, which also removes the old
    // "cd".
    track.SetAudioName("abcdef");
    EXPECT_EQ(std::memcmp(track.m_sAudioName, "abcd", 4), 0);
    track.SetAudioName("ab");
    EXPECT_EQ(std::memcmp(track.m_sAudioName, "ab\0\0", 4), 0);

    track.SetFog_Name(1, "Dusk");
    // This placeholder leaves the earlier name in place.
    track.SetFog_Name(1, "<unknown>");
    EXPECT_STREQ(track.GetFogSetup(1)->m_sName, "Dusk");
    // Index 4 is past the end for fog and bloom but valid for shadow sets, where 5 is refused.
    // Those three refusals are the messages counted below.
    track.SetFog_Name(4, "Night");
    track.SetBloomParam(4, &BloomParameters::m_fLowerThreshold, 1.0f);
    track.SetCascadedShadowSet(5, 7);
    track.SetCascadedShadowSet(4, 7);
    // The third argument picks the component: 2 is z. Component 3 is dropped, so w keeps 0.
    track.SetBloomColour(3, &BloomParameters::m_vDimBloomPersistence, 2, 0.5f);
    track.SetBloomColour(3, &BloomParameters::m_vDimBloomPersistence, 3, 9.0f);
    EXPECT_EQ(track.GetFogSetup(4), nullptr);
    EXPECT_EQ(track.m_uShadowSets[4], 7u);
    EXPECT_EQ(track.GetBloomSetup(3)->params.m_vDimBloomPersistence.z, 0.5f);
    EXPECT_EQ(track.GetBloomSetup(3)->params.m_vDimBloomPersistence.w, 0.0f);
    EXPECT_EQ(CountOf(tty.Take(), "out of range"), 3);

    // No call above touched these slots, so they show the defaults.
    EXPECT_EQ(track.GetExposureSetup(0)->params.m_fDimToneMappingExposure, 1.575f);
    EXPECT_EQ(track.GetBloomSetup(2)->params.m_fBrightBloomSaturation, 1.0f);
    EXPECT_EQ(track.m_uInitialFog, Hash("Default"));
}

// The new name goes to a "viff" record. With just a "vifftrack" record, whose name is a stem and
// not a file name, the call changes nothing.
TEST(TrackSetupTest, OverrideRenamesOnlyThePlainDataFile)
{
    TrackSetup track(Hash("t"));
    track.AddResourceLoadInfoToList()->FillInResourceLoadInfo("Tracks/bay", 0, Hash("vifftrack"), false, false);
    track.OverrideResourceFilename("other.vif");
    EXPECT_STREQ(track.m_ResourceLoadInfoList.GetFirst()->m_szFilename, "Tracks/bay");
    ResourceLoadInfo* viff = track.AddResourceLoadInfoToList();
    viff->FillInResourceLoadInfo("a.vif", 0, Hash("viff"), false, false);
    track.OverrideResourceFilename("other.vif");
    EXPECT_STREQ(viff->m_szFilename, "other.vif");
}

// SetParam is told to find the key at position 0, while this form of GetParam reads it from
// position 1, so the Get helpers put a 0 in front. GetParam with a bare hash is a separate form
// and can answer differently for the same key.
class GameSetupTest : public ::testing::Test {
protected:
    // The reference is not const, yet a chained temporary fits because the chain ends in a
    // reference to it. That temporary lives until the whole call has ended.
    void Set(SetupTestArgs& args) { game.SetParam(0, args.Get()); }
    VrnScriptVM::VMValue Get(const char* key) { return game.GetParam(SetupTestArgs().Uint(0).Uint(Hash(key)).Get()); }
    // The index picks one entry of a list parameter; without it, the name lists tested below
    // answer with their count.
    VrnScriptVM::VMValue Get(const char* key, uint32_t index)
    {
        return game.GetParam(SetupTestArgs().Uint(0).Uint(Hash(key)).Uint(index).Get());
    }

    GameSetup game{Hash("cup")};
};

TEST_F(GameSetupTest, ParametersByKey)
{
    EXPECT_EQ(game.m_uGameTypeMain, 1u);
    EXPECT_EQ(game.m_uMaxUserRacers, 8u);
    EXPECT_EQ(game.m_eGridSort, 1u);
    EXPECT_EQ(Get("AITargetLapTime").get<float>(), 60.0f);

    // The key alone is enough: a value of 0 does not switch checkpoints off.
    Set(SetupTestArgs().Uint(Hash("UseCheckpoints")).Uint(0));
    EXPECT_TRUE(game.m_bUseCheckpoints);
    // Text is matched against the known type names, giving 3 here and 0 for a name that is not
    // known. A number is stored as it is.
    Set(SetupTestArgs().Uint(Hash("GameType_Main")).Text("kGameType_Mission"));
    EXPECT_EQ(game.m_uGameTypeMain, 3u);
    Set(SetupTestArgs().Uint(Hash("GameType_Main")).Text("kGameType_Bowling"));
    EXPECT_EQ(game.m_uGameTypeMain, 0u);
    Set(SetupTestArgs().Uint(Hash("GameType_Main")).Uint(5));
    EXPECT_EQ(game.GetParam(Hash("GameType_Main")).m_data.valu, 5u);
    // Just the low part of the value is kept: 0x1203 becomes 3.
    Set(SetupTestArgs().Uint(Hash("GridSort")).Uint(0x1203));
    EXPECT_EQ(game.m_eGridSort, 3u);
    // This text is reduced to its hash, and a script reads the hash back; BlindData2 below keeps
    // its text.
    Set(SetupTestArgs().Uint(Hash("MissionInstructions")).Text("Win"));
    EXPECT_EQ(Get("MissionInstructions").m_data.valu, Hash("Win"));
    Set(SetupTestArgs().Uint(Hash("BlindData2")).Text("zone=3"));
    EXPECT_STREQ(game.GetParam(Hash("BlindData2")).AsString(), "zone=3");
    Set(SetupTestArgs().Uint(Hash("GameStyle")).Uint(77)); // not text: ignored
    EXPECT_EQ(Get("GameStyle").m_type, SCVT_NULL);
    Set(SetupTestArgs().Uint(Hash("NeedHealth")).Uint(2));
    EXPECT_EQ(game.GetParam(Hash("NeedHealth")).m_type, SCVT_INT);
    EXPECT_EQ(Get("NeedHealth").m_type, SCVT_NULL); // only game code reads it
    EXPECT_EQ(Get("IsRealMission").m_type, SCVT_INT);
    EXPECT_EQ(Get("NoSuchKey").m_type, SCVT_NULL);
}

// Strings go out as counted copies: a script may hold one after the setup
// has replaced or freed its own text.
TEST_F(GameSetupTest, StringsOutliveTheSetupsOwnText)
{
    Set(SetupTestArgs().Uint(Hash("BlindData1")).Text("zone=3"));
    Set(SetupTestArgs().Uint(Hash("MissionName")).Text("Harbour"));
    Set(SetupTestArgs().Uint(Hash("TrackSelectList")).Text("bay dune"));
    // Read before the second round of Set calls, through both forms of GetParam and an indexed
    // list entry, so all three routes must give strings that survive the replacement.
    const VrnScriptVM::VMValue held[] = {Get("BlindData1"), game.GetParam(Hash("MissionName")),
                                         Get("TrackSelectList", 1)};
    Set(SetupTestArgs().Uint(Hash("BlindData1")).Text("zone=4"));
    Set(SetupTestArgs().Uint(Hash("MissionName")).Text("Dock"));
    Set(SetupTestArgs().Uint(Hash("TrackSelectList")).Text("cove"));
    const char* const expected[] = {"zone=3", "Harbour", "dune"};
    for (size_t i = 0; i < std::size(held); ++i) {
        EXPECT_EQ(held[i].m_type, SCVT_STRING) << expected[i];
        EXPECT_STREQ(held[i].AsString(), expected[i]);
    }
}

// A run of spaces counts as one separator, so "bay  dune" has two entries. A comma does not
// separate here, so "bay,dune" is one.
TEST_F(GameSetupTest, ListsSplitOnSpacesAndIndexWithinTheirCount)
{
    Set(SetupTestArgs().Uint(Hash("TrackSelectList")).Text("bay  dune"));
    EXPECT_EQ(Get("TrackSelectList").m_data.valu, 2u);
    EXPECT_STREQ(Get("TrackSelectList", 1).AsString(), "dune");
    Set(SetupTestArgs().Uint(Hash("TrackSelectList")).Text("bay,dune"));
    EXPECT_EQ(game.m_uTrackSelectCount, 1u);

    // Racers are kept as hashes, whereas the tracks above stay text. An index past the end gives
    // the integer 0, not a null value.
    Set(SetupTestArgs().Uint(Hash("SpecialExtraRacers")).Text("ann bob cid"));
    EXPECT_EQ(Get("SpecialExtraRacers").m_data.valu, 3u);
    EXPECT_EQ(Get("SpecialExtraRacers", 2).m_data.valu, Hash("cid"));
    const auto past = Get("SpecialExtraRacers", 5);
    EXPECT_EQ(past.m_type, SCVT_INT);
    EXPECT_EQ(past.m_data.vali, 0);

    // Availability moves with its racer through a shuffle.
    game.RemoveSpecialAsDuplicate(0, SetupTestArgs().Uint(Hash("bob")).Get());
    game.ShuffleSpecialRacers();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(game.m_SpecialRacerAvailableArray[i], game.m_pSpecialExtraRacerTypeHashArray[i] != Hash("bob"));
    // Availability is asked by hash, so it does not matter where the shuffle put bob. A racer
    // outside the list counts as unavailable, even after the reset.
    EXPECT_FALSE(game.bGetSpecialRacerAvailability(Hash("bob")));
    game.ResetRacerAvailability();
    EXPECT_TRUE(game.bGetSpecialRacerAvailability(Hash("bob")));
    EXPECT_FALSE(game.bGetSpecialRacerAvailability(Hash("dan")));

    TTYCapture tty(tty::kGame);
    // One character over the limit refuses the whole text, and the count stays at the 1 left by
    // "bay,dune".
    Set(SetupTestArgs().Uint(Hash("TrackSelectList")).Text(std::string(GameSetup::kMaxListLength + 1, 'a').c_str()));
    EXPECT_EQ(game.m_uTrackSelectCount, 1u);
    EXPECT_EQ(CountOf(tty.Take(), "refused"), 1);
}

// In a network race every console shuffles alike, whatever order its racers
// were listed in and whatever its generator drew before; offline the
// generator goes on from where it was.
TEST_F(GameSetupTest, NetworkRaceShufflesAlikeOnEveryConsole)
{
    // One of the two "bob" entries is unavailable: listed first or second.
    struct Console {
        // The lists hold the same six entries in different orders, and unavailable points at a bob
        // in each: index 1, 3 and 0. Both bobs share a hash, so the order must be settled by
        // availability too, or the pair could come out swapped between consoles.
        const char* racers;
        uint32_t unavailable;
        uint32_t drawnBefore;
    } consoles[] = {
        {"ann bob cid dan eve bob", 1, 0}, {"eve bob dan bob cid ann", 3, 3}, {"bob bob ann cid eve dan", 0, 11}};
    static uint32_t s_seed;
    static bool s_network;
    // The return value says whether this is a network race; the seed goes out through the pointer.
    // Seed 0, tried below, is therefore a seed like any other and not a sign of having none.
    GameSetup::SetNetworkRaceSeedHook([](uint32_t* seed) {
        *seed = s_seed;
        return s_network;
    });
    // Plays one console: its own list, and a generator seeded alike but advanced by a different
    // number of draws, so both differences are in place before the shuffle.
    const auto shuffled = [&](const Console& c) {
        GameSetup game{Hash("net")};
        game.SetParam(0, SetupTestArgs().Uint(Hash("SpecialExtraRacers")).Text(c.racers).Get());
        game.m_SpecialRacerAvailableArray[c.unavailable] = false;
        RandGame.initRandMT(99);
        for (uint32_t i = 0; i < c.drawnBefore; ++i)
            RandGame.getRandMT_uint32_t();
        game.ShuffleSpecialRacers();
        // Each hash is paired with its flag so that the comparison also catches a flag parted from
        // its racer.
        std::vector<std::pair<uint32_t, bool>> order;
        for (uint32_t i = 0; i < game.m_uSpecialExtraRacerTypeCount; ++i)
            order.emplace_back(game.m_pSpecialExtraRacerTypeHashArray[i], game.m_SpecialRacerAvailableArray[i]);
        return order;
    };

    s_network = true;
    for (const uint32_t seed : {0u, 1234u}) {
        s_seed = seed;
        const auto first = shuffled(consoles[0]);
        for (const Console& c : consoles)
            EXPECT_EQ(shuffled(c), first) << c.racers << " seed " << seed;
    }
    s_network = false;
    // Offline nothing evens out the list order or the earlier draws, so the two consoles end up
    // with different results.
    EXPECT_NE(shuffled(consoles[0]), shuffled(consoles[1]));
    GameSetup::SetNetworkRaceSeedHook(nullptr);
}

TEST_F(GameSetupTest, ScriptIndicesAreCheckedAgainstTheirArrays)
{
    TTYCapture tty(tty::kGame);
    // A mapping goes to the rule added last, so before the first rule there is no slot for it and
    // the call is ignored.
    game.AddBlindDataMappingParam(9); // no rule yet
    // Rule r gets type 100 + r and mapping 200 + r, so slot 7, the last of eight, holds 107 and
    // 207. The ninth rule, 108, is dropped, and reading mapping 8 gives 0.
    for (uint32_t r = 0; r < GameSetup::kMaxRules; ++r) {
        game.AddRuleParam(100 + r);
        game.AddBlindDataMappingParam(200 + r);
    }
    game.AddRuleParam(108);
    EXPECT_EQ(game.m_iNumRules, GameSetup::kMaxRules);
    EXPECT_EQ(game.m_pRuleTypeArray[7], 107u);
    EXPECT_EQ(game.GetBlindDataMappingParam(7), 207u);
    EXPECT_EQ(game.GetBlindDataMappingParam(8), 0u);
    EXPECT_EQ(game.GetRuleType(), 100u);

    EXPECT_EQ(Get("RankScores", 0).m_type, SCVT_NULL); // no array yet
    SetupTestArgs scores;
    scores.Uint(Hash("RankScores"));
    // Nine scores, 0 to 80 in steps of 10, are offered for seven places. Index 6 holds 60, and
    // index 7 answers null because 70 and 80 were not stored.
    for (uint32_t i = 0; i < GameSetup::kNumRankScores + 2; ++i)
        scores.Uint(10 * i);
    Set(scores);
    EXPECT_EQ(Get("RankScores", 6).m_data.valu, 60u);
    EXPECT_EQ(Get("RankScores", 7).m_type, SCVT_NULL);
    const std::string text = tty.Take();
    EXPECT_EQ(CountOf(text, "ignored"), 3);
}

TEST_F(GameSetupTest, ExtraSetupLoadsRequestItemsAndFileNamesBecomeRecords)
{
    // A set-up known only by its hash is named "#" and its eight digits.
    Set(SetupTestArgs().Uint(Hash("ItemExtraSetupLoads")).Text("rocket, mine\tshield #217B634a #217b634\n"));
    Set(SetupTestArgs().Uint(Hash("ItemsFileName")).Text("Items/cup.vif"));
    // Commas, tabs and line ends separate names here, not just spaces as in TrackSelectList. The
    // last name has seven digits after "#", so it is hashed as text.
    const uint32_t expected[] = {Hash("rocket"), Hash("mine"), Hash("shield"), 0x217B634Au, Hash("#217b634")};
    uint32_t n = 0;
    for (const SetupLoadRequestInfo* r = game.m_SetupLoadRequestInfoList.GetFirst(); r != nullptr;
         r = game.m_SetupLoadRequestInfoList.GetNext(r), ++n) {
        EXPECT_EQ(r->m_uClassTypeFlag, kClass_ItemSetup);
        // Ends the test before a surplus request could read past expected; the count after the
        // loop catches missing ones.
        ASSERT_LT(n, std::size(expected));
        EXPECT_EQ(r->m_uSetupNameHash, expected[n]) << n;
    }
    EXPECT_EQ(n, std::size(expected));
    const ResourceLoadInfo* record = game.m_ResourceLoadInfoList.GetFirst();
    EXPECT_STREQ(record->m_szFilename, "Items/cup.vif");
    EXPECT_EQ(record->m_uTypeHash, Hash("viff"));
}

// The reference generator starts from the same seed. Had the call without gadgets drawn a number,
// the next value from RandGame would be the reference's second and not its first.
TEST_F(GameSetupTest, NoGadgetsDrawNoRandomNumber)
{
    KoRand reference;
    reference.Seed(123);
    RandGame.initRandMT(123);
    EXPECT_EQ(game.GetRandomMissionGadget(), 0u);
    EXPECT_EQ(RandGame.getRandMT_uint32_t(), reference.Next());
    // With a single gadget the result does not depend on the generator's state.
    Set(SetupTestArgs().Uint(Hash("MissionGadgets")).Text("rocket"));
    EXPECT_EQ(game.GetRandomMissionGadget(), Hash("rocket"));
}

} // namespace
