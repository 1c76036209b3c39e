/*
 * Each update walks the traffic cars and tries to put each inactive one on a randomly drawn route.
 * IsRouteFree measures the cars in play against the route's first node, then Place activates the
 * car, finds its position and heading along the route and drops it onto the ground. Nothing is
 * remembered between updates except the switch that turns spawning on.
 */
#include "control/TrafficSpawner.h"

#include <cstdint>

#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "control/ControlGameServices.h"
#include "foundation/random/MTRandom.h"
#include "racer/Racer.h"
#include "track/nav/NavData.h"

bool TrafficSpawner::ms_bActive = false;

namespace {

using Viff::NavData::Navigation;
using Viff::NavData::NavTrafficRoute;

// Racer ids of traffic cars start here.
constexpr uint32_t kFirstTrafficId = 8;
// The ground a car is placed on: what the grid's markers stand on.
constexpr uint32_t kGroundFilter = 0x20000BFFu;
// The ray starts 5 above the route point and runs 10 down, so it finds ground up to 5 below the
// point.
constexpr float kRayRise = 5.0f;
constexpr float kRayLength = 10.0f;

bool IsTrafficInPlay(const Racer& car)
{
    return car.GetFlag(CollidableBody::kActive) && car.m_pControl != nullptr &&
           car.m_pControl->GetCurrentStateID() == STATE_Control_Traffic;
}

// No traffic car in play near the route's start.
bool IsRouteFree(const NavTrafficRoute& route)
{
    // A route without nodes counts as taken, which keeps Place from using a first node that does
    // not exist.
    if (route.m_iNodes <= 0)
        return false;
    const KoVector3 start = route.m_aNodes.get()[0].m_vPos.Get();
    ControlGameServices& race = ControlGameServices::Get();
    for (uint32_t i = 0; i < race.GetNumTraffic(); ++i) {
        const Racer* other = race.GetRacer(kFirstTrafficId + i);
        // Squared distances are compared, 100 becoming 10000, and a car at exactly the radius does
        // not block the route.
        if (other != nullptr && IsTrafficInPlay(*other) &&
            (other->m_vPosition - start).GetLengthSquared().v < TrafficSpawner::kClearRadius * TrafficSpawner::kClearRadius)
            return false;
    }
    return true;
}

void Place(Racer& car, NavTrafficRoute& route)
{
    car.m_pTrafficRoute = &route;
    car.m_eState = RacerBody::kRacer_Active;
    car.SetIsActive(true);
    const auto* first = route.m_aNodes.get();
    KoVector3 at, ahead;
    route.GetPointDownRoute(first, 0.0f, TrafficSpawner::kSpawnDistance, &at);
    route.GetPointDownRoute(first, 0.0f, TrafficSpawner::kFacingDistance, &ahead);
    // Taken before the ray moves `at`, so both points still lie on the route and the ground
    // correction cannot tilt the heading.
    const KoVector3 direction = (ahead - at).SafeGetNormalised();
    const KoVector3 up(0.0f, 1.0f, 0.0f);
    // Without a collision world or a hit, the car keeps the height of the route point.
    EmCollisionRayCastResult hit;
    if (g_pCollisionWorld != nullptr &&
        g_pCollisionWorld->RayCast(hit, at + up * kRayRise, up * -kRayLength, kGroundFilter) && hit.IsHit())
        at = hit.m_vContactPoint;
    car.DoRespot(at, direction, up, 0.0f);
}

} // namespace

void TrafficSpawner::OnUpdate()
{
    const Navigation* nav = Navigation::s_pNavigation;
    // The test for zero routes also protects the modulo below from dividing by zero.
    if (!ms_bActive || !ControlGameServices::IsInstalled() || nav == nullptr || nav->m_uiTrafficRoutes == 0)
        return;
    ControlGameServices& race = ControlGameServices::Get();
    for (uint32_t i = 0; i < race.GetNumTraffic(); ++i) {
        Racer* car = race.GetRacer(kFirstTrafficId + i);
        if (car == nullptr || car->GetFlag(CollidableBody::kActive))
            continue;
        // Drawn from the game's generator, so a seeded run repeats everywhere.
        NavTrafficRoute& route = nav->m_aTrafficRoutes.get()[RandGame.getRandMT_uint32_t() % nav->m_uiTrafficRoutes];
        // A taken route is not redrawn: the car stays inactive until a later update, though its
        // random number is already used up.
        if (IsRouteFree(route))
            Place(*car, route);
    }
}
