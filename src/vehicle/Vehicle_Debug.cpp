// Developer views of the vehicle: lines of statistics under the race's
// display switches, and its axes, attach points, wheels, wheel rays and
// axles drawn where the kart is drawn. Nothing here feeds back into driving.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "collision/body/CollidableBody.h"
#include "collision/body/SurfaceType.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "resources/setup/RacerSetup.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/ControlData.h"
#include "vehicle/RacerBody.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kWheelColour = 0xFF0000FF;
constexpr uint32_t kRayColour = 0xC0C0C0FF;
constexpr uint32_t kAxleColour = 0xFF7F00FF;
constexpr uint32_t kForwardColour = 0x0000FFFF;
constexpr uint32_t kDriftColour = 0xFFFF00FF;
constexpr uint32_t kUpColour = 0x00FF00FF;
constexpr uint32_t kFacingColour = 0xFF00FFFF;
constexpr uint32_t kExtentsColour = 0xFFFFFFFF;
constexpr uint32_t kCentreOfMassColour = 0x00FFFFFF;
constexpr float kCentreOfMassCross = 0.1f;
constexpr float kAxisLength = 2.0f;
constexpr float kAttachAxisLength = 0.5f;
constexpr int kWheelSegments = 16;
constexpr float kTwoPi = 6.2831853f;
constexpr float kMpsToKph = 3.6f;
// Missions show their own statistics.
constexpr int32_t kMissionGameType = 3;
constexpr int kStatsColumn = 1;
// As the view number this value turns off both rows of PrintOnWheelsStats: the first asks for view
// 0 and the rest stop at this value.
constexpr uint32_t kNoView = 0xFFFFFFFFu;
// Indexed by the raw drift state, so the order must follow the phase numbers in Vehicle_Drift.cpp:
// 0 idle, 1 entering, 2 drifting, 3 exiting.
constexpr const char* kPhaseNames[] = {"IDLE", "ENTERING", "DRIFTING", "EXITING", "SPUN OUT"};
// Trigger flags of the gravity volumes.
constexpr uint32_t kDoubleGravityTrigger = 0x1;
constexpr uint32_t kSpaceWarpTrigger = 0x4;

void Line(const KoVector3& from, const KoVector3& to, uint32_t colour) { Debug_DrawLine3D(from, to, colour, colour); }

// Prints one line on the next statistics row.
__attribute__((format(printf, 1, 2))) void DebugStat(const char* format, ...)
{
    // The extra byte holds the terminator; vsnprintf cuts longer text to kMaxLength characters.
    char text[KoDebugPrint::kMaxLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The row is the base position plus a running count that this call advances, so the order of
    // calls is the order on screen. The finished text goes through "%s" so that a percent sign in
    // it, say from a surface name, is not read as a format again.
    KoDebugPrint(kStatsColumn, static_cast<int>(RacerBody::m_uDebugStatsPos + RacerBody::m_uDebugNumStats++), "%s",
                 text);
}

// A t of 0 gives `from` and 1 gives `to`; t is not clamped, so values outside that range run past
// the ends.
KoVector3 Interpolated(const KoVector3& from, const KoVector3& to, const KoFloatInVec& t) { return from + (to - from) * t; }

} // namespace

