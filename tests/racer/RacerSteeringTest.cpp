#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../track/NavTestTrack.h"
#include "RacerFixture.h"
#include "framework/GameTime.h"
#include "racer/anim/AnimStateChanged.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/services/RacerRaceServices.h"

namespace {

// The landing wobbles asked of the cameras; whether the racer has one.
class WobbleRace : public RacerRaceServices {
public:
    bool BeginLandingWobble(Racer&, float magnitude) override
    {
        wobbles.push_back(magnitude);
        return hasCamera;
    }
    std::vector<float> wobbles;
    bool hasCamera = true;
};

class RacerSteering : public RacerTest {
protected:
    RacerSteering()
    {
        setup->m_VehicleParams.fSteeringInertia = 0.6f;
        setup->m_VehicleParams.fStraightenInertia = 0.4f;
        RacerRaceServices::Set(&race);
    }
    ~RacerSteering() override { RacerRaceServices::Set(nullptr); }

    static void Stick(Racer& racer, float leftRight) { racer.m_pControl->m_ControlData.m_pkfLeftRight.m_Data = leftRight; }
    static void PressStunt(Racer& racer, bool pressed)
    {
        racer.m_pControl->m_ControlData.m_aButtonState[ControlData::BUTTON_STUNT] =
            pressed ? ControlData::BUTTON_STATE_PRESSED : ControlData::BUTTON_STATE_OFF;
    }
    static void InTheAir(Racer& racer, float timeToLand)
    {
        racer.m_pVehicle->m_bOnGround = false;
        racer.m_pVehicle->m_fPredictedTimeToLand = timeToLand;
    }
    static void OnTheGround(Racer& racer)
    {
        racer.m_pVehicle->m_bOnGround = true;
        racer.m_pVehicle->m_fPredictedTimeToLand = 0.0f;
    }
    static AnimStateChanged Report(uint32_t flags, uint32_t from, uint32_t to)
    {
        AnimStateChanged change;
        change.m_uFlags = flags;
        change.m_uFromState = from;
        change.m_uToState = to;
        return change;
    }

