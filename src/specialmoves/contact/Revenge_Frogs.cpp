/*
 * Moves a racer along its racing line in a chain of leaps with a wait between them, flattening or
 * spinning out racers it touches in flight. Two leaps are held at once: m_leaps[0] is flown while
 * m_leaps[1] is already planned. A landing shifts the planned leap down, searches for the landing
 * after it, fits the timing to what is left of the move and picks the clip. UpdateRevenge runs the
 * timers, and UpdateLeap places the racer and derives its speed from the step made. Settings
 * changed at the start are put back in OnEndRevenge and OnEndEnding.
 */
#include "specialmoves/contact/Revenge_Frogs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/effects/RacerEffectEvent.h"
#include "camera/effects/WorldEffectManager.h"
#include "camera/effects/WorldEffectParamData.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

using Viff::NavData::NavRacingLine;
using Viff::NavData::NavWaypoint;
using Viff::NavData::NavWaypointLink;

constexpr uint32_t kFrogsInvulnerability = 32;
constexpr uint32_t kFrogsLoopSound = 0xE070BFE3;
constexpr float kFrogsCameraMinDist = 10.0f;
constexpr float kLeapSearch[] = {100.0f, 66.0f, 33.0f}; // metres, tried in turn
constexpr float kShortenedSearch = 0.66f;
constexpr float kNormalLength = 100.0f;  // the length of a unit leap factor
// Bounds for a leap's length over kNormalLength before it scales the leap and wait times: a 30 m
// leap is timed as 50 m, a 500 m leap as 400 m.
constexpr float kLengthFactorMin = 0.5f;
constexpr float kLengthFactorMax = 4.0f;
constexpr float kUserSteer = 0.75f;
constexpr float kUserAcrossMin = 0.25f;
constexpr float kUserAcrossMax = 0.75f;
constexpr float kUserRecentre = 0.25f;
// Lanes tried in this order when the player's own lane fails the edge test.
constexpr float kEdgeAcrossFallbacks[] = {0.1f, 0.9f};
constexpr float kEdgeSlack = 0.001f;
constexpr uint32_t kLeapRayMask = 0x60000001;
constexpr float kLandingAnimLead = 0.2f;  // seconds before landing the landing clip starts
constexpr float kLandingShakeLead = 0.15f;
constexpr uint32_t kLandingShake = 0x0F6BE8C3;
constexpr uint32_t kFlattenShake = 0x1D929A70;
constexpr uint32_t kLandingEffect = 2;
constexpr uint32_t kGrumboloHitEffect = 14; // "EffectEvent_RevengeHit_Grumbolo"
constexpr float kFlattenStrength = 10.0f;
constexpr float kComingDown = 0.1f;
constexpr float kCameraSpringStiffness = 0.2f;
constexpr float kCameraSpringResponse = 0.5f;
constexpr float kFrogsEpsilon = 1.1920929e-7f;
constexpr float kFrogsDebugRadius = 2.0f;

// A missing waypoint counts as unmarked.
bool Marked(const NavWaypoint* waypoint) { return waypoint != nullptr && (waypoint->m_uiFlags & Revenge_Frogs::kWaypointNoLanding) != 0; }

bool Finite(const KoVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Null both when the line returns no segment and when the segment has no link, so callers need a
// single check.
const NavWaypointLink* LinkOf(const NavRacingLine& line, int seg)
{
    const Viff::NavData::NavRacingLineSeg* s = line.GetSegment(static_cast<unsigned>(seg));
    return s != nullptr ? s->m_pLink.get() : nullptr;
}

KoVector3 AxisOf(const KoMatrix44& m, int row)
{
    const KoVector4 r = row == 0 ? m.GetRowX() : row == 1 ? m.GetRowY() : m.GetRowZ();
    return KoVector3(r.x, r.y, r.z);
}

} // namespace

// The height grows with the square of the distance: ms_fLeapHeightMin at kMinJumpDist, a quarter
// of the range above it at the midpoint, ms_fLeapHeightMax at kMaxJumpDist. The distance is not
// clamped, so a leap longer than kMaxJumpDist goes above the maximum. The result is used as a
// Bezier control point, so the racer does not rise to the full value.
float Revenge_Frogs::GetLeapHeight(float distance)
{
    const float f = (distance - kMinJumpDist) / (kMaxJumpDist - kMinJumpDist);
    return ms_fLeapHeightMin + (ms_fLeapHeightMax - ms_fLeapHeightMin) * f * f;
}

// The curve passes through p[0] at t = 0 and p[2] at t = 1. p[1] only pulls it, with a weight of
// 0.5 at t = 0.5.
KoVector3 Revenge_Frogs::GetQuadraticBezierPtV(const KoVector3 p[3], float t)
{
    const float s = 1.0f - t;
    return p[0] * (s * s) + p[1] * (2.0f * t * s) + p[2] * (t * t);
}

