/*
 * Moves an item between active and inactive, times its respawn and its life, and passes state
 * changes on to its behaviour script. Requests arrive through ChangeUpdateState or Trigger, and
 * RequestActivation either calls Activate or, for an item with sequence data, arms a countdown
 * first. UpdateLogicAlways drives that countdown, brings the item back when it ends and runs the
 * lifespan of an active item. DoPhysicsCompleteUpdate then settles ground contact, spin and falls
 * out of the world. The flags kActive, kInRespawnCountdown, kNoRespawnUntilActivate and
 * kRespawnSynced are shared by these methods and decide which path a step takes.
 */
#include <cmath>

#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "objects/BKTDynamicObject.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "resources/setup/ItemSetup.h"
#include "resources/formats/LogicDataImage.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/triggers/TriggerManager.h"

namespace {

// Within this of its start time a sequenced item spawns even unsynced, and
// within this of a later slot once synced (seconds).
constexpr float kSequenceExactWindow = 0.03f;
constexpr float kSequenceSlotWindow = 0.1f;
constexpr float kTwoPi = 6.28318530718f;

bool IsViewer() { return RaceHandler::GetGameType() == Item::kGameType_Viewer; }

float LogicStep() { return GameTime::ms_fLogicTime.v; }

// Both conditions count: a setup can name a script and still have it switched off, and a hash of 0
// means none is named. Activate uses this to decide whether it must show and animate the item
// itself.
bool HasBehaviourScript(const ItemSetup& setup)
{
    return !setup.m_bNoBehaviourScript && setup.m_uBehaviourScriptNameHash != 0;
}

} // namespace

// Calls one of the item's standard script functions with the item as first argument. A function
// the script does not define yields a default value rather than an error, so callers must check
// the type of what they get.
VrnScriptVM::VMValue Item::CallStandard(StandardScriptFunction_t function, const VrnScriptVM::VMValue* extra)
{
    if (m_pStandardScriptFunctionVM[function] == nullptr)
        return VrnScriptVM::VMValue();
    // The call of every step (the update) has no extra argument: it takes the
    // shared one-element array instead of building its own.
    if (extra == nullptr)
        return CallStandardScriptFunction(function, this, VM::gCollidableBodyPointerType.type);
    VrnScriptVM::VMValue args;
    if (!VrnScriptVMArrayTypeHandler::CreateArray(&args, 2))
        return VrnScriptVM::VMValue();
    // Slot 0 is the item itself and slot 1 the extra argument, so script functions with an extra
    // argument take them in that order.
    VrnScriptVMArrayTypeHandler::Set(args, 0, PointerValue(this, VM::gCollidableBodyPointerType.type));
    VrnScriptVMArrayTypeHandler::Set(args, 1, *extra);
    return CallStandardScriptFunction(function, args);
}

VrnScriptVM::VMValue Item::CallChangeStateScriptFunction(uint32_t stateHash)
{
    VrnScriptVM::VMValue state;
    state = static_cast<unsigned int>(stateHash);
    return CallStandard(kChangeState, &state);
}

// A null result reads as 0, so callers cannot tell it from a state whose hash is 0.
uint32_t Item::GetCurrentState()
{
    const VrnScriptVM::VMValue state = CallStandard(kGetCurrentState, nullptr);
    return state.m_type != SCVT_NULL ? state.m_data.valu : 0;
}

float Item::GetItemState_AnimLengthInSeconds(uint32_t stateHash)
{
    VrnScriptVM::VMValue state;
    state = static_cast<unsigned int>(stateHash);
    const VrnScriptVM::VMValue length = CallStandard(kGetItemState_AnimLengthInSeconds, &state);
    // Scripts may return the length as a whole number or a fraction: an integer 2 becomes 2.0.
    // Anything else, null included, counts as no animation.
    switch (length.m_type) {
    case SCVT_FLOAT:
        return length.m_data.valf;
    case SCVT_INT:
        return static_cast<float>(length.m_data.vali);
    default:
        return 0.0f;
    }
}

// A half-speed item thinks on even logic frames only; the others think on every frame.
bool Item::Think() const { return !GetFlag(kHalfSpeed) || (GameTime::GetLogicFrameCount() & 1u) == 0; }

