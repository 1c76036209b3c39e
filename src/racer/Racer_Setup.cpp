// The racer's life cycle: set-up for a race (first or restart), the race's
// fresh state, the objects and effects it makes, and clean-up.
#include <algorithm>

#include "audio/interface/XoAudioInterface.h"
#include "audio/al2/XoAL2_Noise.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/world/EmCollisionObject.h"
#include "engine/light/KoLightManager.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "objects/BKTDynamicObject.h"
#include "platform/DebugChannels.h"
#include "racer/presentation/Character.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerItemServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/formats/ForestManager.h"
#include "resources/setup/RacerSetup.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Marks an empty name where a set-up or light group uses a name hash. It is not zero, so a test
// against 0 does not catch it: passenger slots and the light groups in Cleanup are compared with
// this value instead.
constexpr uint32_t kNoneHash = Hash("none");
// The kart model's branches the lock-on marker sits on and takes its size from.
constexpr uint32_t kTargetOffsetBranchHash = Hash("FXDATA_HudOffset");
constexpr uint32_t kTargetScaleBranchHash = Hash("FXDATA_HudScale");
constexpr uint32_t kRainbowSoundEvent = 0xC4E02C12;

// The effect events by slot; slot 0 stays empty.
constexpr const char* kEffectEventNames[Racer::kNumEffectEvents] = {
    nullptr,
    "EffectEvent_SpeedBoost",
    "EffectEvent_RevengeHit_Cumbio_Disco",
    "EffectEvent_RevengeHit_Cumbio_Exhaust",
    "EffectEvent_RevengeHit_Skatto",
    "EffectEvent_RevengeHit_RidgeclawLv1",
    "EffectEvent_RevengeHit_RidgeclawLv2",
    "EffectEvent_RevengeHit_RidgeclawLv3",
    "EffectEvent_RevengeHit_Pemberly",
    "EffectEvent_RevengeHit_Petalyn",
    "EffectEvent_RevengeHit_Pobo_",
    "EffectEvent_RevengeHit_SqueakEats",
    "EffectEvent_RevengeHit_SqueakChase",
    "EffectEvent_RevengeHit_SorelForklift",
    "EffectEvent_RevengeHit_Grumbolo",
    "EffectEvent_RevengeHit_Dexro",
    "EffectEvent_RevengeHit_Morbel",
    "EffectEvent_RevengeHit_Dorran",
    "EffectEvent_RevengeHit_Avatar",
    "EffectEvent_RevengeHit_WiiMii",
    "EffectEvent_Revenge",
    "EffectEvent_MissionPos",
};

// The fewest levels of any level-of-detail branch met walking the tree from
// its root over child and sibling links; 1 without such a branch. The walk
// makes at most as many visits as there are branches, so a malformed link
// cannot loop.
int32_t MinLodCount(const KoRenderTree& tree)
{
    // The walk follows child links directly and keeps siblings on the stack for later, so depth
    // costs no stack space. For example, a tree whose level-of-detail branches have 4, 2 and 3
    // thresholds gives 2.
    const uint32_t n = tree.m_uNumBranches;
    if (n == 0)
        return 1;
    // The largest 32-bit value stands for "no such branch met yet". Any real count replaces it
    // through std::min, and if it is still there at the end the result becomes 1.
    uint32_t fewest = 0xFFFFFFFFu;
    uint32_t stack[64];
    uint32_t depth = 0;
    uint32_t visited = 0;
    stack[depth++] = 0;
    while (depth > 0 && visited < n) {
        uint32_t index = stack[--depth];
        // The range test ends a chain at any link outside the tree before GetBranch is called with
        // it, and the visit limit is tested here as well as in the outer loop because one long
        // child chain could otherwise run past it.
        while (index < n && visited < n) {
            ++visited;
            const KoBranch* branch = tree.GetBranch(index);
            if (branch->IsLod())
                fewest = std::min(fewest, static_cast<const KoLodBranch*>(branch)->m_uNumThresholds);
            // A sibling is pushed only while there is room, so the 64 entries are never overrun.
            // When the stack is full the sibling is left out of the count and the walk goes on
            // with the child.
            if (branch->m_uSibling != kNoBranch && depth < std::size(stack))
                stack[depth++] = branch->m_uSibling;
            index = branch->m_uChild;
        }
    }
    return fewest == 0xFFFFFFFFu ? 1 : static_cast<int32_t>(fewest);
}

