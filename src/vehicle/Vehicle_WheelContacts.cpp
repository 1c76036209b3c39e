// The wheels' rays: where each wheel meets the ground, on what surface, and
// how far its suspension is pressed.
#include <cmath>

#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/body/SurfaceType.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;

namespace {

constexpr uint32_t kWheelRayMask = 0x60000001u;
// Stands for a ray that found no typed surface. The wheel then has a null m_pSurface, which on a
// hit counts as drivable with speed and grip 1.
constexpr uint32_t kNoSurface = 0xFFFFFFFFu;
// What a wheel on an item stands on.
constexpr uint32_t kItemSurface = 0x7c6a861au;
constexpr uint32_t kLavaSurface = 0x9585d758u;
// A surface drivable only at low speed holds karts up to this speed.
constexpr float kSlowSpeedDrivable = 1.0f;
// Rays reach this much further on sticky track, and in the air mode.
constexpr float kStickyRayReach = 4.0f;
constexpr float kInAirRayReach = 1.0f;
// The track-event flag that switches surfaces to their second grip.
constexpr uint32_t kSecondPhaseGripFlag = 0x8;
// The starting value for a search for the largest suspension position, so it must lie below any
// position a wheel can really have.
constexpr float kNoRunningPosition = -1000.0f;

// Wheels filled in this order, each asking its donors in turn.
struct Donors {
    uint32_t wheel;
    uint32_t donors[3];
};
// Each wheel asks the other wheel of its axle first, then the one on its own side, then the
// diagonal one. A wheel filled early can give to a later one: with only the rear right on the
// ground, the front left takes from it and the front right then takes from the front left.
constexpr Donors kDonors[] = {
    {kWheelFL, {kWheelFR, kWheelRL, kWheelRR}},
    {kWheelFR, {kWheelFL, kWheelRR, kWheelRL}},
    {kWheelRL, {kWheelRR, kWheelFL, kWheelFR}},
    {kWheelRR, {kWheelRL, kWheelFR, kWheelFL}},
};

} // namespace

// Casts the four rays, lets wheels without ground borrow it, then works out the suspension and
// averages the ground over the wheels that have it. The steps depend on each other in that order.
void Vehicle::UpdateWheelPositions()
{
    RacerBody& racer = *m_pRacer;
    m_uNumWheelsOnGround = 0;
    m_iOnWheelsNeedReposition = -1;
    m_vGroundNormal = KoVector3(0.0f, 0.0f, 0.0f);
    m_vGroundPos = KoVector3(0.0f, 0.0f, 0.0f);
    // Read before the flag is cleared, as both the falling test and the landing test need last
    // step's answer.
    const bool wasOnGround = m_bOnGround;
    m_bOnGround = false;
    m_bVehicleLanded = false;
    m_fGroundSpeed = 0.0f;
    m_fGroundGrip = 0.0f;
    if (m_pOnWheelsParams == nullptr || m_pVehicleParams == nullptr)
        return;
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    // The step's movement along the kart's up axis, so a negative value is a drop in world units
    // for this step, not a speed.
    const KoFloatInVec fall = up.DotProduct(racer.m_vLinearVelocity * GameTime::ms_fLogicTime);
    // Falling onto the ground: the rays start above the step's drop.
    const bool falling = fall < 0.0f && !wasOnGround;
    GroundShare shares[kMaxNumWheels];
    for (uint32_t i = 0; i < kMaxNumWheels; ++i)
        shares[i] = CastWheelRay(i, fall, falling);
    BorrowGroundFromNeighbours(shares);
    for (const GroundShare& share : shares) {
        m_fGroundSpeed += share.speed;
        m_fGroundGrip += share.grip;
    }
    // This counts the grounded wheels and sums their normals and contact points, so nothing below
    // may divide before it has run.
    SetSuspensionPositions();

    racer.SetIsLanding(false);
    // Also keeps the averages from dividing by 0. The normal becomes the kart's own up axis, so
    // later users still get a direction.
    if (m_uNumWheelsOnGround == 0) {
        m_vGroundNormal = up;
        return;
    }
    const float count = static_cast<float>(m_uNumWheelsOnGround);
    // Normals (0, 1, 0) and (0.6, 0.8, 0) average to (0.3, 0.9, 0), about 0.95 long, so a user
    // that needs a unit vector must normalise it.
    m_vGroundNormal = m_vGroundNormal / count; // averaged, not normalised
    m_vGroundPos = m_vGroundPos / count;
    m_fGroundSpeed /= count;
    m_fGroundGrip /= count;
    if (!wasOnGround) {
        m_bVehicleLanded = true;
        racer.SetIsLanding(true);
    }
    m_bOnGround = true;
}