// An item without sequence data is activated at once. One with sequence data passes here twice:
// the first call only arms the countdown, and the second, made by UpdateLogicAlways when the slot
// comes, finds the countdown flag set and activates it.
void Item::RequestActivation(bool full, bool fadeIn)
{
    if (!Get(kHasSequenceData) || Get(kInRespawnCountdown)) {
        Activate(full, fadeIn);
        return;
    }
    // A sequenced item appears only on its next slot of the spawn sequence.
    Set(kInRespawnCountdown, true);
    // Lifted here because UpdateLogicAlways skips the countdown while this flag is set, except in
    // the viewer.
    Set(kNoRespawnUntilActivate, false);
    m_fCurrentSpawnTime = 0.0f;
}

void Item::ChangeUpdateState(uint32_t stateHash, bool noRespawn, bool fadeIn, bool full)
{
    if (stateHash == kState_Activated)
        RequestActivation(full, fadeIn);
    else if (stateHash == kState_Deactivated)
        Deactivate(noRespawn);
    else
        CallChangeStateScriptFunction(stateHash);
    // Runs after the state change so that it overrides a countdown the calls above may have
    // started. The viewer skips it, so items there can keep coming back.
    if (noRespawn && !IsViewer()) {
        Set(kNoRespawnUntilActivate, true);
        Set(kInRespawnCountdown, false);
        m_fCurrentSpawnTime = 0.0f;
    }
}

void Item::Trigger(CollidableBody* by)
{
    // A sequenced item may still be inactive after this, as the request can merely arm its
    // countdown; the script is told of the trigger either way.
    if (!GetFlag(kActive))
        RequestActivation(false, false);
    Set(kTriggered, true);
    const VrnScriptVM::VMValue body = PointerValue(by, VM::gCollidableBodyPointerType.type);
    CallStandard(kTriggerItem, &body);
}

void Item::SwitchLocatorTrigger(bool on) const
{
    if (m_pLogicLocator == nullptr || (m_pLogicLocator->m_uFlags & kLocator_ActivatesTrigger) == 0)
        return;
    const RaceManager* race = RaceManager::s_pInstance;
    const TriggerManager* triggers = race != nullptr ? race->GetTriggerManager() : nullptr;
    if (triggers != nullptr)
        TriggerManager::ActivateTrigger(triggers->FindTrigger(m_pLogicLocator->m_uLocatorNameHash), on);
}

