#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "objects/BKTDynamicObject.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_Forklift.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kForkRacer = 0;
constexpr uint32_t kForkBikeKind = 20;   // swaps the vehicle for the forklift
constexpr uint32_t kForkNativeKind = 21; // already drives it

using Forklift = SpecialMoveHarbour;

// A touch during the fork swing flips the other racer and turns its screen
// over for 2 s; any other touch of the active phase spins it. Several
// victims of one swing give one celebration, when the swing ends.
TEST_F(Forklift, TheSwingFlipsOthersSpinAndOneCelebrationFollows)
{
    auto& fork = UseMove<Revenge_Forklift>(kForkRacer, kForkBikeKind);
    EXPECT_TRUE(fork.m_bChangeVehicle);
    Racer& racer = RacerOf(kForkRacer);
    ControlData& data = Player(kForkRacer);
    Begin(kForkRacer);
    ASSERT_EQ(ManagerOf(kForkRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_FLOAT_EQ(ManagerOf(kForkRacer).GetRevengeBoostFOVMul(), 1.45f);

    Racer& spun = RacerOf(2);
    Calm(spun);
    Playing(kForkRacer, Revenge_Forklift::kAnimDrive);
    Message_RacerCollision brush = Contact(MSG_RACER_COLLISION, &spun);
    fork.OnMsg(&brush);
    EXPECT_TRUE(spun.m_eLargeCollision == RacerBody::kLargeCollSpinLeft ||
                spun.m_eLargeCollision == RacerBody::kLargeCollSpinRight);
    EXPECT_FALSE(spun.HasStatusEffect(RacerBody::kStatusScreenFlip));

    data.PressButton(ControlData::BUTTON_FIRE);
    ManagerOf(kForkRacer).Update();
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Forklift::kAnimAttack);
    Playing(kForkRacer, Revenge_Forklift::kAnimAttack);
    for (uint32_t id : {3u, 5u}) {
        Racer& victim = RacerOf(id);
        Calm(victim);
        Message_RacerCollision hit = Contact(MSG_RACER_COLLISION_NORESPONSE, &victim);
        fork.OnMsg(&hit);
        EXPECT_EQ(victim.m_eLargeCollision, RacerBody::kLargeCollFlipOut) << id;
        EXPECT_TRUE(victim.HasStatusEffect(RacerBody::kStatusScreenFlip)) << id;
        EXPECT_EQ(victim.m_fStatusEffectTimers[RacerBody::kStatusScreenFlip].v, 2.0f) << id;
        EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, victim), 1) << id;
    }
    // A press during the swing changes nothing.
    data.OnUpdate();
    data.PressButton(ControlData::BUTTON_FIRE);
    racer.m_revengeAnimationControl.m_uFlags = 0;
    ManagerOf(kForkRacer).Update();
    EXPECT_TRUE(fork.m_bCelebrate);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uFlags & Racer::kRevengeAnimRestart, 0u);

    fork.AnimationStateChanged(Revenge_Forklift::kAnimAttack, false);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Forklift::kAnimCelebrate);
    EXPECT_FALSE(fork.m_bCelebrate);
    fork.AnimationStateChanged(Revenge_Forklift::kAnimCelebrate, false);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Forklift::kAnimDrive);
    // A swing that hit nobody goes straight back to driving.
    fork.AnimationStateChanged(Revenge_Forklift::kAnimAttack, false);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Forklift::kAnimDrive);
}

// The bike's forklift hides the vehicle after the cut-scene and shows it
// again at the ending; the forklift's own never touches it.
TEST_F(Forklift, OnlyTheSwappedVehicleIsHidden)
{
    for (uint32_t kind : {kForkBikeKind, kForkNativeKind}) {
        SCOPED_TRACE(kind);
        auto& fork = UseMove<Revenge_Forklift>(kForkRacer, kind);
        BKTDynamicObject* vehicle = WithModels(kForkRacer).GetVehicleModel();
        ASSERT_NE(vehicle, nullptr);
        ParamsOf(kForkRacer).fRevengeCutsceneTime = 1.0f;
        Begin(kForkRacer);
        ManagerOf(kForkRacer).RevengeAnimationStateChanged(0, true);
        ManagerOf(kForkRacer).RevengeAnimationStateChanged(0, false);
        ASSERT_EQ(ManagerOf(kForkRacer).m_eRevengeMode, kRevengePlaying);
        EXPECT_EQ((vehicle->m_uFlags & BKTDynamicObject::kEnabled) != 0, kind == kForkNativeKind);
        EXPECT_EQ(RacerOf(kForkRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_Forklift::kAnimDrive);
        fork.AnimationStateChanged(1, true);
        EXPECT_NE(vehicle->m_uFlags & BKTDynamicObject::kEnabled, 0u);
        ManagerOf(kForkRacer).Reset();
        ParamsOf(kForkRacer).fRevengeCutsceneTime = 0.0f;
    }
}

} // namespace