void Vehicle::DebugRender()
{
    // The two modes with wheels to draw go first; in other modes just the axes, attach points and
    // statistics below can appear.
    if (m_eMode == kOnWheels)
        DebugRenderOnWheels();
    else if (m_eMode == kAsTraffic)
        RenderAsTraffic();
    const RacerBody& racer = *m_pRacer;
    if (RaceSwitches::g_bShowCollision) {
        // The rows of this matrix are the kart's X, Y and Z axes and, in W, its position. Drawing
        // from it rather than from the racer's simulated position keeps the lines on the kart as
        // it is shown.
        const KoMatrix44& drawn = m_mDebugInterpolatedRacerWorldTransform;
        const KoVector3 origin = drawn.GetRowW().AsKoVector3();
        Line(origin, origin + drawn.GetRowZ().AsKoVector3() * kAxisLength, kForwardColour);
        // Starts at the same point as the facing line, so the gap between the two shows how far
        // the drift's travel direction has parted from the nose.
        Line(origin, origin + m_vDriftTravelDir * kAxisLength, kDriftColour);
        for (uint32_t point = 0; point < kNumAmmoAttachPoints; ++point) {
            KoVector3 at, up, forward;
            KoQuaternion rotation;
            // The call fills all four of its last arguments. The rotation has to be passed but is
            // not drawn.
            CalcAmmoAttachPoint(static_cast<AmmoAttachPoint_t>(point), kAmmoFireForwardGround, at, up, forward,
                                rotation);
            Line(at, at + up * kAttachAxisLength, kUpColour);
            Line(at, at + forward * kAttachAxisLength, kFacingColour);
        }
    }
    // This block does not go through ShowsStats, so ghost cars and mission races print these rows
    // too; the debug menu alone hides them.
    if (RaceSwitches::g_bShowDebugStats && !racer.IsDebugMenuShown() && m_pVehicleParams != nullptr) {
        // The index is checked before it reaches the radius array; anything out of range falls
        // back to wheel 0.
        const uint32_t wheel = m_uFastestDriveWheel < kMaxNumWheels ? m_uFastestDriveWheel : 0;
        const float spin = m_fFastestDriveWheelAngVel.v;
        // Rim speed is spin times radius: 50 rad/s on a 0.3 m wheel is 15 m/s, printed as 54 kph.
        const float flat = spin * m_pVehicleParams->fWheelRadius[wheel].v;
        DebugStat("Wheel angular velocity %.4f rad/sec. Flat vel = %.1f m/s (%.5f kph)", static_cast<double>(spin),
                  static_cast<double>(flat), static_cast<double>(flat * kMpsToKph));
        // A vehicle without an engine or controls prints zeros, so the row stays in place.
        DebugStat("Real Revs = %f RPM. Brake pedal = %f ",
                  static_cast<double>(m_pCarEngine != nullptr ? m_pCarEngine->m_fCurrRpm.v : 0.0f),
                  static_cast<double>(m_pControlData != nullptr ? m_pControlData->GetBrakeFloat() : 0.0f));
        const KoVector3& v = racer.m_vLinearVelocity;
        // The length takes in vertical motion as well, so a kart falling straight down at 10 m/s
        // shows 36 kph.
        DebugStat("TestLinearVelocity = (%.3f, %.3f, %.3f m/s) %f kph", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z),
                  static_cast<double>(v.GetLength().v * kMpsToKph));
    }
}

void Vehicle::DebugRenderOnWheels()
{
    if (!RaceSwitches::g_bShowCollision)
        return;
    // Passing 1 picks the newest suspension and ray positions from each old and new pair, with no
    // blending.
    DebugDrawWheels(1.0f);
    DebugDrawAxles(1.0f);
    RacerBody& racer = *m_pRacer;
    const KoVector3& e = racer.m_vCollisionExtents;
    // The identity matrix adds no offset, so the box is centred on the drawn transform and turns
    // with it.
    Debug_DrawOOBB(m_mDebugInterpolatedRacerWorldTransform, KoMatrix44Constants::g_IDENTITY,
                   KoVector4(e.x, e.y, e.z, 0.0f), kExtentsColour);
    const KoVector3 com = racer.GetWorldCentreOfMass();
    // The cross lies along the world's axes, not the kart's, so it does not tilt with the body.
    // Each arm reaches 0.1 to both sides of the centre.
    for (const KoVector3& axis : {KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f)})
        Line(com - axis * kCentreOfMassCross, com + axis * kCentreOfMassCross, kCentreOfMassColour);
}

// Traffic gets the wheels and axles but neither the collision box nor the centre of mass cross.
void Vehicle::RenderAsTraffic()
{
    if (!RaceSwitches::g_bShowCollision)
        return;
    DebugDrawWheels(1.0f);
    DebugDrawAxles(1.0f);
}

// World position of a wheel's centre. It reads m_pOnWheelsParams unchecked, so callers must test
// that pointer first, as DebugDrawWheels and DebugDrawAxles do.
KoVector3 Vehicle::DebugAxlePoint(uint32_t wheel, const KoFloatInVec& t) const
{
    const WheelData_t& w = m_wheel[wheel];
    // Blends the last two suspension positions: from 0.1 to 0.3 with t at 0.5 the lift is 0.2, and
    // an axle at height 0.2 is drawn at 0.4 in the kart's own space.
    const float lift = (w.m_fRenderOldSuspensionPos + (w.m_fRenderSuspensionPos - w.m_fRenderOldSuspensionPos) * t).v;
    const KoVector3 axle = m_pOnWheelsParams->vAxlePosition[wheel];
    const KoMatrix44& m = m_mDebugInterpolatedRacerWorldTransform;
    // The axle point is carried into the world by weighting each axis row and adding the position
    // row. The lift goes on the kart's Y, so wheels travel along its own up axis even on a slope.
    return m.GetRowX().AsKoVector3() * axle.x + m.GetRowY().AsKoVector3() * (axle.y + lift) +
           m.GetRowZ().AsKoVector3() * axle.z + m.GetRowW().AsKoVector3();
}