// The minimum level count of set-up model `slot`'s tree; 1 when the tree is
// not loaded.
int32_t ModelMinLods(const RacerSetup& setup, uint32_t slot)
{
    const RacerModelParams& model = setup.m_aRacerModelParams[slot];
    // Starts as null so that a lookup which finds nothing, and leaves the pointer alone, falls
    // through to the default of 1.
    KoRenderTree* tree = nullptr;
    g_forestManager.FindForestAndTree(model.m_uiForestHash, model.m_uiTreeHash, &tree);
    return tree != nullptr ? MinLodCount(*tree) : 1;
}

} // namespace

// A first set-up builds the racer's objects, while a restart keeps them and only puts them back to
// their starting state. Both paths then share the tail: script, old pose, ghost flag, collision
// flags, laps and the waiting state. m_pRevengeManager is used without a null test on the restart
// path and for racers that are not traffic, so it must exist beforehand.
void Racer::Setup(bool restart)
{
    RacerSetup* setup = GetRacerSetup();
    if (setup == nullptr) {
        DebugTTYPrint(tty::kGame, "Racer %u: no set-up record, not set up\n", m_uRacerID);
        return;
    }
    // Must come before the objects are made: it switches the racer off, clears the last race's
    // values and writes the friction and restitution into the set-up record that
    // SetupCollidableBody is given below.
    Initialise();
    if (!restart) {
        // Decides m_bIsTraffic and fills m_pVehicle, both of which the rest of this branch reads,
        // so nothing below may move above it.
        CreateObjects();
        SetupCollidableBody(setup, true);
        if (EmCollisionObject* hull = FindEmCollisionObjectByNameHash(kHullObjectHash); hull != nullptr)
            hull->m_debugColor = 0xFF00FF;
        // The vertical moment is eight times the shape's, so the kart yaws
        // slowly; the third entry repeats the first.
        if (EmCollisionObject* first = GetCollisionObjectFromIndex(0); first != nullptr) {
            // An override shape on the object takes precedence over its normal one, so the inertia
            // matches the shape in force.
            const EmCollShape* shape = first->m_pShapeOverride != nullptr ? first->m_pShapeOverride : first->m_pShape;
            if (shape != nullptr) {
                KoVector3 inertia;
                shape->GetLocalInertia(setup->m_fMass.v, inertia);
                // Only the diagonal is filled, and the shape's own z moment is not used. For a
                // shape inertia of (100, 200, 150) the body gets 100, 1600 and 100.
                SetBodyInertia(KoMatrix33(KoVector3(inertia.x, 0.0f, 0.0f), KoVector3(0.0f, 8.0f * inertia.y, 0.0f),
                                          KoVector3(0.0f, 0.0f, inertia.x)));
            }
        }
        // Traffic goes without effects, track marks, trails, overhead icons, revenge and a target
        // manager. Code that uses these for any racer has to allow for their absence.
        if (!m_bIsTraffic) {
            CreateEffects();
            if (m_pVehicle != nullptr) {
                m_pVehicle->SetupTrackMarks(setup);
                m_pVehicle->SetupTrails(setup);
            }
            if (m_pRenderComponent != nullptr)
                m_pRenderComponent->SetupOverHeadIcons();
            m_pRevengeManager->CreateRevenge();
            m_pTargetMan = RacerItemServices::Get().CreateTargetManager(*this);
            const BKTDynamicObject* model =
                m_pRenderComponent != nullptr ? m_pRenderComponent->GetVehicleModel() : nullptr;
            // The branch indices can be looked up only on a model that has an instance. Without
            // one they keep their earlier values, which a full Cleanup sets to 0xFFFFFFFF.
            if (model != nullptr && model->m_pInstance != nullptr) {
                m_uTargetOffsetBranch = model->m_pInstance->GetBranchIndex(kTargetOffsetBranchHash);
                m_uTargetScaleBranch = model->m_pInstance->GetBranchIndex(kTargetScaleBranchHash);
            }
        }
        // Initialise switched the racer off; it is switched on again here once its body, vehicle
        // and effects are in place.
        SetIsActive(true);
    } else {
        SetPosition(m_vStartingPosition);
        m_qRotation = m_qStartingRotation;
        // The rotation is written straight to the member, so the world transform has to be marked
        // stale by hand or it would go on showing the pose from before the restart.
        m_bWorldTransformDirty = true;
        if (m_pControl != nullptr)
            m_pControl->SetStartingState(m_idStartingState);
        if (m_pVehicle != nullptr)
            m_pVehicle->Reset();
        m_pRevengeManager->Reset();
        m_bRevengeMoveCompleted = false;
    }
    // A hash of zero means the racer has no behaviour script. The script is spawned on both paths
    // because Cleanup kills it on both, and it comes after the objects so that SetupRacer is
    // handed a racer that already has its control and vehicle.
    if (setup->m_uBehaviourScriptNameHash != 0) {
        SpawnScript(setup->m_uBehaviourScriptNameHash, false);
        CallScriptFunction(Hash("SetupRacer"), this, VM::gRacerPointerType.type);
    }
    // Making the old pose equal to the current one keeps the first step from seeing the jump to
    // the start line as movement. It follows the script call, so a pose changed by SetupRacer is
    // taken in too.
    m_vOldPosition = m_vPosition;
    m_qOldRotation = m_qRotation;
    // m_bIsGhostCar is worked out in CreateObjects, so a restart reuses the answer from the first
    // set-up.
    SetFlag(kGhosted, m_bIsGhostCar);
    if (m_pReactionsComponent != nullptr)
        m_pReactionsComponent->Reset();
    for (uint32_t hash : kRevengeObjectHashes)
        SetEmCollisionObjectActiveFlag(hash, false);
    if (!m_bIsTraffic)
        RacerRaceServices::Get().ResetLapsCompleted(m_uRacerID);
    m_eState = kRacer_WaitingToPlay;
    SetFlag(kVisible, true);
    // A restart skips CreateObjects, which also marks the pad, so the marking is needed here as
    // well. A controller number of 0xFFFFFFFF means the racer has no pad.
    if (m_pControl != nullptr && m_pControl->m_eControlType == kControlType_Human && m_uControllerNumber != 0xFFFFFFFFu) {
        VehicleInputHooks::Get().SetControllerInteresting(static_cast<int32_t>(m_uControllerNumber), true);
        VehicleInputHooks::Get().SetControllerKeepAlive(static_cast<int32_t>(m_uControllerNumber), true);
    }
    if (!restart && RacerRaceServices::Get().IsApprovalViewerActive())
        RacerToolServices::Get().ApprovalViewerShowAnimations(1);
}

