#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RacerFixture.h"
#include "collision/body/BKTPhysics.h"
#include "collision/world/EmCollisionObject.h"
#include "framework/GameTime.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Racers stepped as the race steps them: think, the two logic updates, the
// physics step (each racer's update, the world, the solver) and the
// post-physics phase.
class RacerStep : public RacerTest {
protected:
    void Step(std::initializer_list<Racer*> racers, uint32_t flags = 0)
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        for (Racer* r : racers)
            r->Think();
        for (Racer* r : racers) {
            // The controller's zone bits, as its tracker would report them.
            r->m_uTriggerFlags = flags;
            r->UpdateLogicWhenVisible();
            r->UpdateLogicAlways();
        }
        for (Racer* r : racers)
            r->DoPhysicsUpdate();
        m_world.Update();
        BKTPhysics::SolveConstraints(&m_world.GetResults());
        const int32_t volumes[1] = {-1};
        for (Racer* r : racers) {
            r->PostPhysicsUpdate(1, volumes);
            r->CheckVisibility(1, volumes);
        }
    }
};

TEST_F(RacerStep, ThinkRunsTheControllerOfAnActiveRacerOnly)
{
    Racer& racer = Make(0, nullptr, false);
    racer.m_bUsedDashGadgetThisFrame = true;
    racer.Think();
    EXPECT_EQ(Control(racer).updates, 0);
    EXPECT_FALSE(racer.m_bUsedDashGadgetThisFrame) << "cleared every step";
    racer.m_eState = RacerBody::kRacer_Active;
    racer.m_uNumPickupsCollected = 3;
    racer.Think();
    EXPECT_EQ(Control(racer).updates, 1);
}

// Standing on lava for 1.5 s asks for one respot; it asks again only after
// the racer has left the lava.
TEST_F(RacerStep, LavaRespotsOnceAfterOneAndAHalfSeconds)
{
    Racer& racer = Make();
    auto onLava = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            racer.m_bOnLava = true;
            Step({&racer});
        }
    };
    onLava(74);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 0);
    onLava(2);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 1);
    onLava(200);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 1) << "not again while on lava";
    Step({&racer}); // off the lava
    onLava(76);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 2);
}

// A racer in the air in a weak-sticky zone for more than a second is
// respotted, once. It flies here on an assisted jump's bit (0x40), with
// nothing below it.
TEST_F(RacerStep, AirborneInAWeakStickyZoneForASecondRespots)
{
    Racer& racer = Make();
    for (int i = 0; i < 50; ++i)
        Step({&racer}, Racer::kTriggerWeakStickyTrack | RacerBody::kTriggerSpecialJump);
    ASSERT_TRUE(racer.IsAirborne());
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 0);
    Step({&racer}, Racer::kTriggerWeakStickyTrack | RacerBody::kTriggerSpecialJump);
    Step({&racer}, Racer::kTriggerWeakStickyTrack | RacerBody::kTriggerSpecialJump);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 1);
    for (int i = 0; i < 20; ++i)
        Step({&racer}, Racer::kTriggerWeakStickyTrack | RacerBody::kTriggerSpecialJump);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 1);
    Step({&racer}, RacerBody::kTriggerSpecialJump); // out of the zone: both cleared
    EXPECT_EQ(racer.m_fFallenOffWeakStickyTime, 0.0f);
}

TEST_F(RacerStep, StickyTrackByZoneWeakZoneOrForce)
{
    Racer& racer = Make();
    struct Row {
        uint32_t flags;
        bool weakActive, forced, sticky;
    };
    const Row rows[] = {
        {0, false, false, false},
        {Racer::kTriggerStickyTrack, false, false, true},
        {Racer::kTriggerStickyTrack | Racer::kTriggerWeakStickyTrack, false, false, false},
        {Racer::kTriggerWeakStickyTrack, true, false, true},
        {0, false, true, true},
    };
    for (const Row& row : rows) {
        racer.m_uTriggerFlags = row.flags;
        racer.m_bWeakStickyTrackActive = row.weakActive;
        racer.m_bForceStickyTrackOn = row.forced;
        EXPECT_EQ(racer.IsOnStickyTrack(), row.sticky) << row.flags;
    }
}

// The racer-collision time-out: none in King of the Hill, two seconds in a
// special-move control mission, and it waits while another racer overlaps.
TEST_F(RacerStep, RacerCollisionTimeOutRules)
{
    using Rule = RacerProgressServices::MissionRule;
    struct Progress : RacerProgressServices {
        bool HasMissionRule(MissionRule rule) const override { return rule == installed; }
        MissionRule installed = MissionRule::Grab;
    } progress;
    RacerProgressServices::Set(&progress);
    Racer& racer = Make();
    progress.installed = Rule::KingOfTheHill;
    racer.SetRacerCollisionsTimeout(3.0f);
    EXPECT_EQ(racer.m_fRacerCollisionsTimeout, 0.0f);
    EXPECT_FALSE(racer.IsInvulnerableFromRespot());
    progress.installed = Rule::RevengeControl;
    racer.SetRacerCollisionsTimeout(0.5f);
    EXPECT_EQ(racer.m_fRacerCollisionsTimeout, 2.0f);
    EXPECT_TRUE(racer.IsInvulnerableFromRespot());
    racer.SetRacerCollisionsTimeout(0.0f);
    EXPECT_EQ(racer.m_fRacerCollisionsTimeout, 0.0f);
    EXPECT_TRUE(racer.GetFlag(CollidableBody::kVisible));
    RacerProgressServices::Set(nullptr);
}

