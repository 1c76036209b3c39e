/*
 * Checks which dust a racer's wheel throws up, from the sheets and the surface table down to the
 * effect running at the kart's locator. The fixture fills the surface table, puts Ann's rear left
 * wheel on its one surface and then calls Init, which builds the locator's effects. The tests
 * change Ann's driving state and either ask WantedGroup which group it calls for, or run Frame and
 * look at the effect the emission point shows and the states of the others. The surface table and
 * the debug switches are global, so they are cleared again afterwards.
 */
#include <gtest/gtest.h>

#include "RacerEffectsFixture.h"
#include "TTYCapture.h"
#include "camera/effects/EffectsDebugSwitches.h"
#include "camera/effects/SurfaceFX.h"

namespace {

// One usable locator (the other names no branch of the kart); four effects
// there, of which "many" is a group no surface on the track uses.
const char* const kSurfaceTestLocators = R"(name, RL:string, Gone:string
Name, fx_rl, fx_gone
Surface Source, SurfaceSource_BackLeftWheel, SurfaceSource_BackLeftWheel
)";
// The order of the columns becomes the order of the effects at the locator: "full" is effect 0,
// "synced" 1 and "nobegin" 2, the indices the tests below use.
const char* const kSurfaceTestEffects = R"(name, Heavy:string, Medium:string, Light:string, Unused:string
Group Name, full, synced, nobegin, many
Forest Name, fxtest, fxtest, fxtest, fxtest
fx_rl:int, 1, 1, 1, 1
)";

// Ann's surface effects on a surface throwing "nobegin" lightly, "synced"
// when skidding and "full" heavily; her rear left wheel on it.
class SurfaceEffects : public RacerEffectsTest {
protected:
    void SetUp() override
    {
        RacerEffectsTest::SetUp();
        m_params = std::make_unique<EffectsParams>(std::vector<std::pair<std::string, std::string>>{
            {"SurfaceFX", kSurfaceTestEffects}, {"SurfaceFX_Locators", kSurfaceTestLocators}});
        // The surfaces have to be set before Init, which builds effects only for groups that some
        // surface uses; with an empty table the locator would get none.
        ResetSurfaceTypes();
        SurfaceType& ground = g_surfaceTypes[0];
        ground.mbUsed = true;
        ground.m_ParticleParams.m_iParticleGroupHash_Light = Hash("nobegin");
        ground.m_ParticleParams.m_iParticleGroupHash_Medium = Hash("synced");
        ground.m_ParticleParams.m_iParticleGroupHash_Heavy = Hash("full");
        g_numSurfaceTypes = 1;
        Vehicle& vehicle = *Ann().m_pVehicle;
        vehicle.m_bOnGround = true;
        // Wheel 1 is the one the locators sheet names as the surface source of fx_rl, so the point
        // takes its surface from here.
        vehicle.m_wheel[1].m_bOnGround = true;
        vehicle.m_wheel[1].m_pSurface = &ground;
        TTYCapture tty(0x2000);
        ASSERT_TRUE(m_fx.Init(&Ann()));
        m_missing = tty.Take();
        m_fx.SetEnabled(true);
    }
    void TearDown() override
    {
        ResetSurfaceTypes();
        m_params.reset();
        RacerEffectsTest::TearDown();
    }
    SurfaceFX_EmissionPoint& Point() { return m_fx.m_aEmissionPoints[0]; }
    BKTEffect& Effect(uint32_t i) { return *Point().m_aEffects[i]; }
    void Frame() { m_fx.UpdateAndPrepareForRendering(KoFloatInVec(1.0f)); }

    std::unique_ptr<EffectsParams> m_params;
    SurfaceFX m_fx;
    std::string m_missing;
};

TEST_F(SurfaceEffects, ALocatorGetsAnEffectPerGroupUsedOnTheTrack)
{
    ASSERT_EQ(m_fx.m_uNumEmissionPoints, 1u);
    EXPECT_EQ(Point().m_uNumEffects, 3u);
    // Branches count from the root in the order of the model text: kart 0, exhaust_1 1, exhaust_2
    // 2, fx_rl 3.
    EXPECT_EQ(Point().m_uEmissionPointBranchIndex, 3u);
    EXPECT_EQ(Point().m_artistData.fParticleSizeScale, 2.0f);
    EXPECT_EQ(Point().m_artistData.fEmissionRateScale, 2.0f);
    // The kart's locator has no MaxHeight, so the value falls back to zero and a message names it.
    EXPECT_EQ(Point().m_artistData.fMaxHeight, 0.0f);
    EXPECT_EQ(m_missing, "Failed to find MaxHeight\n");
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Effect(i).m_eState, BKTEffect::kEffectState_Inactive) << i;

    SurfaceFX none;
    m_params = std::make_unique<EffectsParams>(
        std::vector<std::pair<std::string, std::string>>{{"SurfaceFX", kSurfaceTestEffects}});
    EXPECT_FALSE(none.Init(&Ann())) << "no locators sheet";
}

