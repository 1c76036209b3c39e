#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TTYCapture.h"
#include "progress/missions/Mission.h"
#include "progress/missions/battle/MissionPluginArenaBase.h"
#include "progress/missions/MissionStartup.h"
#include "progress/missions/race/TutorialPlugin.h"

namespace {

constexpr float kPi = 3.14159265f;

// A racer slot takes sixteen elements; slots 8 and up take none; only slot
// 0's list answers whether an element is required.
TEST(MissionPlugin, HudRequestsKeepToTheirLimits)
{
    TutorialPlugin plugin;
    for (uint32_t i = 0; i < 20; ++i)
        plugin.RequestHudElement(100 + i, 1, (i & 1u) != 0);
    plugin.RequestHudElement(7, MissionPlugin::kNumRacers, true);
    plugin.RequestHudElement(42, 0, false);
    EXPECT_EQ(plugin.GetNumHudElements(1), MissionPlugin::kMaxHudElements);
    EXPECT_EQ(plugin.GetHudElement(1, 15).hash_hud_object, 115u);
    EXPECT_TRUE(plugin.GetHudElement(1, 15).start_enabled);
    EXPECT_EQ(plugin.GetNumHudElements(MissionPlugin::kNumRacers), 0u);
    EXPECT_TRUE(plugin.IsHudElementRequired(42));
    EXPECT_FALSE(plugin.IsHudElementRequired(100)) << "only racer 1 asked for it";
}

// The tutorial asks for the common four and its own four, one of them a
// second time: eight, all started enabled.
TEST(MissionPlugin, TheTutorialAsksForEightElements)
{
    TutorialPlugin plugin;
    plugin.InitState();
    EXPECT_EQ(plugin.GetType(), eTutorial_Plugin);
    plugin.RequestHUD(2);
    ASSERT_EQ(plugin.GetNumHudElements(2), 8u);
    const uint32_t expected[8] = {0x00B8DC5Cu, 0x0421D308u, 0x378360DEu, 0x63C3B7CFu,
                                  0x63C3B7CFu, 0x45A5B947u, 0xD476FF25u, 0x933756A7u};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(plugin.GetHudElement(2, i).hash_hud_object, expected[i]) << i;
        EXPECT_TRUE(plugin.GetHudElement(2, i).start_enabled) << i;
    }
}

// The factory makes a kind once per mission; a second of a type and a type
// out of range are refused.
TEST(MissionPlugin, AddPluginRefusesDuplicatesAndUnknownTypes)
{
    InstallMissions();
    Mission& mission = *Mission::Get();
    EXPECT_TRUE(mission.AddPlugin(eTutorial_Plugin));
    ASSERT_NE(mission.lpGetPlugin(eTutorial_Plugin), nullptr);
    {
        TTYCapture tty(0x100);
        EXPECT_FALSE(mission.AddPlugin(eTutorial_Plugin));
        EXPECT_NE(tty.Take().find("Mission tried to add a duplicate plugin - ignored"), std::string::npos);
    }
    EXPECT_FALSE(mission.AddPlugin(static_cast<MissionPlugin_Type>(32)));
    EXPECT_EQ(mission.GetNumPlugins(), 1u);
    mission.Destruct();
    EXPECT_EQ(mission.GetNumPlugins(), 0u);
    RemoveMissions();
}

// An arrow turns from straight up towards its target and moves into its
// view's part of a split screen.
TEST(MissionPlugin, ArrowsPointAtTheirTargets)
{
    struct Case {
        float x, y;
        uint32_t view, views;
        HudArrowPlacement placed;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0, 1, {0.5f, 1.0f, 1.0f, kPi}},             // straight down
        {1.0f, 0.5f, 0, 1, {1.0f, 0.5f, 1.0f, kPi / 2.0f}},      // right
        {0.0f, 0.5f, 0, 1, {0.0f, 0.5f, 1.0f, 3.0f * kPi / 2.0f}}, // left
        {1.0f, 0.5f, 1, 2, {0.9f, 0.75f, 1.0f, kPi / 2.0f}},     // lower half
        {0.5f, 0.5f, 3, 4, {0.73f, 0.75f, 0.7f, 3.0f * kPi / 2.0f}}, // bottom-right quarter, centre
    };
    for (const Case& c : cases) {
        const HudArrowPlacement p = MissionPluginArenaBase::PlaceArrow(c.x, c.y, c.view, c.views);
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " view " << c.view << " of " << c.views);
        EXPECT_NEAR(p.x, c.placed.x, 1e-5f);
        EXPECT_NEAR(p.y, c.placed.y, 1e-5f);
        EXPECT_FLOAT_EQ(p.scale, c.placed.scale);
        // The arc-cosine table's step is 1/2048 of the cosine.
        EXPECT_NEAR(p.rotation, c.placed.rotation, 0.05f);
    }
}

} // namespace
