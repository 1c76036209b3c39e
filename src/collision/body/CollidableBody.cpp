/*
 * Keeps a rigid body's state outside integration and contact response: its start values, flags,
 * collision object list, network id and door events. Construction and ReInitialiseBody share
 * ResetMotionState, and SetupCollidableBody then applies the record's movement settings and builds
 * the objects. The flag word ties the methods together: ForceToRest and AllowToMove switch
 * self-movement off and back to the recorded setting, while SetIsActive and SetHasActiveCollisions
 * pass their changes on to the objects. A door event is sent once, and its flag stays up until the
 * matching receive method has run the script function.
 */
#include "collision/body/CollidableBody.h"

#include "collision/world/CollisionAabb.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "resources/setup/CollidableBodySetup.h"
#include "scripthost/core/ScriptHandleTypes.h"

uint32_t gCollidableBodyInstances = 0;
// Counts the size of the base class only, not what derived classes add.
uint32_t gCollidableBodyMemory = 0;

namespace {

// Record behaviour types.
constexpr uint32_t kBehaveMoves = 0;
constexpr uint32_t kBehaveStill = 1;

// The flags of a new body; ReInitialiseBody sets the same less the movement
// settings, which it keeps.
constexpr uint32_t kStartFlags = CollidableBody::kAtRest | CollidableBody::kAutoMove |
                                 CollidableBody::kAllowFallUnderGravity | CollidableBody::kBackupAutoMove |
                                 CollidableBody::kCallUpdateLogicScriptFunction |
                                 CollidableBody::kHasActiveCollisions;
// A flag in neither this mask nor the next survives a reset, among them kIsStatic, kAutoMove,
// kBackupAutoMove and kExtentsSet. A new flag that must not outlive a reset has to be added here.
constexpr uint32_t kFlagsClearedOnReset =
    CollidableBody::kLogicUnderNetControl | CollidableBody::kCollisionUnderNetControl | CollidableBody::kVisible |
    CollidableBody::kForceToRest | CollidableBody::kWasRepositionedThisFrame | CollidableBody::kIsStaticCollider |
    CollidableBody::kActive | CollidableBody::kGhosted;
constexpr uint32_t kFlagsSetOnReset =
    CollidableBody::kAtRest | CollidableBody::kHasActiveCollisions | CollidableBody::kCallUpdateLogicScriptFunction;

constexpr uint32_t kOpenDoorHash = Hash("OpenDoor");
constexpr uint32_t kCloseDoorHash = Hash("CloseDoor");

// Removes the object from the world, deletes its shape and then itself.
void ReleaseCollisionObject(EmCollisionObject* o)
{
    if (g_pCollisionWorld != nullptr)
        g_pCollisionWorld->Remove(o);
    o->DeleteShape();
    delete o;
}

} // namespace

// The inertia matrices are set here and not in ResetMotionState, so that a later ReInitialiseBody
// keeps the body's real inertia.
CollidableBody::CollidableBody(ECollidableBodyType type)
    : m_uFlags(kStartFlags), m_eCollidableBodyType(type)
{
    m_mWorldInvInertia = KoMatrix33Constants::g_IDENTITY;
    m_mBodyInvInertia = KoMatrix33Constants::g_IDENTITY;
    ResetMotionState();
    ++gCollidableBodyInstances;
    gCollidableBodyMemory += sizeof(CollidableBody);
    LiveObjects<CollidableBody>::Add(this);
}

CollidableBody::~CollidableBody()
{
    --gCollidableBodyInstances;
    gCollidableBodyMemory -= sizeof(CollidableBody);
    LiveObjects<CollidableBody>::Remove(this);
    CleanUpCollidableBody(false);
}

