#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/light/KoSHSample.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "framework/MessageReceiver.h"
#include "framework/MsgID.h"
#include "framework/StateID.h"
#include "framework/determinism/Determinism.h"
#include "racer/presentation/CPrintfStringGen.h"
#include "racer/net/InterpolateOrientation.h"
#include "racer/net/InterpolatePosition.h"
#include "racer/RacerHistory.h"
#include "racer/net/RacerNetRecord.h"
#include "vehicle/RacerBody.h"

class BKTCarEngine;
class BKTDynamicObject;
class BKTObjectFactory;
class BKTRenderCommandManager;
class CSceneEntry;
class Character;
class GhostData;
class HealthSystem;
class Item;
class MiiIconInfo;
class MiiModelInfo;
struct RFLStoreData;
class RacerControlBase;
class RacerEffectEvent;
class RacerReactionsComponent;
class RacerRenderComponent;
class RacerSetup;
class RacerTargetManager;
class RevengeManagerBase;
class SurfaceFX;
class TriggerBase;
class TriggerEvent;
class TriggerEventCheckpoint;
struct SurfaceType;
class XoAL2_Noise;
struct AnimStateChanged;
namespace Viff::NavData {
struct NavTrackMarker;
struct NavTrafficRoute;
struct NavWaypoint;
} // namespace Viff::NavData

// One competitor in a race: the rigid body of a kart that binds a
// controller, a vehicle and the racer's presentation, and a receiver on the
// message bus. The race owns a fixed array of them and drives each through
// the phases of a logic step: Think, then UpdateLogicWhenVisible (only while
// some view sees it) and UpdateLogicAlways, the physics step (DoPhysicsUpdate,
// the collision world, the solver) and the post-physics step the body's
// PostPhysicsUpdate ends with (DoPhysicsCompleteUpdate), then
// CheckVisibility.
//
// The racer owns its controller (made by RacerControlBase's creator), its
// vehicle, its special-move manager (RevengeManagerBase's creator), its
// ghost record and its effects; it does not own its set-up record, the
// racers and items it points to or the navigation's markers. What it needs
// of the layers above it goes through RacerRaceServices, RacerItemServices,
// RacerProgressServices, RacerNetServices and RacerToolServices.
//
// Units as on its body record: speeds in metres per logic step, timers in
// seconds counted down to 0. Racers live in game memory: make them with new.
class Racer : public RacerBody, public MessageReceiver {
public:
    enum ShuntCollDir_t : uint32_t {
        kShuntCollDir_Unknown = 0,
        kShuntCollDir_Left = 1,
        kShuntCollDir_Right = 2,
        kShuntCollDir_Back = 3,
    };
    enum ShuntCollSeverity_t : uint32_t {
        kShuntCollSeverity_Unknown = 0,
        kShuntCollSeverity_Light = 1,
        kShuntCollSeverity_Med = 2,
        kShuntCollSeverity_Heavy = 3,
    };
    enum GlanceCollState_t : uint32_t {
        kGlanceCollNone = 0,
        kGlanceCollLeft = 1,
        kGlanceCollRight = 2,
        kGlanceCollBack = 3,
    };
    enum eHandlingEffect : uint32_t {
        kHandlingEffect_None = 0,
        kHandlingEffect_Slippy = 1,
        kHandlingEffect_Sticky = 2,
    };
    // The animation base states the racer's reports name.
    enum BaseState : uint32_t {
        kStateRaceIdle = 3,
        kStateMovement = 4,
        kStateBoost = 7,
        kStateLand = 10,
        kStateStunt = 11,
        kStateWheelieStunt = 12,
        kStateShunt = 14,
        kStateRevenge = 18,
    };

    // Effect slots 1 to 21; slot 0 stays empty.
    static constexpr uint32_t kNumEffectEvents = 22;
    static constexpr uint32_t kSpeedBoostEffect = 1;
    static constexpr uint32_t kMissionPosEffect = 21;
    static constexpr uint32_t kNumPassengers = 3;
    static constexpr uint32_t kStabilisationSamples = 16;
    static constexpr uint32_t kSpeedChangeHistory = 100;
    // The special-move gadget.
    static constexpr uint32_t kRevengeGadgetHash = 0xB678E022;
    // Collision objects: the hull, the viewer's stand-in, and the four the
    // special moves switch on.
    static constexpr uint32_t kHullObjectHash = 0x43CD38A3;
    static constexpr uint32_t kViewerObjectHash = 0x556F6D98;
    static constexpr uint32_t kRevengeObjectHashes[4] = {0xFBEC1D39, 0x53A4CF86, 0x68C72B2E, 0xD4DCD67A};
    // Zone bits of the body's trigger flags that the controller sets from
    // its tracker.
    static constexpr uint32_t kTriggerStickyTrack = 0x2;
    static constexpr uint32_t kTriggerWeakStickyTrack = 0x20;
    // Gate bits of the controller's control-state word set by SetControlState.
    static constexpr uint32_t kControlGateMask = 0x5E;
    // Bit of a collision answer that leaves the racer out of the response.
    static constexpr uint32_t kLeaveMeOut = 0x4;
    // Invulnerability bits: strong racers cause large impacts (0xF), the
    // masks that protect from racers (0xFF00), flattening (0xF0, 0x222) and
    // any flatten at all (0xF00); 0xF000 the large collisions in progress.
    static constexpr uint32_t kInvulnerableStrong = 0xF;
    static constexpr uint32_t kInvulnerableProtected = 0xFF00;
    static constexpr uint32_t kInvulnerableLargeColl = 0xF000;
    static constexpr uint32_t kSpunOut = 0x1000;
    static constexpr uint32_t kFlippedOut = 0x2000;
    static constexpr uint32_t kFlattened = 0x4000;
    // Rage each hit adds to the heat gauge as designed (the race host's
    // tuning may differ), and each step against a wall.
    static constexpr float kRageSpinOut = 3000.0f;
    static constexpr float kRageFlipOut = 3000.0f;
    static constexpr float kRageFlatten = 3000.0f;
    static constexpr float kRageRespot = 3000.0f;
    static constexpr float kRageWallCollisionPerFrame = 1.0f;
    // A respot that cannot find the road parks the racer this far below.
    static constexpr float kParkedDepth = -1000000.0f;