Vehicle::GroundShare Vehicle::CastWheelRay(uint32_t i, const KoFloatInVec& fall, bool falling)
{
    RacerBody& racer = *m_pRacer;
    const VehicleParams& p = *m_pVehicleParams;
    WheelData_t& wheel = m_wheel[i];
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoVector3& axle = m_pOnWheelsParams->vAxlePosition[i];

    // Saved before the ray overwrites them. A collision ray that misses leaves the last contact in
    // place, so m_bOnGround has to be checked before the point is used.
    wheel.m_vOldHitGroundPos = wheel.m_vHitGroundPos;
    wheel.m_vOldHitGroundNormal = wheel.m_vHitGroundNormal;
    wheel.m_vOldPosition = wheel.m_vCentrePos;
    wheel.m_bOnGround = false;
    wheel.m_bLanded = false;
    wheel.m_vPosition = axle + KoVector3(0.0f, wheel.m_fSuspensionPos.v, 0.0f);
    wheel.m_fBumpiness = 0.0f;

    // The ray starts a wheel's radius above the axle: a kart put down with
    // its axles a little under the road (the ray cannot see a face from
    // behind) still finds the road and is lifted onto it.
    const KoFloatInVec drop = falling ? fall.GetAbs() : KoFloatInVec(0.0f);
    const KoFloatInVec above = p.fWheelRadius[i];
    // Off sticky track the raised start is paid back in the length. With radius 10, travel 6, sink
    // 1 and drop 3 the ray starts 14 above the axle and is 30 long, so it ends 16 below, which is
    // radius plus travel.
    const KoVector3 top = TransformPoint(axle, racer.GetWorldTransform()) + up * (drop + wheel.m_fSink + above);
    const KoFloatInVec travel = m_fMaxSuspensionPos[i] - m_fMinSuspensionPos[i];
    KoFloatInVec length = racer.IsOnStickyTrack() ? travel + kStickyRayReach + wheel.m_fSink + above
                                                  : p.fWheelRadius[i] + travel + wheel.m_fSink + drop + above;
    if (m_eMode == kInAir)
        length += kInAirRayReach;
    const KoVector3 direction = -up;
    wheel.m_vDebugRayTop = top;
    wheel.m_vDebugRayBottom = top + direction * length;

    uint32_t surfaceType = kNoSurface;
    bool hit = false;
    BktSuspensionRay& ray = m_wheelRays[i];
    // When this hook is set it replaces the collision world altogether, and its surface type is
    // kept only on a hit.
    if (ms_pCarViewerRayTest != nullptr) {
        hit = ms_pCarViewerRayTest(top, direction, length, &wheel.m_vHitGroundPos, &wheel.m_vHitGroundNormal,
                                   &surfaceType);
        if (!hit)
            surfaceType = kNoSurface;
    } else if (IsFinite(top) && IsFinite(direction) &&
               ray.RayCast(top, direction, length, kWheelRayMask, nullptr, false, false)) {
        hit = true;
        const EmCollisionRayCastResult& result = ray.m_lastResult;
        wheel.m_vHitGroundPos = result.m_vContactPoint;
        wheel.m_vHitGroundNormal = result.m_vContactNormal;
        if (result.m_pTriangle != nullptr)
            surfaceType = static_cast<uint32_t>(result.m_pTriangle->GetSurfaceType());
        // An item overrides the triangle's own surface type, so this test has to come after the
        // triangle is read.
        const CollidableBody* other = result.m_pObject != nullptr ? result.m_pObject->m_pBody : nullptr;
        if (other != nullptr && other->m_eCollidableBodyType == kTypeItem)
            surfaceType = kItemSurface;
    }
    wheel.m_uSurfaceType = surfaceType;
    wheel.m_pSurface = surfaceType != kNoSurface ? LookupSurface(surfaceType) : nullptr;
    const SurfaceType* surface = wheel.m_pSurface;
    if (surface != nullptr && surface->mNameHash == kLavaSurface)
        racer.m_bOnLava = true;
    // A slow-speed surface counts at speed 0.5 but not at 5, where the wheel acts as if it had
    // found no ground.
    const bool counts = hit && (surface == nullptr || (surface->bDrivable && !(surface->bSlowSpeedDrivable &&
                                                                                racer.m_fSpeed > kSlowSpeedDrivable)));
    GroundShare share;
    // A wheel that does not count goes on only when rails are on and not in their air mode. It
    // then gets a speed and grip share but is still not marked as on the ground. On the early
    // return the sink is left as it was.
    if (!counts && !(m_eRailsMode != RM_OFF && !m_bRailsInAirMode))
        return share;

    bool sank = false;
    if (surface == nullptr) {
        share.speed = 1.0f;
        share.grip = 1.0f;
    } else {
        share.speed = m_eDriftState != kNoDrift ? surface->fDriftSpeed : surface->fSpeed;
        // A negative second grip means the surface has none, so the first grip stays in use even
        // with the flag set.
        const bool secondPhase = (racer.m_uTrackEventFlag & kSecondPhaseGripFlag) != 0 && surface->fSecondPhaseGrip >= 0.0f;
        share.grip = secondPhase ? surface->fSecondPhaseGrip : surface->fGrip;
        if (m_eMode != kInAir) {
            const KoFloatInVec speedShare = racer.m_fSpeed.GetAbs() / p.fApproxMaxSpeed;
            if (surface->fSink > 0.0f) {
                // Closes part of the gap to the surface's depth each step, in proportion to speed.
                // At half speed towards 4 the sink goes 0, 2, 3, 3.5; a kart standing still sinks
                // no further.
                wheel.m_fSink += (surface->fSink - wheel.m_fSink) * speedShare;
                wheel.m_vHitGroundPos -= wheel.m_vHitGroundNormal * wheel.m_fSink;
                sank = true;
            }
            if (surface->fBumpiness > 0.0f) {
                const KoFloatInVec s = Clamp(speedShare, 0.0f, 1.0f);
                const KoFloatInVec a = KoFloatInVec::GetMax(0.25f, surface->fBumpiness * 0.25f);
                const KoFloatInVec u = RandGame.getRandMT_float();
                // The result is 0 or negative. At half speed with a = 0.25, a draw of 0.8 gives
                // 0.8 x 0.375 - 0.125 = 0.175, so -0.0875; a draw up to a third gives no bump.
                wheel.m_fBumpiness = -s * KoFloatInVec::GetMax(0.0f, u * (a + 0.125f) - 0.125f);
            }
        }
    }
    if (!sank && wheel.m_fSink > 0.0f)
        wheel.m_fSink = 0.0f;
    if (counts) {
        wheel.m_bOnGround = true;
        wheel.m_bLanded = true;
    }
    return share;
}

