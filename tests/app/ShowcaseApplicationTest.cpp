// The front end's 3D screen on the sample disc: the showcase script shows
// the chosen racer in the lights it makes, swaps racers and tracks on the
// front end's messages without keeping what it no longer shows, and gives
// the screen back when a race is set up; and its own scene: the racer
// placed under the scene's marker, and the driver's portrait drawn through
// the 3D callback, its camera on the head the script finds by name in the
// driver's tree.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SampleDiscApplication.h"
#include "camera/KoCameraManager.h"
#include "engine/tree/KoRenderTree.h"
#include "engine/effects/EnvMap.h"
#include "engine/light/KoLightManager.h"
#include "objects/BKTDynamicObject.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/natives/VMTool3D.h"
#include "ui/scenes/SceneManager.h"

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

uint32_t StaticObjects(int factory)
{
    uint32_t n = 0;
    for (const KoRenderInstance* i = g_Tool3DObjectFactory[factory].m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
        ++n;
    return n;
}

// The object of the factory whose tree is `tree`; null for none.
BKTDynamicObject* ObjectOf(int factory, const char* tree)
{
    for (BKTDynamicObject* o = g_Tool3DObjectFactory[factory].m_pObjectList; o != nullptr; o = o->m_pNext)
        if (o->m_pInstance != nullptr && o->m_pInstance->m_pTree->GetRootHash() == Hash(tree))
            return o;
    return nullptr;
}

// The visibility override a branch carries: 1 shown, 0 hidden, -1 none.
int Override(const BKTDynamicObject& object, const char* branch)
{
    const KoRenderInstance& instance = *object.m_pInstance;
    const uint8_t flags = instance.m_pVisibilityFlags[instance.m_pTree->GetBranchIndex(Hash(branch))];
    return (flags & 2) == 0 ? -1 : (flags & 4) != 0 ? 1 : 0;
}

bool Post(const char* message, const char* name)
{
    VrnScriptVM::VMValue value;
    value = Hash(name);
    return KoFEScriptManager::AddMessage(0, Hash("showcase"), Hash(message), value, 0);
}

// An input script the controllers play while it lives.
struct ScriptPlayed {
    explicit ScriptPlayed(const InputScript& script) { host_input::SetScript(&script); }
    ~ScriptPlayed() { host_input::SetScript(nullptr); }
    ScriptPlayed(const ScriptPlayed&) = delete;
    ScriptPlayed& operator=(const ScriptPlayed&) = delete;
};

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

    // Standing still, the kart has its brake lights off.
    const BKTDynamicObject* kart = ObjectOf(0, "blaze_kart");
    ASSERT_NE(kart, nullptr);
    EXPECT_EQ(Override(*kart, "BRAKES_ON"), 0);
    EXPECT_EQ(Override(*kart, "BRAKES_OFF"), -1);

    // Its scene stands aside while the title's movie covers the screen.
    for (int i = 0; i < 600 && !g_scene_manager.IsSceneCreated(Hash("FE_TITLE")); ++i)
        game.Frame();
    ASSERT_TRUE(g_scene_manager.IsSceneCreated(Hash("FE_TITLE")));
    for (int i = 0; i < 30; ++i)
        game.Frame();
    EXPECT_FALSE(g_scene_manager.IsSceneCreated(Hash("FE_SHOWCASE")));

    // A passes the title. The scene of its own comes with the menus: the
    // camera moved across so that the turntable stands under the marker
    // (0.715 of the way across: 0.43 of the half width of 3.53 m).
    const uint32_t now = host_vi::GetRetraceCount();
    const std::string press = std::to_string(now) + " remote0 nunchuk\n" + std::to_string(now + 30) +
                              " remote0 nunchuk buttons=A\n" + std::to_string(now + 34) + " remote0 nunchuk\n";
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(press.data(), press.size(), &error)) << error.message;
    // Played to the test's end: once the menus are up, a remote that went
    // away would stop the game for its owner to put it back.
    const ScriptPlayed played(script);
    for (int i = 0; i < 120 && !g_scene_manager.IsSceneCreated(Hash("FE_SHOWCASE")); ++i)
        game.Frame();
    ASSERT_TRUE(g_scene_manager.IsSceneCreated(Hash("FE_SHOWCASE")));
    EXPECT_NEAR(KoCameraManager::GetCurrentCamera(0)->GetPosition().x, -0.43f * 3.53f, 0.01f);

    // The portrait: the driver again in factory 2, drawn through the
    // window's callback with the camera of factory 3, which hangs on the
    // driver's head.
    const Tool3DToolCallback& window = g_Tool3DCallbacks[2];
    EXPECT_TRUE(window.bActive);
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("3DOBJ")), &window);
    EXPECT_EQ(Objects(2), 1u);
    ASSERT_EQ(StaticObjects(3), 1u);
    const BKTDynamicObject* portrait = ObjectOf(2, "blaze_driver");
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(window.pCamera, g_Tool3DObjectFactory[3].m_pStaticInstanceList);
    const KoRenderInstance& face = *portrait->m_pInstance;
    EXPECT_EQ(window.pCamera->m_pWorldTransform, &face.m_pWorldMatrices[face.m_pTree->GetBranchIndex(Hash("head"))]);
    // It idles; every third loop of its idle (a second each) the script's
    // loop callback has it glance round, turning its head.
    float turned = 0.0f;
    for (int i = 0; i < 300; ++i) {
        game.Frame();
        turned = std::max(turned, std::fabs(window.pCamera->m_pWorldTransform->m_vRowX.z));
    }
    EXPECT_GT(turned, 0.3f) << "the head turned about 30 degrees";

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
        EXPECT_EQ(Objects(2), 1u) << swap << ": one portrait";
        EXPECT_NE(ObjectOf(2, marla ? "marla_driver" : "blaze_driver"), nullptr) << swap;
        EXPECT_EQ(StaticObjects(3), 1u) << swap;
        EXPECT_EQ(Lights(), 2u) << swap;
    }

    // A race set up takes the screen: the showcase ends and gives back its
    // models, lights and render path before the race loads.
    ASSERT_NE(game.RaceEightOnTheHarbour(), nullptr);
    EXPECT_TRUE(KoFEScriptManager::IsScriptFinished(Hash("showcase")));
    EXPECT_FALSE(Tool3D_IsRenderFrontEnd());
    EXPECT_FALSE(Loaded("showcase.Forest"));
    EXPECT_EQ(Objects(0) + Objects(1) + Objects(2) + StaticObjects(3), 0u);
    EXPECT_FALSE(window.bActive);
    EXPECT_EQ(g_scene_manager.m_callbackTree.Find(Hash("3DOBJ")), nullptr);
    EXPECT_FALSE(g_scene_manager.IsSceneCreated(Hash("FE_SHOWCASE")));
    EXPECT_EQ(Lights(), 0u);
    EXPECT_FALSE(Loaded("vehicle_blaze", 4)) << "a copy for each of the race's four Blazes and no more";
}

} // namespace
