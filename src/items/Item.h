#pragma once

#include <cstdint>
#include <initializer_list>

#include "collision/body/BktSuspensionRay.h"
#include "collision/body/CollidableBody.h"
#include "engine/light/KoSHSample.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/memory/VornSortList.h"
#include "foundation/random/SimpleRandom.h"
#include "items/ItemPackedStates.h"
#include "items/ItemRayMemo.h"

class AnimAudioData_Item;
struct AudioItemContainer;
class BKTDynamicObject;
class ItemSetup;
struct ItemProfile;
class KoInstanceAnimator;
class KoRenderInstance;
struct KoRenderForest;
class NavRacingLineTracker;
class Racer;

namespace Viff::LogicData {
struct Locator;
}
namespace Viff::NavData {
struct NavRacingLine;
struct NavTrackMarker;
struct NavWaypoint;
}

// Every race object that is neither a racer nor the track: a pickup on a
// locator, a weapon in flight, a mine, a moving piece of scenery. A scripted
// rigid body with a render model, built from its ItemSetup and reused
// between lives: the item manager owns it, activates and deactivates it,
// and runs its logic and post-physics steps. Behaviour particular to a kind
// of item lives in its script; the item tells the script of every state
// change through the standard script functions.
struct ItemMoveStep;

class Item : public CollidableBody {
public:
    // Update states the item acts on itself; every other state hash goes to
    // the script.
    static constexpr uint32_t kState_Activated = 0x05CA3C41;   // "ItemState_Activated"
    static constexpr uint32_t kState_Deactivated = 0x0920AA26; // "ItemState_Deactivated"
    static constexpr uint32_t kState_FadeIn = 0x53F7D05C;      // "ItemState_FadeIn"
    static constexpr uint32_t kState_Expire = 0x24298D60;      // "ItemState_Expire"
    static constexpr uint32_t kState_FadeOut = 0x6CA76DD4;     // "ItemState_FadeOut"
    static constexpr uint32_t kState_Main = 0x8A7D9609;        // "ItemState_Main"
    static constexpr uint32_t kState_Collided = 0x69ECB501;    // "ItemState_Collided"

    // Game types the item consults: in the viewer every item respawns.
    static constexpr uint32_t kGameType_NetworkRace = 5;
    static constexpr uint32_t kGameType_Viewer = 6;

    // Locator flag bits the item reads at set-up.
    static constexpr uint32_t kLocator_ActivatesTrigger = 0x02;
    static constexpr uint32_t kLocator_NeverRespawn = 0x20;
    static constexpr uint32_t kLocator_UsesHealth = 0x40;
    static constexpr uint32_t kLocator_Sequenced = 0x80;
    static constexpr uint32_t kLocator_ParentCanBeLeft = 0x200; // a script may stop the ride on the parent

    // Flag word A, most significant bit first (declared order).
    enum FlagA : uint32_t {
        kItemProfileFromTreeNameHash = 1u << 31,
        kSetupSuccess = 1u << 30,
        kFirstTimeActivationDone = 1u << 29,
        kTriggered = 1u << 28,
        kReceivedTriggerEvent = 1u << 27,
        kForcePrepareForRenderThisFrame = 1u << 26,
        kForceItemToTurnOnTheSpot = 1u << 25,
        kCallRevengePostPhysicsUpdate = 1u << 24,
        kNoRespawnUntilActivate = 1u << 23,
        kInRespawnCountdown = 1u << 22,
        kNeverRespawn = 1u << 21,
        kIsInvincible = 1u << 20,
        kHasSequenceData = 1u << 19,
        kLifeSpanCountActive = 1u << 18,
        kForceLifeSpanCount = 1u << 17,
        kUpdateNavTrackerPosition = 1u << 16,
        kUpdateNavTrackerPosThisFrame = 1u << 15,
        kIsAIObstacle = 1u << 14,
        kFiredBackDownTrack = 1u << 13,
        kLaunchedBackwards = 1u << 12,
        kLaunchDirectionSet = 1u << 11,
        kDontRenderForLaunchingRacer = 1u << 10,
        kTrackWidthReturnToCentre = 1u << 9,
        kUseExtraLongGroundCheckRay = 1u << 8,
        kPutOnGroundThisFrame = 1u << 7,
        kForceToGroundNoDirectionRay = 1u << 6,
        kAllowResetRotVelThisFrame = 1u << 5,
        kTriggerLoopIfActive = 1u << 4,
        kIsDeterministic = 1u << 3,
        kCollisionEventPending = 1u << 2,
        kCollisionEventSent = 1u << 1,
        kRespawnSynced = 1u << 0,
    };
    // Flag word B, most significant bit first; the wander variant is a
    // 3-bit field.
    enum FlagB : uint32_t {
        kItemSyncEnable = 1u << 31,
        kHomingWaitForCollision = 1u << 30,
        kAttachedItemRotateYInLogic = 1u << 29,
        kFollowingValidParentLocatorInstance = 1u << 28,
        kEnemyMovementTypeMask = 7u << 25,
        kPrecachedSH = 1u << 24,
        kMainLaunchWeapon = 1u << 23,
        kWaitingForInitialActivation = 1u << 22,
    };