// Gives a wheel without ground the contact it would have on its donor's ground, carried level to
// its own axle. It must run after all the rays, as it reads every wheel's result.
void Vehicle::BorrowGroundFromNeighbours(GroundShare* shares)
{
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoMatrix44& body = m_pRacer->GetWorldTransform();
    for (const Donors& entry : kDonors) {
        WheelData_t& wheel = m_wheel[entry.wheel];
        if (wheel.m_bOnGround)
            continue;
        const KoVector3 axle = TransformPoint(m_pOnWheelsParams->vAxlePosition[entry.wheel], body);
        for (uint32_t d : entry.donors) {
            const WheelData_t& donor = m_wheel[d];
            if (!donor.m_bOnGround)
                continue;
            const KoFloatInVec h = (axle - donor.m_vHitGroundPos).DotProduct(up);
            // Radius minus height is the suspension position the wheel would need. With radius 10
            // and a minimum of -3, a height of 12 gives -2 and is borrowed, while 14 gives -4 and
            // the next donor is asked.
            if (m_pVehicleParams->fWheelRadius[entry.wheel] - h >= m_pOnWheelsParams->fMinSuspensionPos[entry.wheel]) {
                wheel.m_vHitGroundPos = axle - up * h;
                wheel.m_vHitGroundNormal = donor.m_vHitGroundNormal;
                wheel.m_fBumpiness = donor.m_fBumpiness;
                wheel.m_fSink = donor.m_fSink;
                // It rides its donor's surface: a wheel over a gap does
                // not slow the kart.
                shares[entry.wheel] = shares[d];
                wheel.m_bOnGround = true;
                wheel.m_bLanded = true;
                break;
            }
        }
    }
    // A motorbike's front pair rides the smaller bump; its rear-left wheel too.
    if (m_pOnWheelsParams->eType == kMotorbike) {
        // Bumpiness is 0 or negative, so GetMin takes the deeper drop: -0.1 and 0 put both wheels
        // at -0.1.
        const KoFloatInVec front = KoFloatInVec::GetMin(m_wheel[kWheelFL].m_fBumpiness, m_wheel[kWheelFR].m_fBumpiness);
        m_wheel[kWheelFL].m_fBumpiness = front;
        m_wheel[kWheelFR].m_fBumpiness = front;
        m_wheel[kWheelRL].m_fBumpiness =
            KoFloatInVec::GetMin(m_wheel[kWheelRL].m_fBumpiness, m_wheel[kWheelRR].m_fBumpiness);
    }
}

