/*
 * Drives the sample disc's van round the harbour in a real collision world and checks its lap
 * speed and what happens after a racer hits it. On each step DriveAlongRoute turns the route into
 * pedal and steering values, then Step advances the frame count, drives the cars and runs the
 * physics. The place on the route is kept in the fixture between steps. The global collision world
 * points into the fixture, so the bodies are made after it is set and freed before it is cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "DrivingRacer.h"
#include "HarbourTrack.h"
#include "collision/world/EmCollisionObject.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "track/nav/NavData.h"

namespace {

using Viff::NavData::NavTrafficRoute;
using Viff::NavData::NavTrafficRouteNode;
using Viff::NavData::NavTrafficSpawn;

// A traffic car: hit by a racer it starts dying, as the racer's collision
// handling does, with a collision timer to run out first.
class TrafficRacer : public DrivingRacer {
public:
    using DrivingRacer::DrivingRacer;
    // The dying state is set up before the call is handed on, so the base handler already sees a
    // dying vehicle when a racer hits it.
    uint32_t CollisionDetected(EmCollisionObject* mine, EmCollisionObject* other, const KoVector3& a,
                               const KoVector3& b, EmCollisionResult& result) override
    {
        const CollidableBody* body = other != nullptr ? other->m_pBody : nullptr;
        // Contact can last several steps. The m_bDying test lets only the first one start the
        // sequence, as later ones would refill the timer and put off the switch-off.
        if (body != nullptr && body->m_eCollidableBodyType == kTypeRacer && !m_pVehicle->m_bDying) {
            m_pVehicle->StartAsTrafficDeathSequence();
            m_pVehicle->m_bDying = true;
            m_fCollisionTimer = kHitTime;
        }
        return DrivingRacer::CollisionDetected(mine, other, a, b, result);
    }
    static constexpr float kHitTime = 0.5f;
};

// The sample disc's traffic van, put on the harbour's traffic route at
// spawn 0.
class HarbourTraffic : public HarbourTest {
protected:
    void SetUp() override
    {
        HarbourTest::SetUp();
        ASSERT_GT(m_nav->m_uiTrafficSpawn, 0u);
        m_van = SetupManager::FindRacerSetup(Hash("van"));
        ASSERT_NE(m_van, nullptr);
        ASSERT_EQ(m_van->m_eVehicleIdleMode, kAsTraffic);
        const VehicleAsTrafficParams& t = m_van->m_VehicleAsTrafficParams;
        m_top = t.fMaxSpeed.v;
        m_gain = t.fAcceleration.v;
        ASSERT_GT(m_top, 0.0f);
        ASSERT_GT(m_gain, 0.0f);
        // Set before the track and the car are built, and cleared only after they are gone.
        g_pCollisionWorld = &m_world;
        m_track = std::make_unique<TrackBody>();
        m_car.reset(new TrafficRacer(m_van));
        const NavTrafficSpawn& spawn = m_nav->m_aTrafficSpawn.get()[0];
        m_route = spawn.m_pRoute.get();
        const KoVector3 up = spawn.m_vUp.Get();
        // The spawn lies on the road, so the car is lifted by wheel radius plus rest offset. The
        // lift follows the spawn's own up vector, which also suits a sloping road.
        const float ride = m_van->m_VehicleParams.fWheelRadius[0].v + t.fAtRestOffset.v;
        m_car->StartFacing(spawn.m_vPos.Get() + up * ride, spawn.m_vDir.Get(), up, &m_nav->m_aRacingLines.get()[0]);
    }
    void TearDown() override
    {
        // The bodies go while the world pointer is still set. Left to the fixture's destructor,
        // they would be destroyed after it had become null.
        m_hit.reset();
        m_car.reset();
        m_track.reset();
        g_pCollisionWorld = nullptr;
        HarbourTest::TearDown();
    }
    // Steers at a point 8 m on along the route, full accelerator.
    void DriveAlongRoute()
    {
        // Node and fraction are passed by address and keep the place found, so the next step's
        // search is handed the last result.
        m_route->UpdatePosition(m_car->m_vPosition, &m_node, &m_fraction);
        KoVector3 target;
        m_route->GetPointDownRoute(m_node, m_fraction, 8.0f, &target);
        const KoMatrix44& body = m_car->GetWorldTransform();
        const KoVector3 to = target - m_car->m_vPosition;
        // The angle is 0 when the target lies straight along the body's Z axis and grows as it
        // moves towards +X.
        const float error = std::atan2(to.DotProduct(body.GetRowX().AsKoVector3()).v,
                                       to.DotProduct(body.GetRowZ().AsKoVector3()).v); // positive: to the left
        m_car->control.m_pkfAccelerator.m_Data = 1.0f;
        // Left is negative on the control, hence the sign change. An error of 0.1 rad to the left
        // gives -0.2, and from 0.5 rad on the steering is at full lock.
        m_car->control.m_pkfLeftRight.m_Data = -std::clamp(error * 2.0f, -1.0f, 1.0f);
    }
    void Step()
    {
        ++GameTime::ms_uiLogicFrameCount;
        m_car->Drive();
        if (m_hit)
            m_hit->Drive();
        if (m_hit)
            StepPhysics(m_world, {m_track->get(), m_car.get(), m_hit.get()});
        else
            StepPhysics(m_world, {m_track->get(), m_car.get()});
    }

    RacerSetup* m_van = nullptr;
    float m_top = 0.0f;  // metres a step
    float m_gain = 0.0f; // share of the top speed gained a step
    EmCollisionWorld m_world;
    std::unique_ptr<TrackBody> m_track;
    std::unique_ptr<TrafficRacer> m_car;
    // Stays null unless a test puts a second racer on the road; Step then drives and simulates
    // both.
    std::unique_ptr<DrivingRacer> m_hit;
    NavTrafficRoute* m_route = nullptr;
    NavTrafficRouteNode* m_node = nullptr;
    float m_fraction = 0.0f;
};

// A lap of the route on the track's mesh, at the speed the cap allows (one
// gain short of it), on the ground and clear of the walls.
TEST_F(HarbourTraffic, ACarLapsItsRouteOnTheTrackAtItsCappedSpeed)
{
    const float lap = m_nav->m_fTotalTrackDist;
    float covered = 0.0f, last = m_car->tracker.GetTrackDist(), fastest = 0.0f;
    int steps = 0, grounded = 0, cruising = 0, counted = 0;
    // Gives up after 6000 steps, two minutes at fifty steps a second, so a stuck car fails the
    // test instead of hanging it.
    for (; steps < 120 * 50 && covered < lap; ++steps) {
        DriveAlongRoute();
        Step();
        const float dist = m_car->tracker.GetTrackDist();
        float moved = dist - last;
        // Takes out the jump at the start line. On a 400 m lap, going from 399 to 1 gives -398,
        // which rounds to -1 lap and becomes +2.
        moved -= lap * std::round(moved / lap);
        covered += moved;
        last = dist;
        const float speed = m_car->m_fSpeed.v;
        fastest = std::max(fastest, speed);
        grounded += m_car->m_pVehicle->m_bOnGround ? 1 : 0;
        // The first 101 steps are left out of the cruising count, as the car is still gathering
        // speed.
        if (steps > 100) {
            ++counted;
            // With a top speed of 0.5 and a gain of 0.1 the centre is 0.45, and speeds within 0.05
            // of it count.
            cruising += std::fabs(speed - m_top * (1.0f - m_gain)) < 0.1f * m_top ? 1 : 0;
        }
    }
    EXPECT_GE(covered, lap) << "a lap in " << steps << " steps";
    EXPECT_LE(fastest, m_top * 1.01f) << "never past the cap";
    // The comparison is strict, so a run too short to count a step fails too.
    EXPECT_GT(cruising, counted * 9 / 10) << "at the capped speed";
    EXPECT_GT(grounded, steps * 95 / 100);
    EXPECT_EQ(m_car->wallContacts, 0);
}

// A racer's hit starts the death spin; once the collision timer has run
// out the car is switched off.
TEST_F(HarbourTraffic, ARacersHitSpinsTheCarAndSwitchesItOffWhenTheTimerRunsOut)
{
    RacerSetup* marla = SetupManager::FindRacerSetup(Hash("marla"));
    ASSERT_NE(marla, nullptr);
    m_hit.reset(new DrivingRacer(marla));
    KoVector3 ahead;
    m_route->UpdatePosition(m_car->m_vPosition, &m_node, &m_fraction);
    m_route->GetPointDownRoute(m_node, m_fraction, 12.0f, &ahead);
    // A copy, taken before anything moves. The racer gets the van's heading, not the road's
    // direction 12 m on.
    const KoMatrix44 carFrame = m_car->GetWorldTransform();
    const KoVector3 up = carFrame.GetRowY().AsKoVector3();
    m_hit->StartFacing(ahead + up * marla->m_VehicleParams.fWheelRadius[0].v, carFrame.GetRowZ().AsKoVector3(), up,
                       &m_nav->m_aRacingLines.get()[0]);
    // A fixed seed makes the random draws the same on each run.
    RandDraw.initRandMT(3u);

    int hitAt = -1, offAt = -1;
    for (int i = 0; i < 10 * 50 && offAt < 0; ++i) {
        DriveAlongRoute();
        Step();
        // Read after the step, so hitAt is the step in which the hit happened; -1 means not yet.
        if (hitAt < 0 && m_car->m_pVehicle->m_bDying)
            hitAt = i;
        if (m_car->m_eState == RacerBody::kRacer_Idle)
            offAt = i;
    }
    ASSERT_GE(hitAt, 0) << "the car ran into the racer";
    const Vehicle& v = *m_car->m_pVehicle;
    // The spin may go either way, so only its size is compared.
    EXPECT_EQ(std::fabs(v.m_fDeathSpinSpeed.v), 0.25f);
    EXPECT_NE(v.m_fDeathSpinAngle.v, 0.0f);
    ASSERT_GE(offAt, 0) << "switched off";
    // Half a second is 25 steps, less one for rounding at the ends: a hit at step 80 allows the
    // switch-off from step 104.
    EXPECT_GE(offAt - hitAt, static_cast<int>(TrafficRacer::kHitTime * 50.0f) - 1) << "not before the timer ran out";
    EXPECT_FALSE(m_car->GetFlag(CollidableBody::kActive));
}

} // namespace