float Revenge_Frogs::GetQuadraticBezierPtF(const float p[3], float t)
{
    const float s = 1.0f - t;
    return p[0] * s * s + 2.0f * p[1] * t * s + p[2] * t * t;
}

// A 150 m leap takes 1.5 times ms_fTargetLeapDuration. The minimum is applied last, so it wins
// over a small length factor.
float Revenge_Frogs::LeapDurationFor(float distance)
{
    const float j = std::clamp(distance / kNormalLength, kLengthFactorMin, kLengthFactorMax);
    return std::max(ms_fTargetLeapDuration * j, ms_fTargetLeapDurationMin);
}

// Puts the leap state back to standing still at the racer's present place. It reads the tracker's
// current location, so the racing line has to be settled before the call.
void Revenge_Frogs::ResetLeaps()
{
    Racer& owner = *m_pParentRacer;
    m_leaps[0] = FrogLeap{};
    m_leaps[1] = FrogLeap{};
    // GetNextLeapTarget starts from the end point of m_leaps[1], so the racer's place is written
    // there; otherwise the first leap would start from a default position.
    m_leaps[1].m_vPostions[2] = owner.m_vPosition;
    m_leaps[1].m_vUpVecs[2] = AxisOf(owner.GetWorldTransform(), 1);
    m_leaps[1].m_qLeapOri = owner.m_qRotation;
    m_vLeapPosCurr = m_leaps[0].m_vPostions[0];
    m_vLeapUpCurr = m_leaps[0].m_vUpVecs[0];
    m_fvLeapTimer = KoFloatInVec(0.0f);
    m_eState = kWaiting;
    m_fUserAcrossTrack = 0.5f;
    m_bStraightLerpJump = false;
    if (const NavRacingLineTracker* tracker = owner.GetRacingLineTracker(); tracker != nullptr) {
        m_navLocOrigin = tracker->m_locationCurrent;
        m_navLocStart = tracker->m_locationCurrent;
        m_navLocTarget = tracker->m_locationCurrent;
    }
    m_fDistDownTrackNow = 0.0f;
    m_fDistDownTrackNext = 0.0f;
    m_uiFailCounter = 0;
    m_uiFailCounterB = 0;
    m_fRacingLineOffset = 0.0f;
    m_targetMat = KoMatrix33Constants::g_IDENTITY;
}

void Revenge_Frogs::Create(Racer* owner)
{
    // The base runs first, and ResetLeaps is skipped for a null owner because it dereferences
    // m_pParentRacer.
    Revenge_Base::Create(owner);
    if (owner != nullptr)
        ResetLeaps();
    m_uiInvulnFlag = kFrogsInvulnerability;
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kFrogsLoopSound, false);
    m_CameraOffsets.fMinDist = kFrogsCameraMinDist;
}

// Besides the base's reasons, the ending is held back while other racers are active and the
// vehicle's rails catch-up is valid. SetDurations asks this too, and then leaves a leap at full
// length even if it outlasts the move.
bool Revenge_Frogs::RestrictEnding()
{
    if (Revenge_Base::RestrictEnding())
        return true;
    const RaceManager* race = RaceManager::s_pInstance;
    const Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr;
    return race != nullptr && race->GetNumActiveRacers() > 1 && vehicle != nullptr &&
           vehicle->IsRailsAutopilotCatchUpValid();
}

// Without a collision world the answer is false, which GetNextLeapTarget turns into a straight
// leap.
bool Revenge_Frogs::RayCheckLeap(const KoVector3& start, const KoVector3& end, const KoVector3& up, float height) const
{
    if (g_pCollisionWorld == nullptr)
        return false;
    const KoVector3 apex = end + up * height;
    EmCollisionRayCastResult result;
    return g_pCollisionWorld->RayCast(result, m_pParentRacer->m_vPosition, apex - start, kLeapRayMask);
}

