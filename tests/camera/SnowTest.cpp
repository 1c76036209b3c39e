#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DrawnScope.h"
#include "CameraForest.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/FlybyCamera.h"
#include "camera/KoCameraManager.h"
#include "camera/effects/CameraParticleSystem.h"
#include "camera/effects/SnowManager.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

TEST(Snow, AParticlePastTheSphereReentersOnTheFarSide)
{
    const KoVector3 wrapped = CameraParticleSystem::Wrap(KoVector3(0, 0, 210), 200.0f);
    EXPECT_FLOAT_EQ(wrapped.z, -190.0f);
    EXPECT_EQ(wrapped.x, 0.0f);
    const KoVector3 inside(3, -4, 5);
    EXPECT_TRUE(CameraParticleSystem::Wrap(inside, 200.0f) == inside);
}

// Two particles, still air, radius 200, the camera last seen at the origin.
class SnowCloud : public ::testing::Test {
protected:
    SnowCloud()
    {
        m_snow.m_pBuffer = static_cast<CameraParticleSystemBase::Particle*>(mem::memalign(64, 2 * 16));
        m_snow.m_pBuffer[0] = {{0, 0, 0}, 0};
        m_snow.m_pBuffer[1] = {{10, 20, 30}, 0};
        m_snow.m_uNumParticles = 2;
        m_snow.m_fSphereRad = 200.0f;
        m_snow.m_vConstantVelocity = KoVector3(0, -3, 0);
    }
    KoVector3 At(int i) const
    {
        const auto& p = m_snow.m_pBuffer[i].pos;
        return KoVector3(p[0], p[1], p[2]);
    }
    CameraParticleSystem m_snow;
};

TEST_F(SnowCloud, ParticlesStandStillInTheWorldAndFallAndACutWrapsThem)
{
    m_snow.Move(KoVector3(0, 0, 0), 0.0f, false);
    m_snow.Move(KoVector3(0, 0, 1), 0.5f, false); // a metre forward, half a second
    EXPECT_FLOAT_EQ(At(1).z, 29.0f);
    EXPECT_FLOAT_EQ(At(1).y, 18.5f);

    // A 500-unit jump without a reset carries every particle along and wraps
    // it: 501 from the centre is 301 past the edge, which comes back to 101
    // from the centre, still inside the sphere.
    m_snow.Move(KoVector3(0, 0, 501), 0.0f, false);
    EXPECT_NEAR(At(0).z, -101.0f, 0.01f);
    EXPECT_LE(At(0).GetLengthSquared().v, 200.0f * 200.0f);

    // A reset takes the next camera position without moving anything.
    m_snow.m_bCameraInvalid = true;
    const KoVector3 before = At(1);
    m_snow.Move(KoVector3(900, 0, 0), 0.0f, false);
    EXPECT_TRUE(At(1) == before);
}

TEST_F(SnowCloud, PausedSnowFollowsTheCameraButDoesNotMove)
{
    m_snow.Move(KoVector3(0, 0, 0), 0.0f, false);
    m_snow.Move(KoVector3(0, 0, 50), 1.0f, true);
    EXPECT_TRUE(At(1) == KoVector3(10, 20, 30));
}

// A cloud moves four particles at a time and the rest one by one: every one
// ends where Wrap puts it, to the bit, inside the sphere, past it, on its
// surface and not a number.
TEST(Snow, EveryParticleOfACloudMovesAsWrapMovesIt)
{
    constexpr uint32_t kCount = 11;
    CameraParticleSystem snow;
    snow.m_pBuffer = static_cast<CameraParticleSystemBase::Particle*>(mem::memalign(64, kCount * 16));
    snow.m_uNumParticles = kCount;
    snow.m_fSphereRad = 200.0f;
    snow.m_vConstantVelocity = KoVector3(0.25f, -3.0f, 0.125f);
    const float positions[kCount][3] = {{0, 0, 0},        {190, 30, -20},   {-150, 140, 60},  {199.7f, 0, 0},
                                        {1e-20f, 0, 0},   {123.4f, -5, 77}, {-199, -19, 3.5f}, {0, 200.1f, 0},
                                        {NAN, 1, 2},      {70, 70, 70},     {-3, 250, -0.5f}};
    std::vector<KoVector3> expected;
    const KoVector3 camera(0.5f, 0.0f, -0.75f);
    const KoVector3 d = snow.m_vConstantVelocity * 0.1f + (KoVector3(0, 0, 0) - camera);
    for (uint32_t i = 0; i < kCount; ++i) {
        snow.m_pBuffer[i] = {{positions[i][0], positions[i][1], positions[i][2]}, static_cast<float>(i)};
        expected.push_back(CameraParticleSystem::Wrap(
            KoVector3(positions[i][0], positions[i][1], positions[i][2]) + d, snow.m_fSphereRad));
    }
    snow.Move(camera, 0.1f, false); // from the camera last seen at the origin
    for (uint32_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const float* p = snow.m_pBuffer[i].pos;
        EXPECT_EQ(std::bit_cast<uint32_t>(p[0]), std::bit_cast<uint32_t>(expected[i].x));
        EXPECT_EQ(std::bit_cast<uint32_t>(p[1]), std::bit_cast<uint32_t>(expected[i].y));
        EXPECT_EQ(std::bit_cast<uint32_t>(p[2]), std::bit_cast<uint32_t>(expected[i].z));
        EXPECT_EQ(snow.m_pBuffer[i].w, static_cast<float>(i)); // the fourth float is left alone
    }
}