    Item();
    // Cleanup(false), then the counters of live items fall.
    ~Item() override;

    bool Get(FlagA flag) const { return (m_uFlagsA & flag) != 0; }
    void Set(FlagA flag, bool on) { m_uFlagsA = on ? m_uFlagsA | flag : m_uFlagsA & ~flag; }
    bool Get(FlagB flag) const { return (m_uFlagsB & flag) != 0; }
    void Set(FlagB flag, bool on) { m_uFlagsB = on ? m_uFlagsB | flag : m_uFlagsB & ~flag; }

    // --- life (Item.cpp) ---------------------------------------------------------
    // The body from the set-up record, then the item; the item is left
    // inactive.
    void Setup(bool) override;
    // Model, script and respawn rules from the item's set-up; prints and
    // stops without one.
    void SetupItem(const ItemSetup* setup);
    // Back to the resting defaults between lives; `full` also forgets who
    // launched the item and what it targets.
    void ReInitialiseItem(bool full);
    // The profile of the item's model on the current track's sheet, else
    // of its set-up's name, else the "Empty" one; again after the profiles
    // are reloaded.
    void SetupItemProfile();
    // Releases what the item holds; without `restart` also destroys what it
    // owns (model, script, tracker).
    void Cleanup(bool restart);
    // Clears every pointer other objects keep to this item (target marks,
    // the launcher's manual rocket, the item homing on it, the launcher's
    // network row), so that the item can go without leaving one dangling.
    void ForgetBackReferences();
    // Stores the launcher, keeping the item manager's rows of items under
    // another console's control in step.
    void SetLaunchRacer(Racer* racer);
    Racer* GetLaunchRacer() const { return m_pLaunchRacer; }
    // The set-up's unique name hash, 0 without a set-up.
    uint32_t GetSetupObjNameHash() const;
    const ItemSetup* GetItemSetup() const;
    // The tracker's place when it follows the item, else the body's.
    KoVector3 GetPosFromNavTrackerMatrix() const;
    // Where the item stands on the track, and its flags and health.
    void SetLogicLocator(const Viff::LogicData::Locator* locator) { m_pLogicLocator = locator; }
    void SetNewTargetDelay(float seconds) { m_fNewTargetDelay = seconds; }
    void StartRespawnTimerIn(float seconds) { m_fRespawnSyncTimer = seconds; }

    // --- states (Item_States.cpp) --------------------------------------------------
    // The entry point for scripts and managers: activate, deactivate, or any
    // other state told to the script; `noRespawn` holds the item until its
    // next activation.
    void ChangeUpdateState(uint32_t stateHash, bool noRespawn, bool fadeIn, bool full);
    void Activate(bool full, bool fadeIn);
    void Deactivate(bool noRespawn);
    // A body (a trigger volume, a script) set the item off.
    void Trigger(CollidableBody* by);
    VrnScriptVM::VMValue CallChangeStateScriptFunction(uint32_t stateHash);
    // The script's answers; 0 without a script or an answer.
    uint32_t GetCurrentState();
    float GetItemState_AnimLengthInSeconds(uint32_t stateHash);
    // False on odd logic steps for half-speed items.
    bool Think() const;

    void UpdateLogicWhenVisible() override {}
    void UpdateLogicAlways() override;
    void DoPhysicsCompleteUpdate(uint32_t, const int32_t*) override;
    void SetPosition(const KoVector3& position) override;
    void SetHealth(uint32_t health) override { m_uHealth = health; }