    WobbleRace race;
};

// With the stick near the middle the steering straightens by the set-up's
// factor times the speed factor (a quarter at a standstill) and snaps to 0
// below 1/32.
TEST_F(RacerSteering, AStickAtRestDampsTheSteeringAndSnapsItToZero)
{
    Racer& racer = Make();
    racer.m_fSpeedMPH = 0.0f;
    racer.m_fSteering = 0.5f;
    Stick(racer, 0.2f); // squared: 0.04, inside the dead zone
    racer.UpdateSteering(true);
    EXPECT_FLOAT_EQ(racer.m_fSteering.v, 0.5f * 0.4f * 0.25f);
    racer.UpdateSteering(true);
    EXPECT_EQ(racer.m_fSteering.v, 0.0f);

    // Tilting the remote the stick is not squared and the dead zone shrinks.
    Control(racer).motion = true;
    racer.UpdateSteering(true);
    EXPECT_LT(racer.m_fSteering.v, -0.1f) << "steers towards -0.2";
}

// Steering follows the squared stick, faster at low speed; out of the dead
// zone it is not damped.
TEST_F(RacerSteering, SteeringFollowsTheSquaredStickFasterWhenSlow)
{
    Racer& racer = Make();
    struct Row {
        float mph, stick, after;
    };
    // rate = 1/32 + a/2 + a*a/4, a = 0.6 + 1/16 + (1 - s), s = (mph + 32) / 128.
    const Row rows[] = {
        {96.0f, -0.5f, 0.25f * 0.4722266f},
        {32.0f, -0.5f, 0.25f * 0.9503516f},
        {96.0f, 1.0f, -1.0f * 0.4722266f},
    };
    for (const Row& row : rows) {
        racer.m_fSteering = 0.0f;
        racer.m_fSpeedMPH = row.mph;
        Stick(racer, row.stick);
        racer.UpdateSteering(true);
        EXPECT_NEAR(racer.m_fSteering.v, row.after, 1e-5f) << row.mph << " " << row.stick;
    }
}

TEST_F(RacerSteering, AWheelieHoldsTheSteeringTargetWithinAHalf)
{
    Racer& racer = Make();
    racer.m_fSpeedMPH = 100.0f;
    racer.m_uWheelieStuntCount = 1;
    Stick(racer, -1.0f);
    float most = 0.0f;
    for (int i = 0; i < 60; ++i) {
        racer.UpdateSteering(true);
        most = std::max(most, racer.m_fSteering.v);
    }
    EXPECT_NEAR(racer.m_fSteering.v, 0.5f, 1e-4f);
    EXPECT_LE(most, 0.5f);
}

// Lean and tilt by collision kind and side, at 80 mph (s = 0), 130 (0.5)
// and 180 (1); the set-up's limits halved: a 0.05, b 0.175, c 0.175.
TEST_F(RacerSteering, CollisionsLeanByKindSideAndSpeed)
{
    Racer& racer = Make();
    using R = Racer;
    struct Row {
        RacerBody::CollisionType_t type;
        uint32_t side; // glance or shunt side
        float mph, lean, tilt;
    };
    const float a = 0.05f, b = 0.175f, c = 0.175f;
    const Row rows[] = {
        {R::kGlance, R::kGlanceCollRight, 80.0f, a, 0.0f},
        {R::kGlance, R::kGlanceCollRight, 180.0f, b, -c / 16.0f},
        {R::kGlance, R::kGlanceCollLeft, 80.0f, -a, 0.0f},
        {R::kGlance, R::kGlanceCollLeft, 180.0f, -a, -c / 16.0f},
        {R::kGlance, R::kGlanceCollBack, 180.0f, a, -c},
        {R::kShunt, R::kShuntCollDir_Left, 80.0f, -a, 0.0f},
        {R::kShunt, R::kShuntCollDir_Left, 130.0f, -(a + b) / 2.0f, -c / 8.0f / 4.0f},
        {R::kShunt, R::kShuntCollDir_Left, 180.0f, -b, -c / 8.0f},
        {R::kShunt, R::kShuntCollDir_Right, 180.0f, b, -c / 8.0f},
        {R::kShunt, R::kShuntCollDir_Unknown, 180.0f, a, -c},
        {R::kFlipOut, 0, 180.0f, b, 0.0f},
        {R::kFlatten, 0, 130.0f, (a + b) / 2.0f, -c / 4.0f},
        {R::kSpin, 0, 180.0f, 0.0f, 0.0f},
        {R::kNoCollision, 0, 180.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        racer.m_fCollisionTimer = 1.0f;
        racer.m_eCollisionType = row.type;
        racer.m_eGlanceCollision = static_cast<R::GlanceCollState_t>(row.side);
        racer.m_eShuntCollDir = static_cast<R::ShuntCollDir_t>(row.side);
        racer.m_fSpeedMPH = row.mph;
        racer.UpdateCollisionLean();
        EXPECT_NEAR(racer.m_fCollisionLean.v, row.lean, 1e-6f) << row.type << "/" << row.side << " at " << row.mph;
        EXPECT_NEAR(racer.m_fCollisionTilt.v, row.tilt, 1e-6f) << row.type << "/" << row.side << " at " << row.mph;
    }
    racer.m_fCollisionTimer = 0.0f;
    racer.m_eCollisionType = R::kFlatten;
    racer.UpdateCollisionLean();
    EXPECT_EQ(racer.m_fCollisionLean.v, 0.0f) << "no lean once the collision is over";
}

// A landing jolts the racer's camera by how hard it came down, but not in
// the three seconds after a respot; the jolt step leaves the leans alone.
TEST_F(RacerSteering, LandingJoltsTheCameraExceptJustAfterARespot)
{
    Racer& racer = Make();
    racer.m_pVehicle->m_eMode = kOnWheels;
    racer.m_pVehicle->m_bVehicleLanded = true;
    racer.SetRespotTime();
    racer.m_fCollisionLean = 0.3f;
    GameTime::ms_uiFrameCount += 150;
    racer.UpdateCollisionLean();
    EXPECT_TRUE(race.wobbles.empty()) << "three seconds' worth of frames is still too soon";
    EXPECT_EQ(racer.m_fCollisionLean.v, 0.0f);

    ++GameTime::ms_uiFrameCount;
    const float speeds[] = {0.0f, -0.5f, -1.0f};
    for (float speed : speeds) {
        racer.m_fCollisionLean = 0.3f;
        racer.m_fLandingSpeed = speed;
        racer.UpdateCollisionLean();
        EXPECT_EQ(racer.m_fCollisionLean.v, 0.3f);
    }
    EXPECT_EQ(race.wobbles, (std::vector<float>{0.4f, 0.7f, 1.0f}));
    race.hasCamera = false;
    racer.UpdateCollisionLean();
    EXPECT_EQ(racer.m_fCollisionLean.v, 0.3f) << "no camera: the step ends all the same";
}

TEST_F(RacerSteering, AnAirStuntEndingInTheAirCountsAndPays)
{
    Racer& racer = Make();
    BKTCarEngine& engine = *racer.m_pVehicle->m_pCarEngine;
    InTheAir(racer, 2.0f);
    PressStunt(racer, true);
    racer.UpdateStuntStatus();
    ASSERT_TRUE(racer.m_bIsInStunt);
    PressStunt(racer, false);
    racer.UpdateStuntStatus();
    EXPECT_FLOAT_EQ(engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt].v, 1.0f / 4096.0f);
    const AnimStateChanged ended = Report(AnimStateChanged::kEnded, Racer::kStateStunt, Racer::kStateStunt);
    racer.AnimStateChange(&ended);
    EXPECT_TRUE(racer.m_bStuntLanded);
    EXPECT_FALSE(racer.m_bIsInStunt);
    racer.UpdateStuntStatus();
    EXPECT_EQ(racer.m_uNumStuntsForThisJump, 1u);
    EXPECT_FLOAT_EQ(engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt].v, 1.0f + 1.0f / 4096.0f);
    OnTheGround(racer);
    racer.UpdateStuntStatus();
    EXPECT_EQ(racer.m_uNumStuntsForLastJump, 1u);
    EXPECT_EQ(racer.m_uNumStuntsForThisJump, 0u);
    EXPECT_EQ(racer.m_uTotalStunts, 1u);
    EXPECT_FALSE(racer.m_bLargeCollision);
}