// Turns the segment found by distance into one to land on, or -1 if there is none. An unmarked
// start keeps the segment, and a marked start with an unmarked end moves on to the next one. When
// both ends are marked, the stretch is searched both ways. Only a segment with both ends unmarked
// clears m_bStraightLerpJump, and that is what lets the caller run its edge test.
int Revenge_Frogs::FindLandingSegment(int seg, const KoVector3& position)
{
    const NavRacingLine& line = *m_navLocTarget.m_pRacingLine;
    const NavWaypointLink* link = LinkOf(line, seg);
    if (link == nullptr)
        return -1;
    m_bStraightLerpJump = true;
    const bool fromMarked = Marked(link->m_pFrom.get());
    const bool toMarked = Marked(link->m_pTo.get());
    if (!fromMarked) {
        if (!toMarked)
            m_bStraightLerpJump = false;
        return seg;
    }
    if (!toMarked)
        return line.GetNext(seg);
    // In a marked stretch: the nearest unmarked segment before it (never the
    // owner's own) or after it. Each search gives up after a lap.
    const NavRacingLineTracker* tracker = m_pParentRacer->GetRacingLineTracker();
    // With no tracker this is -1, so the backward search is then limited only by the lap count and
    // by reaching seg again.
    const int own = tracker != nullptr ? static_cast<int>(tracker->m_locationCurrent.m_uiSeg) : -1;
    int before = -1;
    for (int s = line.GetPrev(seg), n = 0; n < line.m_iSegments && s != own && s != seg; s = line.GetPrev(s), ++n) {
        const NavWaypointLink* l = LinkOf(line, s);
        if (l != nullptr && !Marked(l->m_pFrom.get())) {
            before = s;
            break;
        }
    }
    int after = -1;
    for (int s = line.GetNext(seg), n = 0; n < line.m_iSegments && s != seg; s = line.GetNext(s), ++n) {
        const NavWaypointLink* l = LinkOf(line, s);
        if (l != nullptr && !Marked(l->m_pFrom.get())) {
            after = s;
            break;
        }
    }
    if (before >= 0) {
        const float toBefore = (position - LinkOf(line, before)->m_pFrom->m_vPos.Get()).GetLength().v;
        const NavWaypointLink* next = after >= 0 ? LinkOf(line, after) : nullptr;
        // With no segment after the stretch, the distance becomes the largest float, so the one
        // before wins if it is far enough away.
        const float toAfter = next != nullptr && next->m_pTo.get() != nullptr
                                  ? (position - next->m_pTo->m_vPos.Get()).GetLength().v
                                  : std::numeric_limits<float>::max();
        // Landing before the stretch has to be both nearer and more than kMinJumpDist away.
        // Otherwise the segment after it is returned, which is -1 if that search found nothing.
        if (toBefore < toAfter && toBefore > kMinJumpDist)
            return before;
    }
    return after;
}

// Walks the segments strictly between the start and the landing and fails at the first one out of
// range. Neighbouring segments leave nothing to test and pass. Segments without a link are
// skipped, and the step count ends the walk after a lap if the landing is not met.
bool Revenge_Frogs::CrossesInsideEdges(int landing, float across)
{
    const NavRacingLine& line = *m_navLocTarget.m_pRacingLine;
    const KoVector3 start = m_navLocStart.m_vWorldPos;
    const KoVector3 end = LinkOf(line, landing)->GetPositionOnSurface(across, nullptr, nullptr);
    const KoVector3 d = end - start;
    int n = 0;
    for (int s = line.GetNext(static_cast<int>(m_navLocStart.m_uiSeg)); s != landing && n < line.m_iSegments;
         s = line.GetNext(s), ++n) {
        const NavWaypointLink* link = LinkOf(line, s);
        if (link == nullptr)
            continue;
        // Where the line meets the edge-to-edge line, on the ground plane.
        const KoVector3 left = link->m_vLeft.Get();
        const KoVector3 e = link->m_vRight.Get() - left;
        const float denom = d.x * e.z - d.z * e.x;
        const KoVector3 w = left - start;
        const float u = denom != 0.0f ? (w.z * d.x - w.x * d.z) / denom : -1.0f;
        // The negated form also rejects a NaN, which a plain out-of-range test would let through.
        // Parallel lines arrive here as -1 and fail as well.
        if (!(u >= -kEdgeSlack && u <= 1.0f + kEdgeSlack)) {
            ++m_uiFailCounterB;
            return false;
        }
    }
    return true;
}

// Looks for a landing about `distance` down the line from m_navLocStart. False asks the caller to
// try a shorter distance. `position` comes in as the previous landing and is written only on
// success, so a failed try leaves it intact for the next one. `across` may be replaced by a
// fallback lane, and since the caller passes m_fUserAcrossTrack, that lane carries over into later
// leaps.
bool Revenge_Frogs::GetLandingPointOnDrivable(float distance, float& across, KoVector3& position, KoVector3& forward,
                                              KoVector3& up, KoVector3& right)
{
    Racer& owner = *m_pParentRacer;
    NavRacingLineTracker* tracker = owner.GetRacingLineTracker();
    if (tracker == nullptr)
        return false;
    tracker->GetPointDownRacingLine(distance, &m_navLocTarget, &m_fRacingLineOffset, &m_navLocStart, false);
    if (tracker->m_locationCurrent.m_pRacingLine == nullptr)
        return false;
    // The leap is planned along the line the racer is on now. If the walk ended on another line,
    // the racer is sent a respot message and this try fails.
    if (m_navLocTarget.m_pRacingLine != tracker->m_locationCurrent.m_pRacingLine) {
        MessageManager::Send(MSG_RESPOT, &owner, &owner, 0, 1);
        return false;
    }
    const int landing = FindLandingSegment(static_cast<int>(m_navLocTarget.m_uiSeg), position);
    // True here ends the caller's search with position and axes unchanged. The caller's minimum
    // distance check then decides whether to look again.
    if (landing < 0)
        return true;
    // The edge test is run only from a start between the track edges and for a landing clear of
    // marked waypoints.
    if (m_navLocStart.m_fAcrossSeg >= 0.0f && m_navLocStart.m_fAcrossSeg <= 1.0f && !m_bStraightLerpJump) {
        bool passed = CrossesInsideEdges(landing, across);
        for (const float fallback : kEdgeAcrossFallbacks) {
            if (passed)
                break;
            if (CrossesInsideEdges(landing, fallback)) {
                across = fallback;
                passed = true;
            }
        }
        if (!passed) {
            ++m_uiFailCounter;
            return false;
        }
    }
    const NavWaypointLink* link = LinkOf(*m_navLocTarget.m_pRacingLine, landing);
    const KoVector3 surface = link->GetPositionOnSurface(across, nullptr, nullptr);
    // FindLandingSegment may have chosen another segment, so the target is walked again using the
    // straight distance to the chosen surface point. Position and up are then read from that
    // target.
    if ((surface - position).GetLengthSquared().v > 0.0f)
        tracker->GetPointDownRacingLine((surface - position).GetLength().v, &m_navLocTarget, &m_fRacingLineOffset,
                                        &m_navLocStart, false);
    position = m_navLocTarget.GetPositionOnRacinglineSurface(across, &up);
    forward = link->m_vFromToNormal.Get();
    right = up.CrossProduct(forward);
    return true;
}