void Item::Activate(bool full, bool fadeIn)
{
    // Read before anything else because the flag is set at the end of this method; it decides how
    // the nearest waypoint is refreshed.
    const bool first = !Get(kFirstTimeActivationDone);
    ReInitialiseItem(full);
    const ItemSetup* setup = GetItemSetup();
    if (setup == nullptr)
        return;

    Set(kForcePrepareForRenderThisFrame, true);
    // Type 0 turns automatic movement on and type 1 turns it off, in both the live flag and its
    // backup. Higher types leave the two flags as they are.
    if (setup->m_uPhysBehaveType <= 1) {
        SetFlag(kAutoMove, setup->m_uPhysBehaveType == 0);
        SetFlag(kBackupAutoMove, setup->m_uPhysBehaveType == 0);
    }
    SetIsActive(true);
    SetFlag(kAllowFallUnderGravity, setup->m_bAllowFallUnderGravity);
    if (!HasBehaviourScript(*setup)) {
        SetFlag(kVisible, true);
        Set(kIsAIObstacle, true);
    }
    SetHasActiveCollisions(true);
    if (!GetFlag(kIsStatic)) {
        SetFlag(kAtRest, false);
        m_fAtRestTime = KoFloatInVec(0.0f);
        SetFlag(kForceToRest, false);
    }
    if (GetFlag(kUsesHealth))
        SetHealth(m_uMaxHealth);

    // A parent locator takes precedence over the logic locator's fixed pose. With neither, the
    // item keeps the position it already has.
    if (StartRidingParentLocator()) {
        if (!first) {
            RefreshNearestWaypoint(false);
            DoPhysicsUpdate();
        }
        SetFlag(kWasRepositionedThisFrame, true);
    } else if (m_pLogicLocator != nullptr) {
        if (!m_bIgnoreLogicLocatorPosAndRot) {
            const float* p = m_pLogicLocator->m_fPositionAsFloats;
            const float* q = m_pLogicLocator->m_fRotationAsFloats;
            m_vPosition = KoVector3(p[0], p[1], p[2]);
            m_vOldPosition = m_vPosition;
            m_qRotation = KoQuaternion(KoVector4(q[0], q[1], q[2], q[3]));
            m_qOldRotation = m_qRotation;
        }
        if (!first)
            RefreshNearestWaypoint(false);
    }
    m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    if (first)
        RefreshNearestWaypoint(true);
    m_bWorldTransformDirty = true;

    if (setup->m_bHasLifespanTime) {
        m_fLifeSpanRemaining = setup->m_fLifespanTime;
        Set(kLifeSpanCountActive, true);
    }

    if (m_pDynObjectModel != nullptr) {
        m_pDynObjectModel->m_vScaling = m_vScale * setup->m_fScaleFactor;
        m_pDynObjectModel->ResetAllMatrices();
        m_pDynObjectModel->RestartAnims();
        m_pDynObjectModel->CeaseAllAnimations();
        m_pDynObjectModel->UpdatePosition(m_vPosition, m_qRotation, true);
        m_pDynObjectModel->Enable();
        m_pDynObjectModel->InvalidateEmitters();
        if (!HasBehaviourScript(*setup))
            m_pDynObjectModel->PlayAnimation(Hash("Auto"), 1.0f, 0.0f, 0x7FFFFFFF, 0.0f);
        m_pDynObjectModel->ResetTrails();
        m_pDynObjectModel->SetTrailsActive(true, 0.0f);
    }
    // With old and new pose equal, the jump to the spawn point does not count as movement over
    // this step.
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
    // The script hears of the new state only after flags, pose, health and model are set up, so it
    // can change them without being overwritten by the steps above.
    CallChangeStateScriptFunction(fadeIn ? kState_FadeIn : kState_Activated);
    if (m_pDynObjectModel != nullptr)
        m_pDynObjectModel->ApplyTransforms(KoFloatInVec(GameTime::GetFrameTime()));
    DoPhysicsUpdate();

    if (m_pNavTracker != nullptr)
        m_pNavTracker->Reset();
    UpdateTracker();
    SwitchLocatorTrigger(true);

    Set(kFirstTimeActivationDone, true);
    Set(kWaitingForInitialActivation, false);
    m_fSequenceFrameErrorTime = 0.0f;
    m_fRespawnSyncTimer = 0.0f;
    m_fNewTargetDelay = 0.0f;
}

void Item::Deactivate(bool noRespawn)
{
    Set(kWaitingForInitialActivation, false);
    const ItemSetup* setup = GetItemSetup();
    // An item that is already inactive stops here, so a repeated call does not restart its
    // countdown or notify the launching racer twice.
    if (!GetFlag(kActive) || setup == nullptr)
        return;

    Untarget();
    m_pTargetedByItem = nullptr;
    if (m_pLaunchRacer != nullptr) {
        // Must come before SetLaunchRacer clears the pointer, as the racer is needed for both
        // calls.
        RacerGadgets::LaunchedWeaponHasBeenDeactivated(*m_pLaunchRacer, this);
        // The detonator goes with its rocket.
        if (m_pLaunchRacer->m_pManualRocketItem == this)
            RacerGadgets::SetManualRocketItem(*m_pLaunchRacer, nullptr);
    }
    SetLaunchRacer(nullptr);
    m_pLaunchItem = nullptr;
    SetFlag(kLogicUnderNetControl, false);
    SetFlag(kCollisionUnderNetControl, false);

    SetIsActive(false);
    Set(kLifeSpanCountActive, true);
    m_fLifeSpanRemaining = 0.0f;
    SetFlag(kVisible, false);
    Set(kForceLifeSpanCount, false);
    m_fExpireAnimTimeLength = 0.0f;

    // A countdown needs a respawn time or sequence data, and neither a caller nor an earlier
    // request forbidding it. The viewer overrides kNeverRespawn, but not the last two conditions.
    const bool respawn = (!Get(kNeverRespawn) || IsViewer()) && (setup->m_bHasRespawnTime || Get(kHasSequenceData)) &&
                         !noRespawn && !Get(kNoRespawnUntilActivate);
    Set(kInRespawnCountdown, respawn);
    // Sequenced items get 0 because the sequencer's clock, not this timer, decides when they
    // return.
    m_fCurrentSpawnTime = respawn && !Get(kHasSequenceData) ? setup->m_fRespawnTime : 0.0f;

    m_fDeactivationTime = KoFloatInVec(0.0f);
    m_fSpeed = KoFloatInVec(0.0f);
    m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    StopParentLocator();
    if (m_pDynObjectModel != nullptr) {
        m_pDynObjectModel->Disable();
        m_pDynObjectModel->SetTrailsActive(false, 0.0f);
    }

    CallChangeStateScriptFunction(kState_Deactivated);
    if (m_pNavTracker != nullptr)
        m_pNavTracker->Reset();
    SwitchLocatorTrigger(false);
}