TEST_F(RacerStep, TheTimeOutHoldsWhileAnotherRacerOverlapsAndEndsVisible)
{
    Racer& a = Make(0);
    Racer& b = Make(1); // on top of it, ghosted so that no contact pushes it off
    b.SetFlag(CollidableBody::kGhosted, true);
    a.SetRacerCollisionsTimeout(0.1f);
    for (int i = 0; i < 20; ++i)
        Step({&a, &b});
    EXPECT_NEAR(a.m_fRacerCollisionsTimeout, 0.1f, 1e-6f) << "held while b overlaps";
    b.SetPosition(KoVector3(50.0f, 0.0f, 0.0f));
    b.m_vOldPosition = b.m_vPosition;
    int steps = 0;
    while (a.m_fRacerCollisionsTimeout > 0.0f && steps < 50) {
        Step({&a, &b});
        ++steps;
    }
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 9) << "0.1 s, then a wait for the visible phase";
    EXPECT_TRUE(a.GetFlag(CollidableBody::kVisible));
    EXPECT_EQ(a.m_fRacerCollisionsFlash_Timeout, 0.0f);
}

TEST_F(RacerStep, PedalsFollowTheInputAQuarterAStepAndDieAway)
{
    Racer& racer = Make();
    ControlData& input = racer.m_pControl->m_ControlData;
    input.m_pkfAccelerator.m_Data = 1.0f;
    input.m_pkfBrake.m_Data = 0.0f;
    Step({&racer});
    EXPECT_FLOAT_EQ(racer.m_fAccelerator.v, 0.25f);
    Step({&racer});
    EXPECT_FLOAT_EQ(racer.m_fAccelerator.v, 0.4375f);
    racer.m_fRetardAcceleration = 0.5f;
    Step({&racer});
    EXPECT_FLOAT_EQ(racer.m_fAccelerator.v, (0.4375f + 0.5625f * 0.25f) * 0.5f);
    input.m_pkfAccelerator.m_Data = 0.0f;
    racer.m_fRetardAcceleration = 1.0f;
    const float before = racer.m_fAccelerator.v;
    Step({&racer});
    EXPECT_FLOAT_EQ(racer.m_fAccelerator.v, before * 0.8f);
    for (int i = 0; i < 20; ++i)
        Step({&racer});
    EXPECT_EQ(racer.m_fAccelerator.v, 0.0f) << "below 1/32 it stops";
    input.m_pkfAccelerator.m_Data = 1.0f;
    racer.m_fCollisionTimer = 1.0f;
    Step({&racer});
    EXPECT_EQ(racer.m_fAccelerator.v, 0.0f) << "no drive while a collision plays";
}

TEST_F(RacerStep, AHandlingEffectRunsOutAndRestoresTheGrip)
{
    Racer& racer = Make();
    racer.m_eHandlingEffect = Racer::kHandlingEffect_Slippy;
    racer.m_fHandlingTimer = 0.1f;
    Step({&racer});
    EXPECT_EQ(racer.m_pVehicle->m_fFrictionMul.v, 0.0f);
    EXPECT_TRUE(racer.m_pVehicle->m_bForceDrift);
    for (int i = 0; i < 5; ++i)
        Step({&racer});
    EXPECT_EQ(racer.m_pVehicle->m_fFrictionMul.v, 1.0f);
    EXPECT_FALSE(racer.m_pVehicle->m_bForceDrift);
    EXPECT_EQ(racer.m_eHandlingEffect, Racer::kHandlingEffect_None);
    EXPECT_EQ(racer.m_fHandlingTimer.v, -1.0f);
}

// A local human's pad pausing the game posts one notice each way.
TEST_F(RacerStep, AControllerDisconnectIsPostedOnceEachWay)
{
    struct Pads : VehicleInputHooks {
        bool GetErrorScreenExternalPause() const override { return paused; }
        bool paused = false;
    } pads;
    VehicleInputHooks::Set(&pads);
    TestControl::startType = kControlType_Human;
    Racer& racer = Make();
    Step({&racer});
    pads.paused = true;
    Step({&racer});
    Step({&racer});
    EXPECT_EQ(Queued(MSG_CONTROLLER_DISCONNECTED, &racer), 1);
    pads.paused = false;
    Step({&racer});
    EXPECT_EQ(Queued(MSG_CONTROLLER_RECONNECTED, &racer), 1);
    VehicleInputHooks::Set(nullptr);
}

