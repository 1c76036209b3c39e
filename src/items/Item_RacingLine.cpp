/*
 * Steers four kinds of item along the track's racing line by writing velocity, speed and rotation
 * directly instead of applying forces. Each movement reads the last velocity as a step over dt,
 * finds a point further down the line, blends the heading toward it and stores a new velocity. The
 * homing missile method stops there and leaves the position alone, while the other three also
 * record the old position, move the item and turn it. The blimp and the ball then pace themselves
 * against a racer, and the bullet leaves the line once it has a target racer.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/maths/KoTrigLookup.h"
#include "framework/GameTime.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/Item.h"
#include "items/ItemMotionMaths.h"
#include "items/gadgets/LeadingRacer.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "engine/debug/KoDebugPrims.h"
#include "racer/Racer.h"
#include "racer/services/RacerToolServices.h"
#include "resources/setup/ItemSetup.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/RaceSwitches.h"

// The movements that steer along the racing line rather than by physics.

namespace {

using namespace ItemMotion;
using Viff::NavData::NavRacingLine;
using Viff::NavData::NavRacingLineSeg;
using Viff::NavData::NavTrackMarker;

constexpr float kSteerShare = 0.1f;        // share of the turn toward the racing line taken per step

// The blimp.
constexpr int kBlimpSegsAhead = 2;       // segments ahead of its own it heads for
constexpr int kLeaderSegsAhead = 4;      // segments ahead of the leader it keeps to
constexpr float kBlimpTurnBase = 0.985f;
constexpr float kBlimpTurnGain = 0.01f;
constexpr float kCatchUpNear = 5.0f;     // metres from the leader's point where catching up starts
constexpr float kCatchUpRange = 40.0f;   // metres over which it reaches full catch-up
constexpr float kBehindCos = -0.5f;
constexpr float kAheadCos = 0.1f;
constexpr float kBehindBoost = 0.9f;
constexpr float kAheadBoost = 1.1f;
constexpr float kBehindMinStep = 20.0f;  // a step no longer than this is not stretched to catch up
constexpr float kAheadMaxStep = 60.0f;   // nor one this long

// The assist ball.
constexpr float kJumpMarkerSlack = 0.025f;   // progress beyond the jump's ends before it is dropped
constexpr float kGravity = -19.6f;
constexpr float kShortJump = 60.0f;          // metres between a jump's markers
constexpr float kShortJumpGravity = 2.5f;
constexpr float kLongJumpGravity = 1.75f;
constexpr float kBallLookMin = 20.0f;
constexpr float kBallLookMax = 80.0f;
constexpr float kBallWeaveRate = 0.25f;      // weaves a second
constexpr float kBallWeaveBase = 0.8f;
constexpr float kBallTurnRate = 2.0f;        // share of the turn a second
constexpr float kBallMinGap = 3.0f;          // metres from the launcher
constexpr float kBallCrowdedSpeed = 0.66f;
constexpr float kBallChaseNear = 5.0f;
constexpr float kBallChaseRange = 30.0f;
constexpr float kBallBehindCos = -0.3f;
constexpr float kBallAheadCos = 0.1f;
constexpr float kBallBehindSlow = 0.15f;
constexpr float kBallAheadFast = 0.55f;
constexpr float kBallGroundlessSteps = 32.0f; // steps without ground before a ball goes
constexpr float kBallArcShare = 0.1f;

// The bullet.
constexpr float kBulletLookAhead = 20.0f;
constexpr float kBulletTurnRate = 3.0f;   // share of the turn a second
constexpr float kBulletSink = 0.25f;      // fall without ground, over dt²
constexpr float kBulletTargetShare = 0.25f;

// The unit vector from `from` to `to`, or zero too close to tell.
KoVector3 Toward(const KoVector3& from, const KoVector3& to)
{
    // The length test comes before the normalise, since two points almost on top of each other
    // would divide by a length near zero. Callers can add the zero result into a blend, where it
    // simply adds no turn.
    const KoVector3 d = to - from;
    return d.GetLengthSquared().v > kNormaliseMinLengthSq ? d.GetNormalised() : kZero;
}

// The track's up over a segment: its link's destination's.
bool SegmentUp(const NavRacingLineSeg& seg, KoVector3* up)
{
    // On failure `up` is left as it was. The blimp relies on this: it ignores the result and
    // carries on with the contact normal from an earlier step.
    const Viff::NavData::NavWaypointLink* link = seg.m_pLink.get();
    if (link == nullptr || link->m_pTo.get() == nullptr)
        return false;
    *up = link->m_pTo->m_vUp.Get();
    return true;
}

// The jump-start marker at the start of `link`, or null.
NavTrackMarker* JumpStartAt(const Viff::NavData::NavWaypointLink& link)
{
    const Viff::NavData::Navigation* nav = Viff::NavData::Navigation::s_pNavigation;
    if (nav == nullptr)
        return nullptr;
    // Walks the jump-start markers in turn and stops at the first whose waypoint is the very
    // object the link starts from, compared by pointer.
    for (NavTrackMarker* m = nav->FindTrackMarker(NavTrackMarker::JUMP_START); m != nullptr;
         m = nav->FindNextTrackMarker(m))
        if (m->m_pWaypoint.get() == link.m_pFrom.get())
            return m;
    return nullptr;
}

constexpr uint32_t kDebugTargetColour = 0xFFFFFF00u;
constexpr uint32_t kDebugTrackerColour = 0xFF00FFFFu;

} // namespace

bool ItemMotion::ShowDebugData()
{
    // An open debug menu suppresses the lines even when the switch is on.
    return RaceSwitches::g_bShowDebugData && !RacerToolServices::Get().IsDebugMenuShown();
}

// Takes the first racer in position order who is not `you`, has race info and is still racing.
// With nobody like that left, it falls back on a neighbour of `you` in the standings, who may
// already have finished.
Racer* GetLeadingRacerThatIsntYou(const Racer* you)
{
    const RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return nullptr;
    for (uint32_t p = 0; p < race->GetNumActiveRacers(); ++p) {
        Racer* racer = race->GetPosition(static_cast<uint8_t>(p), nullptr);
        const RacerInfo* info = racer != nullptr ? RaceHandler::GetRacerInfo(racer) : nullptr;
        if (racer != nullptr && racer != you && info != nullptr && !info->IsMyRaceComplete())
            return racer;
    }
    if (you == nullptr)
        return nullptr;
    // The fallback takes the place just ahead, or the one behind when `you` leads: place 3 gives
    // 2, place 0 gives 1. The test on zero also keeps the unsigned subtraction from wrapping.
    const uint32_t p = RaceHandler::GetCurrentPosition(you->m_uRacerID);
    return race->GetPosition(static_cast<uint8_t>(p > 0 ? p - 1 : p + 1), nullptr);
}

// Sets only the velocity and the contact normal, not the position. The result tells the caller
// whether to follow the ground: `followGround` handed back unchanged, except for the corkscrewing
// missile, which answers false. With no tracker, line or set-up nothing is altered.
bool Item::UpdateHomingMissileFollowRacingLine(NavRacingLine* racingLine, const ItemSetup* setup,
                                               float targetTrackAcross, bool followGround)
{
    if (m_pNavTracker == nullptr || racingLine == nullptr || setup == nullptr)
        return followGround;
    const float dt = Dt();
    // The line is fixed before the position update, so that the tracker is placed on the line the
    // caller chose and the look-ahead below runs along it.
    m_pNavTracker->SetFixedRacingLine(racingLine);
    m_pNavTracker->UpdatePosition(m_vPosition);

    // A missile fired backwards looks a negative distance down the line, so it steers for a point
    // behind it in track order.
    const float ahead = Get(kFiredBackDownTrack) ? -m_fHomingDistanceToCheck : m_fHomingDistanceToCheck;
    NavRacingLineLocation lookAhead;
    m_pNavTracker->GetPointDownRacingLine(ahead, &lookAhead, nullptr, nullptr, false);
    KoVector3 normal;
    const KoVector3 point = lookAhead.GetPositionOnRacinglineSurface(targetTrackAcross, &normal);
    m_vGroundContactNormal = normal;

    const KoVector3 step = m_vLinearVelocity * dt;
    const KoVector3 move = UnitOrZero(step);
    if (setup->m_uUniqueObjectNameHash == Ammo::kMissileDrovik) {
        // A descending corkscrew that opens up over the first second.
        const float setupLife = setup->m_bHasLifespanTime ? setup->m_fLifespanTime : 0.0f;
        // Seconds flown, held to 0 to 1. A 5 second life with 4.6 left gives 0.4: the spiral is at
        // 40 percent of its radius and the heading is 60 percent old direction, 40 percent target.
        const float u = std::clamp(setupLife - m_fLifeSpanRemaining, 0.0f, 1.0f);
        const float phase = m_fLifeSpanRemaining * m_fTimeScale;
        const float r = m_fOffsetRadius;
        // Flying along the normal leaves no side axis: the spiral is then
        // only up and down rather than a normalised zero (not a number).
        const KoVector3 sideAxis = normal.CrossProduct(step);
        const KoVector3 side =
            sideAxis.GetLengthSquared().v > kEpsilon ? sideAxis.GetNormalised() : kZero;
        // Sine on the normal and cosine on the side axis trace a circle around the look-ahead
        // point, with radius r times u. The phase comes from the remaining life, so it runs
        // backwards as time passes.
        const KoVector3 spiral = normal * (r * KoSinLookup(phase) * u) + side * (r * KoCosLookup(phase) * u);
        // The height above the line shrinks with the remaining life until one second is left. An
        // offset of 2 gives 8 metres at 4 seconds, and 2 metres from the last second on.
        const KoVector3 target = point + normal * (m_fFollowGroundOffset.v * std::max(m_fLifeSpanRemaining, 1.0f)) + spiral;
        const KoVector3 toTarget = Direction(target - m_vPosition);
        m_vLinearVelocity = VelocityOfStep((move * (1.0f - u) + toTarget * u) * m_fSpeed.v);
        return false;
    }
    // Here m_fOffsetRadius is extra height above the surface, where the corkscrew uses the same
    // field as the radius of its spiral.
    const KoVector3 target = point + normal * (m_fFollowGroundOffset.v + m_fOffsetRadius);
    const KoVector3 toTarget = Direction(target - m_vPosition);
    m_vLinearVelocity = VelocityOfStep(move + (toTarget - step) * kSteerShare);
    if (ShowDebugData()) {
        Debug_DrawLine3D(m_vPosition, target, kDebugTargetColour, kDebugTargetColour);
        Debug_DrawLine3D(target, m_pNavTracker->GetWorldPos(), kDebugTrackerColour, kDebugTrackerColour);
    }
    return followGround;
}

// Flies the blimp above the racing line, two segments ahead of its own, and stretches its step
// according to where the leading racer is. Any early return leaves it where it is, with its old
// velocity.
void Item::UpdateMovement_LootzoBlimp(NavRacingLine* racingLine, const ItemSetup*)
{
    if (racingLine == nullptr || m_pNavTracker == nullptr)
        return;
    const float dt = Dt();
    Racer* leader = GetLeadingRacerThatIsntYou(m_pLaunchRacer);
    m_pNavTracker->SetFixedRacingLine(racingLine);
    m_pNavTracker->UpdatePosition(m_vPosition);
    int seg = static_cast<int>(m_pNavTracker->m_locationCurrent.m_uiSeg);
    for (int i = 0; i < kBlimpSegsAhead; ++i)
        seg = racingLine->GetNext(seg);
    const NavRacingLineSeg* ahead = racingLine->GetSegment(static_cast<unsigned>(seg));
    if (ahead == nullptr)
        return;
    SegmentUp(*ahead, &m_vGroundContactNormal);
    const KoVector3 target = ahead->m_vRacingLine.Get() + m_vGroundContactNormal * m_fFollowGroundOffset.v;
    const KoVector3 toTarget = Toward(m_vPosition, target);
    const KoVector3 step = m_vLinearVelocity * dt;
    const KoVector3 move = UnitOrZero(step);

    // Works out as 0.015 plus 0.01 for each metre the last step made toward the target. A blimp at
    // rest turns by 0.015 of the way, and one closing 2 metres a step by 0.035, so it swings round
    // slowly.
    const float blend = 1.0f - (kBlimpTurnBase - kBlimpTurnGain * step.DotProduct(toTarget).v);
    m_qRotation.Slerp(LevelledRotation(move, m_vGroundContactNormal), KoFloatInVec(blend));
    m_bWorldTransformDirty = true;

    KoVector3 newStep = move + (toTarget - step) * kSteerShare;
    NavRacingLineTracker* leaderTracker = leader != nullptr ? leader->GetRacingLineTracker() : nullptr;
    const NavRacingLine* leaderLine = leaderTracker != nullptr ? leaderTracker->m_locationCurrent.m_pRacingLine : nullptr;
    if (leaderLine != nullptr) {
        int index = static_cast<int>(leaderTracker->m_locationCurrent.m_uiSeg);
        for (int i = 0; i < kLeaderSegsAhead; ++i)
            index = racingLine->GetNext(index);
        if (const NavRacingLineSeg* there = leaderLine->GetSegment(static_cast<unsigned>(index)); there != nullptr) {
            const KoVector3 toLeader = there->m_vRacingLine.Get() - m_vPosition;
            // Catch-up strength by distance to the leader's point: nothing within 5 metres, 0.5 at
            // 25 metres and full from 45 metres on.
            const float k = std::clamp((toLeader.GetLength().v - kCatchUpNear) / kCatchUpRange, 0.0f, 1.0f);
            const float c = Direction(toLeader).DotProduct(step).v;
            const float length = newStep.GetLength().v;
            if (c < kBehindCos && length > kBehindMinStep)
                newStep = newStep * (1.0f + kBehindBoost * k);
            else if (c > kAheadCos && length < kAheadMaxStep)
                newStep = newStep * (1.0f + kAheadBoost * k);
        }
    }
    m_vLinearVelocity = VelocityOfStep(newStep);
    // Recorded before SetPosition, so that it holds where this step began.
    m_vOldPosition = m_vPosition;
    SetPosition(m_vPosition + m_vLinearVelocity * dt);
    m_vScaledLinearVelocity = m_vLinearVelocity * dt;
    if (ShowDebugData()) {
        const KoVector3 tracked = m_pNavTracker->GetWorldPos();
        Debug_DrawLine3D(target, tracked, kDebugTargetColour, kDebugTargetColour);
        if (const NavRacingLineSeg* current = m_pNavTracker->GetCurrentSeg(); current != nullptr)
            Debug_DrawLine3D(tracked, current->m_vRacingLine.Get(), kDebugTrackerColour, kDebugTrackerColour);
    }
}

// Keeps the ball rolling down the racing line near its launcher, weaving from side to side. Over a
// jump it follows a made-up arc instead of the ground, and it is deactivated after too long
// without ground.
void Item::UpdateMovement_OrbitopAssist()
{
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr)
        return;
    const float dt = Dt();
    if (m_pNavTracker != nullptr)
        m_pNavTracker->UpdatePosition(m_vPosition);
    const KoVector3 step = m_vLinearVelocity * dt;
    const KoVector3 move = UnitOrZero(step);
    KoVector3 toTarget = kZero;
    bool jumping = false;
    float arcHeight = 0.0f;
    if (m_pNavTracker != nullptr && m_pNavTracker->GetBestValidRacingLine() != nullptr) {
        const NavRacingLineSeg* seg = m_pNavTracker->GetCurrentSeg();
        const Viff::NavData::NavWaypointLink* link = seg != nullptr ? seg->m_pLink.get() : nullptr;
        if (m_pCurrentJumpMarker == nullptr) {
            // A jump is picked up only while the ball moves along the link's direction, so one
            // rolling backwards over a jump start does not begin an arc.
            if (link != nullptr && step.DotProduct(link->m_vFromToNormal.Get()).v > 0.0f)
                m_pCurrentJumpMarker = JumpStartAt(*link);
        } else {
            const float progress = m_pCurrentJumpMarker->GetProgress(m_vPosition, false);
            if (progress < -kJumpMarkerSlack || progress > 1.0f + kJumpMarkerSlack)
                m_pCurrentJumpMarker = nullptr;
        }
        // A start marker with no linked partner gives no span to measure, so the ball goes on
        // being treated as on the ground even though the marker is held.
        if (m_pCurrentJumpMarker != nullptr && m_pCurrentJumpMarker->m_pLinkedTrackMarker.get() != nullptr) {
            jumping = true;
            const float span =
                (m_pCurrentJumpMarker->m_pLinkedTrackMarker->m_vPos.Get() - m_pCurrentJumpMarker->m_vPos.Get())
                    .GetLength()
                    .v;
            // Short jumps get the stronger pull: 40 metres between markers gives -49, 80 metres
            // gives -34.3, and exactly 60 counts as long.
            const float gravity = kGravity * (span < kShortJump ? kShortJumpGravity : kLongJumpGravity);
            m_pCurrentJumpMarker->GetFakedJumpArc(m_vPosition, gravity, &arcHeight, nullptr);
        }
        // With dt at 1/60, a speed of 0.5 looks 30 metres ahead, while 0.2 would give 12 and is
        // raised to 20.
        const float lookAhead = std::clamp(m_fSpeed.v / dt, kBallLookMin, kBallLookMax);
        NavRacingLineLocation there;
        m_pNavTracker->GetPointDownRacingLine(lookAhead, &there, nullptr, nullptr, false);
        // One weave takes four seconds. m_fOffsetRadius serves as a time offset here, so balls
        // with different values weave out of step.
        const float theta = 2.0f * std::numbers::pi_v<float> * kBallWeaveRate * (m_fOffsetRadius + m_fLifeSpanRemaining);
        // The weave alone swings between 0.4 and 1.2, m_fTimeScale shifts it sideways, and the
        // clamp keeps it on the surface. A shift of -0.3 gives 0.1 to 0.9, while no shift flattens
        // the top of the swing at 1.
        const float across =
            std::clamp(m_fTimeScale + kBallWeaveBase * (1.0f + 0.5f * KoSinLookup(theta)), 0.0f, 1.0f);
        KoVector3 normal;
        toTarget = Toward(m_vPosition, there.GetPositionOnRacinglineSurface(across, &normal));
    }
    // With dt at 1/60 this keeps about 97 percent of the old heading and adds 3 percent of the
    // new. Without a racing line toTarget is zero, so the ball holds its heading.
    const KoVector3 direction = move * (1.0f - kBallTurnRate * dt) + toTarget * (kBallTurnRate * dt);

    float desired = m_fSpeed.v;
    if (const Racer* launcher = m_pLaunchRacer; launcher != nullptr) {
        const float gap = (launcher->m_vPosition - m_vPosition).GetLength().v;
        desired = launcher->m_fSpeed.v;
        if (gap < kBallMinGap) {
            // Never closer than the gap: pushed out along the line between them.
            SetPosition(launcher->m_vPosition + Toward(launcher->m_vPosition, m_vPosition) * kBallMinGap);
            desired *= kBallCrowdedSpeed;
        }
        // Uses the gap measured before any push. It is 0 up to 5 metres, 0.5 at 20 and 1 from 35,
        // so a crowded ball gets only the crowding cut. At 0.5 a launcher behind scales the speed
        // by 0.925, and one ahead by 1.275.
        const float k = std::clamp((gap - kBallChaseNear) / kBallChaseRange, 0.0f, 1.0f);
        const float c = Toward(m_vPosition, launcher->m_vPosition).DotProduct(step).v;
        if (c < kBallBehindCos)
            desired *= 1.0f - kBallBehindSlow * k;
        else if (c > kBallAheadCos)
            desired *= 1.0f + kBallAheadFast * k;
    }
    m_fSpeed = KoFloatInVec(m_fSpeed.v + (desired - m_fSpeed.v) * setup->m_fAcceleration * GameTime::ms_fLastFrameTime);
    m_vLinearVelocity = VelocityOfStep(direction * m_fSpeed.v);
    m_vOldPosition = m_vPosition;
    SetPosition(m_vPosition + m_vLinearVelocity * dt);

    // Grounding is skipped during a jump, as it would pull the ball off its arc. The count of
    // groundless steps stands still meanwhile.
    if (!jumping) {
        if (ForceToGround(false, true, false, false)) {
            m_fTurnTimer = KoFloatInVec(kBallGroundlessSteps);
        } else {
            // m_fTurnTimer counts whole steps down from 32, so the exact comparison with zero
            // holds. The test precedes the decrement: 32 groundless steps use up the count and the
            // next one deactivates the ball.
            if (m_fTurnTimer.v == 0.0f)
                Deactivate(false);
            m_fTurnTimer = KoFloatInVec(m_fTurnTimer.v - 1.0f);
        }
    } else {
        KoVector3 p = m_vPosition;
        // Closes a tenth of the height difference each step, so the ball eases onto the arc: at 10
        // with the arc at 12, it rises to 10.2.
        p.y += (arcHeight - p.y) * kBallArcShare;
        SetPosition(p);
    }
    m_qRotation = LevelledRotation(m_vLinearVelocity * dt, m_vGroundContactNormal);
    m_bWorldTransformDirty = true;
}

// Speeds the bullet up to its maximum and steers it by the racing line, or by its target racer
// once it has one. Unlike the other movements here it does not update the tracker's position, but
// reads it as it stands.
void Item::UpdateMovement_ZarellaBullet()
{
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr)
        return;
    const float dt = Dt();
    if (m_fSpeed.v < m_fMaxSpeed.v)
        m_fSpeed = KoFloatInVec(std::min(m_fSpeed.v + setup->m_fAcceleration * dt, m_fMaxSpeed.v));
    KoVector3 move = UnitOrZero(m_vLinearVelocity * dt);
    if (m_pNavTracker != nullptr && m_pTargetRacer == nullptr) {
        // Fetched before the ray below, which is cast against this direction.
        GetTrackUpAtTracker(&m_vGroundContactNormal);
        NavRacingLineLocation there;
        m_pNavTracker->GetPointDownRacingLineWithCollision(kBulletLookAhead, &there, nullptr, nullptr, false);
        KoVector3 normal;
        const KoVector3 target =
            there.GetPositionOnRacinglineSurface(m_fTrackWidth, &normal) + normal * m_vCollisionExtents.y;
        move = move + (Direction(target - m_vPosition) - move) * (kBulletTurnRate * dt);
        const float hover = m_fFollowGroundOffset.v + m_vCollisionExtents.y;
        // The ray is only as long as the hover height, so a hit means the bullet is at or below
        // that height and is set back to it. A miss tips the heading slightly downward instead.
        if (CastItemRay(m_vPosition, m_vGroundContactNormal * -1.0f, hover, kDownRayMask))
            SetPosition(m_itemRay.m_lastResult.m_vContactPoint + m_vGroundContactNormal * hover);
        else
            move = move - m_vGroundContactNormal * (kBulletSink * dt * dt);
    }
    if (m_pTargetRacer != nullptr) {
        // A quarter of the heading turns to the racer each step, whatever dt is. The blend is not
        // normalised again, so the bullet loses some pace in a sharp turn.
        move = move * (1.0f - kBulletTargetShare) +
               Direction(m_pTargetRacer->m_vPosition - m_vPosition) * kBulletTargetShare;
        m_vGroundContactNormal = m_pTargetRacer->GetWorldTransform().GetRowY().AsKoVector3();
    }
    m_vLinearVelocity = VelocityOfStep(move * m_fSpeed.v);
    m_vOldPosition = m_vPosition;
    SetPosition(m_vPosition + m_vLinearVelocity * dt);
    m_vRotationalVelocity = kZero;
    m_qRotation = LevelledRotation(m_vLinearVelocity * dt, m_vGroundContactNormal);
    m_bWorldTransformDirty = true;
}