// Plans the leap that follows the current m_leaps[1], then shifts the pair so that the old plan
// becomes the leap to fly. Without a tracker it returns before the shift and both leaps stay as
// they were.
bool Revenge_Frogs::GetNextLeapTarget()
{
    Racer& owner = *m_pParentRacer;
    RevengeInput input;
    GetRevengeInput(&input);
    // The lane is clamped and then drawn a quarter of the way back to the middle. From 0.5 with
    // full steer of 1, 1.25 is clamped to 0.75 and ends at 0.6875; with the stick released, the
    // next leap uses about 0.64.
    const float c = std::clamp(m_fUserAcrossTrack + kUserSteer * input.fLR, kUserAcrossMin, kUserAcrossMax);
    m_fUserAcrossTrack = c + kUserRecentre * (0.5f - c);

    KoVector3 position = m_leaps[1].m_vPostions[2];
    const KoMatrix44& world = owner.GetWorldTransform();
    KoVector3 right = AxisOf(world, 0);
    KoVector3 up = AxisOf(world, 1);
    KoVector3 forward = AxisOf(world, 2);
    // A new leap starts where the last planned one ends, so this copy has to come before the
    // search overwrites m_navLocTarget.
    m_navLocStart = m_navLocTarget;
    NavRacingLineTracker* tracker = owner.GetRacingLineTracker();
    if (tracker == nullptr)
        return true;

    float distance = kLeapSearch[0];
    // Stops at the first distance that works. If all three fail, distance is left at 33 and
    // position is still the previous landing.
    for (const float d : kLeapSearch) {
        distance = d;
        if (GetLandingPointOnDrivable(d, m_fUserAcrossTrack, position, forward, up, right))
            break;
    }
    // Replaces the value FindLandingSegment left behind, which was needed only during the search.
    m_bStraightLerpJump = !RayCheckLeap(m_leaps[1].m_vPostions[2], position, up, GetLeapHeight(distance));
    // Too short a hop is planned again from the target just found, at 66% of the distance: 100 m
    // becomes 66 m, 33 m becomes about 21.8 m. The result of this second search is not checked.
    if ((position - m_navLocStart.GetWorldPosInTrackSpace()).GetLength().v < kMinJumpDist) {
        m_navLocStart = m_navLocTarget;
        distance *= kShortenedSearch;
        DebugTTYPrint(tty::kGame, "TargetDist %2.2f\n", static_cast<double>(distance));
        GetLandingPointOnDrivable(distance, m_fUserAcrossTrack, position, forward, up, right);
    }
    // Distances shift along with the leaps: Now belongs to m_leaps[0] and is what SetDurations
    // reads, Next belongs to the leap just planned.
    m_fDistDownTrackNow = m_fDistDownTrackNext;
    m_fDistDownTrackNext = (m_navLocTarget.m_vWorldPos - m_navLocStart.m_vWorldPos).GetLength().v;

    m_leaps[0] = m_leaps[1];
    FrogLeap& next = m_leaps[1];
    const KoVector3 from = m_leaps[0].m_vPostions[2];
    const float fromAcross = m_leaps[0].m_fLeapAcross[2];
    next.m_fLeapAcross[0] = fromAcross;
    next.m_fLeapAcross[1] = 0.5f * (fromAcross + m_fUserAcrossTrack);
    next.m_fLeapAcross[2] = m_fUserAcrossTrack;
    next.m_vPostions[0] = from;
    // With the control point halfway, the curve is a straight line at even speed: from 0 to 10
    // with 5 in the middle, t = 0.25 gives 2.5. The arc comes from the up vectors alone.
    next.m_vPostions[1] = (from + position) * 0.5f;
    next.m_vPostions[2] = position;
    next.m_vUpVecs[0] = m_leaps[0].m_vUpVecs[2];
    // The middle up vector carries the leap height while the end ones are plain axes. With aligned
    // unit axes and a height of 10, the offset at mid-flight is 0.25 + 5 + 0.25 = 5.5.
    next.m_vUpVecs[1] = up * GetLeapHeight(m_fDistDownTrackNext);
    next.m_vUpVecs[2] = up;

    // The flight turns the racer from this rotation to the one stored in m_leaps[1], so the
    // planned leap's orientation is also the one held on landing from m_leaps[0].
    m_leaps[0].m_qLeapOri = owner.m_qRotation;
    // With no distance to cover, the present orientation is kept. Otherwise a basis is built from
    // the track's side and the up axis at the take-off point of the planned leap, with y
    // recomputed so the three axes are perpendicular.
    if ((position - from).GetLengthSquared().v > 0.0f) {
        KoVector3 side;
        m_navLocStart.GetTrackSide(&side);
        const KoVector3 landingUp = m_leaps[0].m_vUpVecs[2];
        const KoVector3 x = side.GetNormalised();
        const KoVector3 z = x.CrossProduct(landingUp).GetNormalised();
        m_targetMat = KoMatrix33(x, z.CrossProduct(x), z);
        next.m_qLeapOri.Ctor(m_targetMat);
    } else {
        next.m_qLeapOri = m_leaps[0].m_qLeapOri;
    }
    // UpdateLeap measures its way along the racing line from here, so the location is frozen at
    // planning time while the tracker moves on.
    m_navLocOrigin = tracker->m_locationCurrent;
    return true;
}