// Physics that is not a number parks the racer and asks for a respot; the
// developer's self-test takes the same road.
TEST_F(RacerStep, InvalidPhysicsParksTheRacerAndAsksForARespot)
{
    Racer& racer = Make(3);
    racer.m_bInvalidPhysicsTest = true;
    Step({&racer});
    EXPECT_FALSE(racer.m_bInvalidPhysicsTest);
    EXPECT_EQ(Queued(MSG_RESPOT, &racer), 1);
    EXPECT_TRUE(racer.IsPhysicsValid());
    EXPECT_EQ(racer.m_vLinearVelocity, KoVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(racer.m_fSpeed.v, 0.0f);
    EXPECT_EQ(racer.m_vPosition.x, 3072.0f) << "no road to respot on: parked by its id";
    EXPECT_EQ(racer.m_vPosition.y, Racer::kParkedDepth);
}

// The post-physics step: speed along the travel (negative backwards) in
// metres per step and miles per hour, the drift mirror and the speed-change
// history.
TEST_F(RacerStep, ThePostPhysicsStepTurnsVelocityIntoTheRacersSpeeds)
{
    Racer& racer = Make();
    Vehicle& v = *racer.m_pVehicle;
    racer.m_vLinearVelocity = KoVector3(0.0f, -3.0f, 10.0f);
    racer.m_vTravelDirection = KoVector3(0.0f, 0.0f, 1.0f);
    v.m_eDriftState = static_cast<DriftState_t>(2);
    const VehicleParams& p = *v.m_pVehicleParams;
    v.m_fDriftAngle = -0.25f * (p.fDriftAngleLimit - p.fDriftAngleInnerAdjust) * 0.75f;
    const int32_t volumes[1] = {-1};
    racer.DoPhysicsCompleteUpdate(1, volumes);
    EXPECT_NEAR(racer.m_fSpeed.v, 0.2f, 1e-5f) << "the vertical part left out";
    EXPECT_NEAR(racer.m_fSpeedMPH.v, 22.369f, 1e-3f);
    EXPECT_EQ(racer.m_eDriftState, kDriftingRight);
    EXPECT_NEAR(racer.m_fDriftAmount.v, 0.25f, 1e-5f);
    EXPECT_TRUE(racer.m_bHasDrifted);
    EXPECT_EQ(racer.dvs[0].v, 1.0f) << "a jump of ~23 mph in a step, clamped";
    EXPECT_NEAR(racer.m_fCurrentAverageDV.v, (1.0f / 50.0f + 1.0f) * 0.5f, 1e-6f);
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, -5.0f);
    racer.DoPhysicsCompleteUpdate(1, volumes);
    EXPECT_NEAR(racer.m_fSpeed.v, -0.1f, 1e-5f) << "backwards";
    EXPECT_EQ(racer.dvs[1].v, 1.0f) << "the history moved down";
}

// A large collision's kind protects the racer from that kind until its
// collision timer runs out.
TEST_F(RacerStep, ALargeCollisionProtectsUntilItsTimerRunsOut)
{
    Racer& racer = Make();
    racer.m_bImpactCollisionThisFrame = true;
    racer.m_bLargeCollision = true;
    racer.m_eLargeCollision = RacerBody::kLargeCollFlipOut;
    racer.m_fCollisionTimer = 0.05f;
    const int32_t volumes[1] = {-1};
    racer.DoPhysicsCompleteUpdate(1, volumes);
    EXPECT_EQ(racer.m_uInvulnerabilityFlags, 0x2000u);
    EXPECT_FALSE(racer.m_bImpactCollisionThisFrame);
    racer.DoPhysicsCompleteUpdate(1, volumes);
    racer.DoPhysicsCompleteUpdate(1, volumes);
    EXPECT_EQ(racer.m_uInvulnerabilityFlags, 0u);
    EXPECT_FALSE(racer.m_bLargeCollision);
    EXPECT_EQ(racer.m_eLargeCollision, RacerBody::kLargeCollUnknown);
    EXPECT_EQ(racer.m_fSlowDownSpeed.v, 16.0f);
}

TEST_F(RacerStep, ACollidedBodyTurnsAtItsRecentAverageRate)
{
    Racer& racer = Make(0, nullptr, false); // only the ring runs for a racer not yet racing
    const int32_t volumes[1] = {-1};
    for (int i = 0; i < 16; ++i) {
        racer.m_vRotationalVelocity = KoVector3(0.0f, static_cast<float>(i), 0.0f);
        racer.DoPhysicsCompleteUpdate(1, volumes);
    }
    racer.m_vRotationalVelocity = KoVector3(0.0f, 100.0f, 0.0f);
    racer.SetFlag(CollidableBody::kCollided, true);
    racer.DoPhysicsCompleteUpdate(1, volumes);
    // The ring holds 1..15 and the 100 just written.
    EXPECT_NEAR(racer.m_vRotationalVelocity.y, (120.0f + 100.0f) / 16.0f, 1e-4f);
}

} // namespace
