#pragma once

#include <cstdint>

#include "collision/world/EmCollisionObject.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/memory/VornSortList.h"
#include "framework/ScriptObject.h"

class BKTDynamicObject;
class BaseSetup;
class CollidableBodySetup;
class EmCollisionResult;
class TriggerBase;
class TriggerEvent;
struct VrnScriptVM_IndexFunctionArgs;

enum ECollidableBodyType : int32_t {
    kTypeUnknown = -1,
    kTypeCircuit = 0,
    kTypeItem = 1,
    kTypeRacer = 2,
};

// A body's name in network events: the owning racer in the top 5 bits, the
// body's index in the low 11.
struct CollidableUniqueID {
    static constexpr uint16_t kNone = 0xFFFF;

    uint16_t GetRacerOwner() const { return static_cast<uint16_t>(collidableUID >> 11); }
    uint16_t GetCollidableIdx() const { return static_cast<uint16_t>(collidableUID & 0x07FFu); }

    uint16_t collidableUID = kNone;
};

// The game's rigid body, base of racers, items and the circuit. It moves
// itself once per logic step (semi-implicit Euler about its centre of
// mass), sleeps when it rests, takes impulses from the contact solver, and
// stands in the collision world through its collision objects. Mass,
// friction and restitution stay in its set-up record.
//
// Units: metres, seconds, m/s, rad/s about world axes. Gravity is kept as a
// change of position per step per step at 50 steps a second
// (acceleration / 2500); integration divides by the actual step.
class CollidableBody : public ScriptObject {
public:
    // The flag word, most significant bit first.
    enum Flag : uint32_t {
        kLogicUnderNetControl = 1u << 31,
        kCollisionUnderNetControl = 1u << 30, // the world skips the body's pairs
        kVisible = 1u << 29,
        kAtRest = 1u << 28,                   // asleep: neither integrated nor pulled by gravity
        kForceToRest = 1u << 27,              // held still until AllowToMove
        kIsStatic = 1u << 26,                 // never moves; impulses are ignored
        kWasRepositionedThisFrame = 1u << 25,
        kIsStaticCollider = 1u << 24,         // collides with resting and static bodies
        kAutoMove = 1u << 23,                 // integrates its own motion
        kAllowFallUnderGravity = 1u << 22,
        kBackupAutoMove = 1u << 21,           // what AllowToMove restores
        kCollided = 1u << 20,                 // prepared for a response this step
        kCallUpdateLogicScriptFunction = 1u << 19,
        kCollisionShapesDetachAnimations = 1u << 18,
        kActive = 1u << 17,                   // in the simulation; objects in the broad phase
        kHasActiveCollisions = 1u << 16,
        kGhosted = 1u << 15,                  // the world ignores the body
        kIsCollisionAnimated = 1u << 14,
        kExtentsSet = 1u << 13,
        kHalfSpeed = 1u << 12,
        kUsesHealth = 1u << 11,
    };

    // Debug channel of door and network collision events.
    static constexpr uint32_t kEventChannel = 0x00004000u;
    // Trigger flag bits.
    static constexpr uint32_t kTriggerDoubleGravity = 0x1;
    static constexpr uint32_t kTriggerForcedDoubleGravity = 0x2;
    static constexpr uint32_t kTriggerAirSteeringDisabled = 0x8;
    static constexpr uint32_t kTriggerSuperGravity = 0x80;
    // The trigger event that switches air steering.
    static constexpr uint32_t kTriggerEventDisableAirSteering = 10;

    explicit CollidableBody(ECollidableBodyType type);
    // Releases every collision object as CleanUpCollidableBody(false) does.
    ~CollidableBody() override;

    bool GetFlag(Flag flag) const { return (m_uFlags & flag) != 0; }
    void SetFlag(Flag flag, bool on) { m_uFlags = on ? m_uFlags | flag : m_uFlags & ~flag; }

    // Back to the start state, keeping static-ness, movement settings,
    // inertia, extents, collision objects, record, type, id and doors.
    // Clearing the active flag leaves the broad phase to SetIsActive.
    void ReInitialiseBody();
    // Movement settings, velocity and world transform from the record; with
    // createCollisionObjects, the collision objects too. Null does nothing.
    void SetupCollidableBody(CollidableBodySetup* setup, bool createCollisionObjects);
    // Without `keep`, releases every collision object.
    void CleanUpCollidableBody(bool keep);
    void EndLogic() { m_uCollisionReactionsThisFrameFlag = 0; }