// What the driving asks of the surface.
TEST_F(SurfaceEffects, TheDrivingPicksTheGroup)
{
    const SurfaceType& ground = g_surfaceTypes[0];
    Racer& ann = Ann();
    struct Case {
        const char* what;
        void (*set)(Racer&);
        const char* group;
    };
    // Boosting, spinning, drifting and stalling ask for the heavy group, skidding and landing for
    // the medium one, and light is what remains when none of these applies.
    const Case cases[] = {
        {"cruising", [](Racer&) {}, "nobegin"},
        {"boosting", [](Racer& r) { r.GetVehicleEngine()->m_bDashActive = true; }, "full"},
        {"spinning", [](Racer& r) { r.m_fCollisionTimer = KoFloatInVec(1.0f), r.m_eCollisionType = RacerBody::kSpin; }, "full"},
        {"drifting", [](Racer& r) { r.m_eDriftState = kDriftingLeft; }, "full"},
        {"stalling", [](Racer& r) { r.GetVehicleEngine()->m_bStallActive = true; }, "full"},
        {"skidding", [](Racer& r) { r.m_pVehicle->m_fSkidSpeedFactor = KoFloatInVec(1.0f); }, "synced"},
        {"landing", [](Racer& r) { r.m_bLanding = true; }, "synced"},
    };
    for (const Case& c : cases) {
        // Every case starts from plain cruising: a boost left on would give "full" for spinning
        // even if the spin were ignored.
        Ann().GetVehicleEngine()->m_bDashActive = false;
        Ann().GetVehicleEngine()->m_bStallActive = false;
        // A zero timer is enough to end a spin: the collision type stays kSpin through the later
        // cases, which still get their own groups.
        ann.m_fCollisionTimer = KoFloatInVec(0.0f);
        ann.m_eDriftState = kNoDrift;
        ann.m_pVehicle->m_fSkidSpeedFactor = KoFloatInVec(0.0f);
        ann.m_bLanding = false;
        c.set(ann);
        EXPECT_EQ(SurfaceFX_EmissionPoint::WantedGroup(ann, &ground), Hash(c.group)) << c.what;
    }
    EXPECT_EQ(SurfaceFX_EmissionPoint::WantedGroup(ann, nullptr), Hash("none"));

    // The developers' switches: a group of the surface whatever the
    // driving, heavy over medium over light; a named group whatever the
    // surface.
    EffectsDebugSwitches::ms_bUseLightEffect = true;
    // The last case has left Ann landing, which by itself asks for "synced", so "nobegin" here can
    // only come from the switch.
    EXPECT_EQ(SurfaceFX_EmissionPoint::WantedGroup(ann, &ground), Hash("nobegin"));
    EffectsDebugSwitches::ms_bUseHeavyEffect = true;
    EXPECT_EQ(SurfaceFX_EmissionPoint::WantedGroup(ann, &ground), Hash("full"));
    EXPECT_EQ(SurfaceFX_EmissionPoint::WantedGroup(ann, nullptr), Hash("none"));
    EffectsDebugSwitches::ms_bUseParticleOverride = true;
    EffectsDebugSwitches::ms_szParticleOverrideName = "mud";
    EXPECT_EQ(SurfaceFX_EmissionPoint::WantedGroup(ann, nullptr), Hash("mud"));
    EffectsDebugSwitches::ms_bUseLightEffect = EffectsDebugSwitches::ms_bUseHeavyEffect = false;
    EffectsDebugSwitches::ms_bUseParticleOverride = false;
    EffectsDebugSwitches::ms_szParticleOverrideName = "none";
}

