/*
 * Keeps a contact manifold current as contacts are reported. AddNewPoint puts a contact into the
 * result's own A/B order and centre-of-mass frames, picks a slot by match, free space or
 * GetInsertIndex, lets the callback edit the point, then has SetRestitutionAndFriction set its
 * materials. Positions, penetration and lever arms come last, because both of those steps can turn
 * the normal. Slot 0 doubles as shared state: its reaction flags are copied to later points.
 */
#include "collision/narrowphase/EmCollisionResult.h"

#include <initializer_list>

#include "collision/body/CollidableBody.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/body/SurfaceType.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

constexpr uint32_t kNewPointColour = 0xFF00FF00u;
// Restitution of a racer in the air against the track.
constexpr float kAirborneRestitutionScale = 1.0f / 256.0f;
// m_uPhysObjectType: the object belongs to a racer.
constexpr uint32_t kRacerObjectType = 0x2;

// A body without a collidable record rebounds and rubs as a record with
// the defaults would.
const CollidableBodySetup& RecordOf(const EmCollisionObject* o)
{
    return o->m_pBody != nullptr ? o->m_pBody->GetCollidableBodySetupOrDefaults() : CollidableBody::GetDefaultSetup();
}

// The object's restitution: its record's times its body's multiplier.
float Restitution(const EmCollisionObject* o)
{
    const float multiplier = o->m_pBody != nullptr ? o->m_pBody->m_fRestitutionMultiplier.v : 1.0f;
    return RecordOf(o).m_fRestitution.v * multiplier;
}

KoVector3 COMTranslation(const EmCollisionObject* o)
{
    return o->m_mCOMTransform.GetRowW().AsKoVector3();
}

} // namespace

int32_t EmCollisionResult::GetInsertIndex(const KoVector3& q, float penetration) const
{
    // Stays -1 when no stored point is deeper than the new one. With stored depths 0.01, 0.03,
    // 0.02, 0.005 and a new one of 0.015, slot 1 is held back.
    int32_t deepest = -1;
    float best = penetration;
    for (uint32_t i = 0; i < m_uValidPoints; ++i) {
        if (m_points[i].m_fPenetration > best) {
            deepest = static_cast<int32_t>(i);
            best = m_points[i].m_fPenetration;
        }
    }
    // All four slots are read, so the result must be full. Each measure crosses two diagonals of
    // the quadrilateral left over. For corners (0,0), (1,0), (1,1), (0,1) and q = (2,0) the
    // measures are 0, 0, 4 and 4.
    const KoVector3& p0 = m_points[0].m_vLocalRelOnA;
    const KoVector3& p1 = m_points[1].m_vLocalRelOnA;
    const KoVector3& p2 = m_points[2].m_vLocalRelOnA;
    const KoVector3& p3 = m_points[3].m_vLocalRelOnA;
    // The area left when slot i gives way to q, squared and doubled.
    const float measure[kMaxPoints] = {
        (q - p1).CrossProduct(p3 - p2).GetLengthSquared().v,
        (q - p0).CrossProduct(p3 - p2).GetLengthSquared().v,
        (q - p0).CrossProduct(p3 - p1).GetLengthSquared().v,
        (q - p0).CrossProduct(p2 - p1).GetLengthSquared().v,
    };
    int32_t slot = -1;
    float largest = 0.0f;
    for (int32_t i = 0; i < static_cast<int32_t>(kMaxPoints); ++i) {
        // A zero measure cannot pass the strict test below, so the deepest point stays, and -1
        // results when no slot leaves any area. On a tie the lower slot wins: slot 2 in the
        // example above.
        const float m = i == deepest ? 0.0f : measure[i];
        if (m > largest) {
            largest = m;
            slot = i;
        }
    }
    return slot;
}

void EmCollisionResult::SetRestitutionAndFriction(EmCollisionPoint& point) const
{
    const SurfaceType* surface = nullptr;
    const EmCollisionObject* other = nullptr;
    // AddNewPoint clears m_pTri and leaves it to the callback, so this must run after OnAddPoint.
    // The surface stands in for the triangle owner's restitution; only the other object's own
    // value is multiplied in.
    if (point.m_pTri != nullptr) {
        surface = LookupSurface(static_cast<uint32_t>(point.m_pTri->GetSurfaceType()));
        other = point.m_pTri->m_pOwner == m_pObjA ? m_pObjB : m_pObjA;
    }
    if (surface != nullptr) {
        point.m_fRestitution = surface->fRestitution * Restitution(other);
        const bool racer = (other->GetPhysObjectType() & kRacerObjectType) != 0;
        bool onGround = false;
        KoVector3 ground;
        if (racer && CollisionGameServices::Get().GetVehicleGround(other->m_pBody, onGround, ground)) {
            if (!onGround) {
                point.m_fRestitution *= kAirborneRestitutionScale;
            } else if (!surface->bDrivable) {
                // A grounded racer against a wall is pushed along the ground.
                KoVector3 across = ground.CrossProduct(point.m_normal.m_vDir);
                // (ground x n) x ground is the part of n at right angles to ground. With ground
                // (0,1,0) and n (0.8,0.6,0), across becomes (0,0,-1) and pushed (1,0,0).
                // m_vRawNormal keeps the unturned normal.
                across.Normalise();
                KoVector3 pushed = across.CrossProduct(ground);
                pushed.Normalise();
                point.m_normal.m_vDir = pushed;
            }
        }
    } else {
        point.m_fRestitution = Restitution(m_pObjA) * Restitution(m_pObjB);
    }
    const float friction = RecordOf(m_pObjA).m_fDynamicFriction.v * RecordOf(m_pObjB).m_fDynamicFriction.v;
    point.m_fTangentFriction = friction;
    point.m_fBinormalFriction = friction;
}