TEST(Snow, ThePlayersShareTheParticlesAndThreePlayersTakeFourViews)
{
    EXPECT_EQ(SnowManager::ParticlesPerView(1), 2000u);
    EXPECT_EQ(SnowManager::ParticlesPerView(3), 666u);
    EXPECT_EQ(SnowManager::ParticlesPerView(0), 2000u) << "no player views: no division by zero";

    const uint32_t saved = BKTCameraManager::ms_uNumPlayers;
    BKTCameraManager::ms_uNumPlayers = 3;
    SnowManager& snow = SnowManager::Instance();
    snow.Init();
    EXPECT_EQ(snow.m_uNumViews, 4u);
    EXPECT_EQ(snow.m_pViewData[3].m_uView, 3u);
    EXPECT_FALSE(snow.m_pViewData[0].m_Snow.m_bInitialised) << "no snowflake forest";
    snow.PrepareForRendering(0.5f); // no cameras: nothing to do
    snow.Cleanup();
    EXPECT_EQ(snow.m_pViewData, nullptr);
    BKTCameraManager::ms_uNumPlayers = saved;
}

std::vector<uint8_t> SnowDiscFile(const std::string& path)
{
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One player watching through the fly-by, the sample disc's snowflake
// linked: the snow settles round the position the camera is drawn from,
// once something reads the drawing (until then it stays where it is).
TEST(Snow, SnowFallsRoundTheFlybysDrawnPosition)
{
    LinkedForests linked(model::ModelFile{SnowDiscFile("Items/effects.vif"), SnowDiscFile("Items/effects.vig")});
    ASSERT_TRUE(linked.linked);
    FlybyCamera flyby;
    flyby.m_Position = KoVector3(500, 0, 0);
    flyby.m_vInterpolatedPosition = KoVector3(100, 20, -40);
    KoCamera* const saved = KoCameraManager::ms_Cameras[0];
    const uint32_t players = BKTCameraManager::ms_uNumPlayers;
    KoCameraManager::ms_Cameras[0] = &flyby;
    BKTCameraManager::ms_uNumPlayers = 1;

    SnowManager& snow = SnowManager::Instance();
    snow.Init();
    ASSERT_EQ(snow.m_uNumViews, 1u);
    CameraParticleSystem& system = snow.m_pViewData[0].m_Snow;
    ASSERT_TRUE(system.m_bInitialised);
    EXPECT_EQ(system.m_uNumParticles, 2000u);
    snow.ResetSnow(0, true);
    snow.PrepareForRendering(0.5f);
    EXPECT_FALSE(system.m_vOldCamPos == flyby.m_vInterpolatedPosition) << "nobody reads the drawing";
    const DrawnScope drawn;
    snow.PrepareForRendering(0.5f);
    EXPECT_TRUE(system.m_vOldCamPos == flyby.m_vInterpolatedPosition);
    EXPECT_EQ(system.m_fGlobalAlpha, 1.0f) << "no waypoint: full snow";
    for (uint32_t i = 0; i < system.m_uNumParticles; ++i) {
        const auto& p = system.m_pBuffer[i].pos;
        ASSERT_LE(KoVector3(p[0], p[1], p[2]).GetLengthSquared().v, 200.0f * 200.0f * 1.0001f) << i;
    }
    snow.Cleanup();
    KoCameraManager::ms_Cameras[0] = saved;
    BKTCameraManager::ms_uNumPlayers = players;
}

TEST(Snow, AWaypointsSnowLevelIsTheSnowsAlphaAndNoneGivesFullSnow)
{
    SnowManager::ViewData data;
    EXPECT_EQ(SnowManager::SnowLevel(data), 1.0f);
}

} // namespace