    // --- the animated parent locator (Item_ParentLocator.cpp) -------------------------
    // A script takes the item off its parent, when the locator allows it:
    // the item stays where it is, and the parent plays out slowly, the item
    // leaving play when it ends.
    void LeaveParentLocator();
    // Whether the parent is still playing; false without one.
    bool IsParentLocatorAnimating() const;

    // --- riding on a racer (Item_Attach.cpp) ------------------------------------------
    // Rides on branch `bone` of the launch racer's model `model` (passenger
    // `passenger`), leaving any racer it rode before: out of the item
    // manager's lists, the racer updates and draws it. False, detached,
    // without a launch racer or when the racer has no such model.
    bool AttachToLaunchRacer(uint32_t model, uint32_t bone, uint32_t passenger);
    // Back into the item manager's lists; `racerDroppedIt` when the racer
    // has already taken the item off its list. Nothing when not attached.
    void DetachFromRacer(bool racerDroppedIt);
    Racer* GetAttachedToRacer() const { return m_pAttachedToRacer; }
    uint32_t GetAttachedToRacerTypeFlag() const { return m_uAttachedToRacerTypeFlag; }

    // --- collisions and targets (Item_Collision.cpp) ---------------------------------
    // The item's script decides how it reacts: its answer is the reaction
    // flags; 0 without a script.
    uint32_t CollisionDetected(EmCollisionObject* self, EmCollisionObject* other, const KoVector3&, const KoVector3&,
                               EmCollisionResult&) override;
    void CollisionResponseInitiated(EmCollisionObject*, EmCollisionObject* other, bool, const KoVector3&,
                                    const KoVector3&, EmCollisionResult&) override;
    // An online homing weapon that touched its target holds its offset from
    // it until the collision event settles the hit on every console.
    void CollisionIgnored(CollidableBody* body) override;
    void CollisionNetwork(CollidableBody* body) override { CollisionIgnored(body); }
    // Homes on `target`; unless `stealth`, marks it as targeted by this item
    // when no other item marks it already.
    void SetTargetRacer(Racer* target, bool stealth);
    void SetTargetRacingLine(Racer* racer) { m_pTargetForRacingLine = racer; }
    // The target changes the movement asked for, applied alike on every
    // console; an unknown id keeps the target.
    void OnReceiveChangeTargetRacerEvent(const CollidableUniqueID& id);
    void OnReceiveChangeTargetItemEvent(const CollidableUniqueID& id);
    // Launches ammunition `ammo` from the model branch `branch` (else the
    // item itself) at target racer `target` (-1 for none), `speed` metres a
    // logic step, owned by `owner` (may be null). With `sendEvent` the
    // launch goes out as a gameplay event and happens when it is applied
    // (null here); else the new item, or null when none could be had.
    Item* LaunchNewWeaponAtBranch(uint32_t ammo, uint32_t branch, Racer* owner, uint32_t target, float speed,
                                  bool sendEvent);
    // Hands the body's transform to the render model after the physics step.
    void CollisionTransformUpdate(bool) override;

    // --- movement (Item_Movement*.cpp, Item_RacingLine.cpp) --------------------------
    // Movement kinds, by name hash.
    static constexpr uint32_t kMove_None = 0xB6C6A644;            // "ItemMove_None"
    static constexpr uint32_t kMove_Still = 0xB4F4A25B;
    static constexpr uint32_t kMove_EnemyWander = 0xD1462652;     // "ItemMove_Enemy_Wander"
    static constexpr uint32_t kMove_TurnInPlace = 0xA35F0942;
    static constexpr uint32_t kMove_Launcher = 0x5F4C2E79;
    static constexpr uint32_t kMove_Straight = 0xE5D85918;        // "ItemMove_Straight"
    static constexpr uint32_t kMove_StraightLine = 0xF13603B5;    // "ItemMove_StraightLine"
    static constexpr uint32_t kMove_TrackFollow = 0x29EAB075;     // "ItemMove_TrackFollow"
    static constexpr uint32_t kMove_PaceTarget = 0xEF869F1D;
    static constexpr uint32_t kMove_HomingDrovik = 0xB6628E71;    // the special moves' homing rocket
    static constexpr uint32_t kMove_HomingRacer = 0x1CC87CAA;     // "ItemMove_HomingRacer"
    static constexpr uint32_t kMove_ParentLocator = 0xC1B3E954;
    static constexpr uint32_t kMove_Tornado = 0x937B9B30;         // "ItemMove_Tornado"
    static constexpr uint32_t kMove_RocketExplosion = 0xB8121E83; // "ItemMove_RocketExplosion"
    static constexpr uint32_t kMove_OrbitopAssist = 0xDA08E119;   // the ball mode's assist balls
    static constexpr uint32_t kMove_LootzoBlimp = 0x615B2832;     // the bombing blimp
    static constexpr uint32_t kMove_Bullet = 0x7D66919B;
    static constexpr uint32_t kMove_RideWithLauncher = 0xE84728BC;
    static constexpr uint32_t kMove_PhysicsOnly = 0x704973F2;
    static constexpr uint32_t kMove_TrackGravity = 0x605A75DC;
    static constexpr uint32_t kMove_Credit = 0xD7C128B7;          // "ItemMove_Credit"
    // Script states the turning kinds report.
    static constexpr uint32_t kMoveState_TurnOnTheSpot = 0xBEA6EB68;
    static constexpr uint32_t kMoveState_TurnFinished = 0x870DC118;
    static constexpr uint32_t kLauncherState_Fire = 0x4473A013; // "LauncherState_Fire"

