#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SpecialMoveHarbour.h"
#include "camera/KoCameraManager.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_Arenafist.h"
#include "track/nav/NavData.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kFistRacer = 0;
constexpr uint32_t kFistKind = 16;

class StopAndDash : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // Placed on the track's racing line, as its first step does.
        Racer& racer = RacerOf(kFistRacer);
        racer.m_pControl->m_RacingLineTracker.UpdatePosition(racer.m_vPosition);
        fist = &UseMove<Revenge_Arenafist>(kFistRacer, kFistKind);
    }
    Revenge_Arenafist* fist = nullptr;
};

// The move waits while the racer flies, has no racing line, or would come
// to its stop on a stretch of road touching a waypoint where nothing may
// stop (flag 0x8); it starts once none holds.
TEST_F(StopAndDash, TheStartWaitsForARoadWhereTheKartMayStop)
{
    Racer& racer = RacerOf(kFistRacer);
    Vehicle& vehicle = *racer.m_pVehicle;
    NavRacingLineTracker& tracker = racer.m_pControl->m_RacingLineTracker;
    ASSERT_NE(tracker.m_locationCurrent.m_pRacingLine, nullptr);
    EXPECT_FALSE(fist->RestrictBegin());

    vehicle.m_bOnGround = false;
    vehicle.m_fPredictedTimeToLand = 1.0f;
    EXPECT_TRUE(fist->RestrictBegin()) << "airborne";
    vehicle.m_bOnGround = true;

    Viff::NavData::NavRacingLine* line = tracker.m_locationCurrent.m_pRacingLine;
    tracker.m_locationCurrent.m_pRacingLine = nullptr;
    EXPECT_TRUE(fist->RestrictBegin()) << "no racing line";
    tracker.m_locationCurrent.m_pRacingLine = line;

    racer.m_fSpeed = 0.5f; // metres a step: its stop lies some way ahead
    NavRacingLineLocation stop = tracker.m_locationCurrent;
    const float distance = 0.5f / GameTime::ms_fLogicTime.v * Revenge_Arenafist::fvSlowDownTime * 0.5f;
    tracker.GetPointDownRacingLine(distance, &stop, nullptr, nullptr, false);
    Viff::NavData::NavWaypoint* far = line->m_aSegments.get()[stop.m_uiSeg].m_pLink->m_pTo.get();
    ASSERT_NE(far, nullptr);
    const uint32_t flags = far->m_uiFlags;
    far->m_uiFlags |= Viff::NavData::WAYPOINT_NO_LANDING;
    EXPECT_TRUE(fist->RestrictBegin()) << "no stopping there";
    ManagerOf(kFistRacer).PrepareForRevenge();
    ManagerOf(kFistRacer).Update();
    EXPECT_EQ(ManagerOf(kFistRacer).m_eRevengeMode, kRevengePrepare);
    far->m_uiFlags = flags;
    ManagerOf(kFistRacer).Update();
    EXPECT_EQ(ManagerOf(kFistRacer).m_eRevengeMode, kRevengePlaying);
}

// The boost falls from 1.3 to 0 over the phase, but holds at 0.65 while
// the rails catch up, whatever the time left.
TEST_F(StopAndDash, TheCatchUpHoldsTheBoostAtHalf)
{
    ParamsOf(kFistRacer).fRevengeActiveTimeMin = 10.0f;
    ParamsOf(kFistRacer).fRevengeActiveTimeMax = 10.0f;
    Begin(kFistRacer);
    EXPECT_FLOAT_EQ(fist->GetBoostFactor(), 1.3f);
    ManagerOf(kFistRacer).m_fvRevengeTimer = 7.5f;
    EXPECT_FLOAT_EQ(fist->GetBoostFactor(), 1.3f * 0.25f);
    Vehicle& vehicle = *RacerOf(kFistRacer).m_pVehicle;
    vehicle.m_RailsCatchUpState = static_cast<decltype(vehicle.m_RailsCatchUpState)>(1);
    ASSERT_NE(vehicle.m_RailsCatchUpState, kRailsCatchUpIdle);
    for (float timer : {0.0f, 5.0f, 10.0f}) {
        ManagerOf(kFistRacer).m_fvRevengeTimer = timer;
        EXPECT_FLOAT_EQ(fist->GetBoostFactor(), 0.65f) << timer;
    }
    vehicle.m_RailsCatchUpState = kRailsCatchUpIdle;
}

// Every contact of the active phase flips the other racer, in successive
// steps too; none without a sender.
TEST_F(StopAndDash, EveryContactFlipsAgain)
{
    Begin(kFistRacer);
    Racer& other = RacerOf(3);
    Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
    for (int i = 0; i < 2; ++i) {
        Calm(other);
        fist->OnMsg(&touch);
        EXPECT_EQ(other.m_eLargeCollision, RacerBody::kLargeCollFlipOut) << i;
        ManagerOf(kFistRacer).Update();
    }
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), 2);
    const int live = MessageManager::s_iLive;
    Message_RacerCollision lost = Contact(MSG_RACER_COLLISION, nullptr);
    fist->OnMsg(&lost);
    EXPECT_EQ(MessageManager::s_iLive, live);
}

// The cut-scene brakes the kart evenly to a standstill in a second; a
// velocity that is not finite stops it at once. A racer without a view
// keeps its camera through the early start; the kart goes on rails.
TEST_F(StopAndDash, TheCutSceneBrakesToAStandstillAndTheDashLeavesOtherViewsAlone)
{
    Racer& racer = RacerOf(kFistRacer);
    const float dt = GameTime::ms_fLogicTime.v;
    ParamsOf(kFistRacer).fRevengeCutsceneTime = 1.0f;
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 20.0f);
    Begin(kFistRacer);
    ManagerOf(kFistRacer).RevengeAnimationStateChanged(0, true);
    ASSERT_EQ(ManagerOf(kFistRacer).m_eRevengeMode, kRevengeCutscene);
    ManagerOf(kFistRacer).Update();
    EXPECT_NEAR(racer.m_vLinearVelocity.z, 20.0f * (1.0f - dt), 1e-3f);
    for (int i = 0; i < static_cast<int>(1.0f / dt) + 1; ++i)
        ManagerOf(kFistRacer).Update();
    EXPECT_EQ(racer.m_vLinearVelocity.z, 0.0f);

    fist->m_vCutSceneVel = KoVector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f);
    fist->m_fvVelTimer = 0.0f;
    ManagerOf(kFistRacer).Update();
    EXPECT_EQ(racer.m_vLinearVelocity.x, 0.0f);
    EXPECT_EQ(racer.m_vLinearVelocity.z, 0.0f);

    KoCamera* views[KoCameraManager::kMaxViews];
    for (uint32_t v = 0; v < KoCameraManager::kMaxViews; ++v)
        views[v] = KoCameraManager::ms_Cameras[v];
    fist->m_bStartBoostEarly = true;
    ManagerOf(kFistRacer).Update();
    EXPECT_EQ(racer.m_pVehicle->m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    for (uint32_t v = 0; v < KoCameraManager::kMaxViews; ++v)
        EXPECT_EQ(KoCameraManager::ms_Cameras[v], views[v]) << v;
    ManagerOf(kFistRacer).RevengeAnimationStateChanged(0, false);
    EXPECT_EQ(ManagerOf(kFistRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_FLOAT_EQ(fist->GetRevengeBoostFOVMul(), 1.0f);
    ManagerOf(kFistRacer).Update();
    EXPECT_GT(fist->GetRevengeBoostFOVMul(), 1.9f);
}

} // namespace
