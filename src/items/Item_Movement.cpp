/*
 * Moves an item by one logic step according to its movement type. UpdateMovement looks the type up
 * in a table of member functions and runs the one it finds on an ItemMoveStep, which holds the
 * proposed position and how to finish the move. A movement that returns true leaves grounding,
 * stopping and turning to UpdateMovement; one that returns false has done its own work or has
 * nothing to move. Speeds are distances for one step while velocities are per second, so the code
 * converts between them with Dt and VelocityOfStep.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "collision/shapes/EmCollShapeInfinte.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/ItemMotionMaths.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

using namespace ItemMotion;

constexpr float kTrackWidthMin = 0.05f;
constexpr float kTrackWidthMax = 0.95f;
constexpr float kTrackWidthDrift = 0.005f;   // per step
constexpr float kCreditLaunchGrace = 0.5f;   // seconds of life left when a credit stops ignoring its launcher
constexpr uint32_t kTrackGlider = 0xD0D38B75; // flies along the track's up, not on its road
constexpr float kPaceShare = 1.0f / 3.0f;    // a pacing item's own speed, of its limit
constexpr float kPaceBehind = 20.0f;         // metres behind its target where pacing starts
constexpr float kPaceRange = 200.0f;         // metres over which it takes on the target's speed
constexpr float kTornadoGrowth = 3.5f;       // extra scale a tornado reaches in its first two seconds
constexpr float kExplosionGrowth = 1.06f;    // a step
constexpr float kRideTurnTimer = 32.0f;
constexpr uint32_t kGravityTriggerFlag = 0x2;   // the item is under a waypoint's own gravity
constexpr uint32_t kWaypointOwnGravity = 0x1;   // waypoint flag: its up is gravity's up

const KoVector3 kGravityUp(0.0f, 1.0f, 0.0f);

} // namespace

// Returns null for a hash that is not in the table, and UpdateMovement then leaves the item alone.
// A new movement type needs an entry here before a set-up can use it.
Item::MoveKind Item::FindMoveKind(uint32_t hash)
{
    static constexpr std::pair<uint32_t, MoveKind> kKinds[] = {
        {kMove_None, &Item::Move_None},
        {kMove_Still, &Item::Move_None},
        {kMove_EnemyWander, &Item::Move_EnemyWander},
        {kMove_TurnInPlace, &Item::Move_TurnInPlace},
        {kMove_Launcher, &Item::Move_Launcher},
        {kMove_Straight, &Item::Move_Straight},
        {kMove_StraightLine, &Item::Move_StraightLine},
        {kMove_TrackFollow, &Item::Move_TrackFollow},
        {kMove_PaceTarget, &Item::Move_PaceTarget},
        {kMove_HomingDrovik, &Item::Move_HomingDrovik},
        {kMove_HomingRacer, &Item::Move_HomingRacer},
        {kMove_Tornado, &Item::Move_Tornado},
        {kMove_RocketExplosion, &Item::Move_RocketExplosion},
        {kMove_OrbitopAssist, &Item::Move_OrbitopAssist},
        {kMove_LootzoBlimp, &Item::Move_LootzoBlimp},
        {kMove_Bullet, &Item::Move_Bullet},
        {kMove_RideWithLauncher, &Item::Move_RideWithLauncher},
        {kMove_PhysicsOnly, &Item::Move_PhysicsOnly},
        {kMove_TrackGravity, &Item::Move_TrackGravity},
        {kMove_Credit, &Item::Move_Credit},
        {kMove_ParentLocator, &Item::Move_ParentLocator},
    };
    for (const auto& [kind, step] : kKinds)
        if (kind == hash)
            return step;
    return nullptr;
}

// Without down, a speed already above the limit is left alone: 3 with a limit of 2 stays 3, so a
// weapon launched fast is not braked. With down the speed falls towards the limit as well.
void Item::RampSpeed(const ItemSetup& setup, float limit, bool down)
{
    if (down || m_fSpeed.v < limit)
        m_fSpeed = KoFloatInVec(Approach(m_fSpeed.v, limit, setup.m_fAcceleration * Dt()));
}

// Shifts the item's place across the track towards its target's, by at most 0.005 a step, so going
// from 0.5 to 0.9 takes 80 steps. A racer target goes before an item target. Without a target it
// moves only when told to return to the centre.
void Item::DriftTrackWidth()
{
    if (!Get(kTrackWidthReturnToCentre) && m_pTargetRacer == nullptr && m_pTargetedItem == nullptr)
        return;
    const NavRacingLineTracker* tracker = m_pTargetRacer != nullptr    ? m_pTargetRacer->GetRacingLineTracker()
                                          : m_pTargetedItem != nullptr ? m_pTargetedItem->m_pNavTracker
                                                                       : nullptr;
    // The centre is also the goal when the target has no tracker, or its tracker no valid line or
    // location.
    float goal = 0.5f;
    if (tracker != nullptr && tracker->GetBestValidRacingLine() != nullptr && tracker->GetBestValidLocation() != nullptr)
        goal = std::clamp(tracker->GetBestValidLocation()->m_fAcrossSeg, kTrackWidthMin, kTrackWidthMax);
    m_fTrackWidth = std::clamp(Approach(m_fTrackWidth, goal, kTrackWidthDrift), kTrackWidthMin, kTrackWidthMax);
}

// A hash of 0 means the movement type of the set-up; another value overrides it for this call.
void Item::UpdateMovement(uint32_t movementTypeHash)
{
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr)
        return;
    const MoveKind step = FindMoveKind(movementTypeHash != 0 ? movementTypeHash : setup->m_uMovementTypeHash);
    if (step == nullptr)
        return;
    DriftTrackWidth();
    ItemMoveStep s{m_vPosition, setup->m_bFollowGround};
    if (!(this->*step)(*setup, s))
        return;

    if (s.followGround) {
        m_vPosition = s.newPosition;
        // ForceToGround takes the proposed position from m_vPosition and may move it again. A
        // movement that does not allow rebounds asks for the collided state on undrivable ground.
        ForceToGround(true, true, !s.reboundAllowed, false);
    } else {
        SetPosition(s.newPosition);
        // The position has to be set first, because KeepAboveGround measures the move that led to
        // it. The item is stopped only if a surface was hit and the movement asked for that.
        if (s.keepAboveGround && KeepAboveGround(false) && s.stopOnKeepAboveGround) {
            m_vLinearVelocity = kZero;
            m_fSpeed = KoFloatInVec(0.0f);
            m_vRotationalVelocity = kZero;
        }
    }
    // Comes after grounding, which may have changed both the velocity and the normal that the
    // rotation is built from.
    if (s.faceDirection) {
        m_vScaledLinearVelocity = m_vLinearVelocity * Dt();
        m_qRotation = LevelledRotation(m_vScaledLinearVelocity, m_vGroundContactNormal);
    }
    m_bWorldTransformDirty = true;
}

// Flies on along the current velocity while the speed ramps up, and does nothing for an item
// forced to rest. The track glider leaves the ground and takes its up from the track, if its
// tracker can give one.
bool Item::Move_Straight(const ItemSetup& setup, ItemMoveStep& s)
{
    if (GetFlag(kForceToRest))
        return false;
    RampSpeed(setup, m_fMaxSpeed.v, false);
    // m_fSpeed, like every item speed, is a distance a logic step.
    m_vLinearVelocity = VelocityOfStep(Direction(m_vLinearVelocity) * m_fSpeed.v);
    KoVector3 up;
    if (setup.m_uUniqueObjectNameHash == kTrackGlider && GetTrackUpAtTracker(&up)) {
        s.followGround = false;
        s.faceDirection = false;
        s.keepAboveGround = true;
        s.stopOnKeepAboveGround = true;
        // The mass acts as an acceleration against the track's up. The next step scales the
        // velocity back to m_fSpeed, so the pull bends the path downwards rather than building up
        // speed.
        if (setup.m_fMass.v > 0.0f)
            m_vLinearVelocity = m_vLinearVelocity - up * (Dt() * setup.m_fMass.v);
        // Velocity along up gives no heading to face, so the glider then keeps its old rotation.
        if (m_vLinearVelocity.CrossProduct(up).GetLengthSquared().v > kEpsilon) {
            m_qRotation = LevelledRotation(m_vLinearVelocity, up);
            m_bWorldTransformDirty = true;
        }
    }
    s.newPosition = s.newPosition + m_vLinearVelocity * Dt();
    m_vRotationalVelocity = kZero;
    s.reboundAllowed = setup.m_bAllowRebound;
    return true;
}

// Keeps the velocity exactly as it is, with no ramp of the speed. Asking to be kept above ground
// matters only for a set-up that does not follow the ground, since UpdateMovement grounds the
// others with ForceToGround.
bool Item::Move_StraightLine(const ItemSetup&, ItemMoveStep& s)
{
    s.newPosition = s.newPosition + m_vLinearVelocity * Dt();
    s.faceDirection = true;
    s.keepAboveGround = true;
    m_vRotationalVelocity = kZero;
    return true;
}

bool Item::Move_TrackFollow(const ItemSetup& setup, ItemMoveStep& s)
{
    RampSpeed(setup, m_fMaxSpeed.v, false);
    // Outside arenas the racing line steers the item at its place across the track, and the answer
    // decides whether the ground is still followed. This goes before the velocity is scaled, so a
    // change of direction counts in this step.
    if (!Circuit::ms_bIsArena && m_pNavTracker != nullptr)
        s.followGround = UpdateHomingMissileFollowRacingLine(m_pNavTracker->GetBestValidRacingLine(), &setup,
                                                             m_fTrackWidth, s.followGround);
    m_vLinearVelocity = VelocityOfStep(Direction(m_vLinearVelocity) * m_fSpeed.v);
    s.newPosition = s.newPosition + m_vLinearVelocity * Dt();
    s.faceDirection = true;
    m_vRotationalVelocity = kZero;
    return true;
}

// Travels at a third of its limit, or faster when its target is far enough off along the track.
// Unlike the movements above it also slows down when the desired speed falls.
bool Item::Move_PaceTarget(const ItemSetup& setup, ItemMoveStep& s)
{
    float desired = m_fMaxSpeed.v * kPaceShare;
    NavRacingLineTracker* targetTracker = m_pTargetRacer != nullptr ? m_pTargetRacer->GetRacingLineTracker() : nullptr;
    if (targetTracker != nullptr && m_pNavTracker != nullptr) {
        const float d = m_pNavTracker->GetTrackDistTo(targetTracker);
        if (d < -kPaceBehind)
            desired = std::max(desired, m_pTargetRacer->m_fSpeed.v *
                                            std::max(0.0f, kPaceRange - std::fabs(d + kPaceBehind)) / kPaceRange);
    }
    RampSpeed(setup, desired, true);
    if (!Circuit::ms_bIsArena) {
        // The target's racing line goes first, so that the item takes the same route; its own line
        // serves when there is none.
        Viff::NavData::NavRacingLine* line =
            targetTracker != nullptr ? targetTracker->GetBestValidRacingLine() : nullptr;
        if (line == nullptr && m_pNavTracker != nullptr)
            line = m_pNavTracker->GetBestValidRacingLine();
        s.followGround = UpdateHomingMissileFollowRacingLine(line, &setup, m_fTrackWidth, s.followGround);
    }
    m_vLinearVelocity = VelocityOfStep(Direction(m_vLinearVelocity) * m_fSpeed.v);
    s.newPosition = s.newPosition + m_vLinearVelocity * Dt();
    s.faceDirection = true;
    m_vRotationalVelocity = kZero;
    return true;
}

// Heads for the next segment's point on the racing line, grows, and does its own grounding and
// turning, hence the false at the end.
bool Item::Move_Tornado(const ItemSetup& setup, ItemMoveStep&)
{
    if (m_pNavTracker != nullptr) {
        m_pNavTracker->UpdatePosition(m_vPosition);
        if (const Viff::NavData::NavRacingLineSeg* next = m_pNavTracker->GetNextSeg(); next != nullptr)
            m_vLinearVelocity = VelocityOfStep(Direction(next->m_vRacingLine.Get() - m_vPosition) * m_fSpeed.v);
    }
    RampSpeed(setup, m_fMaxSpeed.v, true);
    // Set by hand because ForceToGround casts its travel ray from here to the new position.
    m_vOldPosition = m_vPosition;
    m_vPosition = m_vPosition + m_vLinearVelocity * Dt();
    const float lifespan = setup.m_bHasLifespanTime ? setup.m_fLifespanTime : 0.0f;
    // The time lived so far as a share of kGrowSeconds. Halfway through, the scale is 1 + 3.5 *
    // 0.5 = 2.75, and from the end of that time on it stays at 4.5.
    const float u = std::clamp(lifespan - m_fLifeSpanRemaining, 0.0f, kGrowSeconds) / kGrowSeconds;
    const float scale = 1.0f + kTornadoGrowth * u;
    m_vScale = KoVector3(scale, scale, scale);
    ForceToGround(true, true, false, false);
    // Replaces the normal just found with the track's up, so the tornado stands upright on the
    // track; without a track up the ground's normal remains.
    GetTrackUpAtTracker(&m_vGroundContactNormal);
    m_qRotation = LevelledRotation(m_vLinearVelocity * Dt(), m_vGroundContactNormal);
    m_bWorldTransformDirty = true;
    return false;
}

bool Item::Move_RocketExplosion(const ItemSetup&, ItemMoveStep&)
{
    EmCollisionObject* object = GetCollisionObjectFromIndex(0);
    EmCollShape* shape = object != nullptr ? object->GetEffectiveShape() : nullptr;
    if (shape != nullptr && shape->GetType() == eSPHERE_TYPE)
        static_cast<EmCollShapeSphere*>(shape)->m_fRadius *= kExplosionGrowth;
    return false;
}

bool Item::Move_OrbitopAssist(const ItemSetup&, ItemMoveStep&)
{
    UpdateMovement_OrbitopAssist();
    return false;
}

bool Item::Move_LootzoBlimp(const ItemSetup& setup, ItemMoveStep&)
{
    if (m_pNavTracker != nullptr)
        UpdateMovement_LootzoBlimp(m_pNavTracker->GetBestValidRacingLine(), &setup);
    return false;
}

bool Item::Move_Bullet(const ItemSetup&, ItemMoveStep&)
{
    UpdateMovement_ZarellaBullet();
    return false;
}

// Copies the launcher's motion to the item instead of moving it. Without a launcher that has a
// control, only the turn timer is set.
bool Item::Move_RideWithLauncher(const ItemSetup&, ItemMoveStep&)
{
    m_fTurnTimer = KoFloatInVec(kRideTurnTimer);
    Racer* launcher = m_pLaunchRacer;
    if (launcher == nullptr || launcher->m_pControl == nullptr)
        return false;
    m_vOldPosition = m_vPosition;
    m_vPosition = launcher->m_vPosition;
    m_qRotation = launcher->m_qRotation;
    // A velocity that is not finite would spread into the item's position and rotation, so zero
    // takes its place.
    m_vLinearVelocity = Finite(launcher->m_vLinearVelocity) ? launcher->m_vLinearVelocity : kZero;
    m_fSpeed = launcher->m_fSpeed;
    m_bWorldTransformDirty = true;
    ForceToGround(true, true, false, false);
    // ForceToGround is wanted for its normal and velocity, but it may also move the item, so the
    // launcher's position is set again.
    SetPosition(launcher->m_vPosition);
    return false;
}

// Proposes no new position yet returns true, so UpdateMovement still grounds the item where it
// stands.
bool Item::Move_PhysicsOnly(const ItemSetup&, ItemMoveStep&)
{
    m_vScaledLinearVelocity = m_vLinearVelocity * Dt();
    return true;
}

// Puts the item under a waypoint's own gravity and takes it out again. The flag is read from the
// waypoint at the segment's start and the up from the one at its end. Without a complete link
// nothing changes.
bool Item::Move_TrackGravity(const ItemSetup&, ItemMoveStep&)
{
    const Viff::NavData::NavRacingLineSeg* seg = m_pNavTracker != nullptr ? m_pNavTracker->GetCurrentSeg() : nullptr;
    const Viff::NavData::NavWaypointLink* link = seg != nullptr ? seg->m_pLink.get() : nullptr;
    if (link == nullptr || link->m_pFrom.get() == nullptr || link->m_pTo.get() == nullptr)
        return false;
    const bool ownGravity = (link->m_pFrom->m_uiFlags & kWaypointOwnGravity) != 0;
    const bool under = (m_uTriggerFlags & kGravityTriggerFlag) != 0;
    // The trigger flag remembers the last step's state, so the normal up is restored once, on
    // leaving.
    if (under && !ownGravity) {
        SetReverseGravityDirection(kGravityUp, false);
        m_uTriggerFlags &= ~kGravityTriggerFlag;
    } else if (ownGravity) {
        // The direction is renewed on each step under such gravity, but the second argument is
        // true only on the step that enters it.
        SetReverseGravityDirection(link->m_pTo->m_vUp.Get(), !under);
        m_uTriggerFlags |= kGravityTriggerFlag;
    }
    return false;
}

bool Item::Move_Credit(const ItemSetup&, ItemMoveStep&)
{
    if (m_fLifeSpanRemaining > kCreditLaunchGrace)
        SetLaunchRacer(nullptr);
    return false;
}