    // One logic step of the movement kind `movementTypeHash`, or of the
    // set-up's kind when it is 0; an unknown kind leaves the item alone.
    void UpdateMovement(uint32_t movementTypeHash);
    // The next wander point round the locator, and the turn toward it.
    void PickNewWanderTarget(bool firstCall);
    // The next aim point along the racing line (0, +3, -3 segments, ...),
    // and the turn toward it; nothing without a racing line.
    void PickNewLauncherTarget(bool firstCall, bool updateGroundContactNormal);
    // The nearest item a homing weapon may lock on, between `minDist` and
    // `maxDist` ahead (behind with `downTrack`); its distance in *nearest.
    Item* GetNearestTargetItem(float minDist, float maxDist, bool downTrack, float* nearest);
    // Steers the velocity toward a point ahead on `racingLine`, at across
    // fraction `targetTrackAcross`; returns the follow-ground value the
    // caller goes on with (its own when there is no line to follow).
    bool UpdateHomingMissileFollowRacingLine(Viff::NavData::NavRacingLine* racingLine, const ItemSetup* setup,
                                             float targetTrackAcross, bool followGround);
    // One step of the blimp that keeps ahead of the leader on `racingLine`.
    void UpdateMovement_LootzoBlimp(Viff::NavData::NavRacingLine* racingLine, const ItemSetup* setup);
    // One step of an assist ball rolling beside its launcher.
    void UpdateMovement_OrbitopAssist();
    // One step of the character bullet: along the road, or onto its target.
    void UpdateMovement_ZarellaBullet();
    // The ray check the car viewer puts in place of the collision world's
    // while it is active (none until it is installed).
    static inline bool (*ms_pfnCarViewerRayCheck)(const KoVector3& start, const KoVector3& dir, float length,
                                                  EmCollisionRayCastResult* result) = nullptr;

    // --- ground following (Item_Ground.cpp) ---------------------------------------
    static const float fMinDistTravelled;    // shorter moves cast no travel ray
    static const float fNetAccuracyOffset;   // extra start height and length of a networked down ray
    static const float fDownRayDefaultLength;
    static constexpr uint32_t kTravelRayMask = 0x20000801;
    static constexpr uint32_t kDownRayMask = 0x60000001;

    // Puts the item on the ground under it (or against what it ran into);
    // true when ground or an obstacle was found. False at once without a
    // set-up.
    bool ForceToGround(bool allowPositionSmoothing, bool allowVelocityBend, bool destroyOnUndrivable,
                       bool useNetAccuracyOffset);
    // Stops the item passing through a surface on its travel path; true on
    // a hit. The ground normal is as it was on return.
    bool KeepAboveGround(bool allowRebound);
    // After the physics step, for an item whose movement set
    // m_bPutOnGroundThisFrame: on its ground-check phase, ForceToGround and
    // face the velocity levelled on the ground.
    void DropOntoGround();
    // ForceToGround for a resting item; on ground it stands upright on the
    // ground normal and comes to rest.
    bool StickToTrack();
    // The rotation looking along `dir` levelled on `normal`; identity for a
    // direction shorter than epsilon.
    static KoQuaternion LevelledRotation(const KoVector3& dir, const KoVector3& normal);
    // Upright on the ground normal, keeping the heading.
    void RotateToGroundNormal(bool allowSlerp);
    // Along the travel direction, levelled on the ground normal.
    void FaceTravelDirection(bool);