    // The sizes written to the game channel on construction, so a run shows
    // what a racer costs.
    Racer();
    ~Racer() override;

    // --- life cycle (Racer.cpp, Racer_Setup.cpp) --------------------------------
    // The set-up, start state, pad (0xFFFFFFFF keeps the current one),
    // display number and racing state of the next race; the last argument
    // is not used.
    void Configure(RacerSetup* setup, StateID startState, uint32_t controller, uint32_t playerIdForDisplay,
                   StateID startRacingState, uint32_t unused);
    // First set-up (objects made) or restart (objects kept, pose and special
    // move reset). A racer without a set-up record fails it with a log line.
    void Setup(bool restart) override;
    // A race's fresh state; run by both kinds of set-up.
    void Initialise();
    void CreateObjects();
    void CreateEffects();
    void CleanupEffects();
    // The render component and the racer's models, registered with
    // `factory`. A racer of no set-up or no vehicle forest gets a component
    // without models.
    void AutoCreateVehicleDynamicObject(BKTObjectFactory* factory);
    // The racer's share of the race's prepare (kind 0) and draw (kind 1)
    // lists; `factor` is the fraction of the logic step drawn.
    void AddPrepareForRenderingCommands(BKTRenderCommandManager* manager, const KoFloatInVec& factor);
    void AddRenderCommands(BKTRenderCommandManager* manager, bool existingLodsOnly);
    // After the prepare list ran: the vehicle's interpolated pose, marks
    // and shadow points, and the debug rows' backdrop.
    void PostPrepareForRendering(const KoFloatInVec& factor);
    void RenderTrackMarks();
    void RenderOcclusionShadow();
    // The racer's lighting from the track's samples near it; models lit
    // without it (traffic, icons) take its brightness as a grey gain.
    void CalculateSHSample();

    // --- avatar heads (Racer_Avatars.cpp) -----------------------------------------
    // Slot 0 is the driver's head, slots 1 to 4 the assistants' on the
    // special-move models. The heads come from the avatar layer through
    // RacerAvatarHooks; the bone a head sits on is found when first needed.
    static constexpr int kNumMiiSlots = 5;
    // The head of `slot` when `attachmentHash` names an avatar attachment
    // ("WiiMii1" for the driver, "Mii_Assistant_0" to "_3"); else nothing.
    void MaybeSetMiiSettings(int slot, uint32_t attachmentHash);
    // The slot's head bone, and the avatar's favourite colour on its model
    // (and for the driver on the kart); false without model or bone.
    bool GetMiiAttachment(int slot);
    // The head's matrix on its bone; nothing while the bone is not found.
    void CalcMiiRenderMatrix(int slot);
    // Render command: marks slot `slot` (assistants too during the special
    // move's scenes) to be drawn this frame.
    static void SetMiiNeedsRender(void* racer, void* slot);
    void SetRevengeMiiRenderComponent(bool render);
    void Get_MiiCreateID(uint8_t* out) const;
    bool Get_MiiStoreData(RFLStoreData* out) const;
    // Every head and the icon given back.
    void CleanupMiis();

    // --- where the kart shows on a HUD scene (Racer_Targets.cpp) ------------------
    // The kart's marker anchor in the tool coordinates of `pScene` for view
    // `view`, and a size that grows as the kart comes closer. Behind and off
    // the camera (and all 0) without the view, its camera, the kart's model
    // or its marker branches, or for a scene that cannot map pixels.
    void GetToolPositionAndSize(const CSceneEntry* pScene, const unsigned int view, float& outXPos, float& outYPos,
                                float& outSize, bool& outBehindCam, bool& outOffCam);
    // A draw-list command: the racer's target markers follow it in the view
    // being drawn.
    static void UpdateTargetManCommand(void* racer, void*);
    // The car viewer picks the level of detail of every racer from now on.
    static void SetLODLevelFromViewer(uint32_t level);
    static bool m_bUseLODFromViewer;
    static uint32_t m_uLODLevel;
    void AttachHealth();
    // The grid pose, raised along the rotation's up axis by the first
    // wheel's radius.
    void SetStartingPos(const KoVector3& position, const KoQuaternion& rotation);
    // The gates of the controller's control state for `state`; a pause
    // clears them and an unpause restores the stored state's.
    void SetControlState(RacerControlsState_t state);
    void OnStartHud();
    void SetCollisionObjectActive(uint32_t nameHash, bool active);
    // Restart: the race's state goes, objects stay. Full: everything the
    // set-up made goes too.
    void Cleanup(bool restart);