// Sets leap and wait times for m_leaps[0], so it has to follow GetNextLeapTarget. False means too
// little of the move is left for another leap; LandLeap then ends the move.
bool Revenge_Frogs::SetDurations()
{
    m_fvLeapDuration = KoFloatInVec(LeapDurationFor(m_fDistDownTrackNow));
    const float j = std::clamp(m_fDistDownTrackNow / kNormalLength, kLengthFactorMin, kLengthFactorMax);
    m_fvWaitDuration = KoFloatInVec(std::max(ms_fTargetLeapWait * j, ms_fTargetLeapWaitMin));
    const RevengeManager* manager = GetManager();
    if (manager == nullptr)
        return true;
    const float remaining = manager->m_fvRevengeDuration.v - manager->m_fvRevengeTimer.v;
    const float total = m_fvLeapDuration.v + m_fvWaitDuration.v;
    if (total <= remaining || RestrictEnding())
        return true;
    if (remaining < ms_fTargetLeapDurationMin)
        return false;
    // Shrinks both times by one factor so they finish two logic steps before the move does. With a
    // 1.5 s leap, a 0.5 s wait, 1 s left and a 1/60 s step, the factor is about 0.483, giving
    // 0.725 s and 0.242 s.
    const float scale = (remaining - 2.0f * GameTime::ms_fLogicTime.v) / total;
    m_fvLeapDuration = KoFloatInVec(m_fvLeapDuration.v * scale);
    m_fvWaitDuration = KoFloatInVec(m_fvWaitDuration.v * scale);
    return true;
}

// Needs the times from SetDurations. The clip covers wait and leap together, which is why their
// sum is used. A long leap keeps its clip's own speed and goes on through the in-air and landing
// states.
void Revenge_Frogs::SelectLeapAnimation()
{
    const float total = m_fvLeapDuration.v + m_fvWaitDuration.v;
    if (total > ms_fLeapAnimLengthThreshold) {
        SetAnimState(kAnimLongLeap);
    } else {
        // For instance, 60 frames over 0.8 s give a speed of 1.25.
        SetAnimState(kAnimShortLeap);
        // The short clip at 60 frames a second fills the leap.
        SetAnimSpeedOverride(ms_fLeapAnimFrames / 60.0f / total);
    }
    SetAnimRestart();
}

// Alternates between waiting and leaping. The timer restarts from zero at each change, and flight
// begins on the update after the wait runs out. LandLeap makes the change back.
void Revenge_Frogs::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_eState == kLeaping) {
        UpdateLeap(dt);
    } else {
        m_fvLeapTimer = KoFloatInVec(m_fvLeapTimer.v + dt.v);
        if (m_fvLeapTimer.v > m_fvWaitDuration.v) {
            m_fvLeapTimer = KoFloatInVec(0.0f);
            m_eState = kLeaping;
        }
    }
    PlaceSoundAtOwner(m_pRevengeLoop);
}

