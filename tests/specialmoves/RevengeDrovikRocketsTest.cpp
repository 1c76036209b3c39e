#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "collision/body/CollidableBody.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/ranged/Revenge_DrovikRockets.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kDrovikRacer = 0;
constexpr uint32_t kDrovikKind = 2;

class RocketVolley : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kDrovikRacer).fRevengeActiveTimeMin = 60.0f;
        ParamsOf(kDrovikRacer).fRevengeActiveTimeMax = 60.0f;
        volley = &UseMove<Revenge_DrovikRockets>(kDrovikRacer, kDrovikKind);
    }
    // The rocket's set-up, as a race with the racer brings it.
    static void LoadRocket()
    {
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Revenge_DrovikRockets::kRocketAmmo), nullptr);
        SetupManager::DoPostLoadTasks();
    }
    // One step with the button pressed afresh.
    void PressStep()
    {
        ControlData& data = RacerOf(kDrovikRacer).m_pControl->m_ControlData;
        data.OnUpdate();
        data.ReleaseButton(ControlData::BUTTON_FIRE);
        data.OnUpdate();
        data.PressButton(ControlData::BUTTON_FIRE);
        ManagerOf(kDrovikRacer).Update();
    }
    // Steps until the fire delay has run out, without a press.
    void WaitOut()
    {
        ControlData& data = RacerOf(kDrovikRacer).m_pControl->m_ControlData;
        data.ReleaseButton(ControlData::BUTTON_FIRE);
        data.OnUpdate();
        while (volley->m_fTimer < volley->m_fWaitTime)
            ManagerOf(kDrovikRacer).Update();
    }
    uint32_t LiveRockets() const
    {
        uint32_t n = 0;
        for (Item* rocket : volley->m_rocketItems)
            n += rocket != nullptr ? 1 : 0;
        return n;
    }
    Revenge_DrovikRockets* volley = nullptr;
};