TEST_F(RacerSteering, TouchingDownInAStuntFailsItAndCancelsItsBoosts)
{
    Racer& racer = Make();
    Vehicle& v = *racer.m_pVehicle;
    BKTCarEngine& engine = *v.m_pCarEngine;
    InTheAir(racer, 2.0f);
    PressStunt(racer, true);
    racer.UpdateStuntStatus();
    engine.m_bDashActive = true;
    engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt] = 1.5f;
    racer.m_uWheelieStuntsCompleted = 2;
    OnTheGround(racer);
    racer.UpdateStuntStatus();
    EXPECT_FALSE(racer.m_bIsInStunt);
    EXPECT_TRUE(racer.m_bLargeCollision);
    EXPECT_FALSE(engine.m_bDashActive);
    EXPECT_EQ(engine.m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt].v, 0.0f);
    EXPECT_EQ(racer.m_uWheelieStuntsCompleted, 0u);
    EXPECT_EQ(racer.m_uTotalStunts, 0u);
}

// A stunt starts only with time to finish it: more than a second before
// the landing, the special move idle and nothing disabled.
TEST_F(RacerSteering, AStuntNeedsMoreThanASecondOfAir)
{
    struct Row {
        float timeToLand;
        uint32_t disabled;
        bool starts;
    };
    const Row rows[] = {{1.0f, 0, false}, {1.01f, 0, true}, {3.0f, 1, false}};
    for (const Row& row : rows) {
        Racer& racer = Make();
        InTheAir(racer, row.timeToLand);
        racer.m_uDisabledFlags = row.disabled;
        PressStunt(racer, true);
        racer.UpdateStuntStatus();
        EXPECT_EQ(racer.m_bIsInStunt, row.starts) << row.timeToLand << " " << row.disabled;
    }
}