    // --- the logic step (Racer_Update.cpp, Racer_Physics.cpp) -------------------
    void Think();
    void UpdateLogicWhenVisible() override;
    void UpdateLogicAlways() override;
    void DoPhysicsUpdate() override;
    void CollisionTransformUpdate(bool b) override;
    void DoPhysicsCompleteUpdate(uint32_t numViews, const int32_t* viewVolumes) override;
    // Bit i of m_visibleThisFrame for view i of `numViews`: clear when the
    // item volumes seen from the view's camera volume (`viewVolumes[i]`, -1
    // for none) leave out the racer's own.
    void CheckVisibility(uint32_t numViews, const int32_t* viewVolumes);
    // Posts the controller-disconnect notice when the error screen's pause
    // changed.
    void HandleNonBlockingPause(bool unused);
    void SetRespotTime();
    // The fall-out-of-the-world sound and cry of a racer being put back.
    void TriggerAudioFallOutWorld();
    // A trigger the racer (`context`) passed this step: respawn planes post
    // a respot; atmosphere triggers passed forwards set the effect;
    // checkpoints, score zones and the mission's start and end report to the
    // mission; item triggers set their item off.
    static void TriggerCallBack(TriggerEvent* event, void* context, TriggerBase* trigger);
    // A checkpoint trigger passed forwards: a zone entered in the zone
    // missions, a checkpoint passed in the others.
    void PassCheckpoint(const TriggerEventCheckpoint& checkpoint, uint32_t triggerNameHash);
    // The racer the race entered for this one, which may start or end a
    // mission; null for traffic and racers the race has no record of.
    const Racer* GetMissionEntrant() const;
    void ResetRacerCollisionsTimeout();
    void SetRacerCollisionsTimeout(float seconds);
    void UpdateRacerCollisionsTimeout();
    bool IsOnStickyTrack() const override;
    Viff::NavData::NavWaypoint* GetCurrentToWaypoint() const;
    void SetCameraWobbleMul(uint32_t effect, float multiplier);
    void UpdateSpecialJumps();

    // --- steering, leans, stunts and landing (Racer_Steering.cpp) ----------------
    void UpdateSteering(bool damp);
    void UpdateCollisionLean();
    void UpdateStuntStatus();
    void AnimStateChange(const AnimStateChanged* change);
    void SetIsLanding(bool landing) override;
    bool IsLanding() const { return m_bLanding; }
    float EstimateTimeToLanding() override;

    // --- queries and triggers (Racer_Queries.cpp) --------------------------------
    float GetTrackDist() const;
    float GetTrackDistTo(const NavRacingLineTracker* tracker) const;
    float GetTrackDistTo(const Racer* other) const;
    float GetLastTrackDist() const { return m_fLastTrackDist; }
    void SetLastTrackDist(float distance) { m_fLastTrackDist = distance; }
    const KoVector3& GetAcceleration() const { return m_vAcceleration; }
    float GetRaceDist();
    KoMatrix44* GetBaseTransform() const;
    KoMatrix44* GetTravelTransform() const;
    void CalculateTravelDirection() override;
    bool IsReversing() const override;
    bool GetIsStalling() const;
    BKTCarEngine* GetVehicleEngine() const;
    // The vehicle's history line, cut to `size` bytes; false without a
    // vehicle or room for the text.
    bool GetHistoryText(char* text, size_t size) const;
    bool GetIsBoosting() const;
    uint32_t GetBoostingSecondaryCount() const override;
    bool GetIsJoltBoosting() const override;
    bool GetIsMiniBoosting() const override;
    // A pending boost animation that may not play now is cancelled for good.
    bool IsPlayIntoBoostAnim();
    bool IsPlayIntoMiniBoostAnim() const;
    const KoFloatInVec& GetCatchupScore() const;
    GhostData* GetGhostData() const { return m_pGhostData; }
    bool GetIsRevengeVehicleTrailEnabled() const override;
    bool IsRevengeAvailableToTrigger() const;
    bool IsUsingRevengeVehicle() const;
    bool IsLocalControl();
    bool GetIsNetworkRacer();
    bool IsControlType_Human() const override;
    bool IsControlType_AI() const;
    // A remote racer, or an AI racer hosted by a human racer on another
    // console.
    bool IsControlType_Remote() const;
    bool IsAirborne() const;
    bool IsOnGround() const;
    void TriggerDash(bool unused, const KoFloatInVec& time, bool playIntoBoostAnim);
    void TriggerSuperDash(bool unused);
    void TriggerRevenge();
    // The special move's animation node plays clip `id` (0xFFFFFFFF none).
    void SetRevengeAnimationControl(uint32_t id) { m_revengeAnimationControl.m_uAnimationId = id; }
    void SetUseRevengeVehicle(bool use);
    void InjectAverageVelocityValue(float v) override;
    void DebugRender();
    // The debug menu's special-move entries.
    static void DebugAddRevengeToRacer(uint32_t racerId);
    static void DebugForceRevengeEndPlaying();

    // --- gadget and network operations the item and online layers answer ----------
    void ClearGadgets(bool all);
    void UpdateGadgets();
    void ShowGadgetHUD(bool show, bool immediately);
    void StopTargetingRacer(Racer* target);
    bool GetIsTargetedByRacer(const Racer* targeter) const;
    void ClearRevengeButtonBashHUD(bool immediately);
    // Shows the special move's button prompt in the gadget box.
    void ShowRevengeButtonBashHUD();
    void CalcGadgetAttachmentBoneTransform();
    // The height of the held gadget above the wheels (`init`: set at once,
    // else eased toward it); fills `wheelPos`.
    float CalculateGadgetAttachmentPoint(bool init, KoVector3& wheelPos);
    void SetManualRocketItem(Item* item);
    void AddGadgets(uint32_t gadgetHash, uint32_t count, float delay, bool flag);
    // Scales the hull box by `factor` against its set-up size, its floor and
    // the racer's centre of mass kept where they were, so an oversized racer
    // meets walls and racers with its models' size and still rides on its
    // wheels.
    void SetHullScale(float factor);
    // The held gadget, or `override` when not 0.
    void UseCurrentGadget(uint32_t override, bool upPressed, bool downPressed);
    // The network state back to a new series: no records, free slots,
    // empty interpolators, cleared codecs.
    void NetworkReset();
    void NetworkCleanup();
    // Every logic step: online play follows a remote racer's records, then
    // the travel direction is taken from the racer's motion.
    void UpdateNetwork();