// Nothing fires before 0.75 s nor while the clip is 6 or above; then each
// press fires from the left and right points in turn, counting the pattern
// down from 7, and the rocket takes its pattern's weave and radius.
TEST_F(RocketVolley, PressesFireOnlyAfterTheDelayAndAlternateTheLaunchPoints)
{
    LoadRocket();
    Player(kDrovikRacer);
    Begin(kDrovikRacer);
    ASSERT_EQ(ManagerOf(kDrovikRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(RacerOf(kDrovikRacer).m_pVehicle->m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    EXPECT_TRUE(RacerOf(kDrovikRacer).m_pVehicle->m_bRailsInAirMode);
    Playing(kDrovikRacer, Revenge_DrovikRockets::kAnimRide);
    PressStep();
    EXPECT_EQ(LiveRockets(), 0u) << "within the first 0.75 s";
    WaitOut();
    Playing(kDrovikRacer, 6);
    PressStep();
    EXPECT_EQ(LiveRockets(), 0u) << "clip 6";
    Playing(kDrovikRacer, Revenge_DrovikRockets::kAnimRide);
    PressStep();
    ASSERT_EQ(LiveRockets(), 1u);
    EXPECT_EQ(volley->m_iRocketsLeft, 7);
    EXPECT_FLOAT_EQ(volley->m_fTimer, 0.0f);
    EXPECT_EQ(RacerOf(kDrovikRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_DrovikRockets::kAnimFireLeft);
    const Item& first = *volley->m_rocketItems[0];
    EXPECT_NEAR(first.m_fTimeScale, 1.5f * 3.14159265f * -3.765f, 1e-4f);
    EXPECT_FLOAT_EQ(first.m_fOffsetRadius, 2.0f * 2.78f + 2.5f);
    EXPECT_FLOAT_EQ(first.m_fTrackWidth, 0.83f);
    EXPECT_FLOAT_EQ(first.m_fMaxSpeed.v, 1.5f * first.m_fSpeed.v);
    EXPECT_EQ(first.GetLaunchRacer(), &RacerOf(kDrovikRacer));
    Playing(kDrovikRacer, Revenge_DrovikRockets::kAnimRide);
    PressStep();
    EXPECT_EQ(LiveRockets(), 1u) << "within 0.75 s of the last";
    WaitOut();
    PressStep();
    ASSERT_EQ(LiveRockets(), 2u);
    EXPECT_EQ(volley->m_iRocketsLeft, 6);
    EXPECT_FLOAT_EQ(volley->m_rocketItems[1]->m_fTrackWidth, 0.17f);
    EXPECT_EQ(RacerOf(kDrovikRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_DrovikRockets::kAnimFireRight);
}

// When the pool can give no rocket none comes, but the pattern still
// advances and the delay starts again.
TEST_F(RocketVolley, AFailedLaunchStillAdvancesThePatternAndTheTimer)
{
    LoadRocket();
    const bool pools = ItemManager::g_bDynamicPoolManagement;
    ItemManager::g_bDynamicPoolManagement = false; // no new items
    Player(kDrovikRacer);
    Begin(kDrovikRacer);
    Playing(kDrovikRacer, Revenge_DrovikRockets::kAnimRide);
    WaitOut();
    PressStep();
    ItemManager::g_bDynamicPoolManagement = pools;
    EXPECT_EQ(LiveRockets(), 0u);
    EXPECT_EQ(volley->m_iRocketsLeft, 7);
    EXPECT_FLOAT_EQ(volley->m_fTimer, 0.0f);
}

// 33 rockets grow the list from 32 to 48, 49 to 72; a rocket that goes
// frees its entry, which the next rocket takes before the list grows. The
// HUD shows at most 8 live rockets, and when the phase ends every rocket
// still flying expires and the list empties.
TEST_F(RocketVolley, TheListGrowsReusesFreedEntriesAndEmptiesAtTheEnd)
{
    DiscItemScripts scripts;
    LoadRocket();
    Begin(kDrovikRacer);
    EXPECT_EQ(volley->m_rocketItems.Capacity(), 32u);
    for (uint32_t n = 1; n <= 49; ++n) {
        volley->LaunchRocket(Revenge_DrovikRockets::kNoTarget);
        if (n == 33) {
            EXPECT_EQ(volley->m_rocketItems.Capacity(), 48u);
        }
    }
    ASSERT_EQ(LiveRockets(), 49u);
    EXPECT_EQ(volley->m_rocketItems.Capacity(), 72u);

    Item* gone = volley->m_rocketItems[5];
    gone->Deactivate(true);
    EXPECT_EQ(volley->m_rocketItems[5], nullptr) << "forgotten as it went";
    volley->LaunchRocket(Revenge_DrovikRockets::kNoTarget);
    EXPECT_NE(volley->m_rocketItems[5], nullptr);
    EXPECT_EQ(volley->m_rocketItems.Size(), 49u);

    volley->m_rocketItems[0]->Deactivate(true);
    ManagerOf(kDrovikRacer).Update();
    EXPECT_EQ(volley->m_uiNumRevengeObjects, Revenge_Base::kMaxRevengeObjects);
    EXPECT_EQ(volley->GetRevengeObject(0), volley->m_rocketItems[1]->m_vPosition);

    std::vector<Item*> flying(volley->m_rocketItems.begin(), volley->m_rocketItems.end());
    ManagerOf(kDrovikRacer).CancelRevenge();
    for (int i = 0; i < 4 && ManagerOf(kDrovikRacer).m_eRevengeMode == kRevengePlaying; ++i)
        ManagerOf(kDrovikRacer).Update();
    ASSERT_NE(ManagerOf(kDrovikRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(volley->m_rocketItems.Size(), 0u);
    for (Item* rocket : flying) {
        if (rocket != nullptr) {
            EXPECT_FALSE(rocket->GetFlag(CollidableBody::kActive));
        }
    }
}

// A confirmed hit wobbles the owner's camera and tells the racer hit,
// unless it is traffic.
TEST_F(RocketVolley, AConfirmedHitTellsTheRacerHitButNotTraffic)
{
    Begin(kDrovikRacer);
    Racer& hit = RacerOf(3);
    Message confirm{};
    confirm.m_eType = MSG_HIT_SUCCESS;
    confirm.m_pFrom = &hit;
    volley->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 1);
    hit.m_bIsTraffic = true;
    volley->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 1);
}

} // namespace
