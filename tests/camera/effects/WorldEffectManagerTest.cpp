#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "camera/effects/CollisionEffectsManager.h"
#include "camera/effects/EffectsDebugSwitches.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "collision/body/SurfaceType.h"

namespace {

constexpr uint32_t kWorldTestSparks = 7; // "WorldEffect_Sparks_Collision"
constexpr uint32_t kWorldTestSnow = 3;   // "WorldEffect_SnowCollision"

// Sparks: "Common" 2, then 1, 0 and 5 for the three characters. Snow: a
// group that no effect of the forest has. The third column's name is no
// world effect: the sheet ends there.
const char* const kWorldTestEffects = R"(name, A:string, B:string, C:string, D:string
Name, WorldEffect_Sparks_Collision, WorldEffect_SnowCollision, Nothing, WorldEffect_WoodCollision
EffectForest, fxtest, fxtest, fxtest, fxtest
EffectGroup, full, snowy, full, full
CheckSurfaceIsUsed:int, 0, 0, 0, 0
)";
const char* const kWorldTestCounts = R"(name, A:uint, B:uint, C:uint, D:uint
Common, 2, 1, 1, 1
ann, 1
bob, 0
cat, 5
)";

class WorldEffects : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        m_params = std::make_unique<EffectsParams>(std::vector<std::pair<std::string, std::string>>{
            {"WorldEffects", kWorldTestEffects}, {"RacerWorldEffects", kWorldTestCounts}});
        world.Init();
    }
    void TearDown() override
    {
        world.Cleanup();
        m_params.reset();
        EffectsTest::TearDown();
    }
    WorldEffect& Entry(uint32_t i) { return world.m_pEffectBuffer[kWorldTestSparks][i]; }
    // Requests `count` sparks in a row.
    void Spawn(int count, float time = 0.0f)
    {
        WorldEffectParamData_Positioned at;
        at.m_fTime = time;
        for (int i = 0; i < count; ++i)
            world.SpawnEffect(kWorldTestSparks, &at);
    }

    EffectsRace m_race{{"ann", "bob", "cat"}};
    std::unique_ptr<EffectsParams> m_params;
    WorldEffectManager& world = WorldEffectManager::Instance();
};

// Pools from the sheets: "Common" once per racer plus each one's own; a type
// whose art is missing has none; the load stops at a name of no type.
TEST_F(WorldEffects, PoolsAreSizedFromTheSheetsAndTheRacers)
{
    EXPECT_EQ(world.m_effectSetup[kWorldTestSparks].m_uMaxInstances, 12u) << "2+1 + 2+0 + 2+5";
    ASSERT_NE(world.m_pEffectBuffer[kWorldTestSparks], nullptr);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(Entry(i).m_pEffect->m_eState, BKTEffect::kEffectState_Enabled) << i;
    EXPECT_EQ(world.m_effectSetup[kWorldTestSnow].m_uMaxInstances, 3u);
    EXPECT_EQ(world.m_pEffectBuffer[kWorldTestSnow], nullptr) << "no art for the group: no pool";
    EXPECT_EQ(world.m_effectSetup[4].m_uMaxInstances, 0u) << "after the unknown name";
    world.Init();
    EXPECT_EQ(world.m_effectSetup[kWorldTestSparks].m_uMaxInstances, 12u) << "set up again: built afresh";
    EXPECT_EQ(WorldEffectManager::TypeFromName(0x2045E41Eu), 0u);
    EXPECT_EQ(WorldEffectManager::TypeFromName(Hash("WorldEffect_MissionPos")), 12u);
}

// Four requests on three entries (a pool cut to three): the fourth restarts
// the first and puts it at the head of the running list.
TEST_F(WorldEffects, RequestsTakeTheEntriesInTurnAndRestartTheOldest)
{
    world.m_effectSetup[kWorldTestSparks].m_uMaxInstances = 3;
    Spawn(3);
    for (int i = 0; i < 10; ++i)
        world.Update();
    ASSERT_EQ(Entry(0).m_pEffect->m_eState, BKTEffect::kEffectState_Auto);
    Spawn(1);
    EXPECT_EQ(world.m_iNextEffect[kWorldTestSparks], 1);
    EXPECT_EQ(Entry(0).m_pEffect->m_eState, BKTEffect::kEffectState_Begin) << "restarted";
    EXPECT_EQ(world.m_UpdatePtrs.GetFirst(), &Entry(0));
    EXPECT_EQ(WorldEffectManager::RunningList::GetNext(&Entry(0)), &Entry(2));
    EXPECT_EQ(world.m_UpdatePtrs.GetCount(), 3u);
}

// A timed request loops for its time, then ends and leaves the list once
// hidden; an untimed one plays a single cycle.
TEST_F(WorldEffects, ATimedEffectLoopsForItsTimeThenEnds)
{
    Spawn(1, 2.0f);
    int steps = 0;
    while (Entry(0).m_pEffect->m_eState != BKTEffect::kEffectState_End && steps < 500) {
        world.Update();
        ++steps;
    }
    EXPECT_NEAR(steps, 100, 1) << "2.0 s at 50 steps a second, give or take the sum's rounding";
    while (world.m_UpdatePtrs.GetFirst() != nullptr && steps < 500) {
        world.Update();
        ++steps;
    }
    EXPECT_EQ(Entry(0).m_pEffect->m_eState, BKTEffect::kEffectState_Hidden);
    EXPECT_LT(steps, 130);
}