    // --- what the vehicle and the collision world ask (Racer_Body.cpp) ------------
    bool UseCollisionHelper() const override;
    bool IsInvulnerableFromRespot() const;
    void RequestReaction(uint32_t reasonHash, RacerBody* other, float delay) override;
    // The kart's model, once the racer has its models.
    BKTDynamicObject* GetVehicleModel() override;
    bool IsSuspensionAvailableForModels() const override;
    void AddHistoryEvent(const char* text, const KoVector3& position, uint32_t colour, float size) override;
    ControlType_t GetControlType() const override;
    StateID GetControlStateID() const override;
    bool IsMotionControlled() const override;
    bool IsSteeringWheel() const override;
    bool IsAllowedToHaveRevenge() const override;
    NavRacingLineTracker* GetRacingLineTracker() override;
    bool GetLockOnWarningDistance(float& distance) const override;
    eRevengeMode_t GetRevengeMode() const override;
    int32_t GetViewNumber() const override;
    uint32_t GetNumViews() const override;
    uint32_t GetNumPlayers() const override;
    bool IsRacing() const override;
    bool IsFinished() const override;
    int32_t GetGameType() const override;
    uint32_t GetNumActiveRacers() const override;
    uint32_t GetRacePosition() const override;
    float GetCurrentTrackDistance() const override;
    float GetLeaderTrackDistance() const override;
    float GetNearestAudibleRacerDistanceSquared(float enoughSq) const override;
    void HighSpeedStartAchieved() override;
    bool IsInOnlineMatch() const override;
    void SetNetDrifting(bool drifting) override { m_bNetDrifting = drifting; }
    bool IsDebugMenuShown() const override;

    // --- collisions (Racer_Collision.cpp) -----------------------------------------
    // The world's question for each new contact: the racer's script's
    // answer, plus kLeaveMeOut when the racer takes no part in the response.
    uint32_t CollisionDetected(EmCollisionObject* mine, EmCollisionObject* other, const KoVector3& vMine,
                               const KoVector3& vOther, EmCollisionResult& result) override;
    // Decides a contact between two racers once for both: whether this racer
    // takes part in it; the other's answer is left in its
    // m_bCollisionWithRacerAffectsMe.
    bool CollisionDetectedWithRacer(Racer* other, const KoVector3& vMine, const KoVector3& vOther,
                                    EmCollisionResult& result);
    void CollisionResponseInitiated(EmCollisionObject* mine, EmCollisionObject* other, bool otherReacts,
                                    const KoVector3& vMine, const KoVector3& vOther,
                                    EmCollisionResult& result) override;
    // Collision sounds against a racer (kind unused) and against the track.
    void TriggerAudioCollision(const KoVector3& position, const KoVector3& vA, const KoVector3& vB, uint32_t kind);
    void TriggerAudioCollision(const KoVector3& position, const SurfaceType* surface, const KoVector3& vA,
                               const KoVector3& vB);
    // Protected from racer contacts: by its network copy's flag, its running
    // time-out, or a strong invulnerability bit.
    bool IsProtectedFromRacers() const;
    // Pushes others without being pushed.
    bool IsStrongInRacerCollision() const;

    // --- hit reactions (Racer_Reactions.cpp) -------------------------------------
    // The flag adds the reaction's rage to the heat gauge.
    void SpinOut(bool addRage);
    void FlipOut(bool addRage);
    // Laid flat on the road by a blow from `from`; an invulnerable racer
    // bounces with `strength` instead.
    void FlattenRacer(bool addRage, const KoVector3& from, const KoFloatInVec& strength);
    void Shunt(ShuntCollSeverity_t severity, ShuntCollDir_t direction);
    void ImpedeVelocity(const KoFloatInVec& factor);
    // The step's change of velocity turned into a glance, shunt, spin or
    // flip; run after the physics step in which the racer was hit.
    void HandleImpactCollision();
    // Drops up to `count` of the carried credits as pick-ups of set-up type
    // `itemType` in a ring round the racer.
    void DropCredits(uint32_t itemType, uint32_t count);

    // --- respot, reset and race end (Racer_Respot.cpp) ---------------------------
    // Back on the track at a pose, moving along `direction` at `speed`
    // metres per logic step.
    void DoRespot(const KoVector3& position, const KoVector3& direction, const KoVector3& up, float speed);
    void ResetPosition(const KoVector3& position, const KoVector3& direction, const KoVector3& up);
    // Back on its grid slot, on the ground under the marker; false when the
    // track has no slot for it.
    bool ResetToGridSlot();
    void ResetCar();
    void ResetForRaceEnd();
    // On the podium at final place `position` (0 the winner): the winner
    // poses and cheers, the others applaud and groan.
    void SetOnPodium(uint8_t position);
    // The render component's animation state brought up to date now.
    void GoToRaceReady();
    // False when the racer's camera object could not play `animation`;
    // 0xFFFFFFFF switches it off.
    bool SetupCamera(uint32_t animation);
    void OnLapComplete();
    // The ground under a podium or grid marker, raised an eighth of a metre:
    // a ray from 5 m above the marker 10 m down its up axis against the
    // track. False, with `position` and `normal` untouched, when it misses.
    static bool FindGroundUnderMarker(const Viff::NavData::NavTrackMarker& marker, KoVector3* normal,
                                      KoVector3& position);

    bool ShouldMoveCOM(KoVector3* point) const override;

    // --- the script interface (Racer_Script.cpp) ----------------------------------
    // A query selected by the hash in word 1; SCVT_INT 0 for an unknown one.
    VrnScriptVM::VMValue GetInfo(VrnScriptVM_IndexFunctionArgs* args) override;
    // An action selected by the hash in word 1: 1 once done (other values
    // where an action says so); 0 for an unknown hash or for arguments
    // short of what the action reads, of the wrong kind or null.
    int32_t PerformAction(VrnScriptVM_IndexFunctionArgs* args) override;
    // The racer's script's "ChangeState" with [the racer, `state`].
    VrnScriptVM::VMValue CallChangeStateScriptFunction(uint32_t state);
    void SetHealth(uint32_t health) override;
    void ResetHealth();
    // A low protection bit, or the respot's protection.
    bool IsInvulnerable() const;