// Turns each contact into a clamped suspension position and picks the wheel, if any, by which the
// body must be moved. Borrowed contacts count just like those the wheel's own ray found.
void Vehicle::SetSuspensionPositions()
{
    RacerBody& racer = *m_pRacer;
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 up = m_mBaseTransform.GetRowY().AsKoVector3();
    const KoVector3 bodyUp = body.GetRowY().AsKoVector3();
    const bool sticky = racer.IsOnStickyTrack();
    KoFloatInVec running = kNoRunningPosition;
    int32_t droop = -1;
    for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
        WheelData_t& wheel = m_wheel[i];
        const KoVector3& axleLocal = m_pOnWheelsParams->vAxlePosition[i];
        const KoVector3 axle = TransformPoint(axleLocal, body);
        const KoFloatInVec min = m_fMinSuspensionPos[i];
        const KoFloatInVec max = m_fMaxSuspensionPos[i];
        if (!wheel.m_bOnGround) {
            // A wheel in the air hangs at its lowest position with no speed, so touching down does
            // not start from a stale value.
            wheel.m_fSuspensionPos = min;
            wheel.m_fSuspensionSpeed = 0.0f;
            wheel.m_vPosition = axleLocal + KoVector3(0.0f, min.v, 0.0f);
            wheel.m_vCentrePos = TransformPoint(wheel.m_vPosition, body);
            continue;
        }
        const KoFloatInVec old = wheel.m_fSuspensionPos;
        wheel.m_vCentrePos = wheel.m_vHitGroundPos + up * m_pVehicleParams->fWheelRadius[i];
        // Measures how far the wheel's centre lies above the axle. With radius 10 and the contact
        // 8 below the axle the position is 2, and a bump of -0.1 makes it 1.9.
        KoFloatInVec s = (wheel.m_vCentrePos - axle).DotProduct(bodyUp) + wheel.m_fBumpiness;
        if (s < min) {
            if (min > running) {
                running = min;
                if (sticky)
                    droop = static_cast<int32_t>(i);
            }
            s = min;
        } else if (s > max) {
            // Pressed past its stop: the most pressed wheel re-seats the body.
            if (s > running) {
                // With stops at 5 and wheels at 6 and 8, the second is kept. The unclamped value
                // has to be compared, since both would be 5 after the clamp.
                running = s;
                m_iOnWheelsNeedReposition = static_cast<int32_t>(i);
            }
            s = max;
        }
        wheel.m_fSuspensionPos = s;
        // The change over one step after clamping, not a rate per second.
        wheel.m_fSuspensionSpeed = s - old;
        ++m_uNumWheelsOnGround;
        m_vGroundNormal += wheel.m_vHitGroundNormal;
        m_vGroundPos += wheel.m_vHitGroundPos;
        wheel.m_vPosition = axleLocal + KoVector3(0.0f, s.v, 0.0f);
    }
    // On sticky track a kart whose four wheels all have ground is moved by a drooping wheel, but a
    // wheel pressed past its stop takes precedence.
    if (sticky && m_uNumWheelsOnGround == kMaxNumWheels && m_iOnWheelsNeedReposition < 0)
        m_iOnWheelsNeedReposition = droop;
}