// Moves the racer one step along m_leaps[0]. The old position is kept first because speed,
// velocity and direction are all worked out afterwards from the distance moved, on a landing step
// as well.
void Revenge_Frogs::UpdateLeap(const KoFloatInVec& dt)
{
    Racer& owner = *m_pParentRacer;
    const KoVector3 previous = owner.m_vPosition;
    m_fvLeapTimer = KoFloatInVec(m_fvLeapTimer.v + dt.v);
    if (m_fvLeapTimer.v > m_fvLeapDuration.v) {
        LandLeap();
    } else {
        const float duration = m_fvLeapDuration.v;
        const float left = duration - m_fvLeapTimer.v;
        // A leap with no duration goes straight to its end instead of dividing by zero.
        const float t = duration > 0.0f ? std::clamp(m_fvLeapTimer.v / duration, 0.0f, 1.0f) : 1.0f;
        const uint32_t anim = GetAnimState();
        // Only the long-leap states change to the landing clip here; the short clip already spans
        // the whole leap.
        if ((anim == kAnimLongLeap || anim == kAnimInAir) && left <= kLandingAnimLead && anim != kAnimLanding) {
            SetAnimState(kAnimLanding);
            SetAnimRestart();
        }
        if (left < kLandingShakeLead)
            BKTCameraManager::ShakeCamera(&owner, kLandingShake, false);
        const FrogLeap& leap = m_leaps[0];
        KoQuaternion q;
        leap.m_qLeapOri.SafeNormalisedLerp(m_leaps[1].m_qLeapOri, KoFloatInVec(t), q);
        m_vLeapUpCurr = GetQuadraticBezierPtV(leap.m_vUpVecs, t);
        if (m_bStraightLerpJump) {
            m_vLeapPosCurr = GetQuadraticBezierPtV(leap.m_vPostions, t);
        } else if (NavRacingLineTracker* tracker = owner.GetRacingLineTracker(); tracker != nullptr) {
            // Off the straight path, the leap's straight length is walked along the racing line,
            // so the racer follows bends while the lane blends from start to landing.
            const float along = (leap.m_vPostions[2] - leap.m_vPostions[0]).GetLength().v * t;
            NavRacingLineLocation at;
            tracker->GetPointDownRacingLine(along, &at, &m_fRacingLineOffset, &m_navLocOrigin, false);
            KoVector3 normal;
            m_vLeapPosCurr = at.GetPositionOnRacinglineSurface(GetQuadraticBezierPtF(leap.m_fLeapAcross, t), &normal);
        }
        owner.SetPosition(m_vLeapPosCurr + m_vLeapUpCurr);
        owner.m_qRotation = q;
        owner.m_bWorldTransformDirty = true;
    }
    const KoVector3 v = owner.m_vPosition - previous;
    const float dtStep = GameTime::ms_fLogicTime.v;
    const KoVector3 velocity = v * (1.0f / dtStep);
    // A zero time step would make the velocity infinite or NaN, so such a value is replaced by
    // zero.
    owner.m_vLinearVelocity = Finite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
    const float length = v.GetLength().v;
    if (length > 0.0f) {
        // m_fSpeed is metres per logic step, not per second. A step of 1 m at 1/60 s stores 1
        // here, while the velocity is 60 m/s.
        owner.m_fSpeed = KoFloatInVec(length);
        owner.m_fSpeedMPH = KoFloatInVec(length / dtStep * Racer::kMphPerMetrePerSecond);
        owner.m_vTravelDirection = v * (1.0f / length);
    } else {
        owner.m_fSpeed = KoFloatInVec(0.0f);
        owner.m_fSpeedMPH = KoFloatInVec(0.0f);
        // Without movement there is no direction to normalise, so the racer's forward axis stands
        // in.
        owner.m_vTravelDirection = AxisOf(owner.GetWorldTransform(), 2);
    }
}

// The timer has run past the end, so the racer is snapped to the exact landing pose. This has to
// precede the planning, which overwrites m_leaps[0] and takes the racer's rotation as the start of
// the next leap.
void Revenge_Frogs::LandLeap()
{
    Racer& owner = *m_pParentRacer;
    m_fvLeapTimer = KoFloatInVec(0.0f);
    m_eState = kWaiting;
    m_vLeapPosCurr = m_leaps[0].m_vPostions[2];
    m_vLeapUpCurr = m_leaps[0].m_vUpVecs[2];
    owner.SetPosition(m_vLeapPosCurr + m_vLeapUpCurr);
    owner.m_qRotation = m_leaps[1].m_qLeapOri;
    owner.m_bWorldTransformDirty = true;

    GetNextLeapTarget();
    if (SetDurations())
        SelectLeapAnimation();
    else if (RevengeManager* manager = GetManager(); manager != nullptr)
        manager->ForceEndRevengePlaying();

    WorldEffectParamData_Positioned landing;
    landing.m_fTime = 0.0f;
    landing.m_pNearestWaypoint = owner.GetCurrentToWaypoint();
    landing.m_rvPos = owner.m_vPosition;
    landing.m_rqRot = owner.m_qRotation;
    WorldEffectManager::Instance().SpawnEffect(kLandingEffect, &landing);
    // The counters cover the planning of a single landing.
    m_uiFailCounter = 0;
    m_uiFailCounterB = 0;
}

