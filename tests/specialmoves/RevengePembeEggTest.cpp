#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "camera/BKTCameraManager.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_PembeEgg.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kEggRacer = 0;
constexpr uint32_t kEggKind = 12;

class EggRoll : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        egg = &UseMove<Revenge_PembeEgg>(kEggRacer, kEggKind);
    }
    Revenge_PembeEgg* egg = nullptr;
};

// Without input the egg keeps its line across the road; the stick moves it
// 0.66 a second, with no pull back to the middle.
TEST_F(EggRoll, TheEggHoldsItsLineAndMovesSlowlyWithTheStick)
{
    Racer& racer = RacerOf(kEggRacer);
    Player(kEggRacer);
    Begin(kEggRacer);
    Vehicle& vehicle = *racer.m_pVehicle;
    ASSERT_EQ(vehicle.m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    vehicle.m_fRailsOffset = 0.6f;
    for (int i = 0; i < 20; ++i)
        ManagerOf(kEggRacer).Update();
    EXPECT_EQ(vehicle.m_fRailsOffset, 0.6f);
    Player(kEggRacer, -1.0f);
    ManagerOf(kEggRacer).Update();
    EXPECT_FLOAT_EQ(vehicle.m_fRailsOffset, 0.6f - 0.66f * GameTime::ms_fLogicTime.v);
    // The egg is the move's one marker.
    EXPECT_EQ(egg->m_uiNumRevengeObjects, 1u);
}

// Each of several racers touched in one step is flattened and told, and
// each touch restarts the hit clip; outside the active phase, and for a
// contact without a sender, nothing happens.
TEST_F(EggRoll, EveryTouchWhileActiveFlattensTheOtherRacer)
{
    Racer& racer = RacerOf(kEggRacer);
    Racer* others[] = {&RacerOf(2), &RacerOf(3), &RacerOf(5)};
    for (Racer* other : others) {
        Calm(*other);
        Message_RacerCollision touch = Contact(MSG_RACER_COLLISION_NORESPONSE, other);
        egg->OnMsg(&touch);
        EXPECT_FALSE(other->m_bLargeCollision) << "idle";
    }
    Begin(kEggRacer);
    for (Racer* other : others) {
        racer.m_revengeAnimationControl.m_uFlags = 0;
        Message_RacerCollision touch = Contact(other == others[1] ? MSG_RACER_COLLISION : MSG_RACER_COLLISION_NORESPONSE,
                                               other);
        egg->OnMsg(&touch);
        EXPECT_EQ(other->m_eLargeCollision, RacerBody::kLargeCollFlatten) << other->m_uRacerID;
        EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, *other), 1);
        EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_PembeEgg::kAnimHit);
        EXPECT_NE(racer.m_revengeAnimationControl.m_uFlags & Racer::kRevengeAnimRestart, 0u);
    }
    const int live = MessageManager::s_iLive;
    Message_RacerCollision lost = Contact(MSG_RACER_COLLISION_NORESPONSE, nullptr);
    egg->OnMsg(&lost);
    EXPECT_EQ(MessageManager::s_iLive, live);

    ParamsOf(kEggRacer).fRevengeCutsceneEndTime = 1.0f;
    ManagerOf(kEggRacer).ForceEndRevengePlaying();
    ManagerOf(kEggRacer).Update();
    ASSERT_EQ(ManagerOf(kEggRacer).m_eRevengeMode, kRevengeEnding);
    Calm(*others[0]);
    Message_RacerCollision late = Contact(MSG_RACER_COLLISION, others[0]);
    egg->OnMsg(&late);
    EXPECT_FALSE(others[0]->m_bLargeCollision) << "ending";
}

// After the cut-scene the egg takes the vehicle's place; a cancel pending
// then leaves the vehicle in view and the rolling clip unselected, also
// when the move, having no ending, is back in Idle by then. The ending
// brings the vehicle back.
TEST_F(EggRoll, TheVehicleGivesWayToTheEggUnlessTheMoveWasCancelled)
{
    Racer& racer = RacerOf(kEggRacer);
    BKTDynamicObject* vehicle = WithModels(kEggRacer).GetVehicleModel();
    ASSERT_NE(vehicle, nullptr);
    ParamsOf(kEggRacer).fRevengeCutsceneTime = 1.0f;
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        ManagerOf(kEggRacer).Reset();
        Begin(kEggRacer);
        ASSERT_EQ(ManagerOf(kEggRacer).m_eRevengeMode, kRevengeCutscene);
        ManagerOf(kEggRacer).RevengeAnimationStateChanged(0, true);
        if (cancel)
            ManagerOf(kEggRacer).CancelRevenge();
        ManagerOf(kEggRacer).RevengeAnimationStateChanged(0, false);
        EXPECT_EQ((vehicle->m_uFlags & BKTDynamicObject::kEnabled) != 0, cancel);
        EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, cancel ? 0xFFFFFFFFu : Revenge_PembeEgg::kAnimRoll);
    }
    egg->AnimationStateChanged(1, true);
    EXPECT_NE(vehicle->m_uFlags & BKTDynamicObject::kEnabled, 0u);
    ManagerOf(kEggRacer).Reset();
}

} // namespace
