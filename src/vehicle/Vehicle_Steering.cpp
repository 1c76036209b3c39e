// The curve of the track ahead, the body's turn toward its travel and the
// steering that points a racer back along the track after a hit.
#include <cmath>

#include "framework/GameTime.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"
#include "vehicle/VehicleMaths.h"

using namespace vehicle_maths;
using Viff::NavData::NavWaypoint;
using Viff::NavData::NavWaypointLink;

namespace {

// The curve is measured over the waypoints within this squared distance
// (about 78 m) of the current link's start.
constexpr float kCurveReachSquared = 6144.0f;
// A curve of this many radians per segment gives the full drift factor.
constexpr float kFullDriftCurve = 1.0f / 16.0f;
// The body turns this share of the way to its travel each step: on the
// ground, in the air, and in the air about to land.
constexpr float kFaceTravelGround = 1.0f / 8.0f;
constexpr float kFaceTravelAir = 1.0f / 64.0f;
constexpr float kFaceTravelLanding = 1.0f / 128.0f;
// Recovery steering aims this many waypoints ahead; a spin moves the aim
// this far along the way to it.
constexpr int kRecoveryWaypointsAhead = 5;
constexpr float kSpinAimShift = 8.0f;
constexpr float kRecoveryRate = 0.1f;
constexpr float kGlanceRecoveryRate = 1.0f / 3.0f;
constexpr float kMinRecoverySpeedSquared = 1.0f / 256.0f;

KoVector3 CentreOf(const NavWaypointLink& link) { return (link.m_vLeft.Get() + link.m_vRight.Get()) * 0.5f; }

// The first link that starts at `wp`, or null.
const NavWaypointLink* FirstLinkFrom(const NavWaypoint* wp)
{
    return wp != nullptr && wp->m_uiFromLinks != 0 ? wp->m_pFromLinks.get() : nullptr;
}

// The link the racer's tracker stands on, or null.
const NavWaypointLink* CurrentLink(RacerBody& racer)
{
    if (Viff::NavData::Navigation::s_pNavigation == nullptr)
        return nullptr;
    const NavRacingLineTracker* tracker = racer.GetRacingLineTracker();
    return tracker != nullptr ? tracker->m_locationCurrent.m_pLink : nullptr;
}

// The mean turn between the links ahead of `link`, within reach of its
// start; 0 without a link.
KoFloatInVec CurveAhead(const NavWaypointLink* link)
{
    if (link == nullptr)
        return 0.0f;
    const NavWaypoint* start = link->m_pFrom.get();
    const NavWaypoint* wp = link->m_pTo.get();
    const NavWaypointLink* next = FirstLinkFrom(wp);
    KoFloatInVec sum = 0.0f;
    uint32_t count = 0;
    if (start != nullptr && next != nullptr) {
        const KoVector3 origin = start->m_vPos.Get();
        KoVector3 centre = CentreOf(*next);
        KoVector3 direction = (centre - CentreOf(*link)).GetNormalised();
        // The walk ends after one lap, however small the track.
        const uint32_t maxSteps = Viff::NavData::Navigation::s_pNavigation->m_uiWaypoints;
        for (uint32_t step = 0; step < maxSteps; ++step) {
            wp = next->m_pTo.get();
            if (wp == nullptr || wp == start || !((wp->m_vPos.Get() - origin).GetLengthSquared() < kCurveReachSquared))
                break;
            next = FirstLinkFrom(wp);
            if (next == nullptr)
                break;
            const KoVector3 newCentre = CentreOf(*next);
            const KoVector3 d = (newCentre - centre).GetNormalised();
            const KoVector3 right = wp->m_vUp.Get().CrossProduct(direction);
            sum += kPi * 0.5f - Acos(d.DotProduct(right));
            ++count;
            centre = newCentre;
            direction = d;
        }
    }
    return count != 0 ? sum / static_cast<float>(count) : KoFloatInVec(0.0f);
}

} // namespace