// Lines the vehicle's travel and base transforms up with the leap's direction of travel. A zero
// direction or step gives no usable basis, so the old transforms are kept.
void Revenge_Frogs::RevengePostPhysicsUpdate()
{
    Racer& owner = *m_pParentRacer;
    Vehicle* vehicle = owner.m_pVehicle;
    const KoVector3 forward = owner.m_vTravelDirection;
    const KoVector3 step = owner.m_vLinearVelocity * GameTime::ms_fLogicTime.v;
    if (vehicle == nullptr || forward.GetLengthSquared().v == 0.0f || step.GetLengthSquared().v == 0.0f)
        return;
    const KoVector3 up = AxisOf(owner.GetWorldTransform(), 1);
    const KoVector3 x = up.CrossProduct(forward);
    KoMatrix44 m;
    m.GetRowX() = KoVector4(x, 0.0f);
    m.GetRowY() = KoVector4(forward.CrossProduct(x), 0.0f);
    m.GetRowZ() = KoVector4(forward, 0.0f);
    m.GetRowW() = KoVector4(owner.m_vPosition, 1.0f);
    vehicle->m_mTravelTransform = m;
    vehicle->m_mBaseTransform = m;
}

void Revenge_Frogs::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer& owner = *m_pParentRacer;
    if (owner.m_pVehicle != nullptr)
        owner.m_pVehicle->m_bEnableTyreMarks = false;
    SetBoostAndSurfaceEffects(false);
    if (owner.m_pControl != nullptr)
        owner.m_pControl->m_ControlData.m_bDriftingEnabled = false;
    // OnEndRevenge restores a speed only if this is above zero, so nothing is restored unless
    // OnBeginRevenge has set it.
    m_StartSpeed = KoFloatInVec(0.0f);
}

void Revenge_Frogs::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    Racer& owner = *m_pParentRacer;
    NavRacingLineTracker* tracker = owner.GetRacingLineTracker();
    if (tracker != nullptr && tracker->m_pFixedRacingLine == nullptr) {
        tracker->SetFixedRacingLine(tracker->GetBestValidRacingLine());
        // Remembers that the move pinned the line, so a line fixed beforehand is left alone at the
        // end.
        m_bFixedRacingLine = true;
    }
    // The leaps are planned from where the racer is on its line now: a line
    // just chosen has no place on it until the tracker is updated.
    if (tracker != nullptr && tracker->m_locationCurrent.m_pRacingLine == nullptr)
        tracker->UpdatePosition(owner.m_vPosition);
    ResetLeaps();
    const float across = tracker != nullptr ? tracker->m_locationCurrent.m_fAcrossSeg : 0.5f;
    const KoVector3 up = AxisOf(owner.GetWorldTransform(), 1);
    for (int i = 0; i < 3; ++i) {
        m_leaps[1].m_fLeapAcross[i] = across;
        m_leaps[1].m_vPostions[i] = owner.m_vPosition;
        m_leaps[1].m_vUpVecs[i] = up;
    }
    // The first call plans the opening leap into m_leaps[1]; the second moves it to m_leaps[0] and
    // plans its successor. With one call the racer would fly the standing leap set up above.
    GetNextLeapTarget();
    GetNextLeapTarget();
    SetDurations();
    for (float& a : m_leaps[0].m_fLeapAcross)
        a = across; // the first leap keeps its lane
    SelectLeapAnimation();
    // Top speed in metres per logic step, handed to the racer when the leaping ends.
    if (owner.m_pVehicle != nullptr)
        m_StartSpeed = KoFloatInVec(owner.m_pVehicle->GetMaxSpeedMps() * GameTime::ms_fLogicTime.v);
    owner.ImpedeVelocity(KoFloatInVec(0.0f));
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&owner); camera != nullptr) {
        // The camera's own spring values are saved before being replaced, for OnEndRevenge to put
        // back.
        m_fSpringStf = camera->m_fSpringStiffness;
        m_fSpringRes = camera->m_fSpringResponce;
        camera->m_fSpringStiffness = kCameraSpringStiffness;
        camera->m_fSpringResponce = kCameraSpringResponse;
    }
    if (owner.m_pVehicle != nullptr)
        owner.m_pVehicle->StartRailsMode(Vehicle::RM_STATIC);
    StartLoopSound(m_pRevengeLoop);
}