EmCollisionPoint* EmCollisionResult::AddNewPoint(EmCollisionObject* secondObject, const KoVector3& normalToB,
                                                 const KoVector3& pointOnA, const KoVector3& pointOnB,
                                                 float penetration)
{
    // A caller may name the objects in the opposite order to the result; then the points trade
    // places and the normal flips, so overlap still measures positive.
    const bool swapped = secondObject == m_pObjA;
    const KoVector3 n = swapped ? -normalToB : normalToB;
    const KoVector3& pA = swapped ? pointOnB : pointOnA;
    const KoVector3& pB = swapped ? pointOnA : pointOnB;
    const KoVector3 lA = pA.MatrixMultiply(m_pObjA->m_mCOMTransform.GetInverse());
    const KoVector3 lB = pB.MatrixMultiply(m_pObjB->m_mCOMTransform.GetInverse());

    // The result's reaction flags, which the world may have cleared for an
    // ignored pair, as they stood before this call could overwrite slot 0.
    const bool hadPoints = m_uValidPoints != 0;
    const uint32_t slot0Reactions =
        m_points[0].m_uFlags & (EmCollisionPoint::kReactionForA | EmCollisionPoint::kReactionForB);

    int32_t slot = -1;
    float nearest = kMatchDistanceSquared;
    for (uint32_t i = 0; i < m_uValidPoints; ++i) {
        const float distance = (m_points[i].m_vLocalRelOnA - lA).GetLengthSquared().v;
        if (distance < nearest) {
            nearest = distance;
            slot = static_cast<int32_t>(i);
        }
    }
    const bool matched = slot >= 0;
    if (!matched) {
        if (m_uValidPoints < kMaxPoints)
            slot = static_cast<int32_t>(m_uValidPoints++);
        else if ((slot = GetInsertIndex(lA, penetration)) < 0)
            return nullptr;
    }
    EmCollisionPoint& point = m_points[slot];

    point.m_normal.m_vDir = n;
    if (!matched) {
        point.m_normal.m_fInvDenominator = 0.0f;
        point.m_normal.m_fAccumulatedImpulse = 0.0f;
    }
    for (EmCollisionImpulse* friction : {&point.m_tangent, &point.m_binormal}) {
        friction->m_fInvDenominator = 0.0f;
        friction->m_fAccumulatedImpulse = 0.0f;
    }
    point.m_fPenetration = penetration;
    point.m_vLocalRelOnA = lA;
    point.m_vLocalRelOnB = lB;
    point.m_pTri = nullptr;
    point.m_pUserData = nullptr;
    // Zero life marks a fresh point: UpdateResults neither moves it nor tests its distances until
    // its life is above zero.
    point.m_fLife = 0.0f;
    point.m_colour = kNewPointColour;
    point.m_uFlags = EmCollisionPoint::kAllowProcess | EmCollisionPoint::kReactionForA | EmCollisionPoint::kReactionForB;
    point.m_vRawNormal = KoVector4(n, penetration);

    // The callback sees the new local points, normal and penetration, but m_vPointA, m_vPointB and
    // the lever arms still hold the slot's earlier values.
    if (m_pCurrCallback != nullptr)
        m_pCurrCallback->OnAddPoint(*this, &point);
    SetRestitutionAndFriction(point);

    point.m_vPointA = lA.MatrixMultiply(m_pObjA->m_mCOMTransform);
    point.m_vPointB = lB.MatrixMultiply(m_pObjB->m_mCOMTransform);
    const KoVector3 separation = point.m_vPointB - point.m_vPointA;
    // Measured again along the final normal: a separation of (0.04,0.03,0) is 0.05 along
    // (0.8,0.6,0) but 0.04 once the normal is turned to (1,0,0). The raw w stays 0.05.
    point.m_fPenetration = separation.DotProduct(point.m_normal.m_vDir).v;
    point.m_vRawNormal.w = separation.DotProduct(point.m_vRawNormal.AsKoVector3()).v;
    point.m_vRelOnA = point.m_vPointA - COMTranslation(m_pObjA);
    point.m_vRelOnB = point.m_vPointB - COMTranslation(m_pObjB);

    // In a manifold that was empty, slot 0's old flags belong to a past contact and are ignored.
    // Otherwise they override any reaction flags the callback set.
    if (hadPoints) {
        point.m_uFlags = (point.m_uFlags & ~(EmCollisionPoint::kReactionForA | EmCollisionPoint::kReactionForB)) |
                         slot0Reactions;
    }
    return &point;
}
