#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

class EmCollisionObject;
class EmCollisionResult;
class EmCollisionWorld;
class EmCollShapeTriangle;

// One impulse direction of a contact point; its values are the solver's.
struct EmCollisionImpulse {
    KoVector3 m_vDir{0.0f, 0.0f, 0.0f};
    KoFloatInVec m_fInvDenominator = 0.0f;     // inverse effective mass along m_vDir
    KoFloatInVec m_fAccumulatedImpulse = 0.0f; // kept across steps to warm-start the solver
};

// One contact point of a manifold. Normals point from B towards A (A is
// pushed along the impulse normal); penetration is positive on overlap.
struct EmCollisionPoint {
    KoVector4 m_vRawNormal{0.0f, 0.0f, 0.0f, 0.0f}; // the narrow phase's normal; w: separation along it
    KoVector3 m_vRelOnA{0.0f, 0.0f, 0.0f};          // lever arms from the centres of mass, world axes
    KoVector3 m_vRelOnB{0.0f, 0.0f, 0.0f};
    KoVector3 m_vLocalRelOnA{0.0f, 0.0f, 0.0f};     // the points in their objects' centre-of-mass frames
    KoVector3 m_vLocalRelOnB{0.0f, 0.0f, 0.0f};
    KoVector3 m_vPointA{0.0f, 0.0f, 0.0f};
    KoVector3 m_vPointB{0.0f, 0.0f, 0.0f};
    float m_fPenetration = 0.0f;
    EmCollShapeTriangle* m_pTri = nullptr;
    void* m_pUserData = nullptr;
    float m_fLife = 0.0f; // seconds
    uint32_t m_colour = 0;
    // From the most significant bit: user collision id (4 bits), ignore
    // penetration error, active only this update, reaction for A, reaction
    // for B, allow process, impulse type (2 bits), spare (21 bits).
    uint32_t m_uFlags = 0;
    EmCollisionImpulse m_normal;
    EmCollisionImpulse m_tangent;
    EmCollisionImpulse m_binormal;
    float m_fPenetrationImp = 0.0f; // the push velocities' target: the pose's correction
    float m_fRestitutionImp = 0.0f; // the velocities' target: the bounce
    float m_fPushImpulse = 0.0f;    // accumulated on the push velocities
    float m_fWarmImpulse = 0.0f;    // the normal impulse the last step ended with
    float m_fRestitution = 0.0f;
    KoFloatInVec m_fTangentFriction = 0.0f;
    KoFloatInVec m_fBinormalFriction = 0.0f;

    static constexpr uint32_t kUserCollisionIdShift = 28;
    static constexpr uint32_t kUserCollisionIdMask = 0xFu << kUserCollisionIdShift;
    static constexpr uint32_t kIgnorePenError = 1u << 27;
    static constexpr uint32_t kActiveOnlyThisUpdate = 1u << 26;
    static constexpr uint32_t kReactionForA = 1u << 25;
    static constexpr uint32_t kReactionForB = 1u << 24;
    static constexpr uint32_t kAllowProcess = 1u << 23;
    static constexpr uint32_t kImpulseTypeShift = 21;
    static constexpr uint32_t kImpulseTypeMask = 0x3u << kImpulseTypeShift;

    bool GetFlag(uint32_t bit) const { return (m_uFlags & bit) != 0; }
    void SetFlag(uint32_t bit, bool on) { m_uFlags = on ? m_uFlags | bit : m_uFlags & ~bit; }
    uint32_t GetUserCollisionId() const { return (m_uFlags & kUserCollisionIdMask) >> kUserCollisionIdShift; }
    uint32_t GetImpulseType() const { return (m_uFlags & kImpulseTypeMask) >> kImpulseTypeShift; }
};

// Told of every point added to a result while it is the result's callback.
class EmCollisionResultCallback {
public:
    virtual ~EmCollisionResultCallback() = default;
    virtual void OnAddPoint(EmCollisionResult& result, EmCollisionPoint* point) = 0;
};

// The persistent contact manifold of two collision objects: up to four
// points, packed at the front, kept in the objects' centre-of-mass frames
// so they follow the bodies from step to step.
class EmCollisionResult {
public:
    static constexpr uint32_t kMaxPoints = 4;
    // Within this distance (metres, A's frame) a new contact refreshes a
    // stored point instead of adding one.
    static constexpr float kMatchDistanceSquared = 0.0004f;

    // Stores one contact between the caller's two objects, the second being
    // `secondObject`; `normalToB` points from `pointOnA` towards `pointOnB`.
    // A contact near a stored point refreshes it (keeping its normal impulse
    // for warm starting); otherwise it takes a free slot or replaces the
    // point whose loss costs the least contact area. Null when discarded.
    EmCollisionPoint* AddNewPoint(EmCollisionObject* secondObject, const KoVector3& normalToB,
                                  const KoVector3& pointOnA, const KoVector3& pointOnB, float penetration);
    // In a full result: the slot to replace by a point at `localOnA` with
    // `penetration` (never the deepest stored point), or -1 to discard it.
    int32_t GetInsertIndex(const KoVector3& localOnA, float penetration) const;

    EmCollisionResultCallback* m_pCurrCallback = nullptr;
    EmCollisionPoint m_points[kMaxPoints];
    uint32_t m_uValidPoints = 0;
    EmCollisionObject* m_pObjA = nullptr;
    EmCollisionObject* m_pObjB = nullptr;
    EmCollisionWorld* m_pWorld = nullptr;
    bool m_bNewResult = false; // the world has not handled this contact yet
    // The height in bodies of the stack this result holds up this step, or
    // 0 when it is not in one (ContactIslands::MarkStacks).
    uint32_t m_uStackHeight = 0;

private:
    void SetRestitutionAndFriction(EmCollisionPoint& point) const;
};
