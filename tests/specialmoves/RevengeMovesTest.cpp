/*
 * Runs several moves on a prepared race and compares their effect on the vehicle, the racer and
 * the move's own timers with worked values. A test first writes any parameters and set-ups it
 * needs, then begins the move, because the length of the active phase is picked at that point.
 * After that it steps either the manager, which also runs the phases and the end of the move, or
 * UpdateRevenge alone, which leaves the phase timer out. Collision messages and clip changes are
 * handed straight to the move, so their result can be read at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "items/Item.h"
#include "racer/RacerControlBase.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/contact/Revenge_Mii.h"
#include "specialmoves/contact/Revenge_PetalynBloom.h"
#include "specialmoves/ranged/Revenge_Sprayline.h"
#include "specialmoves/contact/Revenge_SuperKivo.h"
#include "vehicle/Vehicle.h"

namespace {

// Racer ids, not move kinds: the tests take whatever move the racer's set-up gives it, and racer
// 0's is cast to Revenge_SuperKivo unchecked, so its set-up kind has to stay the super form's.
constexpr uint32_t kSuperForm = 0; // blaze
constexpr uint32_t kAvatar = 1;    // marla

using SpecialMoves = SpecialMoveHarbour;

// The avatar's rails: a computer racer never steers and drifts back to the
// middle; a player, remote ones too, steers from the control data, held
// within 0.9 of the edges.
TEST_F(SpecialMoves, TheAvatarRidesRaisedRailsSteeredOnlyByPlayers)
{
    Racer& racer = RacerOf(kAvatar);
    Vehicle& vehicle = *racer.m_pVehicle;
    Revenge_Base& move = *ManagerOf(kAvatar).m_pRevenge;
    // The expected offsets are worked out from this frame time. Were it zero, the decay check
    // would pass without the rails having moved.
    const float t = GameTime::ms_fLastFrameTime;
    ASSERT_GT(t, 0.0f);
    Begin(kAvatar);
    ASSERT_EQ(ManagerOf(kAvatar).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(vehicle.m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    EXPECT_EQ(vehicle.m_fvRailsVerticalOffset.v, Revenge_Mii::kRailsVerticalOffset);
    EXPECT_EQ(vehicle.m_RailsAccelMul.v, Revenge_Mii::kRailsAccelMul);
    EXPECT_GT(vehicle.m_RailsMaxSpeed.v, 0.0f);
    EXPECT_EQ(move.m_uiInvulnFlag, 2u);

    // The stick is held over during the computer racer's steps as well, so a move that read it
    // would push the offset up instead of letting it shrink.
    racer.m_pControl->m_ControlData.SetLeftRight(1.0f);
    racer.m_pControl->m_eControlType = kControlType_Ai;
    vehicle.m_fRailsOffset = 0.5f;
    for (int i = 0; i < 10; ++i)
        move.UpdateRevenge(GameTime::ms_fLogicTime);
    // Each step takes the share t off what is left. With t at 1/60, ten steps would bring 0.5 down
    // to about 0.42.
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 0.5f * std::pow(1.0f - t, 10.0f));

    racer.m_pControl->m_eControlType = kControlType_Remote;
    vehicle.m_fRailsOffset = 0.0f;
    move.UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 2.0f * t);
    // Far more steps than the way to the edge needs: at 2t a step, with t at 1/60, 0.9 is reached
    // after 27. The exact comparison holds because the offset is cut off at the limit.
    for (int i = 0; i < 1000; ++i)
        move.UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_EQ(vehicle.m_fRailsOffset, 0.9f);
    racer.m_pControl->m_ControlData.SetLeftRight(-1.0f);
    for (int i = 0; i < 1000; ++i)
        move.UpdateRevenge(GameTime::ms_fLogicTime);
    EXPECT_EQ(vehicle.m_fRailsOffset, -0.9f);

    // The forced end takes effect in the next Update, which must also give the vehicle back its
    // free driving and an acceleration multiplier of 1.
    ManagerOf(kAvatar).ForceEndRevengePlaying();
    ManagerOf(kAvatar).Update();
    EXPECT_EQ(ManagerOf(kAvatar).m_eRevengeMode, kRevengeIdle);
    EXPECT_EQ(vehicle.m_eRailsMode, Vehicle::RM_OFF);
    EXPECT_EQ(vehicle.m_RailsAccelMul.v, 1.0f);
}

// The super form starts its rails where the racer is, but its first step
// steers from the centre line.
TEST_F(SpecialMoves, TheSuperFormsFirstStepPullsTheRailsToTheCentreLine)
{
    Racer& racer = RacerOf(kSuperForm);
    racer.m_pControl->m_eControlType = kControlType_Human;
    // With the stick centred, a step that steers from the centre line lands on exactly 0; any
    // other value would mean the starting offset was carried over.
    racer.m_pControl->m_ControlData.SetLeftRight(0.0f);
    Begin(kSuperForm);
    Vehicle& vehicle = *racer.m_pVehicle;
    ASSERT_EQ(vehicle.m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    const float across = racer.m_pControl->m_RacingLineTracker.m_locationCurrent.m_fAcrossSeg;
    // The tracker's position across the road is turned into a signed offset from the centre: 0.5
    // gives 0 and 0.25 gives -0.5.
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 2.0f * across - 1.0f);
    ASSERT_NE(vehicle.m_fRailsOffset, 0.0f) << "a grid slot off the centre line";
    ManagerOf(kSuperForm).Update();
    EXPECT_EQ(vehicle.m_fRailsOffset, 0.0f);
}

// A boost runs 2.5 s and the button does not restart it meanwhile; the
// camera's field of view follows it.
TEST_F(SpecialMoves, TheSuperFormBoostsOnceAtATime)
{
    Racer& racer = RacerOf(kSuperForm);
    auto& move = static_cast<Revenge_SuperKivo&>(*ManagerOf(kSuperForm).m_pRevenge);
    ControlData& data = racer.m_pControl->m_ControlData;
    racer.m_pControl->m_eControlType = kControlType_Human;
    // Equal limits make the length independent of the race position, and 20 s outlasts the boost,
    // so the move cannot end in the middle of the test.
    ParamsOf(kSuperForm).fRevengeActiveTimeMin = 20.0f;
    ParamsOf(kSuperForm).fRevengeActiveTimeMax = 20.0f;
    Begin(kSuperForm);
    EXPECT_FLOAT_EQ(ManagerOf(kSuperForm).GetRevengeBoostFOVMul(), 1.33f);

    data.PressButton(ControlData::BUTTON_FIRE);
    ManagerOf(kSuperForm).Update();
    const float dt = GameTime::ms_fLogicTime.v;
    EXPECT_EQ(move.m_fBoostTimer, Revenge_SuperKivo::ms_fBoostDuration);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_SuperKivo::kAnimBoost);
    ManagerOf(kSuperForm).Update();
    EXPECT_GT(ManagerOf(kSuperForm).GetRevengeBoostFOVMul(), 2.0f);
    // The release needs its own OnUpdate before the next press, or the button would not count as
    // newly pressed.
    data.ReleaseButton(ControlData::BUTTON_FIRE);
    data.OnUpdate();
    data.PressButton(ControlData::BUTTON_FIRE);
    ManagerOf(kSuperForm).Update();
    // The step that started the boost left the timer full, and the two steps since took off dt
    // each. A restart by the second press would show the full 2.5 s again.
    EXPECT_FLOAT_EQ(move.m_fBoostTimer, Revenge_SuperKivo::ms_fBoostDuration - 2.0f * dt);
    data.ReleaseButton(ControlData::BUTTON_FIRE);
    data.OnUpdate();

    // Two steps of the boost are already used, so the rounded-down count plus two runs a little
    // past its end.
    for (int i = 0; i < static_cast<int>(Revenge_SuperKivo::ms_fBoostDuration / dt) + 2; ++i)
        ManagerOf(kSuperForm).Update();
    EXPECT_NEAR(ManagerOf(kSuperForm).GetRevengeBoostFOVMul(), 1.33f, 0.01f);
}

// Touching the super form flips a racer once in 2 s, whichever collision
// message reports it; racer ids past the cool-down table are hit each time.
TEST_F(SpecialMoves, TheSuperFormFlipsEachRacerItTouchesOnceInTwoSeconds)
{
    auto& move = static_cast<Revenge_SuperKivo&>(*ManagerOf(kSuperForm).m_pRevenge);
    Begin(kSuperForm);
    for (MsgID type : {MSG_RACER_COLLISION, MSG_RACER_COLLISION_NORESPONSE}) {
        SCOPED_TRACE(type);
        Racer& other = RacerOf(2);
        other.m_bLargeCollision = false;
        // The last touch of the previous round leaves racer 2 cooling down, which would swallow
        // the first touch of the second message type.
        std::fill(std::begin(move.m_fCollisionTimeout), std::end(move.m_fCollisionTimeout), 0.0f);
        Message_RacerCollision touch{};
        touch.m_eType = type;
        touch.m_pFrom = static_cast<CollidableBody*>(&other);
        // For the no-response message the sender is the only pointer to the racer touched.
        touch.m_pHitByRacer = type == MSG_RACER_COLLISION ? &other : nullptr;
        move.OnMsg(&touch);
        EXPECT_TRUE(other.m_bLargeCollision);
        EXPECT_EQ(other.m_eLargeCollision, RacerBody::kLargeCollFlipOut);
        EXPECT_EQ(move.m_fCollisionTimeout[2], Revenge_SuperKivo::kHitCoolDown);
        EXPECT_TRUE(move.m_bHitSomeone);

        other.m_bLargeCollision = false;
        move.OnMsg(&touch);
        EXPECT_FALSE(other.m_bLargeCollision) << "a second touch within 2 s";
        // The cool-down runs in UpdateRevenge, not in OnMsg. The extra step covers the rounding
        // down, and the timer must stop at exactly 0.
        for (int i = 0; i < static_cast<int>(2.0f / GameTime::ms_fLogicTime.v) + 1; ++i)
            move.UpdateRevenge(GameTime::ms_fLogicTime);
        EXPECT_EQ(move.m_fCollisionTimeout[2], 0.0f);
        move.OnMsg(&touch);
        EXPECT_TRUE(other.m_bLargeCollision);
    }

    Racer& far = RacerOf(3);
    const uint32_t id = far.m_uRacerID;
    // The racer id is the index into m_fCollisionTimeout, so this one must be kept from reading or
    // writing there.
    far.m_uRacerID = 40;
    Message_RacerCollision touch{};
    touch.m_eType = MSG_RACER_COLLISION;
    touch.m_pFrom = &far;
    touch.m_pHitByRacer = &far;
    for (int i = 0; i < 2; ++i) {
        far.m_bLargeCollision = false;
        move.OnMsg(&touch);
        EXPECT_TRUE(far.m_bLargeCollision) << i;
    }
    far.m_uRacerID = id;
}

// The move's own clips: the boost and the transformation go back to the
// super form's clip when they end (the transformation not while ending).
TEST_F(SpecialMoves, TheSuperFormsClipsReturnToItsOwnClip)
{
    Racer& racer = RacerOf(kSuperForm);
    Revenge_Base& move = *ManagerOf(kSuperForm).m_pRevenge;
    Begin(kSuperForm);
    struct Case {
        uint32_t state;
        bool started;
        uint32_t after;
    };
    const Case cases[] = {
        {Revenge_SuperKivo::kAnimBoost, false, Revenge_SuperKivo::kAnimSuperForm},
        {Revenge_SuperKivo::kAnimBoost, true, 7},
        {Revenge_SuperKivo::kAnimTransform, false, Revenge_SuperKivo::kAnimSuperForm},
    };
    for (const Case& c : cases) {
        // Clip 7 is a marker set afresh for each case; it must differ from the super form's clip,
        // or an untouched clip would look like a return to it.
        racer.SetRevengeAnimationControl(7);
        move.AnimationStateChanged(c.state, c.started);
        EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, c.after) << c.state << " " << c.started;
    }
    // Writing the mode directly changes the phase without running the end hooks; it is put back
    // below so the move is left as it was begun.
    ManagerOf(kSuperForm).m_eRevengeMode = kRevengeEnding;
    racer.SetRevengeAnimationControl(7);
    move.AnimationStateChanged(Revenge_SuperKivo::kAnimTransform, false);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, 7u);
    ManagerOf(kSuperForm).m_eRevengeMode = kRevengePlaying;
}

// The hammer and the spray can come with the cut-scene and ride with their
// racer as it races on.
TEST_F(SpecialMoves, TheHammerAndTheSprayCanRideWithTheirRacer)
{
    DiscItemScripts scripts;
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t ammo;
        Item* (*tool)(Revenge_Base&);
    };
    // The kind and the cast in each row belong together, since the static_cast does not check
    // which move was made.
    const Case cases[] = {
        {"hammer", 4, Revenge_PetalynBloom::kHammerAmmo,
         [](Revenge_Base& m) { return static_cast<Revenge_PetalynBloom&>(m).m_pHammerItem; }},
        {"spray can", 8, Revenge_Sprayline::kSprayCanAmmo,
         [](Revenge_Base& m) { return static_cast<Revenge_Sprayline&>(m).m_pSpraycanItem; }},
    };
    // Both set-ups are requested and finished before either move begins, as the tools are launched
    // during the cut-scene.
    for (const Case& c : cases)
        ASSERT_NE(SetupManager::RequestItemSetupLoad(c.ammo), nullptr) << c.name;
    SetupManager::DoPostLoadTasks();
    uint32_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own racer, and 30 s keeps its move, and so its tool, going for all 40
        // steps.
        ParamsOf(id).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(id).fRevengeActiveTimeMax = 30.0f;
        Revenge_Base& move = UseMove<Revenge_Base>(id, c.kind);
        BeginWithCutscene(id);
        ASSERT_EQ(ManagerOf(id).m_eRevengeMode, kRevengePlaying);
        Item* tool = c.tool(move);
        ASSERT_NE(tool, nullptr);
        const KoVector3 launchedAt = tool->m_vPosition;
        // The racer carried 20 m down the road, half a metre a step.
        Racer& racer = RacerOf(id);
        const KoVector3 step = racer.GetWorldTransform().GetRowZ().AsKoVector3().GetNormalised() * 0.5f;
        for (int i = 0; i < 40; ++i) {
            racer.m_vPosition = racer.m_vPosition + step;
            RaceSteps(1);
        }
        // The item must still be the one launched, or the distances below would compare two
        // different tools.
        ASSERT_EQ(c.tool(move), tool);
        // Of the 20 m travelled, one metre is allowed for slack. The second limit is the length of
        // one step, so a tool trailing its racer by a whole step fails.
        EXPECT_GT((tool->m_vPosition - launchedAt).GetLength().v, 19.0f);
        EXPECT_LT((racer.m_vPosition - tool->m_vPosition).GetLength().v, 0.5f);
        ++id;
    }
}

} // namespace
