/*
 * Turns items toward a target point, and for wanderers also walks them there. The pickers write
 * m_vTargetPos and then call StartTurnToTarget, which stores the start and end rotations and the
 * time the turn takes. RunTurn plays that stored turn for the in-place and launcher moves, which
 * call a script function on the step it ends. The wander move instead steers a little each step
 * and reads the turn timer only to choose its pace.
 */
#include <algorithm>
#include <cmath>

#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoTrigLookup.h"
#include "items/Item.h"
#include "items/ItemMotionMaths.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

// The turning kinds: wandering enemies round their locator, and turrets
// that turn in place toward a target and then tell their script.

namespace {

using namespace ItemMotion;

constexpr float kTargetTimeout = 10.0f;      // seconds before a new wander target is forced
// Compared with squared lengths: 0.4 is a radius of about 0.63, and the 2.0 below about 1.41.
constexpr float kArrivedDistSq = 0.4f;       // horizontal distance² at which a wander target is reached
constexpr float kNearDistSq = 2.0f;          // horizontal distance² within which a wanderer slows
// About 5.7 degrees. Inside it the wanderer goes straight on without correcting its heading.
constexpr float kFacingCos = 0.995f;         // facing at least this much moves forward, else turns
constexpr float kTurnRate = 0.07f;           // share of the turn taken a step
constexpr float kSlowShare = 0.25f;
constexpr float kWanderNearShare = 0.9f;     // shortest wander distance, of the multiplier
constexpr float kTargetRayLift = 10.0f;
constexpr float kTargetRayLength = 40.0f;
constexpr float kTargetAboveGround = 0.1f;
// Keeps rounding from pushing the cosine outside the range an arc cosine accepts.
constexpr float kTurnCosLimit = 0.99999f;
constexpr int kLauncherStride = 3;           // segments between the launcher's aim points
constexpr int32_t kLauncherFireFrames = 45;

// Wander variants (the enemy movement type).
enum : uint32_t { kWanderLine = 1, kWanderAreaRandom = 2, kWanderAreaInOrder = 3 };

// The corners run round the square, so taking them in order walks its edges. Their length does not
// matter, since the offset is normalised before use.
const KoVector3 kTargetPointsArea[] = {{-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -1.0f}};
const KoVector3 kTargetPointsLine[] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

float HorizontalDistSq(const KoVector3& v) { return v.x * v.x + v.z * v.z; }

} // namespace

// The script receives this item as argument 0 and the extra values after it in order, so three
// extras make an array of four. If the array cannot be created the call is dropped.
void Item::CallMoveScript(uint32_t function, std::initializer_list<VrnScriptVM::VMValue> extra)
{
    VrnScriptVM::VMValue args;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args, static_cast<int>(extra.size() + 1)))
        return;
    VrnScriptVMArrayTypeHandler::Set(args, 0, PointerValue(this, VM::gCollidableBodyPointerType.type));
    int index = 1;
    for (const VrnScriptVM::VMValue& value : extra)
        VrnScriptVMArrayTypeHandler::Set(args, index++, value);
    CallScriptFunction(function, args);
}

// Needs m_vTargetPos and m_vGroundContactNormal to be set first, as the end rotation is levelled
// against that normal. It also restarts the target timeout.
void Item::StartTurnToTarget()
{
    m_fTargetTimeout = KoFloatInVec(kTargetTimeout);
    const KoVector3 toTarget = m_vTargetPos - m_vPosition;
    m_qRotationToTargetStart = m_qRotation;
    m_qRotationToTargetEnd = LevelledRotation(toTarget, m_vGroundContactNormal);
    const KoVector3 forward = Direction(m_qRotation.GetAsMatrix33().GetRowZ());
    const float cosine = std::clamp(forward.DotProduct(Direction(toTarget)).v, -kTurnCosLimit, kTurnCosLimit);
    const float angle = KoAcosLookup(cosine);
    m_fTurnAngleTotal = angle;
    // An animation that turns by nothing (a script may set 0) is one loop,
    // not a division by zero into an endless turn.
    const float loops = m_fTurnAnimAngleOfTurn > 0.0f ? std::trunc(angle / m_fTurnAnimAngleOfTurn + 0.5f) : 1.0f;
    // The turn lasts a whole number of animation loops, at least one. An angle of 1.6 with 0.5 a
    // loop gives trunc(3.7) = 3 loops, which at 0.8 seconds each is 2.4 seconds.
    const float duration = std::max(1.0f, loops) * m_fTurnAnimLengthSecs;
    // The first timer counts down while the second keeps the full duration, from which RunTurn
    // works out its progress.
    m_fTurnTimer = KoFloatInVec(duration);
    m_fTurnStartTimer = KoFloatInVec(duration);
}

