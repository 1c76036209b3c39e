// The sample disc's harbour in winter, raced through the application's own
// frames: snow falls round the race camera as thick as the waypoint ahead
// of the watched racer says, and the karts' glossy paint is pointed at the
// environment map of the track's surroundings.
#include <gtest/gtest.h>

#include <vector>

#include "DrawnScope.h"
#include "SampleDiscApplication.h"
#include "camera/effects/SnowManager.h"
#include "engine/effects/EnvMap.h"
#include "engine/effects/KoDynamicEnvMapWii.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/material/KoRenderTexture.h"
#include "racer/Racer.h"
#include "resources/formats/ForestManager.h"
#include "track/nav/NavData.h"

namespace {

class WinterTextureResources : public ITextureCallBack {
public:
    bool Apply(KoRenderTexture* texture) override
    {
        resources.push_back(texture->m_pTextureResource.get());
        return true;
    }
    std::vector<const KoRenderTextureResource*> resources;
};

bool PaintUsesSphereMap(const char* forestName)
{
    const ForestHeader* header = g_forestManager.FindForest(Hash(forestName), 0u);
    if (header == nullptr || header->m_pForest.get() == nullptr)
        return false;
    WinterTextureResources visit;
    header->m_pForest->ForAllTextures(visit);
    for (const KoRenderTextureResource* r : visit.resources)
        if (r != nullptr && r == g_pDynamicEnvMap->m_pSphereMapTextureResource)
            return true;
    return false;
}

TEST(WinterHarbourApplication, SnowFallsAsTheWaypointsSayAndTheKartsReflectTheSurroundings)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    Racer* watched = game.RaceEightOnTheHarbour();
    ASSERT_NE(watched, nullptr);
    for (int i = 0; i < 60; ++i)
        game.Frame();

    // The track's environment forest is current and both karts' paint
    // samples the sphere map it is drawn into.
    ASSERT_NE(g_pDynamicEnvMap, nullptr);
    const ForestHeader* envmap = g_forestManager.FindForest(Hash("envmap.Forest"), 0u);
    ASSERT_NE(envmap, nullptr);
    EXPECT_EQ(EnvMap::GetCurrentEnvMapForrest(), envmap->m_pForest.get());
    EXPECT_TRUE(PaintUsesSphereMap("vehicle_blaze"));
    EXPECT_TRUE(PaintUsesSphereMap("vehicle_marla"));

    // One view's snow, with the disc's flake and all the particles.
    const SnowManager& snow = SnowManager::Instance();
    ASSERT_EQ(snow.m_uNumViews, 1u);
    const CameraParticleSystem& flakes = snow.m_pViewData[0].m_Snow;
    ASSERT_TRUE(flakes.m_bInitialised && flakes.m_bActive);
    EXPECT_NE(flakes.m_pTexture, nullptr);
    EXPECT_EQ(flakes.m_uNumParticles, 2000u);

    // The flakes move while the picture is read, and stay where they are
    // while nobody reads it.
    const float first = flakes.m_pBuffer[0].pos[1];
    {
        const DrawnScope drawn;
        game.Frame();
        game.Frame();
    }
    const float moved = flakes.m_pBuffer[0].pos[1];
    EXPECT_NE(moved, first);

    // Round the first lap, while the chase camera watches the racer (an
    // earlier run's laps may end the race sooner), the snow thins and
    // thickens with the waypoint ahead of it.
    std::vector<float> levels;
    for (int i = 0; i < 700; ++i) {
        game.Frame();
        if (RaceHandler::GetCurrentState() != STATE_Racing)
            break;
        const Viff::NavData::NavWaypoint* ahead = watched->GetCurrentToWaypoint();
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(flakes.m_fGlobalAlpha, ahead->m_fSnowLevel);
        if (levels.empty() || levels.back() != flakes.m_fGlobalAlpha)
            levels.push_back(flakes.m_fGlobalAlpha);
    }
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(std::vector<float>(levels.begin(), levels.begin() + 3), (std::vector<float>{0.5f, 1.0f, 0.7f}));
    EXPECT_EQ(flakes.m_pBuffer[0].pos[1], moved);
}

} // namespace
