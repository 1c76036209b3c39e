#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SideRoadHarbour.h"
#include "control/states/State_Control_Traffic.h"
#include "control/TrafficSpawner.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::NavTrafficRoute;
using Viff::NavData::NavTrafficRouteNode;

// The sample disc's two traffic vans with a computer racer on the harbour,
// brought in as the character intro brings them (all taken off, then put
// back at the track's traffic spawns).
class TrafficHarbour : public SideRoadHarbour {
protected:
    static constexpr uint32_t kCars = 2;

    void SetUp() override
    {
        SideRoadHarbour::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartRace(kGridAI, kCars));
        manager->RemoveTraffic();
        manager->RespawnTraffic();
        ASSERT_GT(nav->m_uiTrafficRoutes, 0u);
        van = manager->GetTraffic(0)->GetRacerSetup();
        ASSERT_NE(van, nullptr);
        // The van's cap, metres a step, less the share it gains each step.
        const VehicleAsTrafficParams& t = van->m_VehicleAsTrafficParams;
        cruising = t.fMaxSpeed.v * (1.0f - t.fAcceleration.v);
    }
    static bool InPlay(const Racer& car) { return car.GetFlag(CollidableBody::kActive); }
    // How far the car is from its route's line.
    static float OffRoute(const Racer& car)
    {
        const NavTrafficRoute* route = car.m_pTrafficRoute;
        NavTrafficRouteNode* node = nullptr;
        float through = 0.0f;
        if (route == nullptr || !route->UpdatePosition(car.m_vPosition, &node, &through))
            return 1e9f;
        KoVector3 on;
        route->GetPointDownRoute(node, through, 0.0f, &on);
        const KoVector3 d = car.m_vPosition - on;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }

    RacerSetup* van = nullptr;
    float cruising = 0.0f;
};

// Both vans drive their route, on it and at their cruising speed; a van
// that reaches the route's end leaves play and is placed at its start again.
TEST_F(TrafficHarbour, TwoVansFollowTheTrafficRouteAtTheirCruisingSpeed)
{
    LogicStep();
    for (uint32_t i = 0; i < kCars; ++i) {
        const Racer& car = *manager->GetTraffic(i);
        EXPECT_TRUE(InPlay(car)) << i;
        EXPECT_EQ(car.GetControlStateID(), STATE_Control_Traffic) << i;
        EXPECT_EQ(car.m_pVehicle->m_eMode, kAsTraffic) << i;
        EXPECT_FALSE(car.m_pVehicle->m_bDying) << "back from the intro's removal";
    }
    // Counted from 2 s after each placement, while in play.
    constexpr int kUnderWay = 2 * 50;
    int sincePlaced[kCars] = {}, atSpeed[kCars] = {}, onRoute[kCars] = {}, counted[kCars] = {}, placed[kCars] = {};
    float travelled[kCars] = {};
    for (int step = 0; step < 30 * 50; ++step) {
        bool wasInPlay[kCars];
        for (uint32_t i = 0; i < kCars; ++i)
            wasInPlay[i] = InPlay(*manager->GetTraffic(i));
        LogicStep();
        for (uint32_t i = 0; i < kCars; ++i) {
            const Racer& car = *manager->GetTraffic(i);
            if (!InPlay(car))
                continue;
            if (!wasInPlay[i]) {
                ++placed[i];
                sincePlaced[i] = 0;
            }
            if (++sincePlaced[i] < kUnderWay)
                continue;
            ++counted[i];
            travelled[i] += car.m_fSpeed.v;
            atSpeed[i] += std::fabs(car.m_fSpeed.v - cruising) < 0.1f * cruising ? 1 : 0;
            onRoute[i] += OffRoute(car) < 3.0f ? 1 : 0;
        }
    }
    for (uint32_t i = 0; i < kCars; ++i) {
        EXPECT_GT(counted[i], 10 * 50) << i;
        EXPECT_GT(atSpeed[i], counted[i] * 8 / 10) << i;
        EXPECT_GT(onRoute[i], counted[i] * 9 / 10) << i;
        EXPECT_GT(travelled[i], 150.0f) << i;
    }
    EXPECT_GT(placed[0] + placed[1], 0) << "a van reached the end of the route and came back";
}

// A van dropped below the level dies, leaves play and is put back on the
// route by the spawner once no other van is near the route's start.
TEST_F(TrafficHarbour, AVanDroppedBelowTheLevelDiesAndIsPlacedAgainOnAFreeRoute)
{
    for (int step = 0; step < 2 * 50; ++step)
        LogicStep();
    Racer& car = *manager->GetTraffic(0);
    const Racer& other = *manager->GetTraffic(1);
    car.SetPosition(car.m_vPosition + KoVector3(0.0f, nav->m_fLowestPoint - 150.0f - car.m_vPosition.y, 0.0f));

    int offAt = -1, backAt = -1;
    for (int step = 0; step < 120 * 50 && backAt < 0; ++step) {
        const bool wasInPlay = InPlay(car);
        LogicStep();
        if (offAt < 0 && !InPlay(car))
            offAt = step;
        if (offAt >= 0 && !wasInPlay && InPlay(car)) {
            backAt = step;
            // The route's start was clear of the other van.
            const NavTrafficRoute& route = *car.m_pTrafficRoute;
            const KoVector3 first = route.m_aNodes.get()[0].m_vPos.Get();
            EXPECT_GE((other.m_vPosition - first).GetLength().v, TrafficSpawner::kClearRadius);
            KoVector3 at;
            route.GetPointDownRoute(route.m_aNodes.get(), 0.0f, TrafficSpawner::kSpawnDistance, &at);
            EXPECT_LT(std::hypot(car.m_vPosition.x - at.x, car.m_vPosition.z - at.z), 0.5f);
            EXPECT_LT(std::fabs(car.m_vPosition.y - at.y), 2.0f) << "on the ground at the route";
        }
    }
    ASSERT_GE(offAt, 0) << "the dropped van left play";
    EXPECT_LT(offAt, 5);
    ASSERT_GE(backAt, 0) << "placed again";
    EXPECT_FALSE(car.m_pVehicle->m_bDying);
    for (int step = 0; step < 5 * 50; ++step)
        LogicStep();
    EXPECT_TRUE(InPlay(car)) << "drives on after its return";
    EXPECT_LT(OffRoute(car), 3.0f);
}

} // namespace