    void ForceToRest();
    void AllowToMove();
    // Asleep: a moving body that is not static, at rest.
    bool IsSleeping() const { return GetFlag(kAtRest) && GetFlag(kAutoMove) && !GetFlag(kIsStatic); }
    // Awake and moving faster than a body may to fall asleep, this step's
    // gravity aside (the collision pass asks, after the body's own step).
    bool IsMovingAwake() const;
    // Wakes a sleeping body: what it rested on has moved.
    void WakeUp();
    // Broad-phase membership of the objects follows the active flag.
    void SetIsActive(bool active);
    void SetHasActiveCollisions(bool has);
    // Keeps the low 11 bits of `index` and the low 5 of `racerOwner`.
    void SetCollidableUniqueID(uint16_t index, uint16_t racerOwner);
    // Half the size of the first object's local box; 0 without objects.
    void CalcCollisionExtents();
    // A trigger passed: the air-steering event sets or clears its flag bit
    // by its disable flag, inverted when the trigger was passed backwards.
    void OnTriggerEvent(uint32_t eventType, bool disable, bool forwards);
    // The bodies' trigger callback, `body` the CollidableBody that passed
    // `trigger`: hands the air-steering event to OnTriggerEvent and ignores
    // the others. It reads the track's event classes and is built with them
    // (src/track/triggers/CollidableBody_Triggers.cpp), so only code above the track
    // calls it.
    static void TriggerCallBack(TriggerEvent* event, void* body, TriggerBase* trigger);

    // Doors open and close through the race's deterministic events, so
    // every console does it in the same step. One event of each kind is
    // under way at a time.
    void SendOpenDoorEvent();
    void SendCloseDoorEvent();
    void OnReceiveOpenDoorEvent();
    void OnReceiveCloseDoorEvent();

    // Integration (CollidableBody_Physics.cpp).
    virtual void DoPhysicsUpdate();
    void PostPhysicsUpdate(uint32_t numViews, const int32_t* viewVolumes);
    void CalcNewPosition();
    void CalcNewRotation();
    KoVector3 GetWorldCentreOfMass();
    void BuildWorldTransform();
    // The world transform, rebuilt first when dirty.
    const KoMatrix44& GetWorldTransform();
    // Where object `o` stands: its local transform times (a pending override,
    // which this consumes, else its branch matrix, else the body).
    KoMatrix44 GetEmCollisionObjectWorldTransform(EmCollisionObject& o);
    bool IsPhysicsValid() const;
    static void SetGravity(float scale);
    static void SetDoubleGravity(float scale);
    void ForceToTargetGravity();
    void SetReverseGravityDirection(const KoVector3& direction, bool now);