// Tells whether the sequencer's clock is on one of this item's slots, which lie at the start time
// plus whole multiples of the spacing. The offset from the slot is stored in
// m_fSequenceFrameErrorTime, which Activate later sets back to zero.
bool Item::SequenceSlotReached()
{
    const float now = ItemManager::GetSequencerFrameTimer();
    const float since = now - m_fSequenceStartFrameTime;
    if (std::fabs(since) < kSequenceExactWindow) {
        m_fSequenceFrameErrorTime = since;
        return true;
    }
    const float spacing = m_fSequenceFrameSpacingTimeActual;
    // Nothing can match between the start window and the run-up to the second slot. With a start
    // of 10 and a spacing of 4, this rejects times before 13.9.
    if (now < m_fSequenceStartFrameTime + spacing - kSequenceSlotWindow)
        return false;
    // Guards the division below; without a spacing there are no later slots to measure, so only
    // the sync flag decides.
    if (spacing <= 0.0f) {
        m_fSequenceFrameErrorTime = 0.0f;
        return Get(kRespawnSynced);
    }
    // The signed distance to the nearest slot.
    float remainder = since - spacing * std::trunc(since / spacing);
    // Past the halfway point the next slot is nearer, so the distance turns negative. With a
    // spacing of 4, 7.95 seconds after the start leaves 3.95, which becomes -0.05 and falls inside
    // the window.
    if (remainder >= spacing * 0.5f)
        remainder -= spacing;
    if (std::fabs(remainder) >= kSequenceSlotWindow)
        return false;
    m_fSequenceFrameErrorTime = remainder;
    return Get(kRespawnSynced);
}

bool Item::CountDownToRespawn()
{
    if (Get(kHasSequenceData))
        return SequenceSlotReached();
    // The timer stands still until the respawn is synced. From 0.05 with steps of 0.02 it goes to
    // 0.03, 0.01 and -0.01, so the third call returns true. A timer already at 0 returns true even
    // when unsynced.
    if (m_fCurrentSpawnTime > 0.0f && Get(kRespawnSynced))
        m_fCurrentSpawnTime -= LogicStep();
    return m_fCurrentSpawnTime <= 0.0f;
}

