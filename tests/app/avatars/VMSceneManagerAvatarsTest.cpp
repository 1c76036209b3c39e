// The avatar rows of the screens: how many avatars the screens list, which
// of them a profile holds, and the branch a head is drawn on.
#include "app/avatars/VMSceneManagerAvatars.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ForestFixtures.h"
#include "MiiConsole.h"
#include "app/avatars/Miis.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "../../scripthost/NativeCall.h"

namespace {

TEST(SceneManagerAvatars, TheScreensListTheConsolesAvatarsAndSixDefaultsUpToAHundred)
{
    const std::pair<uint32_t, int32_t> cases[] = {{0, 6}, {89, 95}, {90, 96}, {94, 100}, {95, 100}, {100, 100}};
    for (const auto& [official, listed] : cases)
        EXPECT_EQ(VM::TotalNumberOfMiis(official), listed) << official;
}

// Console avatars by their front-end position (favourites first), defaults
// behind them; a blank profile is avatar 0, an unknown id none.
TEST(SceneManagerAvatars, AProfilesAvatarIsFoundByItsCreationId)
{
    MiiConsole console(MakeAvatarArchive(), {{2, Avatar(2)}, {5, Avatar(5, true)}});
    Miis::Initialise();
    const uint32_t official = RFLGetAvailableOfficialDataNum();
    ASSERT_EQ(official, 2u);
    auto indexOf = [official](const uint8_t* id, bool blank) {
        Licence licence;
        licence.SetLicenceIsBlank(blank);
        licence.SetLicenceMiiCreateId(id);
        return VM::FindMiiIndexFromCreateID(licence, official);
    };
    EXPECT_EQ(indexOf(Avatar(5).createID.data, false), 0);
    EXPECT_EQ(indexOf(Avatar(2).createID.data, false), 1);
    EXPECT_EQ(indexOf(DefaultID(3).data, false), 2 + 3);
    EXPECT_EQ(indexOf(Avatar(7).createID.data, false), -1);
    EXPECT_EQ(indexOf(Avatar(7).createID.data, true), 0);
}

// The neck before the head, in either spelling; a model with neither has
// nowhere to put one.
TEST(SceneManagerAvatars, AHeadSitsOnTheFirstNeckOrHeadBranch)
{
    struct Case {
        std::vector<const char*> branches; // after the root
        uint32_t found;                    // branch index
    };
    const Case cases[] = {
        {{"Hips", "HEAD_TOP", "Head"}, 3},
        {{"Head", "HEAD", "Neck"}, 3},
        {{"Head", "NECK"}, 2},
        {{"Hips", "head"}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        model::Forest forest;
        model::Tree tree;
        tree.branches.push_back({"body"});
        for (const char* name : c.branches)
            tree.branches.push_back({name, 0});
        forest.trees.push_back(tree);
        LoadedForest loaded(model::BuildForest(forest));
        ASSERT_NE(loaded.forest, nullptr);
        const InstancePtr instance(loaded.forest->GetTree(Hash("body"))->CreateInstance(0, false));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(VM::FindHeadBranch(*instance), c.found) << c.branches.back();
    }
}

// A profile-image slot outside 0-9 is no slot: every row leaves its result
// and the profile alone.
TEST(SceneManagerAvatars, ProfileImageSlotsOutsideTheTenChangeNothing)
{
    InstallSceneManagerAvatarNatives();
    auto row = [](const char* name) {
        return NativeCall(g_native_function_table_SceneManager[FindNativeFunctionRow(name)->position]);
    };
    uint8_t saved[8];
    std::memcpy(saved, g_SaveData.GetCurrentLicence().GetLicenceMiiCreateId(), 8);
    const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    g_SaveData.GetCurrentLicence().SetLicenceMiiCreateId(before);
    for (const char* name : {"SceneManager_ProfileImageInit", "SceneManager_ProfileImageHasLoaded",
                             "SceneManager_ProfileImageSetTexture", "SceneManager_GetMiiNickName",
                             "SceneManager_GetMiiDatabaseID", "SceneManager_SetMiiCreateIDInLicence"})
        EXPECT_EQ(row(name).Int(10).Int(0).Run().m_type, SCVT_NULL) << name;
    EXPECT_EQ(std::memcmp(g_SaveData.GetCurrentLicence().GetLicenceMiiCreateId(), before, 8), 0);
    g_SaveData.GetCurrentLicence().SetLicenceMiiCreateId(saved);
}

} // namespace