    // --- messages and deterministic events (Racer_Messages.cpp) -------------------
    // The controller hears every message first, a playing special move next.
    void OnMsg(Message* message) override;
    void SendChangeNavLineEvent(uint32_t line);
    // The controller's tracker fixed to racing line `line`; an index past the
    // track's lines, no track or no controller does nothing.
    void OnReceiveEventChangeNavLine(uint32_t line);
    void SendActionEvent(Determinism::EventType type);
    // A flip-out, spin-out or respot applied alike on every console.
    void OnReceiveActionEvent(Determinism::EventType type);
    void OnReceiveEventRevenge();

    // --- status effects and attached items (Racer_StatusEffects.cpp) --------------
    // Effect `effect` for `seconds` (at most 5 s when it was already on),
    // with its over-head icon when `showIcon`; `value` goes with the spray's
    // HUD message. Refused during a special move and after the finish.
    void SetNewStatusEffect(StatusEffects_t effect, const KoFloatInVec& seconds, bool showIcon, int32_t value);
    // `instant` for a clear forced from outside, false when the time ran
    // out. The ticking bomb is never cleared here: its gadget counts it.
    void ClearStatusEffect(StatusEffects_t effect, bool instant);
    void ClearAllStatusEffects();
    // Once per logic step: counts each effect down and ends it at 0.
    void UpdateAllStatusEffects();
    bool HasStatusEffect(StatusEffects_t effect) const { return (m_uStatusEffectFlag & (1u << effect)) != 0; }

    // --- attached items (Racer_AttachedItems.cpp) ------------------------------
    // The racer carries its attached items: it updates, moves, draws and
    // releases them, and the item manager leaves them alone meanwhile.
    // Adding and removing keep m_uAttachedItemTypeFlags the OR of the
    // items' attachment kinds.
    void AddAttachedItem(Item* item);
    // Every occurrence of the item leaves the list.
    void RemoveAttachedItem(Item* item);
    // The first attached item with that network name; null when none.
    Item* FindItemFromCollidableUniqueID(const CollidableUniqueID& id) const;
    // Each attached shield starts to expire at once.
    void ExpireAttachedShields();
    // The world matrix of branch `bone` of the model `model` names
    // ("Vehicle", "Driver", or "Passenger" number `passenger`), whose logic
    // bones become that branch alone. Returns the model's attachment bit
    // (1 vehicle, 2 driver, 4, 8, 16 passengers 0 to 2), 0 for another
    // name, a missing model or another passenger; `out` is set only when
    // the model's tree has the branch.
    uint32_t GetAttachmentMatrix(uint32_t bone, uint32_t model, uint32_t passenger, const KoMatrix44** out);

    RacerSetup* GetRacerSetup() const;

    // 1. Identity and race role (the rest is on RacerBody).
    uint32_t m_PlayerIDForDisplay = 0;
    uint8_t m_iStartingGridPosition = 0;
    StateID m_idStartingState = STATE_Undefined;
    StateID m_idStartRacingState = STATE_Undefined;
    Viff::NavData::NavTrafficRoute* m_pTrafficRoute = nullptr;
    uint64_t m_onlineID = 0;

    // 2. Owned parts and components.
    RacerControlBase* m_pControl = nullptr;
    Character* m_pDriver = nullptr;
    Character* m_apPassenger[kNumPassengers] = {};
    GhostData* m_pGhostData = nullptr;
    BKTDynamicObject* m_pCamera = nullptr;
    HealthSystem* m_pHealthSystem = nullptr;
    RacerReactionsComponent* m_pReactionsComponent = nullptr;
    RacerRenderComponent* m_pRenderComponent = nullptr;
    RacerTargetManager* m_pTargetMan = nullptr;
    SurfaceFX* m_pSurfaceFX = nullptr;
    RacerEffectEvent* m_effectEvents[kNumEffectEvents] = {};
    XoAL2_Noise* m_pRainbowEffect = nullptr;
    RevengeManagerBase* m_pRevengeManager = nullptr; // never null after construction
    // The avatar: where it is kept, its identity, its icon and its heads.
    uint8_t m_iMiiDatabaseIndex = 0;
    uint8_t m_iMiiDatabase = 0;
    uint8_t m_iMiiCreateID[8] = {};
    MiiIconInfo* m_pMiiIcon = nullptr;
    MiiModelInfo* m_pMiiModel[kNumMiiSlots] = {};
    KoMatrix44* m_pAttachMiiMatrix[kNumMiiSlots] = {}; // the bone's world matrix in its model
    KoMatrix44 m_MiiRenderMat[kNumMiiSlots] = {};
    bool m_MiiNeedsRender[kNumMiiSlots] = {};
    KoSHSample m_SHSample;
    CPrintfStringGen m_ammoStrGen;
    RacerHistory m_History;

    // 3. Level of detail, lighting and drawing.
    int32_t m_iVehicleMinNumLods = 1;
    int32_t m_iDriverMinNumLods = 1;
    int32_t m_iPassengerMinNumLods = 1;
    uint32_t m_uDefaultLightGroupNameHash;
    uint32_t m_uRevengeLightGroupNameHash;
    uint32_t m_uiShadowDisabledFlags = 0;
    float m_fParticleBrightness = 1.0f;
    uint32_t m_uTargetOffsetBranch = 0xFFFFFFFFu;
    uint32_t m_uTargetScaleBranch = 0xFFFFFFFFu;
    uint8_t m_visibleThisFrame : 4 = 0xF;
    bool m_bForcePassVisibilityTest : 1 = false;
    float m_fBoostFadeTime = 0.0f;
    float m_fExplosionHitBlurAmount = 0.0f;
    bool m_bRacerEffectsInitialised = false;
    uint32_t m_uCurrentAtmosphereEffectHash = 0;
    float m_fCurrentAtmosphereEffectScale = 0.0f;