void Item::UpdateLogicAlways()
{
    if (!Think())
        return;
    const float step = LogicStep();
    if (!Get(kRespawnSynced) && m_fRespawnSyncTimer > 0.0f) {
        m_fRespawnSyncTimer -= step;
        if (m_fRespawnSyncTimer <= 0.0f) {
            // Deactivating before the sync flag is set starts the countdown of an item without
            // health, and the code below can then take its first step in this same update.
            if (!Get(kIsInvincible) && m_uHealth == 0)
                Deactivate(false);
            Set(kRespawnSynced, true);
        }
    }
    if (m_fNewTargetDelay > 0.0f)
        m_fNewTargetDelay -= step;

    const ItemSetup* setup = GetItemSetup();
    bool respawn = false;
    if (!GetFlag(kActive)) {
        if (Get(kInRespawnCountdown) && (!Get(kNoRespawnUntilActivate) || IsViewer()))
            respawn = CountDownToRespawn();
        else if (!GetFlag(kIsStatic) && setup != nullptr && setup->m_bAllowDynamicPoolAutoDeletion)
            m_fDeactivationTime = KoFloatInVec(m_fDeactivationTime.v + step);
        if (!respawn)
            return;
    }
    if (!GetFlag(kIsStatic))
        StartLogic();
    if (setup == nullptr)
        return;
    if (respawn)
        RequestActivation(false, true);
    if (GetFlag(kCallUpdateLogicScriptFunction))
        CallStandard(kUpdateLogic, nullptr);

    // At zero the count just stops; it does not deactivate the item, which is left to the script's
    // Expire state. With an expire length of 0 the script is told once, on the step that uses up
    // the life.
    if (((setup->m_bHasLifespanTime && Get(kLifeSpanCountActive)) || Get(kForceLifeSpanCount)) &&
        m_fLifeSpanRemaining > 0.0f) {
        m_fLifeSpanRemaining -= step;
        // Told every step from here until the script ends the item or the
        // life runs out.
        if (m_fLifeSpanRemaining <= m_fExpireAnimTimeLength)
            CallChangeStateScriptFunction(kState_Expire);
    }
    if (m_pNavTracker != nullptr && (Get(kUpdateNavTrackerPosition) || Get(kUpdateNavTrackerPosThisFrame) ||
                                     Get(kFollowingValidParentLocatorInstance)))
        UpdateTracker();
    UpdateParentLocator();
    if (m_pDynObjectModel != nullptr)
        m_pDynObjectModel->UpdateAnimation();
    UpdateNoiseSlots();
    if (Get(kAttachedItemRotateYInLogic)) {
        m_fAttachedItemRotateY_Total = m_fAttachedItemRotateY_Total + m_fAttachedItemRotateY_PerFrame;
        // Keeps the angle within one turn: 6.2 plus 0.2 gives 6.4, which wraps to about 0.117.
        if (m_fAttachedItemRotateY_Total.v > kTwoPi)
            m_fAttachedItemRotateY_Total = KoFloatInVec(m_fAttachedItemRotateY_Total.v - kTwoPi);
    }
    EndLogic();
}

// The movement asked for the ground under the item once the physics has
// moved it; on this item's ground-check phase only, to spread the casts.
void Item::DropOntoGround()
{
    const int32_t sinceStart = ItemManager::GetForceToGroundDelay_MasterTimer() - m_iForceToGroundDelayStart;
    const int32_t interval = m_iForceToGroundDelayWait;
    // An interval of 0 casts on every call. With an interval of 4 and a start of 2, the cast
    // happens when the master timer reads 2, 6 or 10.
    if (interval != 0 && (sinceStart < 0 || sinceStart % interval != 0))
        return;
    ForceToGround(true, true, false, false);
    // Recomputed before the levelling, which takes this step's displacement as well as the ground
    // normal.
    m_vScaledLinearVelocity = m_vLinearVelocity * LogicStep();
    m_qRotation = LevelledRotation(m_vScaledLinearVelocity, m_vGroundContactNormal);
    m_bWorldTransformDirty = true;
}

void Item::DoPhysicsCompleteUpdate(uint32_t, const int32_t*)
{
    if (!GetFlag(kActive))
        return;
    const ItemSetup* setup = GetItemSetup();
    // This ammo is kept above the ground on every update, so a pending ground request is dropped
    // instead of carried out.
    if (setup != nullptr && setup->m_uUniqueObjectNameHash == Ammo::kMortarStandard) {
        KeepAboveGround(true);
        Set(kPutOnGroundThisFrame, false);
    } else if (Get(kPutOnGroundThisFrame)) {
        DropOntoGround();
        // Cleared even when DropOntoGround skipped its cast, so a request lasts one update and
        // must be raised again.
        Set(kPutOnGroundThisFrame, false);
    }
    // Spin is cleared only if nothing reacted to a collision this frame; otherwise the spin from
    // the impact is kept.
    if (Get(kAllowResetRotVelThisFrame) && m_uCollisionReactionsThisFrameFlag == 0)
        m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    Set(kAllowResetRotVelThisFrame, false);
    if (Get(kCallRevengePostPhysicsUpdate) && m_pLaunchRacer != nullptr && m_pLaunchRacer->m_pRevengeManager != nullptr)
        m_pLaunchRacer->m_pRevengeManager->RevengeItemPostPhysicsUpdate(this);
    // A body that fell out of the world is told to expire.
    if (!GetFlag(kIsStatic) && !GetFlag(kAtRest) && m_vPosition.y < Viff::NavData::Navigation::ms_fFallOutMapLevel)
        CallChangeStateScriptFunction(kState_Expire);
}
