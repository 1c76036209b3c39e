#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_Avatars.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

constexpr uint32_t kRusher = 1;
constexpr uint32_t kAvatarsKind = 24;
constexpr float kSpeedFloor = 1.1920929e-7f;

// A remote shaken hard along x: each reading swings the other way.
class ShakenRemote : public VehicleInputHooks {
public:
    float GetValue(int32_t, int32_t input) const override
    {
        if (input != Revenge_Avatars::kInputAccelX)
            return 0.0f;
        sign = -sign;
        return 300.0f * sign;
    }
    mutable float sign = 1.0f;
};

class AvatarRush : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kRusher).fRevengeActiveTimeMin = 10.0f;
        ParamsOf(kRusher).fRevengeActiveTimeMax = 10.0f;
        rush = &UseMove<Revenge_Avatars>(kRusher, kAvatarsKind);
    }
    void TearDown() override
    {
        VehicleInputHooks::Set(nullptr);
        SpecialMoveHarbour::TearDown();
    }
    // The move active for a player with controller configuration `config`.
    ControlData& Riding(uint32_t config)
    {
        ControlData& data = Player(kRusher);
        data.m_uiConfigID = config;
        Begin(kRusher);
        EXPECT_EQ(ManagerOf(kRusher).m_eRevengeMode, kRevengePlaying);
        Playing(kRusher, Revenge_Avatars::kAnimRide);
        return data;
    }
    void Step() { ManagerOf(kRusher).Update(); }

    Revenge_Avatars* rush = nullptr;
};

// Pressing builds the speed up 20 a second, not pressing lets it fall 2 a
// second, never to nothing and never past 3; at 3 the camera takes the
// peak's field of view and distance and the rails the peak speed.
TEST_F(AvatarRush, TheBuiltUpSpeedStaysAboveNothingAndAtMostThree)
{
    ControlData& data = Riding(1); // a button configuration
    const float dt = GameTime::ms_fLogicTime.v;
    Step();
    EXPECT_FLOAT_EQ(rush->m_fvCurrentSpeed.v, kSpeedFloor);
    for (int i = 0; i < 20; ++i) {
        data.OnUpdate();
        data.PressButton(ControlData::BUTTON_FIRE);
        Step();
        data.OnUpdate();
        data.ReleaseButton(ControlData::BUTTON_FIRE);
    }
    EXPECT_FLOAT_EQ(rush->m_fvCurrentSpeed.v, 3.0f);
    EXPECT_FLOAT_EQ(rush->GetRevengeBoostFOVMul(), 1.66f);
    EXPECT_FLOAT_EQ(rush->m_xBoostAffects[2].m_fDist, -2.0f);
    Racer& racer = RacerOf(kRusher);
    const float v = racer.m_pVehicle->GetMaxSpeedMps() * GameTime::ms_fLastFrameTime;
    EXPECT_NEAR(racer.m_pVehicle->m_RailsMaxSpeed.v, v * ParamsOf(kRusher).fMaxSpeedMultiplier.v, 1e-5f);
    Step();
    EXPECT_NEAR(rush->m_fvCurrentSpeed.v, 3.0f - 2.0f * dt, 1e-5f);
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_FLOAT_EQ(rush->m_fvCurrentSpeed.v, kSpeedFloor);
    EXPECT_NEAR(rush->GetRevengeBoostFOVMul(), 1.33f, 0.011f);
}

// With a motion configuration the remote is read every second step, and
// the speed changes only then: a shake adds 20 a second.
TEST_F(AvatarRush, ShakingCountsOnEverySecondStep)
{
    ShakenRemote remote;
    VehicleInputHooks::Set(&remote);
    Riding(0);
    EXPECT_EQ(rush->m_uiPromtFlags, 8u);
    const float dt = GameTime::ms_fLogicTime.v;
    float speed = rush->m_fvCurrentSpeed.v;
    for (int step = 1; step <= 6; ++step) {
        Step();
        if (step % 2 == 1) {
            EXPECT_FLOAT_EQ(rush->m_fvCurrentSpeed.v, std::max(speed, kSpeedFloor)) << step;
        } else {
            EXPECT_NEAR(rush->m_fvCurrentSpeed.v, std::max(speed, kSpeedFloor) + 20.0f * dt, 1e-5f) << step;
        }
        speed = rush->m_fvCurrentSpeed.v;
    }
}