// Contacts count only while the move is playing and the racer is in the air; a touch during the
// wait does nothing here.
void Revenge_Frogs::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying || m_eState != kLeaping)
        return;
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr)
        return;
    Racer& owner = *m_pParentRacer;
    // The dot product tells rising from falling. With an offset of (0, 5, 0), a direction of (0,
    // -0.5, 0.87) gives -2.5 and flattens, while (0, 0.5, 0.87) gives 2.5 and spins the other
    // racer out. Level flight gives about 0 and flattens.
    if (m_vLeapUpCurr.DotProduct(owner.m_vTravelDirection).v < kComingDown) {
        other->FlattenRacer(true, owner.m_vPosition, KoFloatInVec(kFlattenStrength));
        BKTCameraManager::ShakeCamera(other, kFlattenShake, true);
        if (RacerEffectEvent* hit = other->m_effectEvents[kGrumboloHitEffect]; hit != nullptr)
            hit->Begin(false);
    } else {
        other->SpinOut(true);
    }
    MessageManager::Send(MSG_HIT_BY_REVENGE, &owner, other, 0, 1);
}

// Swaps models and chains clips as animation states start and end.
void Revenge_Frogs::AnimationStateChanged(uint32_t state, bool started)
{
    RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent;
    switch (state) {
    case 0:
        if (render == nullptr)
            break;
        if (started) {
            render->EnableObject(RacerRenderComponent::kRevengeModel, 0);
        } else {
            // The end of state 0 hides both models; the vehicle shows again when state 1 starts.
            ShowModels(RacerRenderComponent::kVehicleModel, false);
            render->DisableObject(RacerRenderComponent::kRevengeModel, 0);
        }
        break;
    case 1:
        if (started)
            ShowModels(RacerRenderComponent::kVehicleModel, true);
        break;
    case kAnimLongLeap:
        // The long clip may finish before the landing, so the in-air state fills the gap until
        // UpdateLeap starts the landing clip.
        if (!started) {
            SetAnimState(kAnimInAir);
            SetAnimRestart();
        }
        break;
    case kAnimInAir:
        ClearAnimSpeedOverride();
        break;
    case kAnimLanding:
    case kAnimShortLeap:
        // Cleared at the end only, since clearing at the start could drop the speed
        // SelectLeapAnimation has just set.
        if (!started)
            ClearAnimSpeedOverride();
        break;
    default:
        break;
    }
}

// Hands the racer back to normal driving: speed along its forward axis, camera springs, rails
// mode, sound, collision objects and racing line.
void Revenge_Frogs::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    Racer& owner = *m_pParentRacer;
    if (m_StartSpeed.v > kFrogsEpsilon) {
        owner.m_fSpeed = m_StartSpeed;
        // The stored speed is per logic step, so it is divided by the step time to get metres per
        // second before the conversion.
        owner.m_fSpeedMPH = KoFloatInVec(m_StartSpeed.v / GameTime::ms_fLogicTime.v * Racer::kMphPerMetrePerSecond);
        const KoVector3 velocity = AxisOf(owner.GetWorldTransform(), 2) * (m_StartSpeed.v / GameTime::ms_fLogicTime.v);
        owner.m_vLinearVelocity = Finite(velocity) ? velocity : KoVector3(0.0f, 0.0f, 0.0f);
    }
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&owner); camera != nullptr) {
        camera->m_fSpringStiffness = m_fSpringStf;
        camera->m_fSpringResponce = m_fSpringRes;
    }
    if (owner.m_pVehicle != nullptr)
        owner.m_pVehicle->StopRailsMode();
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    ClearAnimSpeedOverride();
    owner.SetEmCollisionObjectActiveFlag(Hash("MAIN_REVENGE"), false);
    owner.SetEmCollisionObjectActiveFlag(Hash("MAIN"), true);
    owner.SetEmCollisionObjectActiveFlag(Hash("MAIN_RACER"), true);
    // Only a line the move pinned is released.
    if (m_bFixedRacingLine) {
        if (NavRacingLineTracker* tracker = owner.GetRacingLineTracker(); tracker != nullptr)
            tracker->SetFixedRacingLine(nullptr);
        m_bFixedRacingLine = false;
    }
}

// Undoes what OnBeginCutscene switched off. The vehicle is shown here as well, in case the
// animation states left it hidden.
void Revenge_Frogs::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer& owner = *m_pParentRacer;
    if (owner.m_pVehicle != nullptr)
        owner.m_pVehicle->m_bEnableTyreMarks = true;
    SetBoostAndSurfaceEffects(true);
    if (owner.m_pControl != nullptr)
        owner.m_pControl->m_ControlData.m_bDriftingEnabled = true;
    ShowModels(RacerRenderComponent::kVehicleModel, true);
}

// The sphere marks the tracker's position, which can differ from the racer's own while it is in
// the air.
void Revenge_Frogs::DebugRender()
{
    const NavRacingLineTracker* tracker = m_pParentRacer->GetRacingLineTracker();
    if (tracker == nullptr)
        return;
    const KoVector3 at = tracker->GetWorldPos();
    Debug_DrawSphere3d(at.x, at.y, at.z, kFrogsDebugRadius, 0xFFFFFFFFu);
}