    // Response (CollidableBody_Response.cpp). Positions r are relative to
    // the centre of mass, in world axes; impulses J in world axes.
    void PrepareForCollisionResponse();
    // Gameplay impulses: linear part J / dt / m, angular (r x J) Iw^-1.
    void ApplyBodyWorldImpulse(const KoVector3& impulse, const KoVector3& relPos, uint32_t unused);
    void ApplyBodyTorqueImpulse(const KoVector3& impulse, const KoVector3& relPos);
    // Solver impulses: J times `inverseMass` (GetInverseMass's, which the
    // solver keeps while it works; unless skipLinear), the angular part
    // scaled, then every rotational component clamped to [-12, 12] rad/s.
    void ApplyBodyWorldImpulseForCollision(const KoVector3& impulse, const KoVector3& relPos, uint32_t skipLinear,
                                           const KoFloatInVec& angularScale, const KoFloatInVec& inverseMass);
    KoVector3 CalcVelocityPerSecondAtRelPos(const KoVector3& relPos) const;
    // The solver's penetration correction: the same impulse on the push
    // velocities, which move the pose in this step's post-physics update
    // and are then dropped, so no correction stays in the body's motion.
    // Only a body put back for the response this step takes them.
    void ApplyBodyWorldPushForCollision(const KoVector3& impulse, const KoVector3& relPos,
                                        const KoFloatInVec& angularScale, const KoFloatInVec& inverseMass);
    KoVector3 CalcPushVelocityPerSecondAtRelPos(const KoVector3& relPos) const;
    // How far the body's point at `relPos` (from the centre of mass, at the
    // pose the collision pass saw) moved this step: from the pose the step
    // started at to that pose, however the body got there (its velocity, or
    // a move that placed it). To first order in the turn, as a velocity's
    // move is reckoned. Kept by PrepareForCollisionResponse, which puts the
    // body back.
    KoVector3 CalcStepMoveAtRelPos(const KoVector3& relPos) const;
    // The centre of mass of the body posed by `world`.
    KoVector3 CentreOfMassUnder(const KoMatrix44& world) const;
    // The body's share of the effective inverse mass along `n` at `relPos`.
    KoFloatInVec CalcImpulseDenominator(const KoVector3& relPos, const KoVector3& n) const;
    // Inverts the inertia tensor `inertia`; a singular one gives no angular
    // response (zero inverse, with a log line).
    void SetBodyInertia(const KoMatrix33& inertia);
    void UpdateInertiaMatrix();
    // UpdateInertiaMatrix, unless the world inverse inertia was worked out
    // here from the present world matrix already (the kart's step on its
    // wheels and the physics step both ask, mostly with the pose unchanged).
    void RefreshInertiaMatrix();
    // 1 / the record's mass; 0 (no linear response, logged once) without a
    // collidable record or for a mass that is not positive and finite.
    KoFloatInVec GetInverseMass() const;
    // The set-up record when it is a collidable body's, else null.
    const CollidableBodySetup* GetCollidableBodySetup() const;
    // The same, or for a body without one a record with the defaults, so
    // that contacts read its restitution, friction and mass alike.
    const CollidableBodySetup& GetCollidableBodySetupOrDefaults() const;
    static const CollidableBodySetup& GetDefaultSetup();

    // Collision objects of the body (CollidableBody_Objects.cpp). An object
    // is named by the name hash of its set-up record; look-ups take the
    // first of a name.
    //
    // One object per collision-object record: its shape, or a group of its
    // shapes at their offsets; a mesh by its lower-cased name followed by
    // ".CollisionData" in the collision registry. Records without shapes
    // make no object unless they are track pieces (type bit 0x1).
    void SetupEmCollisionObjects(CollidableBodySetup* setup);
    // Completes a new object and appends it: local transform `local` scaled
    // by `scale`, placed, in the global world; the first object gives the
    // body its inertia for `mass`.
    void FinaliseEmCollisionObjectSetup(EmCollisionObject* o, const KoMatrix44& local, const KoFloatInVec& mass,
                                        const KoFloatInVec& scale);
    // Places every object from the body (a pending override is consumed).
    void UpdateAllEmCollisionObjectWorldTransform();
    // The object's next placement is its local transform times `m`, once.
    void OverrideCollisionTransform(const KoMatrix44& m, uint32_t nameHash);
    EmCollisionObject* FindEmCollisionObjectByNameHash(uint32_t nameHash) const;
    void SetEmCollisionObjectActiveFlag(uint32_t nameHash, bool active);
    // Racer indices outside 0-7 are ignored and read false.
    void SetEmCollisionActiveFlagPerRacer(uint32_t nameHash, uint32_t racer, bool active);
    bool GetEmCollisionActiveFlagPerRacer(uint32_t nameHash, uint32_t racer) const;
    // The body that takes the object's collision response (null: the owner).
    void SetEmCollisionObject_CollisionResponseProxy(uint32_t nameHash, CollidableBody* body);
    // Forgets the world's network pairs of the object; false without a
    // world or such an object.
    bool ResetNetFrameCollidingPairs(uint32_t nameHash);
    // Zero-based position of `o` in the list, -1 when it is not the body's.
    int32_t GetCollisionObjectIndex(const EmCollisionObject* o) const;
    // The object at `index`, null outside 0..count-1.
    EmCollisionObject* GetCollisionObjectFromIndex(int32_t index) const;
    // The radius of a sphere round the shapes of the objects named "MAIN"
    // (boxes grow it corner by corner; shapes after the first other than
    // boxes are ignored); the centre goes to `centre`. 0, leaving `centre`
    // alone, without such a shape.
    KoFloatInVec EstimateCollisionSphere(KoVector3& centre) const;