    // 4. Motion (the rest is on RacerBody).
    KoVector3 m_vStartingPosition{0.0f, 0.0f, 0.0f};
    KoQuaternion m_qStartingRotation = KoQuaternionConstants::g_IDENTITY;
    KoFloatInVec m_fOldSpeed{0.0f};
    KoFloatInVec m_fLandingSpeed{0.0f};
    KoVector3 m_vOldLinearVelocity{0.0f, 0.0f, 0.0f}; // this step's displacement, kept for the next
    KoVector3 m_vLocalAcceleration{0.0f, 0.0f, 0.0f};
    float m_fLastTrackDist = 0.0f;
    int32_t m_iStopping = 0;
    bool m_bLanding = false;
    bool m_bStopped = true;
    bool m_bInConga = false;
    bool m_bWrongWay = false;
    KoFloatInVec m_fOdometer{0.0f};
    float m_fDistanceTravelled = 0.0f;
    float m_fTimeToLanding = 0.0f;
    uint32_t m_uTimeToLandingUpdateFrame = 0xFFFFFFFFu; // no estimate yet
    bool m_bInvalidPhysicsTest = false;
    uint32_t m_uLastRespotTime = 0;
    // Respots in a row that did not hold (each followed by another within
    // kRespotHoldSeconds, or with nowhere to go), and the logic step of the
    // last one.
    uint32_t m_uFailedRespots = 0;
    uint32_t m_uLastRespotStep = kNoRespot;

    // 5. Collisions (the rest is on RacerBody).
    KoFloatInVec m_fRetardAcceleration{1.0f};
    bool m_bFlipCollisionAllowed = false;
    bool m_bUseCollisionHelper = false;
    ShuntCollDir_t m_eShuntCollDir = kShuntCollDir_Unknown;
    ShuntCollSeverity_t m_eShuntCollSeverity = kShuntCollSeverity_Unknown;
    ShuntCollSeverity_t m_eImpactShuntRequest = kShuntCollSeverity_Unknown;
    GlanceCollState_t m_eGlanceCollision = kGlanceCollNone;
    bool m_bHitShunterItemThisFrame = false;
    float m_fTimeSinceRacerCollision = 0.0f;
    Racer* m_pLastRacerHitForAchievement = nullptr;
    Racer* m_pLastRacerHit = nullptr;
    Racer* m_pLargeImpactRacer = nullptr;
    bool m_bImpactCollisionThisFrame = false;
    bool m_bCollisionWithRacerAlreadyHandled = false;
    bool m_bCollisionWithRacerAffectsMe = true;
    bool m_bHasCollidedDuringRace = false;
    float m_fRacerCollisionsTimeout = 0.0f;
    float m_fRacerCollisionsFlash_Timeout = 0.0f;
    bool m_bRacerCollisionsFlash_Ghosted = false;
    bool m_bRacerCollisionsFlash_UseGhostEffect = false;
    float m_fImpactTimeout = 0.0f;
    KoFloatInVec m_fCollisionLean{0.0f};
    KoFloatInVec m_fCollisionTilt{0.0f};
    float m_fOrbitopAssistCollisionCoolDownTime = 0.0f;

    // 6. Handling, track and surface (the rest is on RacerBody).
    eHandlingEffect m_eHandlingEffect = kHandlingEffect_None;
    KoFloatInVec m_fHandlingTimer{-1.0f};
    bool m_bWeakStickyTrackActive = false;
    float m_fWeakStickyTrackSpeedMphMin = 0.0f;
    float m_fWeakStickyTrackSpeedMphMax = 0.0f;
    float m_fFallenOffWeakStickyTime = 0.0f;
    float m_fRespotOnLavaTimer = kLavaRespotDelay;
    bool m_bForceStickyTrackOn = false;
    Viff::NavData::NavTrackMarker* m_pSpecialJump = nullptr; // not owned
    float m_fSpecialJumpStartSpeed = 0.0f;
    float m_fSpecialJumpTimeout = 0.0f;
    bool m_bHasFallenOffTrack = false;

    // 7. Leans.
    KoFloatInVec m_fSteeringLeanDampingMultiplier{1.0f};
    KoFloatInVec m_fSteeringLean{0.0f};
    KoFloatInVec m_fSteeringTilt{0.0f};
    KoFloatInVec m_fCameraLean{0.0f};
    KoFloatInVec m_fDriftLean{0.0f};
    // What the special move asks of its animation node: the clip id
    // (0xFFFFFFFF none), a speed and the flags below.
    struct RevengeAnimControl {
        float m_fAnimSpeed = 1.0f;
        uint32_t m_uFlags = 0;
        uint32_t m_uAnimationId = 0xFFFFFFFFu;
    } m_revengeAnimationControl;
    static constexpr uint32_t kRevengeAnimRestart = 0x1;       // the clip starts over
    static constexpr uint32_t kRevengeAnimSpeedOverride = 0x2; // m_fAnimSpeed applies
    static constexpr uint32_t kRevengeAnimReset = 0x4;         // the move was reset