// Puts the per-race state back to its defaults on a first set-up and on a restart alike. On a
// first set-up it runs before CreateObjects, so nothing here may rely on the control, the vehicle
// or the components. A new member that changes during a race needs its reset here, or a restart
// would carry the old value over.
void Racer::Initialise()
{
    ReInitialiseBody();
    m_bInvalidPhysicsTest = false;
    m_visibleThisFrame = 0xF;
    m_bForcePassVisibilityTest = false;
    SetIsActive(false);
    SetFlag(kAtRest, false);
    SetFlag(kIsStatic, false);
    SetFlag(kAutoMove, false);
    SetFlag(kBackupAutoMove, false);
    m_fAtRestTime = 0.0f;

    // These two values replace whatever the set-up record held, so changing them in the record's
    // data has no effect on a racer that goes through here.
    if (RacerSetup* setup = GetRacerSetup(); setup != nullptr) {
        setup->m_fRestitution = 0.25f;
        setup->m_fDynamicFriction = 0.125f;
    }

    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    m_fCollisionTimer = 0.0f;
    m_fSlowDownTimer = 0.0f;
    m_eCollisionType = kNoCollision;
    m_fImpactTimeout = 0.0f;
    m_fShunterPushTimer = 0.0f;
    m_fRacerCollisionsTimeout = 0.0f;
    m_fRacerCollisionsFlash_Timeout = 0.0f;
    m_bRacerCollisionsFlash_Ghosted = false;
    m_fTimeSinceRacerCollision = 0.0f;
    m_vAcceleration = zero;
    m_vLocalAcceleration = zero;
    m_vOldLinearVelocity = zero;
    m_vTravelVelocity = zero;
    // The speeds, the wheel and the pedals carry into the next step: left
    // from the race before, they would make a race on a reused racer differ
    // from one on a new racer.
    m_fSpeed = 0.0f;
    m_fSpeedMPH = 0.0f;
    m_fOldSpeed = 0.0f;
    m_fSteering = 0.0f;
    m_fAccelerator = 0.0f;
    m_fBrake = 0.0f;
    m_fSteeringLean = 0.0f;
    m_fSteeringTilt = 0.0f;
    m_fCameraLean = 0.0f;
    m_fDriftLean = 0.0f;
    m_fCollisionLean = 0.0f;
    m_fCollisionTilt = 0.0f;
    m_uCreditCount = 0;
    m_uNumPickupsCollected = 0;
    m_uInvulnerabilityFlags = 0;
    m_uMGHits = 0;
    m_uTrackEventFlag = 0;
    m_uStatusEffectFlag = 0;
    m_bIsInStunt = false;
    m_bStuntLanded = false;
    m_bWheelieCompleted = false;
    m_uWheelieStuntCount = 0;
    m_uWheelieStuntsCompleted = 0;
    m_uNumStuntsForThisJump = 0;
    m_uNumStuntsForLastJump = 0;
    m_uTotalStunts = 0;
    m_fWheelyTime = 0.0f;
    m_fMaxWheelyTime = 0.0f;
    m_fJumpDistance = 0.0f;
    m_fMaxJumpDistance = 0.0f;
    m_fDistanceTravelled = 0.0f;
    m_iStopping = 0;
    m_pLastRacerHitForAchievement = nullptr;
    m_pLastRacerHit = nullptr;
    m_pLargeImpactRacer = nullptr;
    m_eGlanceCollision = kGlanceCollNone;
    m_bLargeCollision = false;
    m_eLargeCollision = kLargeCollUnknown;
    // A unit vector along z rather than zero, so the direction keeps a valid length while the
    // racer stands still.
    m_vTravelDirection = KoVector3(0.0f, 0.0f, 1.0f);
    m_fSlowDownSpeed = 10.0f;
    m_fRetardAcceleration = 1.0f;
    m_bStopped = true;
    m_bCollisionWithRacerAffectsMe = true;
    // This is a frame count, not a time in seconds. It starts at the current frame, while
    // kNoRespot below records that no respot has been made yet.
    m_uLastRespotTime = GameTime::ms_uiFrameCount;
    m_uFailedRespots = 0;
    m_uLastRespotStep = kNoRespot;

    ClearGadgets(false);
    m_uRevengeUseCount = 0;
    ClearRevengeButtonBashHUD(false);
    for (KoFloatInVec& timer : m_fStatusEffectTimers)
        timer = 0.0f;
    for (KoFloatInVec& fade : m_fStatusEffectTimerFadeOutVals)
        fade = 0.0f;
    ShowGadgetHUD(false, true);
    NetworkReset();

    // The other racers and the items let go of this racer first; the fields below, which record
    // who targets it and whom it targets, are then cleared to match.
    StopAllTargeting();
    m_bCurrentlyTargeting = false;
    m_bTargetSet = false;
    m_pNearestTargetRacerForwards = nullptr;
    m_pNearestTargetRacerBackwards = nullptr;
    m_uTargetedByRacerFlag = 0;
    m_pTargetedByItem = nullptr;
    m_uDisabledFlags = 0;
    m_bPoltergeist = false;
    m_bPerformingNetCollision = false;
    m_bNetCollInvulnerableRespot = false;
    m_bNetCollJoltBoosting = false;
    m_bNetCollAttackBoost = false;
    // The rainbow sound belongs to the audio heaps, which a new race clears.
    m_pRainbowEffect = nullptr;
    m_bTrailsEnabled = true;
}