void CollidableBody::ResetMotionState()
{
    m_vPosition = KoVector3(0.0f, 0.0f, 0.0f);
    m_qRotation = KoQuaternionConstants::g_IDENTITY;
    m_vScale = KoVector3(1.0f, 1.0f, 1.0f);
    m_fRestitutionMultiplier = 1.0f;
    m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vScaledLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vLinearVelocityBeforeCollision = KoVector3(0.0f, 0.0f, 0.0f);
    m_vScaledLinearVelocityBeforeCollision = KoVector3(0.0f, 0.0f, 0.0f);
    m_vRotationalVelocityBeforeCollision = KoVector3(0.0f, 0.0f, 0.0f);
    m_vPushLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vPushRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_mWorldTransform = KoMatrix44Constants::g_IDENTITY;
    // The identity matrix already matches the pose set above, so nothing needs rebuilding. The
    // kept inverse inertia is dropped below because the matrix was just written.
    m_bWorldTransformDirty = false;
    m_bVisVolumeDirty = true; // look the volume up on the first post-physics step
    m_bWorldInvInertiaKept = false;
    m_visVolume = -1;
    m_lastVisVolume = -1;
    m_uCollisionReactionsThisFrameFlag = 0;
    m_uTriggerFlags = 0;
    m_fAtRestTime = 0.0f;
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
    m_vReverseGravityDirection = KoVector3(0.0f, 1.0f, 0.0f);
    // Needs the direction from the line before, since gravity is that direction scaled.
    m_vMyGravity = m_vReverseGravityDirection * (s_fGravityScalePerFrame * g_fGravityFactor);
}

void CollidableBody::ReInitialiseBody()
{
    m_uHealth = m_uMaxHealth;
    m_uFlags = (m_uFlags & ~kFlagsClearedOnReset) | kFlagsSetOnReset;
    ResetMotionState();
}

// Both movement flags take the record's choice, so AllowToMove later restores the same one; any
// other behaviour type leaves them as they were. The world transform is built before the objects,
// which are placed from the body. The record is not stored in m_pSetupObject here.
void CollidableBody::SetupCollidableBody(CollidableBodySetup* setup, bool createCollisionObjects)
{
    if (setup == nullptr)
        return;
    if (setup->m_uPhysBehaveType == kBehaveStill || setup->m_uPhysBehaveType == kBehaveMoves) {
        const bool moves = setup->m_uPhysBehaveType == kBehaveMoves;
        SetFlag(kAutoMove, moves);
        SetFlag(kBackupAutoMove, moves);
    }
    m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    BuildWorldTransform();
    if (createCollisionObjects)
        SetupEmCollisionObjects(setup);
}

void CollidableBody::CleanUpCollidableBody(bool keep)
{
    if (keep)
        return;
    // Takes the first object until none is left, so no iterator outlives a deletion. Each is
    // unlinked before it is freed because the list hook lies inside the object.
    while (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst()) {
        m_EmCollisionObjectList.Remove(o);
        ReleaseCollisionObject(o);
    }
    m_uEmCollisionObjectNum = 0;
}

// Keeps the pose the step starts from, against which the step's move is measured.
void CollidableBody::StartLogic()
{
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
}

// Leaves kBackupAutoMove alone so that AllowToMove can restore it. IsSleeping reads false for a
// body held this way, because kAutoMove is off.
void CollidableBody::ForceToRest()
{
    SetFlag(kAutoMove, false);
    SetFlag(kForceToRest, true);
    SetFlag(kWasRepositionedThisFrame, true);
    m_fAtRestTime = 0.125f;
    m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    // With the old pose equal to the present one, the body shows no move for this step.
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
    m_uCollisionReactionsThisFrameFlag = 0;
}

// A body whose backup flag is clear stays still even after this call.
void CollidableBody::AllowToMove()
{
    SetFlag(kAutoMove, GetFlag(kBackupAutoMove));
    SetFlag(kForceToRest, false);
    m_fAtRestTime = 0.0f;
}

void CollidableBody::SetIsActive(bool active)
{
    if (GetFlag(kActive) == active)
        return;
    SetFlag(kActive, active);
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o))
        o->UpdateSAPVisibility(active);
}

void CollidableBody::SetHasActiveCollisions(bool has)
{
    if (GetFlag(kHasActiveCollisions) == has)
        return;
    SetFlag(kHasActiveCollisions, has);
    // The objects are given the active flag, not `has`: an inactive body stays inactive whatever
    // its collision setting.
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o))
        o->UpdateSAPVisibility(GetFlag(kActive));
}