// firstCall draws a starting point; later calls move on from the stored index, so the first call
// has to come before them.
void Item::PickNewWanderTarget(bool firstCall)
{
    // Drawn before the variant is looked at, so every call takes a number from m_randNetEvents.
    // Moving it would change what later draws return.
    const float distance = m_randNetEvents.GetFloat(kWanderNearShare * m_fMoveDistanceMultiplier, m_fMoveDistanceMultiplier);
    const KoVector3* points = nullptr;
    // The shift brings the masked bits down to the wander values and must stay in step with the
    // mask.
    switch ((m_uFlagsB & kEnemyMovementTypeMask) >> 25) {
    case kWanderAreaRandom:
        // Later calls add at least 1 to move off the current corner. The sum cannot pass 3 + 4 =
        // 7, so one subtraction of 4 is enough.
        m_iCurrentTargetPoint = firstCall ? m_randNetEvents.GetInt(0, 4) : m_iCurrentTargetPoint + m_randNetEvents.GetInt(1, 4);
        if (m_iCurrentTargetPoint >= 4)
            m_iCurrentTargetPoint -= 4;
        points = kTargetPointsArea;
        break;
    case kWanderAreaInOrder:
        m_iCurrentTargetPoint = firstCall ? m_randNetEvents.GetInt(0, 4) : m_iCurrentTargetPoint + 1;
        if (m_iCurrentTargetPoint >= 4)
            m_iCurrentTargetPoint -= 4;
        points = kTargetPointsArea;
        break;
    case kWanderLine:
        m_iCurrentTargetPoint = firstCall ? m_randNetEvents.GetInt(0, 2) : m_iCurrentTargetPoint + 1;
        if (m_iCurrentTargetPoint >= 2)
            m_iCurrentTargetPoint -= 2;
        points = kTargetPointsLine;
        break;
    default: // no variant: the old target stays
        break;
    }
    if (points != nullptr) {
        // Round the locator; an item without one wanders round where it is.
        KoVector3 centre = m_vPosition;
        KoQuaternion rotation = KoQuaternionConstants::g_IDENTITY;
        if (m_pLogicLocator != nullptr) {
            const float* p = m_pLogicLocator->m_fPositionAsFloats;
            const float* q = m_pLogicLocator->m_fRotationAsFloats;
            centre = KoVector3(p[0], p[1], p[2]);
            rotation.Ctor(KoVector3(q[0], q[1], q[2]), q[3]);
        }
        const KoVector3 offset = points[m_iCurrentTargetPoint].MatrixMultiply(rotation.GetAsMatrix33());
        // Normalising puts corners and line ends alike at 0.9 to 1 times m_fMoveDistanceMultiplier
        // from the centre.
        m_vTargetPos = centre + Direction(offset) * distance;
        const KoVector3 above = m_vTargetPos + KoVector3(0.0f, kTargetRayLift, 0.0f);
        // The ray starts 10 above the point and is 40 long, so it finds ground down to 30 below
        // it. On a miss the target keeps its computed height.
        if (CastItemRay(above, KoVector3(0.0f, -1.0f, 0.0f), kTargetRayLength, kDownRayMask))
            m_vTargetPos.y = m_itemRay.m_lastResult.m_vContactPoint.y + kTargetAboveGround;
    }
    StartTurnToTarget();
}

// Aims in turn at the launcher's own segment, three segments on and three back along its racing
// line, then starts the turn there.
void Item::PickNewLauncherTarget(bool firstCall, bool updateGroundContactNormal)
{
    // Leaving early starts no turn. After a finished turn the timer then stays at zero, and
    // RunTurn reports nothing more until another turn is started.
    if (m_pNavTracker == nullptr)
        return;
    const NavRacingLineLocation* location = m_pNavTracker->GetBestValidLocation();
    const Viff::NavData::NavRacingLine* line = m_pNavTracker->GetBestValidRacingLine();
    if (line == nullptr || location == nullptr)
        return;
    if (firstCall) {
        m_iCurrentTargetPoint = 0;
        m_vGroundContactNormal = Direction(m_qRotation.GetAsMatrix33().GetRowY());
    } else if (++m_iCurrentTargetPoint > 1) {
        m_iCurrentTargetPoint -= 3; // 0, 1, -1, 0, ...
    }
    int seg = static_cast<int>(location->m_uiSeg);
    // Point 1 takes three steps forward, -1 three steps back, and 0 stays on the present segment.
    for (int walked = 0; walked < kLauncherStride * std::abs(m_iCurrentTargetPoint); ++walked)
        seg = m_iCurrentTargetPoint > 0 ? line->GetNext(seg) : line->GetPrev(seg);
    // Aims at the middle of the launcher's own half: 0.6 across gives 0.75, and exactly 0.5 gives
    // 0.25.
    const float across = location->m_fAcrossSeg > 0.5f ? 0.75f : 0.25f;
    KoVector3 normal;
    line->GetPositionOnSurface(seg, across, across, location->m_fThroughSeg, &m_vTargetPos, &normal);
    // Has to come before StartTurnToTarget, which levels the end rotation with this normal.
    if (updateGroundContactNormal)
        m_vGroundContactNormal = normal;
    StartTurnToTarget();
}

