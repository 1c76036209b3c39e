// The front end's 3D screen on the sample disc: the showcase script shows
// the chosen racer in the lights it makes, swaps racers and tracks on the
// front end's messages without keeping what it no longer shows, and gives
// the screen back when a race is set up.
#include <gtest/gtest.h>

#include "SampleDiscApplication.h"
#include "engine/effects/EnvMap.h"
#include "engine/light/KoLightManager.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/natives/VMTool3D.h"

namespace {

bool Loaded(const char* forest, uint32_t copy = 0) { return g_forestManager.FindForest(Hash(forest), copy) != nullptr; }

uint32_t Objects(int factory)
{
    uint32_t n = 0;
    for (const BKTDynamicObject* o = g_Tool3DObjectFactory[factory].m_pObjectList; o != nullptr; o = o->m_pNext)
        ++n;
    return n;
}

uint32_t Lights()
{
    const KoLightGroup* group = KoLightManager::GetLightGroup(KoLightManager::kDefaultGroup);
    return group != nullptr ? group->m_uNumLights : 0;
}

bool Post(const char* message, const char* name)
{
    VrnScriptVM::VMValue value;
    value = Hash(name);
    return KoFEScriptManager::AddMessage(0, Hash("showcase"), Hash(message), value, 0);
}

TEST(ShowcaseApplication, SwapsRacersAndTracksKeepingNothingItNoLongerShowsAndEndsForARace)
{
    // A run without a mode, on the command line's racer and track.
    g_GameSettings.Set(Hash("cmdline_mode"), "");
    g_GameSettings.Set(Hash("cmdline_car"), "blaze");
    g_GameSettings.Set(Hash("cmdline_track"), "harbour_easy");
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    // Shown once its models have loaded.
    for (int i = 0; i < 3000 && !Tool3D_IsRenderFrontEnd(); ++i)
        game.Frame();
    ASSERT_FALSE(KoFEScriptManager::IsScriptFinished(Hash("showcase")));

    // The first racer on the disc in the harbour's surroundings, drawn by
    // the front-end path under the key and fill lights it made.
    EXPECT_TRUE(Tool3D_IsRenderFrontEnd());
    EXPECT_TRUE(Loaded("vehicle_blaze"));
    EXPECT_FALSE(Loaded("vehicle_marla"));
    EXPECT_TRUE(Loaded("envmap.Forest"));
    EXPECT_EQ(EnvMap::GetCurrentEnvMapForrest(), g_forestManager.FindForest(Hash("envmap.Forest"), 0u)->m_pForest.get());
    EXPECT_EQ(Objects(0), 2u) << "the kart and its driver";
    EXPECT_EQ(Lights(), 2u);

    // Racers and tracks back and forth, names it does not know among them.
    for (int swap = 0; swap < 12; ++swap) {
        ASSERT_TRUE(Post("SHOW_RACER", swap % 2 == 0 ? "marla" : "drovik"));
        ASSERT_TRUE(Post("SHOW_TRACK", swap % 3 == 0 ? "nosuchtrack" : "harbour_easy"));
        ASSERT_TRUE(Post("SHOW_RACER", "nosuchracer"));
        for (int i = 0; i < 4; ++i)
            game.Frame();
        const bool marla = swap % 2 == 0;
        EXPECT_EQ(Loaded("vehicle_marla"), marla) << swap;
        EXPECT_EQ(Loaded("vehicle_blaze"), !marla) << swap << ": Drovik drives Blaze's kart";
        EXPECT_FALSE(Loaded("vehicle_blaze", 1) || Loaded("vehicle_marla", 1) || Loaded("envmap.Forest", 1)) << swap;
        EXPECT_EQ(Objects(0), 2u) << swap;
        EXPECT_EQ(Lights(), 2u) << swap;
    }

    // A race set up takes the screen: the showcase ends and gives back its
    // models, lights and render path before the race loads.
    ASSERT_NE(game.RaceEightOnTheHarbour(), nullptr);
    EXPECT_TRUE(KoFEScriptManager::IsScriptFinished(Hash("showcase")));
    EXPECT_FALSE(Tool3D_IsRenderFrontEnd());
    EXPECT_FALSE(Loaded("showcase.Forest"));
    EXPECT_EQ(Objects(0) + Objects(1), 0u);
    EXPECT_EQ(Lights(), 0u);
    EXPECT_FALSE(Loaded("vehicle_blaze", 4)) << "a copy for each of the race's four Blazes and no more";
}

} // namespace