    // --- script interface (Item_Script.cpp) ------------------------------------------
    VrnScriptVM::VMValue GetInfo(VrnScriptVM_IndexFunctionArgs* args) override;
    int32_t PerformAction(VrnScriptVM_IndexFunctionArgs* args) override;
    // An action on the item's model that the item does not know itself
    // (the missions' gate values): the missions set it at start-up. Its
    // answer is the action's result.
    using ModelActionHook = uint32_t (*)(uint32_t action, Item* item);
    static void SetModelActionHook(ModelActionHook hook) { ms_pModelActionHook = hook; }
    static inline ModelActionHook ms_pModelActionHook = nullptr;
    // A script reports that `item` was hit by item `by`: the achievements
    // and the saved progress count it. They set it at start-up; unset,
    // nobody hears.
    using ItemHitHook = void (*)(Item& item, Item& by);
    static void SetItemHitHook(ItemHitHook hook) { ms_pItemHitHook = hook; }
    static inline ItemHitHook ms_pItemHitHook = nullptr;

    // --- sound (Item_Audio.cpp) --------------------------------------------------------
    // One sound action of the animation or the script: starts or stops one
    // noise slot, or stops them all and gives the container back; any other
    // hash does nothing. The flag is not used.
    void PerformAudioAction(uint32_t actionHash, bool);
    // Whether the hash is one of the sound actions (or the one ignored).
    static bool IsAudioAction(uint32_t actionHash);
    // Gives the container back, keeping which slots are wanted so that they
    // start again with the next one; true when the pool took it.
    bool ReleaseAudioContainer();
    // Moves the container's sounds to the item (in split screen: fades them
    // by the distance to the nearest racer camera).
    void UpdateAICPositions();
    // The logic step's upkeep of the noise slots: starts wanted slots,
    // restarts loops and random repeats, retires finished one-shots and
    // gives the container back when nothing is wanted.
    void UpdateNoiseSlots();
    // Where the item sounds from: the animation's sound position when set,
    // else the tracker's place, else the body's.
    KoVector3 GetSoundPosition() const;

    // --- drawing (Item_Render.cpp) -------------------------------------------------
    // The model's pose at `interpolation` of the logic step, lit by the
    // track's lighting samples near the item (kept for good by a static
    // item); a model that neither animates nor moves is left as it was.
    void PrepareForRendering(const KoFloatInVec& interpolation);
    // The developer views, then the model (one that hides from its launcher
    // stays out of the launcher's view, and undrawn without one).
    void Render();
    static bool ms_bDebugRender_AllItemTrackers;
    static bool ms_bDebugRender_ItemProfile;