// Each step either turns on the spot or moves forward, not both. It writes position and rotation
// itself, which is why it returns false and leaves the step's data unused.
bool Item::Move_EnemyWander(const ItemSetup& setup, ItemMoveStep&)
{
    const float dt = Dt();
    float limit = m_fMovementSpeed * dt;
    m_fTargetTimeout = KoFloatInVec(m_fTargetTimeout.v - dt);
    float distSq = HorizontalDistSq(m_vTargetPos - m_vPosition);
    if (m_fTargetTimeout.v < 0.0f || distSq < kArrivedDistSq) {
        if (m_fTargetTimeout.v < 0.0f)
            m_fTargetTimeout = KoFloatInVec(kTargetTimeout);
        PickNewWanderTarget(false);
        if (Get(kForceItemToTurnOnTheSpot)) {
            VrnScriptVM::VMValue state;
            state = static_cast<unsigned int>(kMoveState_TurnOnTheSpot);
            CallMoveScript(Hash("ChangeItemMoveState"), {state});
        }
        // The target has just moved, so the old distance would wrongly slow the item as if it had
        // arrived.
        distSq = HorizontalDistSq(m_vTargetPos - m_vPosition);
    }
    const KoVector3 forward = Direction(m_qRotation.GetAsMatrix33().GetRowZ());
    // The facing is measured in the ground's plane, as the turn takes it: a
    // target a little above or below that plane (it is placed on the ground
    // under it) could otherwise never be faced, and the item would turn on
    // the spot until the target timed out.
    const KoQuaternion facingTarget = LevelledRotation(m_vTargetPos - m_vPosition, m_vGroundContactNormal);
    const float facing = forward.DotProduct(facingTarget.GetAsMatrix33().GetRowZ()).v;
    float turnRate = kTurnRate;
    // Nearness is tested first: close to the target the pace drops to a quarter but the turn rate
    // stays whole. Further off, an unfinished turn cuts the pace to a quarter and the rate to
    // 0.035.
    if (distSq < kNearDistSq) {
        limit *= kSlowShare;
    } else if (m_fTurnTimer.v > kEpsilon && facing < kFacingCos) {
        limit *= kSlowShare;
        turnRate *= 0.5f;
    }
    m_fMaxSpeed = KoFloatInVec(limit);
    RampSpeed(setup, limit, true);
    KoVector3 heading = forward;
    // Takes 7 percent of the remaining angle at the full rate, so 60 degrees shrinks by 4.2 on the
    // first step and by less on each later one.
    if (facing < kFacingCos) {
        KoQuaternion turned = m_qRotation;
        turned.Slerp(facingTarget, KoFloatInVec(turnRate));
        heading = turned.GetAsMatrix33().GetRowZ();
    } else {
        SetPosition(m_vPosition + forward * m_fSpeed.v);
    }
    m_qRotation = LevelledRotation(heading, m_vGroundContactNormal);
    m_bWorldTransformDirty = true;
    Set(kPutOnGroundThisFrame, true);
    Set(kAllowResetRotVelThisFrame, true);
    return false;
}

// The turn toward the target runs down; true on the step it finishes.
static bool RunTurn(Item& item)
{
    // A timer already at zero returns false, so the end of a turn is reported once and the script
    // is not called on every later step.
    if (item.m_fTurnTimer.v <= 0.0f)
        return false;
    const float left = std::max(0.0f, item.m_fTurnTimer.v - ItemMotion::Dt());
    item.m_fTurnTimer = KoFloatInVec(left);
    const float duration = item.m_fTurnStartTimer.v;
    // With 1.8 of 2.4 seconds left, t is 0.25. Blending from the stored start rather than the
    // current rotation keeps the pace even and ends exactly on the target rotation.
    const float t = duration > 0.0f ? 1.0f - left / duration : 1.0f;
    item.m_qRotationToTargetStart.Slerp(item.m_qRotationToTargetEnd, KoFloatInVec(t), item.m_qRotation);
    item.m_bWorldTransformDirty = true;
    return left <= 0.0f;
}

// Leaves newPosition as it was given, so only the rotation changes.
bool Item::Move_TurnInPlace(const ItemSetup&, ItemMoveStep& s)
{
    s.followGround = false;
    s.faceDirection = false;
    if (RunTurn(*this)) {
        VrnScriptVM::VMValue state;
        state = static_cast<unsigned int>(kMoveState_TurnFinished);
        CallMoveScript(Hash("ChangeItemMoveState"), {state});
    }
    return true;
}

bool Item::Move_Launcher(const ItemSetup&, ItemMoveStep& s)
{
    s.followGround = false;
    s.faceDirection = false;
    if (RunTurn(*this)) {
        // Saved first because picking the next target changes the index: after a turn to point 1
        // the member becomes -1, but the script must be told 1.
        const int32_t aimed = m_iCurrentTargetPoint;
        // The next turn is set up before the script call and begins to run on the following step.
        PickNewLauncherTarget(false, false);
        VrnScriptVM::VMValue fire;
        fire = static_cast<unsigned int>(kLauncherState_Fire);
        VrnScriptVM::VMValue frames;
        frames = static_cast<int>(kLauncherFireFrames);
        VrnScriptVM::VMValue point;
        point = static_cast<int>(aimed);
        CallMoveScript(Hash("ChangeLauncherInternalState"), {fire, frames, point});
    }
    return true;
}