    // Collision from the body's render model. These stand on the dynamic
    // objects and are built with them (src/objects/CollidableBody_RenderModel.cpp),
    // so only code above that library calls them.
    //
    // The objects of the records whose first shape asks for the model's
    // shapes: an attached group of the model's collision volumes that carry
    // the record's name, following their branches, or without volumes one box
    // round every mesh. Each object follows the "Collide_Node" (else "Root")
    // branch when the model has one. Refills the object's logic bones.
    void SetupAllNoTypeCollisionObjects(BKTDynamicObject* dynObj);
    // Objects whose records name a branch (and, if any, the model's tree)
    // follow that branch's world matrix.
    void FixupBranchCollisionAttachments(BKTDynamicObject* dynObj);
    // The current world matrix of the model's branch named `branchHash`, or
    // null.
    static KoMatrix44* GetBranchTransformMatrix(BKTDynamicObject* dynObj, uint32_t branchHash);
    // Places the body on the branch without its scale, as if it had been
    // there last step; false, leaving the body, without such a branch.
    bool MoveToBranchTransform(BKTDynamicObject* dynObj, uint32_t branchHash);
    // Stands the body at `frame`'s translation, turned as its axes made
    // orthonormal (upright where they do not span space), with that as the
    // world transform.
    void TakeOrthonormalPose(const KoMatrix44& frame);

    virtual void Setup(bool) = 0;
    virtual void UpdateLogicWhenVisible() = 0;
    virtual void UpdateLogicAlways() = 0;
    // The body's reaction to a new contact: reaction bits for the world.
    virtual uint32_t CollisionDetected(EmCollisionObject* self, EmCollisionObject* other, const KoVector3& vSelf,
                                       const KoVector3& vOther, EmCollisionResult& result) = 0;
    virtual void CollisionResponseInitiated(EmCollisionObject* self, EmCollisionObject* other, bool otherReacts,
                                            const KoVector3& vSelf, const KoVector3& vOther,
                                            EmCollisionResult& result) = 0;
    virtual VrnScriptVM::VMValue GetInfo(VrnScriptVM_IndexFunctionArgs* args);
    virtual int32_t PerformAction(VrnScriptVM_IndexFunctionArgs* args);
    // Stores the position; a static body is marked repositioned.
    virtual void SetPosition(const KoVector3& position);
    virtual void SetHealth(uint32_t health) { m_uHealth = health; }
    virtual void SetUsesHealth(bool uses) { SetFlag(kUsesHealth, uses); }
    virtual void CollisionTransformUpdate(bool) {}
    virtual void DoPhysicsCompleteUpdate(uint32_t numViews, const int32_t* viewVolumes) = 0;
    virtual void StartLogic();
    // Whether a new collision object's centre of mass moves to *point.
    virtual bool ShouldMoveCOM(KoVector3*) const { return false; }
    virtual void CollisionIgnored(CollidableBody*) {}
    virtual void CollisionNetwork(CollidableBody*) {}