// A two-step shake test: one axis must stand out from both others.
TEST(AvatarShake, OneAxisMustStandOutFromBothOthers)
{
    struct Case {
        float x[2], y[2], z[2];
        bool shake;
    };
    const Case cases[] = {
        {{2.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, true},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, {-2.0f, 0.0f}, true},
        {{2.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f}, false}, // none 1.5 apart from both others
        {{2.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 0.0f}, true},  // z stands out from x and y alike
        {{1.4f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, false},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Revenge_Avatars::IsShake(c.x, c.y, c.z), c.shake) << c.x[0] << " " << c.y[0] << " " << c.z[0];
}

// A ram while riding flips the other racer, tells it, and starts the
// cloud; a ram while the cloud is on flips and tells but starts nothing
// again. A racer of another set-up than the avatars' has no hit effect.
TEST_F(AvatarRush, ARamInTheCloudFlipsAndTellsWithoutRestartingIt)
{
    Riding(1);
    Racer& racer = RacerOf(kRusher);
    Racer& other = RacerOf(2);
    Calm(other);
    Message_RacerCollision ram = Contact(MSG_RACER_COLLISION, &other);
    rush->OnMsg(&ram);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), 1);
    EXPECT_TRUE(other.m_bLargeCollision);
    EXPECT_TRUE(rush->m_bInTustleCloudState);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Avatars::kAnimCloud);

    Playing(kRusher, Revenge_Avatars::kAnimCloud);
    rush->m_fvTimer = KoFloatInVec(1.0f);
    Calm(other);
    rush->OnMsg(&ram);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), 2);
    EXPECT_TRUE(other.m_bLargeCollision);
    EXPECT_FLOAT_EQ(rush->m_fvTimer.v, 1.0f);
    EXPECT_TRUE(rush->RestrictEnding()); // not while in the cloud

    // The cloud runs out after two seconds and the racer leaves it.
    rush->m_fvTimer = KoFloatInVec(2.1f);
    rush->AnimationStateChanged(Revenge_Avatars::kAnimCloud, false);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Avatars::kAnimLeaveCloud);
    rush->AnimationStateChanged(Revenge_Avatars::kAnimLeaveCloud, false);
    EXPECT_FALSE(rush->m_bInTustleCloudState);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Avatars::kAnimRide);
}

// A computer racer never presses: its speed stays at the floor and the
// camera at rest.
TEST_F(AvatarRush, AComputerRacerRidesAtTheRestSpeed)
{
    Begin(kRusher);
    ASSERT_EQ(ManagerOf(kRusher).m_eRevengeMode, kRevengePlaying);
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_FLOAT_EQ(rush->m_fvCurrentSpeed.v, kSpeedFloor);
    EXPECT_EQ(rush->m_uiPromtFlags, 8u); // the computer's configuration is 0, a motion one
}

// The assistants' heads are drawn only for the move: its end stops them,
// and the driver's own head stays.
TEST_F(AvatarRush, TheMovesEndStopsDrawingTheAssistantsHeads)
{
    Begin(kRusher);
    ASSERT_EQ(ManagerOf(kRusher).m_eRevengeMode, kRevengePlaying);
    Playing(kRusher, Revenge_Avatars::kAnimRide); // the move ends from its ride
    Racer& racer = RacerOf(kRusher);
    racer.SetRevengeMiiRenderComponent(true);
    racer.m_MiiNeedsRender[0] = true;
    ManagerOf(kRusher).ForceEndRevengePlaying();
    Step();
    ASSERT_NE(ManagerOf(kRusher).m_eRevengeMode, kRevengePlaying);
    EXPECT_TRUE(racer.m_MiiNeedsRender[0]);
    for (int slot = 1; slot < Racer::kNumMiiSlots; ++slot)
        EXPECT_FALSE(racer.m_MiiNeedsRender[slot]) << slot;
}

} // namespace
