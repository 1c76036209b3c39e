#include <gtest/gtest.h>

#include <algorithm>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_Rushcab.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kCabRacer = 0;
constexpr uint32_t kCabKind = 19;

class CabDash : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kCabRacer).fRevengeActiveTimeMin = 20.0f;
        ParamsOf(kCabRacer).fRevengeActiveTimeMax = 20.0f;
        cab = &UseMove<Revenge_Rushcab>(kCabRacer, kCabKind);
    }
    Revenge_Rushcab* cab = nullptr;
};

// The first press dashes at once (the timer rests at 0.001 from the start);
// the dash eases the view from 1.75 and the rails speed from v x m back to
// rest over 1.5 s, where the rest speed is v + 0.5 (m - 1); a press while
// it runs does nothing.
TEST_F(CabDash, ADashEasesFromPeakToRestAndIgnoresPressesWhileItRuns)
{
    Racer& racer = RacerOf(kCabRacer);
    ControlData& data = Player(kCabRacer);
    EXPECT_EQ(cab->m_fBoostTimer, 0.001f);
    Begin(kCabRacer);
    ASSERT_EQ(ManagerOf(kCabRacer).m_eRevengeMode, kRevengePlaying);
    Playing(kCabRacer, Revenge_Rushcab::kAnimDrive);
    const float v = racer.m_pVehicle->GetMaxSpeedMps() * GameTime::ms_fLastFrameTime;
    const float m = ParamsOf(kCabRacer).fMaxSpeedMultiplier.v;
    ASSERT_GT(m, 1.0f);
    const float dt = GameTime::ms_fLogicTime.v;

    data.PressButton(ControlData::BUTTON_FIRE);
    ManagerOf(kCabRacer).Update();
    EXPECT_EQ(cab->m_fBoostTimer, Revenge_Rushcab::ms_fBoostDuration);
    EXPECT_EQ(racer.m_revengeAnimationControl.m_uAnimationId, Revenge_Rushcab::kAnimDash);
    ManagerOf(kCabRacer).Update();
    EXPECT_NEAR(cab->GetRevengeBoostFOVMul(), 1.0f + 0.75f * (1.5f - dt) / 1.5f, 1e-5f);
    EXPECT_NEAR(racer.m_pVehicle->m_RailsMaxSpeed.v, (v + 0.5f * (m - 1.0f)) + (1.5f - dt) / 1.5f * (v * m - (v + 0.5f * (m - 1.0f))),
                1e-5f);

    // A second press during the dash, and one while the dash clip still
    // plays after the timer ran out.
    data.OnUpdate();
    data.PressButton(ControlData::BUTTON_FIRE);
    ManagerOf(kCabRacer).Update();
    EXPECT_NEAR(cab->m_fBoostTimer, 1.5f - 2.0f * dt, 1e-5f);
    data.OnUpdate();
    data.ReleaseButton(ControlData::BUTTON_FIRE);
    for (int i = 0; i < static_cast<int>(1.5f / dt) + 2; ++i)
        ManagerOf(kCabRacer).Update();
    EXPECT_FLOAT_EQ(cab->GetRevengeBoostFOVMul(), 1.0f);
    EXPECT_FLOAT_EQ(racer.m_pVehicle->m_RailsMaxSpeed.v, v + 0.5f * (m - 1.0f));
    Playing(kCabRacer, Revenge_Rushcab::kAnimDash);
    data.OnUpdate();
    data.PressButton(ControlData::BUTTON_FIRE);
    ManagerOf(kCabRacer).Update();
    EXPECT_EQ(cab->m_fBoostTimer, 0.001f);
    // The camera distance offset never moves during a dash.
    EXPECT_EQ(cab->m_xBoostAffects[2].m_fDist, -3.5f);
}