// Runs once per full set-up and needs a set-up record, which Setup has checked. The control comes
// first because the vehicle, the driver and the passengers are given a pointer to its ControlData;
// the vehicle comes next because its mode decides whether this is traffic and its top speed feeds
// the racing line tracker.
void Racer::CreateObjects()
{
    MemoryLibDebug::ScopedAnnotation annotation("Racer::CreateObjects");
    RacerSetup* setup = GetRacerSetup();
    RacerProgressServices& progress = RacerProgressServices::Get();

    m_pControl = RacerControlBase::Create();
    if (m_pControl != nullptr) {
        m_pControl->SetRacer(this);
        m_pControl->SetStartingState(m_idStartingState);
        m_pControl->m_ControlData.m_uiPadNum = m_uControllerNumber;
        m_pControl->m_ControlData.m_uiConfigID = progress.GetControllerConfig(m_uControllerNumber);
        m_pControl->SetProfileBehaviour(Hash("DezoZer"));
        m_pControl->SetProfileGeneral(Hash("General"));
        m_pControl->SetProfileAggression(Hash("Normal"));
    }
    progress.ReprogramControllers(1);
    if (m_pControl != nullptr && m_pControl->m_eControlType == kControlType_Human && m_uControllerNumber != 0xFFFFFFFFu) {
        VehicleInputHooks::Get().SetControllerInteresting(static_cast<int32_t>(m_uControllerNumber), true);
        VehicleInputHooks::Get().SetControllerKeepAlive(static_cast<int32_t>(m_uControllerNumber), true);
    }
    // The handling profile is looked up by the set-up's own name. When SetProfileHandling reports
    // failure for it, the KivoCar profile is used instead.
    if (m_pControl != nullptr && !m_pControl->SetProfileHandling(Hash(setup->m_sName)))
        m_pControl->SetProfileHandling(Hash("KivoCar"));

    RacerRaceServices& race = RacerRaceServices::Get();
    if (m_pGhostData != nullptr)
        race.AllocateGhostData(*m_pGhostData);
    // Two cases make a ghost: the car viewer is active and this is not racer 0, or the racer's
    // ghost data is being replayed. With the viewer active, racer 0 is not made a ghost by the
    // first case but racer 3 is.
    m_bIsGhostCar = (race.IsCarViewerActive() && m_uRacerID != 0) ||
                    (m_pGhostData != nullptr && race.IsReplayedGhost(*m_pGhostData));

    m_pVehicle = new Vehicle(m_vStartingPosition, m_qStartingRotation, setup, this);
    // The vehicle keeps a pointer into the control object, not a copy, so the control must outlive
    // the vehicle. Cleanup deletes them in that order.
    if (m_pControl != nullptr)
        m_pVehicle->m_pControlData = &m_pControl->m_ControlData;
    const ControlData* controls = m_pControl != nullptr ? &m_pControl->m_ControlData : nullptr;
    // Model slot 0 is the vehicle, slot 1 the driver and slots from 2 upward the passengers, so
    // passenger i reads slot 2 + i.
    if (setup->m_aRacerModelParams[1].m_uiTreeHash != 0)
        m_pDriver = new Character(this, setup, controls);
    for (uint32_t i = 0; i < kNumPassengers; ++i)
        if (setup->m_aRacerModelParams[2 + i].m_uiTreeHash != kNoneHash)
            m_apPassenger[i] = new Character(this, setup, controls);
    // Known only once the vehicle exists. The reactions component and the gadget bone transform
    // below, and the effects in Setup, all depend on it.
    m_bIsTraffic = m_pVehicle->m_eMode == kAsTraffic;
    if (m_pControl != nullptr)
        m_pControl->m_RacingLineTracker.SetMaxSpeedMps(m_pVehicle->GetMaxSpeedMps());
    // In a race the racer's models are registered with the race's object
    // factory; outside one (tools, tests) the racer makes none here.
    if (BKTObjectFactory* factory = race.GetObjectFactory(); factory != nullptr)
        AutoCreateVehicleDynamicObject(factory);
    if (!m_bIsTraffic)
        m_pReactionsComponent = new RacerReactionsComponent(this, true, true);

    // Levels of detail of the models the set-up names: the vehicle, a
    // driver when it has one, and the first passenger riding with it.
    const bool hasDriver = setup->m_aRacerModelParams[1].m_uiTreeHash != 0;
    const uint32_t passengerTree = setup->m_aRacerModelParams[2].m_uiTreeHash;
    // A driver or passenger that is not there counts as 1, the same answer ModelMinLods gives for
    // a tree that is not loaded. The passenger is counted only when there is a driver too.
    m_iVehicleMinNumLods = ModelMinLods(*setup, 0);
    m_iDriverMinNumLods = hasDriver ? ModelMinLods(*setup, 1) : 1;
    m_iPassengerMinNumLods = hasDriver && passengerTree != 0 && passengerTree != kNoneHash ? ModelMinLods(*setup, 2) : 1;

    // Zeroed only when the objects are made, so the odometer runs on over a restart, unlike
    // m_fDistanceTravelled, which Initialise clears each time.
    m_fOdometer = 0.0f;
    if (!m_bIsTraffic)
        CalcGadgetAttachmentBoneTransform();
    // Only a human racer gets the sound, and only when none is held already. If the event yields
    // no instance or no noise the member stays null, so its users must test it.
    if (m_pControl != nullptr && m_pControl->m_eControlType == kControlType_Human && m_pRainbowEffect == nullptr) {
        const uint32_t instance = XoAudioInterface::InstanceEvent(kRainbowSoundEvent);
        if (XoAL2_Noise* noise = instance != 0 ? XoAudioInterface::GetNoiseFromEventID(instance) : nullptr;
            noise != nullptr) {
            m_pRainbowEffect = noise;
            noise->SetType(static_cast<XoAL1_ChannelType>(0));
        }
    }
}