// After the clean-up nothing is played and no cursor moves.
TEST_F(WorldEffects, AfterCleanupRequestsAreIgnored)
{
    world.Cleanup();
    Spawn(2);
    EXPECT_EQ(world.m_iNextEffect[kWorldTestSparks], 0);
    EXPECT_EQ(world.m_UpdatePtrs.GetFirst(), nullptr);
    EXPECT_EQ(world.m_effectSetup[kWorldTestSparks].m_uMaxInstances, 0u);
    EXPECT_EQ(world.m_effectSetup[kWorldTestSparks].m_efffectSetup.m_uEffectGroupHash, BKTEffectSetup::kNotSetUp);
}

// A racer scraping a surface: nothing for "none"; a group no type plays is
// looked for again next time; a found type is remembered on the surface and
// played at the contact, sized by the speed of the hit.
TEST_F(WorldEffects, CollisionsPlayTheSurfacesEffect)
{
    Racer& racer = *m_race.racers[0];
    racer.m_fSpeedMPH = KoFloatInVec(20.0f);
    SurfaceType surface;
    surface.m_ParticleParams.m_fMinScaleCollisionSpeed = 10.0f;
    surface.m_ParticleParams.m_fMaxScaleCollisionSpeed = 30.0f;
    EmCollisionResult result;
    EmCollisionPoint point;
    point.m_vPointA = KoVector3(1.0f, 2.0f, 3.0f);
    CollisionEffectsManager& collisions = CollisionEffectsManager::Instance();

    collisions.RegisterRacerCollision(&racer, &surface, &result, &point);
    surface.m_ParticleParams.m_iParticleGroupHash_Collision = Hash("gravel");
    collisions.RegisterRacerCollision(&racer, &surface, &result, &point);
    EXPECT_EQ(surface.m_ParticleParams.m_uEffectIndex, 0xFFFFFFFFu);
    EXPECT_EQ(world.m_UpdatePtrs.GetFirst(), nullptr);

    surface.m_ParticleParams.m_iParticleGroupHash_Collision = Hash("full");
    collisions.RegisterRacerCollision(&racer, &surface, &result, &point);
    EXPECT_EQ(surface.m_ParticleParams.m_uEffectIndex, kWorldTestSparks) << "the first type of the group";
    ASSERT_EQ(world.m_UpdatePtrs.GetFirst(), &Entry(0));
    const BKTEffect& effect = *Entry(0).m_pEffect;
    EXPECT_EQ(effect.m_fSizeControl, 0.5f);
    EXPECT_EQ(effect.m_fSpeedControl, 0.5f);
    EXPECT_TRUE(effect.m_pInstances[0]->m_vPosition == point.m_vPointA);
}

// The developers' override plays a surface-collision type of their choice
// whatever the surface, and nothing for a type outside them; their speed
// range replaces the surface's.
TEST_F(WorldEffects, TheDebugOverridePlaysItsTypeWhateverTheSurface)
{
    Racer& racer = *m_race.racers[0];
    racer.m_fSpeedMPH = KoFloatInVec(10.0f);
    SurfaceType surface; // collision group "none"
    EmCollisionResult result;
    EmCollisionPoint point;
    EffectsDebugSwitches::ms_bUseCollisionEffectOverride = true;
    EffectsDebugSwitches::ms_bUseDebugCollisionValues = true;
    for (uint32_t type : {2u, 12u, kWorldTestSparks}) {
        EffectsDebugSwitches::ms_iCollisionOverrideIndex = static_cast<int32_t>(type);
        CollisionEffectsManager::Instance().RegisterRacerCollision(&racer, &surface, &result, &point);
    }
    EffectsDebugSwitches::ms_bUseCollisionEffectOverride = false;
    EffectsDebugSwitches::ms_bUseDebugCollisionValues = false;
    EffectsDebugSwitches::ms_iCollisionOverrideIndex = 3;
    EXPECT_EQ(world.m_iNextEffect[2] + world.m_iNextEffect[12], 0) << "outside 3 to 11: nothing";
    ASSERT_EQ(world.m_UpdatePtrs.GetFirst(), &Entry(0));
    EXPECT_EQ(Entry(0).m_pEffect->m_fSizeControl, 0.2f) << "10 mph over the debug range 0..50";
    EXPECT_EQ(surface.m_ParticleParams.m_uEffectIndex, 0xFFFFFFFFu) << "the surface learns nothing";
}

TEST(WorldEffectCollisionScale, ZeroAtTheMinimumOneAboveTheMaximum)
{
    struct Case {
        float speed, minimum, maximum, scale;
    };
    const Case cases[] = {{10, 10, 30, 0}, {5, 10, 30, 0}, {20, 10, 30, 0.5f}, {40, 10, 30, 1},
                          {10, 10, 10, 0}, {11, 10, 10, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(WorldEffectParamData_RacerCollision::CollisionScale(c.speed, c.minimum, c.maximum), c.scale)
            << c.speed << " in " << c.minimum << ".." << c.maximum;
}

} // namespace