TEST(SurfaceEffectSpeed, TheFactorIsTheSpeedOverTheRangeAndZeroForAnEmptyOne)
{
    // The speed is divided by the width of the range, and the lower end is not taken off it first:
    // 49 / (100 - 2) is 0.5, where (49 - 2) / 98 would give about 0.48.
    EXPECT_EQ(SurfaceFX_EmissionPoint::SpeedFactor(49.0f, 2.0f, 100.0f), 0.5f);
    EXPECT_EQ(SurfaceFX_EmissionPoint::SpeedFactor(49.0f, 10.0f, 10.0f), 0.0f);
    EXPECT_EQ(SurfaceFX_EmissionPoint::SpeedFactor(49.0f, 20.0f, 10.0f), 0.0f);
}

// Boosting shows the heavy dust scaled by speed; letting go switches to the
// light dust while the heavy one plays out; in the air or flipping over
// every effect stops at once.
TEST_F(SurfaceEffects, TheShownEffectFollowsTheDrivingAndStopsOffTheGround)
{
    Ann().m_fSpeedMPH = KoFloatInVec(49.0f);
    Frame();
    EXPECT_EQ(Point().m_uCurrentEffect, 2u) << "the light group";
    Ann().GetVehicleEngine()->m_bDashActive = true;
    Frame();
    EXPECT_EQ(Point().m_uCurrentEffect, 0u);
    EXPECT_TRUE(Effect(0).IsRunning());
    EXPECT_EQ(Effect(0).m_fAlphaControl, 0.25f) << "0.5 x speed 49 over 2..100";
    // The locator's EmitterRate of 2 times the speed factor of 0.5.
    EXPECT_EQ(Effect(0).m_fRateControl, 1.0f);
    EXPECT_EQ(Effect(0).m_fSizeControl, 2.0f) << "not scaled by speed";
    EXPECT_EQ(Effect(2).m_eState, BKTEffect::kEffectState_End) << "the light dust ends";

    Ann().GetVehicleEngine()->m_bDashActive = false;
    Frame();
    EXPECT_EQ(Point().m_uCurrentEffect, 2u);
    EXPECT_EQ(Effect(0).m_eState, BKTEffect::kEffectState_End) << "the heavy dust plays out";

    // The plus turns each lambda into a plain function pointer, which gives the list a single
    // element type.
    for (void (*off)(Racer&) : {+[](Racer& r) { r.m_pVehicle->m_bOnGround = false, r.m_pVehicle->m_fPredictedTimeToLand = KoFloatInVec(1.0f); },
                                +[](Racer& r) { r.m_fCollisionTimer = KoFloatInVec(1.0f), r.m_eCollisionType = RacerBody::kFlipOut; }}) {
        Frame();
        ASSERT_TRUE(Point().m_bEnabled);
        off(Ann());
        // PointsEnabled answers from the racer's state straight away; the Frame after it carries
        // the answer over to the point and its effects.
        EXPECT_FALSE(m_fx.PointsEnabled());
        Frame();
        EXPECT_FALSE(Point().m_bEnabled);
        EXPECT_EQ(Point().m_uCurrentEffect, SurfaceFX_EmissionPoint::kNoEffect);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_FALSE(Effect(i).m_eState == BKTEffect::kEffectState_Begin || Effect(i).m_eState == BKTEffect::kEffectState_Auto) << i;
        // The predicted time to land stays at 1, which no longer counts once the vehicle is on the
        // ground: the Frame that opens the next pass finds the point enabled again.
        Ann().m_pVehicle->m_bOnGround = true;
        Ann().m_fCollisionTimer = KoFloatInVec(0.0f);
    }
}

// A surface whose groups this locator has no effect for ends them all.
TEST_F(SurfaceEffects, ASurfaceOfOtherGroupsShowsNothing)
{
    Frame();
    ASSERT_EQ(Point().m_uCurrentEffect, 2u);
    SurfaceParticleParams& params = g_surfaceTypes[0].m_ParticleParams;
    // The point's effects were built at Init from the earlier groups, so "mud" matches none of
    // them and there is nothing to switch to.
    params.m_iParticleGroupHash_Light = params.m_iParticleGroupHash_Medium = params.m_iParticleGroupHash_Heavy = Hash("mud");
    Frame();
    EXPECT_EQ(Point().m_uCurrentEffect, SurfaceFX_EmissionPoint::kNoEffect);
    EXPECT_EQ(Effect(2).m_eState, BKTEffect::kEffectState_End) << "the light dust ends gracefully";
}

} // namespace