void Racer::CreateEffects()
{
    MemoryLibDebug::ScopedAnnotation annotation("Racer::CreateEffects");
    RacerRaceServices& race = RacerRaceServices::Get();
    // Starts at 1 because slot 0 has no name to hash. Each slot takes the name at the same index
    // in kEffectEventNames; raising kNumEffectEvents without adding a name would leave a null
    // pointer there for Hash.
    for (uint32_t slot = 1; slot < kNumEffectEvents; ++slot)
        m_effectEvents[slot] = race.CreateEffectEvent(*this, slot, Hash(kEffectEventNames[slot]));
    m_bRacerEffectsInitialised = true;
    m_pSurfaceFX = race.CreateSurfaceFX(*this);
    m_fOrbitopAssistCollisionCoolDownTime = 0.0f;
}

void Racer::CleanupEffects()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    // The loop covers slot 0 too, which CreateEffects never fills, and Cleanup comes here even for
    // traffic, which makes no effects. The service's delete functions therefore have to accept
    // null.
    for (RacerEffectEvent*& effect : m_effectEvents) {
        race.DeleteEffectEvent(effect);
        effect = nullptr;
    }
    race.DeleteSurfaceFX(m_pSurfaceFX);
    m_pSurfaceFX = nullptr;
    m_bRacerEffectsInitialised = false;
}

