/*
 * Drives a racer's tornado special move through its active phase and checks what it does to the
 * racer, the tornado item and the racers it hits. The fixture puts the move on racer 0 with a
 * fixed phase length, and the tests then step it through its manager or hand it messages directly.
 * A test that wants the tornado's item set-up loads it before the phase begins, because the item
 * is looked for as soon as the phase has started. The wobble falloff is a plain function of
 * distance and is tested without the fixture.
 */
#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "collision/body/CollidableBody.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/contact/Revenge_Tornado.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kTornadoRacer = 0;
constexpr uint32_t kTornadoKind = 7;

class TornadoMove : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // Equal bounds fix the phase at 3 s, which leaves about two seconds of lifted riding
        // before the last second.
        ParamsOf(kTornadoRacer).fRevengeActiveTimeMin = 3.0f;
        ParamsOf(kTornadoRacer).fRevengeActiveTimeMax = 3.0f;
        tornado = &UseMove<Revenge_Tornado>(kTornadoRacer, kTornadoKind);
    }
    // A failed assertion here returns only from this helper, so the calling test carries on.
    static void LoadTornado()
    {
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Revenge_Tornado::kTornadoAmmo), nullptr);
        SetupManager::DoPostLoadTasks();
    }
    Revenge_Tornado* tornado = nullptr;
};

TEST(TornadoWobble, FallsWithTheSquareOfTheDistanceToNothingAt120Metres)
{
    struct Case {
        float distance;
        float mul;
    };
    // The values follow (1 - d / 120) squared: 30 m gives 0.75 squared, or 0.5625. Distances past
    // 120 count as 120 and negative ones as 0.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{30.0f, 0.5625f}, Case{60.0f, 0.25f}, Case{120.0f, 0.0f},
                          Case{500.0f, 0.0f}, Case{-4.0f, 1.0f}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(Revenge_Tornado::WobbleAt(c.distance), c.mul);
    }
}

// The tornado comes with the racer under its name, a little faster, and
// the racer rides lifted rails with the boost, the tornado its marker. In
// the last second the racer comes down, and when the phase
// ends the tornado expires and the move forgets it.
TEST_F(TornadoMove, TheRacerRidesLiftedInItsTornadoUntilTheLastSecond)
{
    DiscItemScripts scripts;
    LoadTornado();
    Racer& racer = RacerOf(kTornadoRacer);
    Player(kTornadoRacer);
    racer.m_fSpeed = KoFloatInVec(1.0f);
    Begin(kTornadoRacer);
    ASSERT_EQ(ManagerOf(kTornadoRacer).m_eRevengeMode, kRevengePlaying);
    ASSERT_NE(tornado->m_pTornadoItem, nullptr);
    // Kept apart because the move clears its own pointer at the end, while the item's active flag
    // is still read after that.
    Item* item = tornado->m_pTornadoItem;
    EXPECT_EQ(item->GetLaunchRacer(), &racer);
    EXPECT_EQ(item->m_collidableUniqueID.GetRacerOwner(), kTornadoRacer);
    EXPECT_FLOAT_EQ(item->m_fSpeed.v, racer.m_fSpeed.v + 0.25f);
    Vehicle& vehicle = *racer.m_pVehicle;
    EXPECT_EQ(vehicle.m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    EXPECT_FLOAT_EQ(vehicle.m_fvRailsVerticalOffset.v, Revenge_Tornado::kLiftHeight);
    ManagerOf(kTornadoRacer).Update();
    EXPECT_EQ(tornado->m_uiNumRevengeObjects, 1u);
    EXPECT_EQ(tornado->GetRevengeObject(0), item->m_vPosition);

    RevengeManager& manager = ManagerOf(kTornadoRacer);
    // Stops with less than one second plus one step remaining, so the racer is still lifted; the
    // two updates below carry the timer past the one-second mark.
    while (manager.m_fvRevengeDuration.v - manager.m_fvRevengeTimer.v >= 1.0f + GameTime::ms_fLogicTime.v)
        manager.Update();
    EXPECT_FLOAT_EQ(vehicle.m_fvRailsVerticalOffset.v, Revenge_Tornado::kLiftHeight);
    manager.Update();
    manager.Update();
    EXPECT_FLOAT_EQ(vehicle.m_fvRailsVerticalOffset.v, 0.0f);
    // The bound keeps a phase that never ends from hanging the test; the assertion after it
    // reports that case.
    for (int i = 0; i < 200 && manager.m_eRevengeMode == kRevengePlaying; ++i)
        manager.Update();
    ASSERT_NE(manager.m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(tornado->m_pTornadoItem, nullptr);
    EXPECT_FALSE(item->GetFlag(CollidableBody::kActive));
}

// Without a tornado the racer still rides lifted rails with the boost, and
// there is nothing to mark.
TEST_F(TornadoMove, WithoutATornadoTheRacerStillRidesLifted)
{
    LoadTornado();
    const bool pools = ItemManager::g_bDynamicPoolManagement;
    ItemManager::g_bDynamicPoolManagement = false; // no new items
    Racer& racer = RacerOf(kTornadoRacer);
    Player(kTornadoRacer);
    Begin(kTornadoRacer);
    // Restored before the first assertion, since a failing one returns early and would leave this
    // shared flag off for later tests.
    ItemManager::g_bDynamicPoolManagement = pools;
    ASSERT_EQ(ManagerOf(kTornadoRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(tornado->m_pTornadoItem, nullptr);
    EXPECT_EQ(racer.m_pVehicle->m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    EXPECT_FLOAT_EQ(racer.m_pVehicle->m_fvRailsVerticalOffset.v, Revenge_Tornado::kLiftHeight);
    EXPECT_GT(racer.m_pVehicle->m_RailsMaxSpeed.v, 0.0f);
    ManagerOf(kTornadoRacer).Update();
    EXPECT_EQ(tornado->m_uiNumRevengeObjects, 0u);
}

// A confirmed hit tells the racer hit, but not traffic nor the owner.
TEST_F(TornadoMove, AConfirmedHitTellsTheRacerHitButNotTrafficNorTheOwner)
{
    Begin(kTornadoRacer);
    Message confirm{};
    confirm.m_eType = MSG_HIT_SUCCESS;
    confirm.m_pFrom = &RacerOf(kTornadoRacer);
    tornado->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, RacerOf(kTornadoRacer)), 0);
    Racer& hit = RacerOf(3);
    confirm.m_pFrom = &hit;
    // The same racer is used with and without the flag, so only the flag can explain the different
    // outcome.
    hit.m_bIsTraffic = true;
    tornado->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 0);
    hit.m_bIsTraffic = false;
    tornado->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 1);
}

} // namespace