    // 8. Gadgets (the rest is on RacerBody).
    uint32_t m_uGadgetTextureIndex = 0;
    std::vector<Item*> m_AttachedItemList;  // in the order they were attached
    uint32_t m_uAttachedItemTypeFlags = 0; // bit 0 vehicle, 1 driver, 2-4 passengers
    bool m_bRandomiserItem = false;
    bool m_bChoosingGadget = false;
    bool m_bCurrentlyTargeting = false;
    bool m_bTargetSet = false;
    Racer* m_pNearestTargetRacerForwards = nullptr;
    Racer* m_pNearestTargetRacerBackwards = nullptr;
    bool m_bAllowReverseFiring = false;
    bool m_bFireForwardsByDefault = false;
    uint32_t m_uRandomGadgetInitDelay = 0;
    uint32_t m_uRandomGadgetTextureTimer = 0;
    uint32_t m_uRandomGadgetAnimIndex = 0;
    uint32_t m_uGadgetTypeHashInfinite = 0;
    int32_t m_iGadgetAmmoCount = 0;
    uint32_t m_uGadgetAmmoUsed = 0;
    bool m_bUsedDashGadgetThisFrame = false;
    bool m_bUsedGadget = false;
    uint32_t m_uRacersHitByItems = 0;
    bool m_bOnGadgetPickupNewOverridesOld = false;
    float m_fInfiniteGadgetReuseTime = 0.0f;
    bool m_bUsingSuperLaunch = false;
    bool m_bSuperLaunchUsingAltButton = false;
    float m_fSuperLaunchHoldTime = 0.0f;
    float m_fGadgetReuseTime = 0.0f;
    float m_fGadgetUseTimeout = 0.0f;
    KoMatrix44* m_pGadgetAttachmentBranchTransform = nullptr;
    float m_fGadgetAttachmentPoint = 0.0f;
    float m_fOldGadgetAttachmentPoint = 0.0f;
    float m_fCurrentGadgetAttachmentPoint = 0.0f;
    Item* m_pManualRocketItem = nullptr;
    Item* m_pTargetedByItem = nullptr;
    uint32_t m_uTargetedByRacerFlag = 0; // one bit per racer
    Item* m_pIncoming = nullptr;
    uint32_t m_uNumPickupsCollected = 0;
    uint32_t m_uMGHits = 0;
    bool m_bSendingTransferBombEvent = false;
    float m_fAllowBombTransferIn = 0.0f;

    // 9. Special move.
    uint32_t m_uRevengeUseCount = 0;
    uint32_t m_uRevengeControlConfig = 0;
    uint32_t m_uRevengeButtonBashHUDFlags = 0;
    float m_fRevengeButtonTimer = 0.0f;
    float m_fRevengeButtonBashTime = 0.0f;
    uint32_t m_uRevengeButtonTextureHash = 0;
    uint32_t m_uRevengeButtonTextures[2] = {};
    bool m_bRevengeMoveCompleted = false;
    uint32_t m_uWantedStunt = 0;

    // 10. Status effects and protection (the flags are on RacerBody).
    KoFloatInVec m_fStatusEffectTimers[kStatusEffectsMax] = {};
    KoFloatInVec m_fStatusEffectTimerFadeOutVals[kStatusEffectsMax] = {};
    uint32_t m_uCheats = 0; // bit 0 low rider, bit 2 hop
    uint32_t m_uCreditCount = 0;

    // 11. Stunts and wheelies (the rest is on RacerBody).
    KoFloatInVec m_fWheelyFraction{0.0f};
    KoFloatInVec m_fEnterWheelyEndoTimer{0.0f};
    bool m_bStuntLanded = false;
    bool m_bWheelieCompleted = false;
    uint32_t m_uWheelieStuntsCompleted = 0;
    uint32_t m_uNumStuntsForThisJump = 0;
    uint32_t m_uNumStuntsForLastJump = 0;
    uint32_t m_uTotalStunts = 0;
    float m_fWheelyTime = 0.0f;
    float m_fMaxWheelyTime = 0.0f;
    float m_fJumpDistance = 0.0f;
    float m_fMaxJumpDistance = 0.0f;
    bool m_bHasDrifted = false;

    // 12. What online play keeps of the racer.
    static constexpr uint32_t kNumDataPackets = 30;
    static constexpr uint32_t kNumPredictedPositions = 60;
    PackedPacketHeader m_PackedPacketHeader;
    PackedPositionState m_PositionState;
    PackedOrientationState m_OrientationState;
    PackedControlData m_PackedControlData;
    PackedPlayerData m_PackedPlayerData;
    int32_t m_iNumPhysicsUpdates = 0; // orientation samples since the reset
    int32_t m_iLastPacketTime = -1;   // the sender's time of the last record taken
    int32_t m_iLastPacket = -1;       // the record number of the last prediction
    int32_t m_iNewestPacket = -1;     // the highest record number taken
    int32_t m_iStartPacket = 0;
    int32_t m_iOutOfSyncTime = 0;     // 3 x the ticks since the last record's time
    PacketBuffer m_DataPackets[kNumDataPackets]; // by record number mod 30
    Prediction m_PredictedPositions[kNumPredictedPositions];
    Prediction* m_pCurrentPrediction = nullptr;
    bool m_bReceivedRaceResults = false;
    bool m_bReceivedArbitratedRaceResults = false;
    InterpolateOrientation m_InterpolateOrientation;
    InterpolatePosition m_InterpolatePosition;
    KoFloatInVec m_fCurrentAverageDV{0.5f};
    KoFloatInVec dvs[kSpeedChangeHistory] = {}; // newest first
    bool m_bPerformingNetCollision = false;
    bool m_bNetCollInvulnerableRespot = false;
    bool m_bNetCollJoltBoosting = false;
    bool m_bNetCollAttackBoost = false;
    bool m_bPoltergeist = false;
    bool m_bHumanLeftNetGame = false;
    bool m_bSentDisconnect = false;

    // The last 16 rotational velocities, for steadying a body that collided.
    struct RacerStabilisationData {
        KoVector3 m_avSamples[kStabilisationSamples] = {};
        uint32_t m_uIndex = 0;
    };
    RacerStabilisationData* m_pStabilisationData = nullptr; // owned