// Wheelies: a motorbike on its wheels faster than 64 mph, at most three
// counted and played per run.
TEST_F(RacerSteering, AtMostThreeWheeliesARunAndNoneBelow64Mph)
{
    Racer& racer = Make();
    racer.m_pVehicle->m_pOnWheelsParams->eType = kMotorbike;
    racer.m_pVehicle->m_eMode = kOnWheels;
    OnTheGround(racer);
    PressStunt(racer, true);
    racer.m_fSpeedMPH = 64.0f;
    racer.UpdateStuntStatus();
    EXPECT_EQ(racer.m_uWheelieStuntCount, 0u);
    racer.m_fSpeedMPH = 70.0f;
    racer.UpdateStuntStatus();
    racer.UpdateStuntStatus();
    EXPECT_EQ(racer.m_uWheelieStuntCount, 2u);
    const AnimStateChanged playing = Report(AnimStateChanged::kPlayingToEnd, Racer::kStateWheelieStunt, 0);
    racer.AnimStateChange(&playing);
    EXPECT_EQ(racer.m_uWheelieStuntCount, 1u);
    EXPECT_EQ(racer.m_uWheelieStuntsCompleted, 1u);
    for (int i = 0; i < 5; ++i)
        racer.UpdateStuntStatus();
    EXPECT_EQ(racer.m_uWheelieStuntCount + racer.m_uWheelieStuntsCompleted, 3u);
    EXPECT_GT(racer.m_fWheelyTime, 0.0f);

    const AnimStateChanged done = Report(AnimStateChanged::kEnded, Racer::kStateWheelieStunt, Racer::kStateMovement);
    racer.AnimStateChange(&done);
    EXPECT_TRUE(racer.m_bWheelieCompleted);
    EXPECT_EQ(racer.m_uWheelieStuntCount, 0u);
    EXPECT_FLOAT_EQ(racer.m_pVehicle->m_pCarEngine->m_afMiniBoostScore[BKTCarEngine::kMiniBoost_Stunt].v, 1.0f);
}

// The time to landing is searched once a frame; later asks in the frame get
// the same answer. The racer flies along a flat ring's road, 4 m above it.
TEST_F(RacerSteering, TheLandingEstimateIsMadeOnceAFrame)
{
    TestNav nav(ModelOf(RingTrack(24, 60.0f)));
    ASSERT_NE(nav.FixUp(), nullptr);
    Racer& racer = Make();
    racer.SetPosition(KoVector3(60.0f, 4.0f, 0.0f));
    racer.m_pControl->UpdatePosition();
    racer.m_pVehicle->m_bOnGround = false;
    const float step = GameTime::ms_fLogicTime.v;
    racer.m_vTravelVelocity = KoVector3(0.0f, 0.0f, 10.0f * step); // along the road
    const float level = racer.EstimateTimeToLanding();
    EXPECT_GT(level, 1.0f);
    racer.m_vTravelVelocity = KoVector3(0.0f, 0.0f, 2.5f * step); // a quarter as fast: four times as long
    EXPECT_EQ(racer.EstimateTimeToLanding(), level) << "the frame's estimate";
    ++GameTime::ms_uiFrameCount;
    EXPECT_NEAR(racer.EstimateTimeToLanding(), 4.0f * level, 1e-3f) << "a new frame, a new search";
    ++GameTime::ms_uiFrameCount;
    racer.m_pVehicle->m_bOnGround = true;
    EXPECT_EQ(racer.EstimateTimeToLanding(), 0.0f);
    m_racers.clear(); // their trackers leave the ring's groups before the ring goes
}

// A landing is told to the mission; the landing state needs a landing
// animation to play.
TEST_F(RacerSteering, ALandingIsToldToTheMission)
{
    struct Missions : RacerProgressServices {
        bool PostMissionMessage(MissionMessage type, Racer* racer, void*, float) override
        {
            posted += type == MissionMessage::RacerLanding && racer != nullptr;
            return true;
        }
        int posted = 0;
    } missions;
    RacerProgressServices::Set(&missions);
    Racer& racer = Make();
    racer.SetIsLanding(true);
    racer.SetIsLanding(false);
    EXPECT_EQ(missions.posted, 1);
    EXPECT_FALSE(racer.IsLanding()) << "no landing animation is drawn";
    RacerProgressServices::Set(nullptr);
}

} // namespace