    uint32_t m_uFlags;
    KoVector3 m_vPosition;
    KoQuaternion m_qRotation;
    KoVector3 m_vScale;
    KoFloatInVec m_fRestitutionMultiplier;
    KoVector3 m_vLinearVelocity;
    KoVector3 m_vScaledLinearVelocity; // linear velocity * dt, for the world and the solver
    KoVector3 m_vRotationalVelocity;
    KoVector3 m_vLinearVelocityBeforeCollision;
    KoVector3 m_vScaledLinearVelocityBeforeCollision;
    KoVector3 m_vRotationalVelocityBeforeCollision;
    KoVector3 m_vPushLinearVelocity;     // this step's penetration correction, per second
    KoVector3 m_vPushRotationalVelocity;
    float m_fDeepestOverlap = 0.0f;      // of the contacts the solver corrects this step, where the body starts
    // This step's move, from the pose it started at to the collision pass's:
    // its centre of mass's, and its turn (axis times angle).
    KoVector3 m_vStepCentreMove = KoVector3Constants::g_ALLZERO;
    KoVector3 m_vStepTurn = KoVector3Constants::g_ALLZERO;
    KoMatrix33 m_mWorldInvInertia;
    KoMatrix33 m_mBodyInvInertia;
    bool m_bWorldTransformDirty = false;
    bool m_bVisVolumeDirty = false;
    // m_mWorldInvInertia stands for the present m_mWorldTransform and
    // m_mBodyInvInertia: whatever writes the world matrix clears it, and a
    // new body inertia is followed by UpdateInertiaMatrix.
    bool m_bWorldInvInertiaKept = false;
    uint32_t m_uCollisionReactionsThisFrameFlag; // only bit 0 may be set for the body to fall asleep
    uint32_t m_uHealth = 0;
    uint32_t m_uMaxHealth = 0;
    BaseSetup* m_pSetupObject = nullptr; // set by the derived classes
    int32_t m_visVolume;
    int32_t m_lastVisVolume;
    uint32_t m_uTriggerFlags;
    KoVector3 m_vOldPosition;
    KoQuaternion m_qOldRotation;
    KoMatrix44 m_mWorldTransform;
    KoFloatInVec m_fAtRestTime;
    uint32_t m_uEmCollisionObjectNum = 0;
    VornSortList<EmCollisionObject, &EmCollisionObject::m_VornListHook_EmCollisionObjectListHook>
        m_EmCollisionObjectList;
    KoVector3 m_vCollisionExtents{1.0f, 1.0f, 1.0f};
    KoVector3 m_vMyGravity;
    KoVector3 m_vReverseGravityDirection;
    ECollidableBodyType m_eCollidableBodyType;
    CollidableUniqueID m_collidableUniqueID;
    bool m_bSendingOpenDoorEvent = false;
    bool m_bSendingCloseDoorEvent = false;
    // The body's group of bodies in contact (ContactIslands), as the last
    // pass left it: a link towards the group's root, the body's height in
    // its stack (at the root, the group's greatest), and at the root
    // whether a moving body struck the group and whether a racer is in it.
    CollidableBody* m_pIslandParent = nullptr;
    uint32_t m_uIslandHeight = 0;
    bool m_bIslandStruck = false;
    bool m_bIslandHasRacer = false;
    // Set by the solver for its step: the least time at rest of the bodies
    // its contacts join it with, as they stood before the step. The body
    // falls asleep with its whole group, not alone: a crate asleep under one
    // still moving is woken by it again at once. The sleeping rule reads it
    // and sets it back to kNoGroup.
    static constexpr float kNoGroup = 3.4e38f;
    KoFloatInVec m_fGroupAtRestTime = kNoGroup;

    static float s_fBaseGravity;
    static float s_fDefaultGravity;
    static float s_fDefaultDoubleGravity;
    static float s_fDefaultSuperGravity;
    static float s_fGravityScale;
    static float s_fDoubleGravityScale;
    static float s_fSuperGravityScale;
    static KoFloatInVec s_fGravityScalePerFrame;
    static KoFloatInVec s_fDoubleGravityScalePerFrame;
    static KoFloatInVec s_fSuperGravityScalePerFrame;
    static KoVector3 s_vGravity;
    static KoVector3 s_vDoubleGravity;
    static KoVector3 s_vSuperGravity;
    static bool ms_bDoubleGravityAllowed;
    static bool ms_bSpaceWarpGravityAllowed;
    static float g_fGravityFactor;

private:
    // Everything ReInitialiseBody and the constructor both reset.
    void ResetMotionState();
    // The gravity the trigger bits ask for, and the blend rate towards it.
    KoVector3 TargetGravity(KoFloatInVec* rate) const;
    void ApplySleepingRule();
    // The two integration steps by a given velocity.
    void MoveBy(const KoVector3& velocity);
    void TurnBy(const KoVector3& spin);
    void UpdateVisibilityVolume();
    void SendDoorEvent(bool open, bool& sending);
    void ReceiveDoorEvent(uint32_t functionHash, bool& sending);

    mutable bool m_bBadMassReported = false;
};

// Live bodies and the bytes they hold.
extern uint32_t gCollidableBodyInstances;
extern uint32_t gCollidableBodyMemory;