// Racer 3 with index 5 gives 3 * 2048 + 5 = 6149 (0x1805). Larger values wrap silently, racer 33
// becoming racer 1, and racer 31 with index 2047 gives 0xFFFF, which equals kNone.
void CollidableBody::SetCollidableUniqueID(uint16_t index, uint16_t racerOwner)
{
    m_collidableUniqueID.collidableUID = static_cast<uint16_t>((racerOwner & 0x1Fu) << 11 | (index & 0x07FFu));
}

void CollidableBody::CalcCollisionExtents()
{
    m_vCollisionExtents = KoVector3(0.0f, 0.0f, 0.0f);
    const EmCollisionObject* first = m_EmCollisionObjectList.GetFirst();
    const EmCollShape* shape = first != nullptr ? first->GetEffectiveShape() : nullptr;
    if (shape != nullptr && shape->HasAABBSlot()) {
        const EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(shape->GetAABBIndex());
        // Half the size, wherever the box is centred: a box from -1 to 3 along an axis gives 2.
        m_vCollisionExtents = (box.m_Max - box.m_Min).GetAbs() * 0.5f;
    }
    // Set even when no box was found, so the flag means the extents were worked out, not that they
    // are above zero.
    SetFlag(kExtentsSet, true);
}

void CollidableBody::OnTriggerEvent(uint32_t eventType, bool disable, bool forwards)
{
    if (eventType != kTriggerEventDisableAirSteering)
        return;
    // Passing a disabling trigger forwards sets the bit and passing it backwards clears it; an
    // enabling trigger does the opposite.
    const bool set = forwards ? disable : !disable;
    m_uTriggerFlags = set ? m_uTriggerFlags | kTriggerAirSteeringDisabled : m_uTriggerFlags & ~kTriggerAirSteeringDisabled;
}

// `sending` is the caller's flag for one kind of event, so an open and a close can be under way
// together while a second open is dropped. It rises only after a successful send, which leaves a
// failed one free to be tried again.
void CollidableBody::SendDoorEvent(bool open, bool& sending)
{
    if (sending)
        return;
    // Nothing is under way when the race could not send the event.
    if (!CollisionGameServices::Get().SendDoorEvent(open, m_collidableUniqueID.collidableUID))
        return;
    sending = true;
    DebugTTYPrint(kEventChannel, open ? "Sending open door event...\n" : "Sending close door event...\n");
}

void CollidableBody::SendOpenDoorEvent()
{
    SendDoorEvent(true, m_bSendingOpenDoorEvent);
}

void CollidableBody::SendCloseDoorEvent()
{
    SendDoorEvent(false, m_bSendingCloseDoorEvent);
}

// The script function runs whether or not this body sent the event. The flag falls only after the
// call returns, so where it was up, a send of the same kind made during the call is still refused.
void CollidableBody::ReceiveDoorEvent(uint32_t functionHash, bool& sending)
{
    CallScriptFunction(functionHash, this, VM::gCollidableBodyPointerType.type);
    sending = false;
}

void CollidableBody::OnReceiveOpenDoorEvent()
{
    ReceiveDoorEvent(kOpenDoorHash, m_bSendingOpenDoorEvent);
}

void CollidableBody::OnReceiveCloseDoorEvent()
{
    ReceiveDoorEvent(kCloseDoorHash, m_bSendingCloseDoorEvent);
}

// The base body ignores its arguments and answers 0, as PerformAction does; derived classes
// override both.
VrnScriptVM::VMValue CollidableBody::GetInfo(VrnScriptVM_IndexFunctionArgs*)
{
    VrnScriptVM::VMValue value;
    value = 0;
    return value;
}

int32_t CollidableBody::PerformAction(VrnScriptVM_IndexFunctionArgs*)
{
    return 0;
}

// The matrix is only marked dirty and is rebuilt when GetWorldTransform next asks. The old
// position stays, so the change counts as part of this step's move.
void CollidableBody::SetPosition(const KoVector3& position)
{
    m_vPosition = position;
    m_bWorldTransformDirty = true;
    if (GetFlag(kIsStatic))
        SetFlag(kWasRepositionedThisFrame, true);
}