    VornSortListHook<Item> m_VornListHook_ItemListHook;
    uint16_t m_bfActiveNoiseArray = 0;  // bit n: slot n's sound is wanted
    uint16_t m_bfActiveNoisePlayed = 0; // bit n: slot n was started since it was wanted
    KoVector3 m_SpecialPosition;
    bool m_SpecialPositionSet = false;
    uint32_t m_uUniqueID = 0; // names the model object "Item_DynObj_%d"
    uint32_t m_uModelTreeNameHash = 0;
    const ItemProfile* m_pItemProfile = nullptr;
    bool m_bIgnoreLogicLocatorPosAndRot = false;
    const Viff::LogicData::Locator* m_pLogicLocator = nullptr;
    BKTDynamicObject* m_pDynObjectModel = nullptr; // owned
    const KoRenderForest* m_pModelForestOverride = nullptr; // with the tree below
    uint32_t m_uModelTreeNameOverride = 0;
    // The animated locator the item rides (a tree of the locators' forest
    // whose branch 1 carries the item), and its animator; both owned.
    KoRenderInstance* m_pParentLocatorInstance = nullptr;
    KoInstanceAnimator* m_pParentLocatorAnimator = nullptr;
    Racer* m_pLaunchRacer = nullptr;
    Item* m_pLaunchItem = nullptr;
    Racer* m_pTargetRacer = nullptr;
    Item* m_pTargetedItem = nullptr;
    Item* m_pTargetedByItem = nullptr;
    Racer* m_pTargetForRacingLine = nullptr;
    float m_fHomingDistanceToCheck = 20.0f; // metres
    float m_fCurrentSpawnTime = 0.0f;       // seconds left until respawn
    // The item's place on the track's spawn sequence, in seconds.
    float m_fSequenceStartFrameTime = 0.0f;
    float m_fSequenceFrameSpacingTimeSingle = 0.0f;
    float m_fSequenceFrameSpacingTimeActual = 0.0f;
    float m_fSequenceFrameErrorTime = 0.0f;
    KoFloatInVec m_fDeactivationTime;     // seconds spent inactive, for the pool purge
    float m_fLifeSpanRemaining = 0.0f;    // seconds
    float m_fExpireAnimTimeLength = 0.0f; // the expire state starts when the life left falls to this
    float m_fTimeOffTrack = 0.0f;
    Viff::NavData::NavWaypoint* m_pNearestWaypoint = nullptr;
    KoSHSample m_CurrentSHSample;       // the track's light at the item
    float m_fSHParticleBrightness = 1.0f;
    NavRacingLineTracker* m_pNavTracker = nullptr; // owned
    const KoMatrix44* m_pNavTrackerAttachMatrix = nullptr;
    KoFloatInVec m_fMaxSpeed;
    KoFloatInVec m_fSpeed;
    float m_fTimeScale = 0.0f;
    float m_fOffsetRadius = 0.0f;
    float m_fTrackWidth = 0.5f; // 0 the left edge, 1 the right
    KoVector3 m_vTargetPos;
    KoQuaternion m_qRotationToTargetStart;
    KoQuaternion m_qRotationToTargetEnd;
    KoFloatInVec m_fTurnTimer;
    KoFloatInVec m_fTurnStartTimer;
    KoFloatInVec m_fTargetTimeout;
    float m_fTurnAngleTotal = 0.0f;
    float m_fTurnAnimLengthSecs = 0.0f;
    float m_fTurnAnimAngleOfTurn = 15.0f; // radians once a script sets it
    float m_fMovementSpeed = 8.0f;         // metres a second
    float m_fMoveDistanceMultiplier = 10.0f;
    int32_t m_iCurrentTargetPoint = 0;
    KoVector3 m_vGroundContactNormal;
    KoFloatInVec m_fFollowGroundOffset;
    // This item's ground checks: every m_iForceToGroundDelayWait logic steps
    // (0: every step), at phase m_iForceToGroundDelayStart of the manager's
    // shared counter.
    int32_t m_iForceToGroundDelayStart = 0;
    int32_t m_iForceToGroundDelayWait = 0;
    void* m_pCurrentItemList = nullptr; // the manager's list that holds the item
    AudioItemContainer* m_pAIC = nullptr; // borrowed from the kind's sound pool
    AnimAudioData_Item* m_pAnimAudioDataItem = nullptr; // owned: the animation's sound actions
    Racer* m_pAttachedToRacer = nullptr;
    const KoMatrix44* m_pAttachedToWorldMatrix = nullptr; // a branch of the racer's model
    uint32_t m_uAttachedToRacerTypeFlag = 0;               // the racer's bit for that model
    KoFloatInVec m_fAttachedItemRotateY_PerFrame;
    KoFloatInVec m_fAttachedItemRotateY_Total; // kept in [0, 2 pi]
    float m_fRespawnSyncTimer = 0.0f; // after a network collision, seconds before the item gives up
    float m_fNewTargetDelay = 0.0f;
    KoVector3 m_waitCollisionPosOffset; // target position - item position when the wait began
    uint32_t m_uChangeTargetCount = 0;
    Viff::NavData::NavTrackMarker* m_pCurrentJumpMarker = nullptr;
    SimpleRandom m_randNetEvents; // choices every console makes alike
    BktSuspensionRay m_itemRay;   // the ground and travel rays
    uint32_t m_uFlagsA;
    uint32_t m_uFlagsB;
    uint8_t m_uRayMemoSlot = ItemRayMemo::kNoSlot; // where the item ray's last cast is kept
    ItemPackedStates m_PackedStates;

private:
    // One kind's step: true when it ends with the common tail.
    using MoveKind = bool (Item::*)(const ItemSetup& setup, ItemMoveStep& step);
    static MoveKind FindMoveKind(uint32_t hash);
    bool Move_None(const ItemSetup&, ItemMoveStep&) { return false; }
    bool Move_EnemyWander(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_TurnInPlace(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_Launcher(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_Straight(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_StraightLine(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_TrackFollow(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_PaceTarget(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_HomingDrovik(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_HomingRacer(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_Tornado(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_RocketExplosion(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_OrbitopAssist(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_LootzoBlimp(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_Bullet(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_RideWithLauncher(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_PhysicsOnly(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_TrackGravity(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_Credit(const ItemSetup& setup, ItemMoveStep& step);
    bool Move_ParentLocator(const ItemSetup& setup, ItemMoveStep& step);
    // speed moves toward `limit` by the set-up's acceleration a step; with
    // `down` also from above.
    void RampSpeed(const ItemSetup& setup, float limit, bool down);
    // The turn toward m_vTargetPos the wander and launcher kinds run.
    void StartTurnToTarget();
    // Calls the script function `function` with (item, extra...).
    void CallMoveScript(uint32_t function, std::initializer_list<VrnScriptVM::VMValue> extra);
    // The network homing weapon's target checks: change events sent, never
    // a target changed here.
    void DropLostHomingTargets();
    void FindNewHomingTarget(const ItemSetup& setup);
    void SendChangeTarget(bool item, uint16_t targetID, bool expire);

    // The animated locator the logic locator names, from the locators'
    // forest; true when its tree has the clip the ride plays (whose length
    // then sets the sequence step).
    bool SetupParentLocator();
    void DestroyParentLocator();
    // The trail of the weapons that leave one.
    void SetupWeaponTrail(const ItemSetup& setup);
    // The locator's playback speed of its parent, 1 without a locator.
    float GetParentLocatorPlaybackSpeed() const;
    // On activation: a parent of a root and one carrying branch starts its
    // clip and the item takes its pose; false when there is none to ride.
    bool StartRidingParentLocator();
    // On deactivation: the parent stops and is switched off.
    void StopParentLocator();
    // The pose of the racer's branch the item rides on, turned by its spin.
    void TakeAttachedPose();
    // Off the racer's list (unless it dropped the item already) and the
    // attachment forgotten; true when the item was attached.
    bool LeaveRacer(bool racerDroppedIt);

    // The pose of the parent's carrying branch at its animator's frame.
    void TakeParentLocatorPose();
    void RideParentLocator();
    // The logic step's advance of the parent; the item rides it while it
    // follows, and leaves play when the clip has run out.
    void UpdateParentLocator();

    void RenderDeveloperViews();
    // The item's three axes, `length` long.
    void DrawAxes(float length);

    // The script call with the item as a collidable-body pointer first,
    // then `extra` when it is not null.
    VrnScriptVM::VMValue CallStandard(StandardScriptFunction_t function, const VrnScriptVM::VMValue* extra);
    // Target racer's and targeted item's marks that point here are cleared.
    void Untarget();
    // The target racer's and the racing-line racer's marks when they are
    // this item's.
    void ClearRacerMarks();
    // Starts noise slot `slot` (records it wanted even when it cannot play);
    // true when the sound started.
    bool StartNoiseSlot(uint32_t slot);
    void StopNoiseSlot(uint32_t slot);
    void StopAllNoisesAndRelease();
    // Whether this item homes by network events (an online homing weapon).
    bool HomesOnline() const;
    // Activation step 1 of ChangeUpdateState: activate, or for a sequenced
    // item outside its countdown, wait for the sequence.
    void RequestActivation(bool full, bool fadeIn);
    // Whether an inactive item respawns this step.
    bool CountDownToRespawn();
    bool SequenceSlotReached();
    // The locator's track trigger switched with the item.
    void SwitchLocatorTrigger(bool on) const;
    // Looks the nearest waypoint up when the set-up asks for it.
    void RefreshNearestWaypoint(bool always);
    void UpdateTracker();
    // Casts the item ray (entering the race's collision world first); the
    // hit is in m_itemRay.m_lastResult.
    bool CastItemRay(const KoVector3& start, const KoVector3& dir, float length, uint32_t mask);
    // The track's up under the tracker's current segment; false without one.
    bool GetTrackUpAtTracker(KoVector3* up) const;
    // The lateral goal drift of m_fTrackWidth toward the middle (or the
    // target's line) before each movement step.
    void DriftTrackWidth();
};

// Live items and the bytes they hold.
extern uint32_t gItemInstances;
extern uint32_t gItemMemory;