    // Miles per hour in a metre per second.
    static constexpr float kMphPerMetrePerSecond = 2.2369f;
    static constexpr float kLavaRespotDelay = 1.5f;
    // Metres per second a respotted racer sets off at.
    static constexpr float kRespotSpeed = 75.99f;
    // A respot the racer needs again within this many seconds did not
    // hold: the place it was put back at keeps it from going on (a last
    // safe location in a wall, over the void). After kFailedRespotsToGrid
    // of them in a row the racer goes back to its grid slot instead.
    static constexpr uint32_t kRespotHoldSeconds = 10;
    static constexpr uint32_t kFailedRespotsToGrid = 3;
    static constexpr uint32_t kNoRespot = 0xFFFFFFFFu; // m_uLastRespotStep before the race's first
    // Seconds a flattened racer passes through others.
    static constexpr float kFlattenGhostTime = 3.6f;
    static constexpr float kWeakStickyFallTime = 1.0f;

    // How a remote racer is brought to its predicted pose: blend factor,
    // snap and blend gaps of position, velocity and rotation (degrees),
    // and the position interpolator's snap (squared length) and blend.
    static inline float s_fInterpBlendFactor = 0.1f;
    static inline bool s_bPosSnapEnable = true;
    static inline float s_fPosSnapThresh = 30.0f;
    static inline bool s_bPosBlendEnable = true;
    static inline float s_fPosBlendThresh = 0.0f;
    static inline bool s_bVelBlendEnable = true;
    static inline float s_fVelBlendThresh = 0.0f;
    static inline bool s_bRotSnapEnable = false;
    static inline float s_fRotSnapThresh = 34.5f;
    static inline bool s_bRotBlendEnable = true;
    static inline float s_fRotBlendThresh = 0.0f;
    static inline bool s_bDebugAIEnable = false; // every network-driven remote racer to AI
    static inline float s_fErrorSnapThresh = 400.0f;
    static inline float s_fErrorBlendFactor = 0.1f;

    // Developer switches.
    static bool ms_bJumpAssistEnabled;
    static bool ms_bRevengeDebugRender;
    // Freezes the special move's timers while it is active.
    static inline bool g_bPermanentRevenge = false;
    static bool g_bShowSkeleton;
    static bool g_bShowAnimList;
    // Lets the chase cameras' developer pull-out work.
    static inline bool g_bParticleTestButtonActive = false;

    // The developer's cheats: bit values of m_uCheats, and the switches the
    // cheats menu edits before they are written into a racer's bits.
    static constexpr uint32_t kCheat_LowRider = 1;
    static constexpr uint32_t kCheat_InfiniteBoost = 2;
    static constexpr uint32_t kCheat_Hop = 4;
    static inline bool g_bJumpCheat = false; // low rider
    static inline bool g_bHopCheat = false;
    static inline bool g_bInfiniteBoostCheat = false;
    static inline bool g_bInvulnerableAttack = false;
    static inline bool g_bInvulnerablePush = false;
    static inline bool g_bInvulnerableGhost = false;
    // The switches take `racer`'s cheat bits; nothing without a racer.
    static void GetCheats(const Racer* racer)
    {
        if (racer == nullptr)
            return;
        g_bJumpCheat = (racer->m_uCheats & kCheat_LowRider) != 0;
        g_bHopCheat = (racer->m_uCheats & kCheat_Hop) != 0;
        g_bInfiniteBoostCheat = (racer->m_uCheats & kCheat_InfiniteBoost) != 0;
    }

private:
    // Racer_Physics.cpp.
    void RecordRotationalVelocity();
    void RespotInvalidPhysics();
    void UpdateKinematics();
    void UpdateCameraObject();
    void UpdateSpeedChangeHistory(const KoVector3& step);
    void EndRacerCollisionsTimeout();
    bool IsOverlappingARacer() const;
    // Racer_Update.cpp.
    void UpdateControllerDisconnect();
    void UpdateHumanLeftNetGame();
    void UpdateNetworkControl();
    void UpdateLava();
    void UpdateWeakStickyTrack();
    void UpdateHandlingEffect();
    void UpdatePedals();
    void UpdateStopping();
    void UpdateEffects();
    // Posts a message to the racer itself, due next step.
    void PostToSelf(MsgID id);
    // Racer_Update.cpp: the respot and restart buttons.
    void UpdateRespotButtons();
    // Racer_Physics.cpp: a velocity that is not finite leaves the racer at
    // rest.
    void SetLinearVelocityOrRest(const KoVector3& velocity);
    // Racer_Respot.cpp.
    void SetPoseFromDirection(const KoVector3& direction, const KoVector3& up);
    // Racer_Reactions.cpp.
    void StartLargeCollision();
    // A spin or a flip begins, in `state`.
    void BeginLargeReaction(bool flip, LargeCollState_t state, bool addRage);
    // Flattened on the road below: the common part of every flatten.
    void LayFlat();
    // Moved to `lift` metres off the racing line's surface below it.
    void LiftOffRacingLine(float lift);
    void ClearWheelieProgress();
    // The spin of a large impact, to the left or right; no rage, and
    // m_bLargeCollision stays as the caller left it.
    void CollisionSpin(bool left);
    // What every large impact ends with: mini boost, wheelie, drift and a
    // special-move dash boost cut.
    void EndImpactReaction();
    // Racer_Render.cpp: a ghost car with no recording playing (not drawn);
    // the ghosted half of a collision flash drawn as a ghost; a slow racer
    // whose set-up keeps all its levels of detail.
    bool IsGhostWaiting() const;
    bool IsFlashGhosted() const;
    bool KeepsAllLods() const;
    // Racer_Setup.cpp.
    void ReleaseAttachedItems();
    void StopAllTargeting();
    // Racer_AttachedItems.cpp.
    void RecalcAttachedItemTypeFlags();
};

// Posts the race result of racer `racerId` to the front-end scripts for view
// `view` ("RESULTS_START") and turns that view to the viewer camera.
void SendResultsStartMessage(uint32_t view, uint32_t racerId);