void Vehicle::CalcCurrentTrackCurve()
{
    const NavWaypointLink* link = Circuit::ms_bIsArena ? nullptr : CurrentLink(*m_pRacer);
    // The walk reads only the link and the navigation, which outlives the
    // vehicle, and a racer stays on a link for many steps.
    if (link != m_pCurveLink) {
        m_pCurveLink = link;
        m_fCurveFromLink = CurveAhead(link);
    }
    m_fCurrentCurve = m_fCurveFromLink;
    if (link != nullptr)
        m_fDriftCurveFactor = KoFloatInVec::GetMin(1.0f, m_fCurrentCurve.GetAbs() / kFullDriftCurve);
}

void Vehicle::UpdateFacingTowardsTravel()
{
    RacerBody& racer = *m_pRacer;
    const KoMatrix44& body = racer.GetWorldTransform();
    const KoVector3 up = body.GetRowY().AsKoVector3();
    const KoVector3& v = racer.m_vScaledLinearVelocity;
    const KoVector3 h = v - up * up.DotProduct(v);
    if (h.AllEqual(KoVector3(0.0f, 0.0f, 0.0f)))
        return;
    const float yaw = std::atan2(v.DotProduct(body.GetRowX().AsKoVector3()).v, v.DotProduct(body.GetRowZ().AsKoVector3()).v);
    const float rate = m_bOnGround                                           ? kFaceTravelGround
                       : m_fPredictedTimeToLand > GameTime::ms_fLogicTime ? kFaceTravelAir
                                                                            : kFaceTravelLanding;
    m_vTurnDeltaAngularVelocity += up * (yaw * rate) / GameTime::ms_fLogicTime;
    CalcCoreTransforms();
}

void Vehicle::UpdateCollisionStatus()
{
    RacerBody& racer = *m_pRacer;
    if (!racer.UseCollisionHelper())
        return;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    KoVector3 target;
    if (Circuit::ms_bIsArena) {
        target = m_mTravelTransform.GetRowZ().AsKoVector3();
    } else {
        const NavWaypointLink* link = CurrentLink(racer);
        const NavWaypoint* wp = link != nullptr ? link->m_pFrom.get() : nullptr;
        if (wp == nullptr)
            return;
        for (int i = 0; i < kRecoveryWaypointsAhead; ++i) {
            const NavWaypointLink* next = FirstLinkFrom(wp);
            if (next == nullptr || next->m_pTo.get() == nullptr)
                break;
            wp = next->m_pTo.get();
        }
        KoVector3 aim = wp->m_vPos.Get();
        const KoVector3 position = m_mTravelTransform.GetRowW().AsKoVector3();
        if (racer.m_eCollisionType == RacerBody::kSpin) {
            const KoVector3 along = (aim - position).SafeGetNormalised();
            aim += along * (racer.m_eLargeCollision == RacerBody::kLargeCollSpinLeft ? kSpinAimShift : -kSpinAimShift);
        }
        target = aim - position;
    }
    const float k =
        racer.m_eCollisionType == RacerBody::kGlance && m_eDriftState == kNoDrift ? kGlanceRecoveryRate : kRecoveryRate;

    const KoVector3 scaled = racer.m_vLinearVelocity * dt;
    if (scaled.GetLengthSquared() > kMinRecoverySpeedSquared) {
        const KoVector3 up = m_mTravelTransform.GetRowY().AsKoVector3();
        const KoVector3 d = scaled.GetNormalised();
        const KoVector3 right = up.CrossProduct(d);
        const float theta = std::atan2(target.DotProduct(right).v, target.DotProduct(d).v);
        const KoVector3 turned = RotateAbout(scaled, up, k * theta);
        racer.m_vLinearVelocity = FiniteOrZero(turned / dt);
        m_mTravelTransform.SetRowZ(turned.GetNormalised().AsKoVector4V());
    }
    const float bodyTheta = std::atan2(target.DotProduct(m_mBaseTransform.GetRowX().AsKoVector3()).v,
                                       target.DotProduct(m_mBaseTransform.GetRowZ().AsKoVector3()).v);
    m_vTurnDeltaAngularVelocity += racer.GetWorldTransform().GetRowY().AsKoVector3() * (bodyTheta * k) / dt;
    CalcCoreTransforms();
    if (Circuit::ms_bIsArena && m_eDriftState != kNoDrift && m_bOnGround)
        m_vDriftTravelDir = m_mTravelTransform.GetRowZ().AsKoVector3();
}
