#include <gtest/gtest.h>

#include <cmath>

#include "AIRacingFixture.h"
#include "control/states/State_Control_Traffic.h"
#include "control/TrafficSpawner.h"
#include "foundation/random/MTRandom.h"
#include "vehicle/Vehicle.h"

namespace {

using Traffic = State_Control_Traffic;

// Traffic cars on the ring, with two traffic routes round it (across 0.5
// and 0.2 of the road); cars are racers 8 and on.
class TrafficCars : public AIStates {
protected:
    TrafficCars() : AIStates(RingTrack(16, 100.0f, "traffic\ntraffic across=0.2", 40.0f))
    {
        Use<Traffic>(STATE_Control_Traffic);
        nav = Navigation::s_pNavigation;
        race.racers.resize(8 + 2, nullptr);
    }
    ~TrafficCars() override { TrafficSpawner::ms_bActive = false; }

    // Traffic car `index` on route `route`, driving, at (100, 0, 0) facing
    // along the road.
    Traffic& Car(uint32_t index, int route = 0)
    {
        Racer& car = Make(8 + index);
        car.m_pTrafficRoute = &nav->m_aTrafficRoutes.get()[route];
        car.m_vPosition = KoVector3(100.0f, 0.0f, 0.0f);
        car.m_bWorldTransformDirty = true;
        car.SetIsActive(true);
        race.racers[8 + index] = &car;
        race.traffic = std::max(race.traffic, index + 1);
        Control& control = Of(car);
        control.SetStartingState(STATE_Control_Traffic);
        control.OnUpdate();
        EXPECT_EQ(control.GetCurrentStateID(), STATE_Control_Traffic);
        return *static_cast<Traffic*>(control.m_StateMachine.m_pStack);
    }
    static void MoveTo(Racer& car, const KoVector3& at)
    {
        car.m_vPosition = at;
        car.m_bWorldTransformDirty = true;
    }

    Navigation* nav = nullptr;
};

// Below the track's lowest point by more than 100 m the car dies; at
// exactly 100 m it drives on.
TEST_F(TrafficCars, ACarDiesOnlyWhenMoreThanAHundredMetresBelowTheTrack)
{
    Traffic& traffic = Car(0);
    Racer& car = *traffic.m_pRacer;
    EXPECT_NE(traffic.m_pRouteNode, nullptr) << "placed on its route";
    const float lowest = nav->m_fLowestPoint;
    MoveTo(car, KoVector3(100.0f, lowest - Traffic::kDeathDepth, 0.0f));
    car.m_pControl->OnUpdate();
    EXPECT_FALSE(car.m_pVehicle->m_bDying);
    MoveTo(car, KoVector3(100.0f, lowest - Traffic::kDeathDepth - 0.01f, 0.0f));
    car.m_pControl->OnUpdate();
    EXPECT_TRUE(car.m_pVehicle->m_bDying);
}

// Pedals from the speed needed within 10 m and the car's forward speed:
// it speeds up towards its cruising speed, brakes fully above it when
// faster than 10 m/s and in proportion below, and drives forwards again
// when rolling backwards.
TEST_F(TrafficCars, PedalsFollowTheCruisingSpeedAndTheForwardSpeed)
{
    Traffic& traffic = Car(0);
    Racer& car = *traffic.m_pRacer;
    const KoVector3 forward(0.0f, 0.0f, 1.0f);
    struct Case {
        float target;
        float speed;
        float along; // travel direction along the car's forward axis
        float accelerator;
        float brake;
    };
    for (const Case& c : {Case{Traffic::kCruisingSpeed, 0.0f, 1.0f, 1.0f, 0.0f},
                          Case{Traffic::kCruisingSpeed, 30.0f, 1.0f, 0.0f, 1.0f},
                          Case{5.0f, 8.0f, 1.0f, 0.0f, 0.8f}, Case{5.0f, 8.0f, -1.0f, 0.8f, 0.0f}}) {
        traffic.m_fTargetSpeed = c.target;
        SetSpeed(car, c.speed);
        car.m_vTravelDirection = forward * KoFloatInVec(c.along);
        traffic.UpdateSpeed();
        EXPECT_NEAR(traffic.m_pControlData->GetAcceleratorFloat(), c.accelerator, 1e-4f) << c.speed << " " << c.along;
        EXPECT_NEAR(traffic.m_pControlData->GetBrakeFloat(), c.brake, 1e-4f) << c.speed << " " << c.along;
    }
}

// Steering is 20 times the sideways share of the direction to the target,
// negative towards the car's left (+X), within full lock.
TEST_F(TrafficCars, SteeringTurnsTowardsTheTarget)
{
    Traffic& traffic = Car(0);
    for (const auto& [side, steering] : {std::pair{0.0f, 0.0f}, std::pair{0.1f, -0.1f}, std::pair{-0.1f, 0.1f},
                                         std::pair{10.0f, -1.0f}}) {
        traffic.m_vSteerTarget = KoVector3(100.0f + side, 0.0f, 20.0f);
        traffic.UpdateSteering();
        EXPECT_NEAR(traffic.m_pControlData->GetLeftRightFloat(), steering, 1e-3f) << side;
        EXPECT_EQ(traffic.m_pControlData->GetUpDownFloat(), 0.0f);
    }
}

// A car out of play waits while a car in play lies within 100 m of every
// route's start; once the way is clear it is placed 5 m along a route,
// facing along it, on the route's own point where no ground is found.
TEST_F(TrafficCars, TheSpawnerPlacesAnIdleCarOnlyOnAFreeRoute)
{
    Traffic& blocking = Car(0);
    Traffic& idle = Car(1, 1);
    Racer& car = *idle.m_pRacer;
    car.SetIsActive(false);
    car.m_pTrafficRoute = nullptr;
    RandGame.initRandMT(3u);

    TrafficSpawner::OnUpdate();
    EXPECT_FALSE(car.GetFlag(CollidableBody::kActive)) << "the spawner is off";
    TrafficSpawner::ms_bActive = true;
    for (int step = 0; step < 10; ++step)
        TrafficSpawner::OnUpdate();
    EXPECT_FALSE(car.GetFlag(CollidableBody::kActive)) << "both routes start next to car 0";

    MoveTo(*blocking.m_pRacer, KoVector3(-100.0f, 0.0f, 0.0f));
    TrafficSpawner::OnUpdate();
    ASSERT_TRUE(car.GetFlag(CollidableBody::kActive));
    EXPECT_EQ(car.m_eState, RacerBody::kRacer_Active);
    const NavTrafficRoute* route = car.m_pTrafficRoute;
    ASSERT_NE(route, nullptr);
    KoVector3 at, ahead;
    route->GetPointDownRoute(route->m_aNodes.get(), 0.0f, TrafficSpawner::kSpawnDistance, &at);
    route->GetPointDownRoute(route->m_aNodes.get(), 0.0f, TrafficSpawner::kFacingDistance, &ahead);
    ExpectNear(car.m_vPosition, at);
    const KoVector3 facing = car.GetWorldTransform().GetRowZ().AsKoVector3();
    EXPECT_GT(facing.DotProduct((ahead - at).SafeGetNormalised()).v, 0.999f);
}

} // namespace