// The active phase does not end while the dash clip plays; a driving clip
// lets it end.
TEST_F(CabDash, ThePhaseWaitsForTheDashToFinish)
{
    Begin(kCabRacer);
    for (uint32_t anim : {Revenge_Rushcab::kAnimDrive, Revenge_Rushcab::kAnimDriveB, Revenge_Rushcab::kAnimDriveC}) {
        Playing(kCabRacer, anim);
        EXPECT_FALSE(cab->RestrictEnding()) << anim;
    }
    Playing(kCabRacer, Revenge_Rushcab::kAnimDash);
    EXPECT_TRUE(cab->RestrictEnding());
    ManagerOf(kCabRacer).ForceEndRevengePlaying();
    ManagerOf(kCabRacer).Update();
    EXPECT_EQ(ManagerOf(kCabRacer).m_eRevengeMode, kRevengePlaying);
    Playing(kCabRacer, Revenge_Rushcab::kAnimDrive);
    ManagerOf(kCabRacer).ForceEndRevengePlaying();
    ManagerOf(kCabRacer).Update();
    EXPECT_EQ(ManagerOf(kCabRacer).m_eRevengeMode, kRevengeIdle);
}

// Full stick reaches the lean's clamp (the racer's lean -0.175) within an
// eighth of a second; near rest (below 0.2) the lean fades by the frame.
TEST_F(CabDash, TheCabLeansIntoTheSteeringAndStraightensNearRest)
{
    Racer& racer = RacerOf(kCabRacer);
    Player(kCabRacer, 1.0f);
    Begin(kCabRacer);
    Playing(kCabRacer, Revenge_Rushcab::kAnimDrive);
    const float dt = GameTime::ms_fLogicTime.v;
    for (float t = 0.0f; t < 0.125f - 1e-6f; t += dt)
        ManagerOf(kCabRacer).Update();
    EXPECT_EQ(cab->m_fvTiltLRBlended.v, 1.0f);
    EXPECT_FLOAT_EQ(racer.m_fSteeringLean.v, -0.175f);
    EXPECT_FLOAT_EQ(racer.m_fSteeringTilt.v, -0.1f);
    EXPECT_EQ(racer.m_fSteeringLeanDampingMultiplier.v, 0.0f);

    Player(kCabRacer, 0.1f);
    ManagerOf(kCabRacer).Update();
    const float t = GameTime::ms_fLastFrameTime;
    // The small push is clamped away at 1; then the fade by the frame.
    EXPECT_FLOAT_EQ(cab->m_fvTiltLRBlended.v, 1.0f - t);
    Player(kCabRacer, 0.5f);
    const float before = cab->m_fvTiltLRBlended.v;
    ManagerOf(kCabRacer).Update();
    EXPECT_FLOAT_EQ(cab->m_fvTiltLRBlended.v, std::min(1.0f, before + 0.5f * dt * 8.0f)) << "no fade at 0.5";

    // The end of the phase gives the racer its own lean back.
    ManagerOf(kCabRacer).ForceEndRevengePlaying();
    ManagerOf(kCabRacer).Update();
    EXPECT_EQ(racer.m_fSteeringLean.v, 0.0f);
    EXPECT_EQ(racer.m_fSteeringTilt.v, 0.0f);
    EXPECT_EQ(racer.m_fSteeringLeanDampingMultiplier.v, 1.0f);
}

// Every contact of the active phase flips the other racer, dash or not;
// outside it, and for a contact without a sender, nothing happens.
TEST_F(CabDash, ContactsFlipOnlyWhileActive)
{
    Racer& other = RacerOf(3);
    Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
    cab->OnMsg(&touch);
    EXPECT_FALSE(other.m_bLargeCollision) << "idle";
    Begin(kCabRacer);
    for (int i = 0; i < 2; ++i) {
        Calm(other);
        cab->OnMsg(&touch);
        EXPECT_EQ(other.m_eLargeCollision, RacerBody::kLargeCollFlipOut) << i;
    }
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), 2);
    Message_RacerCollision lost = Contact(MSG_RACER_COLLISION, nullptr);
    const int live = MessageManager::s_iLive;
    cab->OnMsg(&lost);
    EXPECT_EQ(MessageManager::s_iLive, live);
}

} // namespace