void Vehicle::DebugDrawWheels(const KoFloatInVec& t)
{
    if (m_pOnWheelsParams == nullptr)
        return;
    const KoMatrix44& m = m_mDebugInterpolatedRacerWorldTransform;
    const KoVector3 side = m.GetRowX().AsKoVector3();
    const KoVector3 up = m.GetRowY().AsKoVector3();
    const KoVector3 forward = m.GetRowZ().AsKoVector3();
    // Used directly as an angle in radians by the cosine and sine below.
    const float steer = m_pRacer->GetAnimDrivingInputs().steering;
    for (uint32_t i = 0; i < GetNumWheels(); ++i) {
        // The front wheels turn with the drawn steering.
        const bool front = i == kWheelFL || i == kWheelFR;
        // Turns the rolling direction within the plane of side and forward. The cosine and sine
        // keep it at unit length, so the wheel's circle stays round; with steering at 0 it is
        // simply forward.
        const KoVector3 rolling = front ? forward * std::cos(steer) + side * std::sin(steer) : forward;
        const KoVector3 centre = DebugAxlePoint(i, t);
        const float radius = m_pVehicleParams->fWheelRadius[i].v;
        // The circle starts at angle 0. Sixteen steps of 22.5 degrees follow, and the last one
        // lands on this point again and closes the ring.
        KoVector3 previous = centre + rolling * radius;
        for (int s = 1; s <= kWheelSegments; ++s) {
            const float a = kTwoPi * static_cast<float>(s) / static_cast<float>(kWheelSegments);
            const KoVector3 p = centre + (rolling * std::cos(a) + up * std::sin(a)) * radius;
            Line(previous, p, kWheelColour);
            previous = p;
        }
        const WheelData_t& w = m_wheel[i];
        // Both ends of the ray use the same t as the wheel centre, so ray and wheel belong to the
        // same moment.
        Line(Interpolated(w.m_vDebugRenderOldRayTop, w.m_vDebugRenderRayTop, t),
             Interpolated(w.m_vDebugRenderOldRayBottom, w.m_vDebugRenderRayBottom, t), kRayColour);
    }
}

void Vehicle::DebugDrawAxles(const KoFloatInVec& t)
{
    if (m_pOnWheelsParams == nullptr)
        return;
    // The lines fan out from the kart's origin to each wheel's centre, so a wheel's suspension
    // travel shows as a change in its line.
    const KoVector3 origin = m_mDebugInterpolatedRacerWorldTransform.GetRowW().AsKoVector3();
    for (uint32_t i = 0; i < GetNumWheels(); ++i)
        Line(origin, DebugAxlePoint(i, t), kAxleColour);
}

// The shared gate of PrintOnWheelsStats and PrintInAirStats, tested before either looks at the
// display switches.
bool Vehicle::ShowsStats() const
{
    const RacerBody& racer = *m_pRacer;
    return racer.GetGameType() != kMissionGameType && !racer.m_bIsGhostCar && !racer.IsDebugMenuShown();
}

const char* Vehicle::DebugPhaseName() const
{
    // As an unsigned number a negative state becomes a very large one, so the single upper bound
    // below covers both ends of the table.
    const uint32_t phase = m_eDriftState;
    return phase < std::size(kPhaseNames) ? kPhaseNames[phase] : "?";
}

// Fills exactly six characters: three flag places, two spaces and the terminator. A clear flag
// prints a space, so the columns stay put; a kart with just the sticky track flag gives a space, S
// and three more spaces. Adding a letter means enlarging the array here and in both callers.
void Vehicle::DebugFlags(char (&flags)[6]) const
{
    const RacerBody& racer = *m_pRacer;
    // D and W each need two things: the global permission and the racer's own trigger bit. S
    // depends on the racer alone.
    std::snprintf(flags, sizeof(flags), "%c%c%c  ",
                  CollidableBody::ms_bDoubleGravityAllowed && (racer.m_uTriggerFlags & kDoubleGravityTrigger) != 0 ? 'D'
                                                                                                                 : ' ',
                  racer.IsOnStickyTrack() ? 'S' : ' ',
                  CollidableBody::ms_bSpaceWarpGravityAllowed && (racer.m_uTriggerFlags & kSpaceWarpTrigger) != 0 ? 'W'
                                                                                                                 : ' ');
}