// Gives the racer a health system at most once, and only under certain mission rules. A battle
// race is tested first and leaves out human and remote racers, even if another rule below also
// holds. Under grab, battle arena or boss battle the kind of control does not matter.
void Racer::AttachHealth()
{
    if (m_pHealthSystem != nullptr)
        return;
    RacerProgressServices& progress = RacerProgressServices::Get();
    using Rule = RacerProgressServices::MissionRule;
    if (progress.HasMissionRule(Rule::BattleRace)) {
        if (IsControlType_Human() || IsControlType_Remote())
            return;
    } else if (!progress.HasMissionRule(Rule::Grab) && !progress.HasMissionRule(Rule::BattleArena) &&
               !progress.HasMissionRule(Rule::BossBattle)) {
        return;
    }
    m_pHealthSystem = progress.CreateHealthSystem(*this);
}

// The first part runs for both kinds of clean-up. A restart then keeps the vehicle, control,
// characters and effects for Setup(true) to reset, while a full clean-up deletes them and nulls
// each pointer so that a later set-up starts from nothing.
void Racer::Cleanup(bool restart)
{
    m_eState = kRacer_Idle;
    m_eCollisionType = kNoCollision;
    m_fCollisionTimer = 0.0f;
    m_fSlowDownTimer = 0.0f;
    m_pSpecialJump = nullptr;
    m_fSpecialJumpStartSpeed = 0.0f;
    m_fSpecialJumpTimeout = 0.0f;
    m_uNumPickupsCollected = 0;
    *m_pStabilisationData = RacerStabilisationData();
    m_uStatusEffectFlag = 0;
    for (KoFloatInVec& timer : m_fStatusEffectTimers)
        timer = 0.0f;
    SetManualRocketItem(nullptr);
    // Health is dropped on a restart as well, so AttachHealth has to run again for the next race;
    // the null pointer is what lets it make a new one.
    RacerProgressServices::Get().DeleteHealthSystem(m_pHealthSystem);
    m_pHealthSystem = nullptr;

    // Fetched before the teardown because the script's hash is still needed near the end.
    RacerSetup* setup = GetRacerSetup();
    if (!restart) {
        m_pRevengeManager->Reset();
        m_pRevengeManager->DestroyRevenge();
        SetIsActive(false);
        SetFlag(kVisible, false);
        delete m_pVehicle;
        m_pVehicle = nullptr;
        // The models belong to the race's factory; the component and the
        // camera object are the racer's own.
        delete m_pReactionsComponent;
        m_pReactionsComponent = nullptr;
        CleanupMiis();
        delete m_pRenderComponent;
        m_pRenderComponent = nullptr;
        delete m_pCamera;
        m_pCamera = nullptr;
        // The driver and passengers were given the control's ControlData pointer when they were
        // made, so they go before the control is deleted.
        delete m_pDriver;
        m_pDriver = nullptr;
        // The loop variable is a reference to the pointer, so the null lands in the array itself
        // and not in a copy.
        for (Character*& passenger : m_apPassenger) {
            delete passenger;
            passenger = nullptr;
        }
        if (m_pControl != nullptr) {
            // The pad number lives inside the control object, so it is copied out before the
            // delete.
            const uint32_t pad = m_pControl->m_ControlData.m_uiPadNum;
            delete m_pControl;
            m_pControl = nullptr;
            VehicleInputHooks& pads = VehicleInputHooks::Get();
            // Values from kNoPad upward mean the racer had no pad, so there is nothing to release.
            if (pad < ControlData::kNoPad) {
                pads.SetControllerInteresting(static_cast<int32_t>(pad), false);
                // The error-screen pause and the rumble blocker are shared by all the pads, so
                // they are lifted only when no main controller is marked interesting any more.
                if (pads.GetMainControllersInteresting() == 0) {
                    pads.SetErrorScreenExternalPause(false);
                    pads.SetRumbleBlocker(1, false);
                }
            }
        }
        if (m_pGhostData != nullptr)
            RacerRaceServices::Get().ResetGhostData(*m_pGhostData);
        CleanupEffects();
        // Going through the members' addresses lets one loop both remove each group and write
        // kNoneHash back, so a second clean-up does not remove it again.
        for (uint32_t* group : {&m_uDefaultLightGroupNameHash, &m_uRevengeLightGroupNameHash}) {
            if (*group != kNoneHash)
                KoLightManager::RemoveLightGroup(*group);
            *group = kNoneHash;
        }
        CleanUpCollidableBody(restart);
        ClearAllScripts();
        NetworkCleanup();
        RacerItemServices::Get().DeleteTargetManager(m_pTargetMan);
        m_pTargetMan = nullptr;
        // The indices belonged to the model's tree and mean nothing after the teardown; Setup
        // looks them up afresh for the next model.
        m_uTargetOffsetBranch = 0xFFFFFFFFu;
        m_uTargetScaleBranch = 0xFFFFFFFFu;
    } else if (m_pVehicle != nullptr) {
        // A restart only wipes the marks of the race just ended; the rest of the vehicle is reset
        // by Setup(true).
        m_pVehicle->ResetTrackMarks();
    }
    if (setup != nullptr && setup->m_uBehaviourScriptNameHash != 0) {
        CallScriptFunction(Hash("CleanupRacer"), this, VM::gRacerPointerType.type);
        KillScript(setup->m_uBehaviourScriptNameHash);
    }
    // A restart goes on with the same set-up object, so it is let go only on a full clean-up.
    if (!restart)
        m_pSetupObject = nullptr;

    // Messages still waiting for this racer are removed, so that none from the old race reaches it
    // after its objects have gone or been reset.
    MessageManager::DeleteMessagesFor(this);
    ResetForRaceEnd();
}
void Racer::ReleaseAttachedItems()
{
    // The service goes first, while the list still names the items; clearing the list before the
    // call would leave it nothing to go by. The type flags are zeroed with the list so that the
    // two agree.
    RacerItemServices::Get().ReleaseAttachedItems(*this);
    m_AttachedItemList.clear();
    m_uAttachedItemTypeFlags = 0;
    m_uRevengeUseCount = 0;
    m_uGadgetTypeHashInfinite = 0;
    m_bOnGadgetPickupNewOverridesOld = false;
}

// Clears targeting in one direction only: what others aim at this racer. Its own target fields are
// left for the caller, as Initialise does.
void Racer::StopAllTargeting()
{
    RacerRaceServices& race = RacerRaceServices::Get();
    // The loop does not leave out this racer itself, so StopTargetingRacer may be called with its
    // own object as the argument. Empty places in the race's list are skipped.
    for (uint32_t i = 0; i < race.GetNumActiveRacers(); ++i)
        if (Racer* other = race.GetRacer(i); other != nullptr)
            other->StopTargetingRacer(this);
    RacerItemServices::Get().DropItemTargetsOn(*this);
}