void Vehicle::PrintSurfaceStats() const
{
    // A wheel without a surface yields an empty name, so "%s" never receives a null pointer from
    // that case.
    auto name = [this](uint32_t i) { return m_wheel[i].m_pSurface != nullptr ? m_wheel[i].m_pSurface->mName : ""; };
    DebugStat("%5.2f %5.2f %5.2f %5.2f : %s %s %s %s", static_cast<double>(m_wheel[0].m_fSuspensionPos.v),
              static_cast<double>(m_wheel[1].m_fSuspensionPos.v), static_cast<double>(m_wheel[2].m_fSuspensionPos.v),
              static_cast<double>(m_wheel[3].m_fSuspensionPos.v), name(0), name(1), name(2), name(3));
}

// Rows come in two tiers. The summary row appears for view 0 under either display switch; the
// motion and surface rows need g_bShowDebugStats but print for each real view.
void Vehicle::PrintOnWheelsStats(uint32_t view) const
{
    if (!ShowsStats())
        return;
    const RacerBody& racer = *m_pRacer;
    if ((RaceSwitches::g_bShowDebugData || RaceSwitches::g_bShowDebugStats) && view == 0) {
        char flags[6];
        DebugFlags(flags);
        DebugStat("%8s %3s %5.1fmph : %5.3f %5.3f : %i %i %1i : %5.2f %5.2f", DebugPhaseName(), flags,
                  static_cast<double>(racer.m_fSpeedMPH.v), static_cast<double>(racer.m_fSteering.v),
                  static_cast<double>(m_pControlData != nullptr ? m_pControlData->GetLeftRightFloat() : 0.0f),
                  m_pCarEngine != nullptr ? m_pCarEngine->m_iMiniBoostLevel : 0,
                  m_pCarEngine != nullptr ? m_pCarEngine->m_iCurrentMiniBoostLevel : 0,
                  static_cast<int>(racer.m_uWheelieStuntCount), static_cast<double>(m_fTimeOffGround.v),
                  static_cast<double>(m_fPredictedTimeToLand.v));
    }
    if (!RaceSwitches::g_bShowDebugStats || view == kNoView)
        return;
    const KoVector3 heading = m_mTravelTransform.GetRowZ().AsKoVector3();
    const KoVector3& spin = racer.m_vRotationalVelocity;
    DebugStat("pos = %4.1f,%4.1f,%4.1f rv = %5.2f,%5.2f,%5.2f drift = %5.2f %5.2f", static_cast<double>(heading.x),
              static_cast<double>(heading.y), static_cast<double>(heading.z), static_cast<double>(spin.x),
              static_cast<double>(spin.y), static_cast<double>(spin.z), static_cast<double>(m_fDriftAngle.v),
              static_cast<double>(m_fDriftSpeed.v));
    PrintSurfaceStats();
}

// The in-air counterpart of PrintOnWheelsStats. It takes no view, so its summary row is tied to
// racer 0 instead, and its height and surface rows depend on g_bShowDebugStats alone.
void Vehicle::PrintInAirStats() const
{
    if (!ShowsStats())
        return;
    const RacerBody& racer = *m_pRacer;
    if ((RaceSwitches::g_bShowDebugData || RaceSwitches::g_bShowDebugStats) && racer.m_uRacerID == 0) {
        char flags[6];
        DebugFlags(flags);
        DebugStat("%s %s %5.2fmph : %5.3f %6.2f : %i %i : %5.2f,%5.2f", DebugPhaseName(), flags,
                  static_cast<double>(racer.m_fSpeedMPH.v), static_cast<double>(racer.m_fSteering.v),
                  static_cast<double>(racer.m_vRotationalVelocity.GetLength().v),
                  m_pCarEngine != nullptr ? m_pCarEngine->m_iMiniBoostLevel : 0,
                  m_pCarEngine != nullptr ? m_pCarEngine->m_iCurrentMiniBoostLevel : 0,
                  static_cast<double>(m_fDriftPeakOppositeLock.v), static_cast<double>(m_fDriftSpeed.v));
    }
    if (!RaceSwitches::g_bShowDebugStats)
        return;
    const float height = racer.m_vPosition.y;
    // Heights along world Y above the ground point and the target point. At a height of 12.5 over
    // ground at 10 the first prints 2.50; a negative number means the kart is below that point.
    DebugStat("%5.2f %5.2f", static_cast<double>(height - m_vGroundPos.y), static_cast<double>(height - m_vTargetPos.y));
    PrintSurfaceStats();
}
