// Impulses on a body, its inertia, and its preparation for a collision
// response.
#include <cmath>

#include "collision/body/CollidableBody.h"
#include "foundation/DebugTTY.h"
#include "foundation/maths/KoVector3Lanes.h"
#include "framework/GameTime.h"
#include "resources/setup/CollidableBodySetup.h"
#include "resources/setup/SetupManager.h"

namespace {

// Rotational speed limit of collision impulses, rad/s per axis.
constexpr float kMaxCollisionSpin = 12.0f;

using KoVector3Lanes::Lanes;

// The solver's sums are in vector lanes: it makes them many times a step.
// `spin` + (r x (J * scale)) Iw^-1, each component clamped.
Lanes TurnedSpin(const KoVector3& spin, const KoVector3& relPos, Lanes impulse, const KoFloatInVec& angularScale,
                 const KoMatrix33& worldInvInertia)
{
    using namespace KoVector3Lanes;
    // The scale goes on the impulse before the cross product, so it changes the turn alone;
    // callers add the linear part from the unscaled impulse.
    const Lanes turn = MatrixMultiply(Cross(Load(relPos), _mm_mul_ps(impulse, Splat(angularScale.v))), worldInvInertia);
    // The sum is clamped, not the turn: a spin of 11 and a turn of 3 about one axis give 12, not
    // 14.
    return Clamp(_mm_add_ps(Load(spin), turn), kMaxCollisionSpin);
}

// v + w x r.
Lanes SpunVelocity(const KoVector3& linear, const KoVector3& spin, const KoVector3& relPos)
{
    using namespace KoVector3Lanes;
    return _mm_add_ps(Load(linear), Cross(Load(spin), Load(relPos)));
}

bool IsFinite(const KoMatrix33& m)
{
    for (const KoVector3* row : {&m.m_vRowX, &m.m_vRowY, &m.m_vRowZ})
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z))
            return false;
    return true;
}

uint32_t SetupName(const BaseSetup* setup)
{
    return setup != nullptr ? setup->m_uUniqueObjectNameHash : 0;
}

} // namespace

const CollidableBodySetup* CollidableBody::GetCollidableBodySetup() const
{
    return SetupManager::SafelyCastToCollidableBodySetup(m_pSetupObject);
}

const CollidableBodySetup& CollidableBody::GetDefaultSetup()
{
    // Made once in game memory and kept for the run.
    static const CollidableBodySetup* defaults = new CollidableBodySetup(0);
    return *defaults;
}

const CollidableBodySetup& CollidableBody::GetCollidableBodySetupOrDefaults() const
{
    const CollidableBodySetup* setup = GetCollidableBodySetup();
    return setup != nullptr ? *setup : GetDefaultSetup();
}

KoFloatInVec CollidableBody::GetInverseMass() const
{
    // The plain lookup is used, not the one with defaults, so a body without a set-up ends in the
    // report below rather than with a default mass.
    if (const CollidableBodySetup* setup = GetCollidableBodySetup()) {
        const float mass = setup->m_fMass.v;
        if (mass > 0.0f && std::isfinite(mass))
            return 1.0f / mass;
    }
    // The flag keeps the report to one per body. It is set in a const method, so it has to stay
    // mutable.
    if (!m_bBadMassReported) {
        m_bBadMassReported = true;
        DebugTTYPrint(tty::kGame, "Body with set-up 0x%08X has no usable mass: it takes no linear impulse\n",
                      SetupName(m_pSetupObject));
    }
    // An inverse mass of 0 stands for endless mass: impulses scaled by it add nothing to the
    // linear velocity, while the spin can still change.
    return 0.0f;
}

void CollidableBody::PrepareForCollisionResponse()
{
    // The pose is wound back once while the flag stands. A second run would read the old pose as
    // the moved one and set the step's move to zero.
    if (GetFlag(kCollided))
        return;
    if (GetFlag(kForceToRest)) {
        // Held still, it made no move this step.
        m_vStepCentreMove = KoVector3(0.0f, 0.0f, 0.0f);
        m_vStepTurn = KoVector3(0.0f, 0.0f, 0.0f);
        // kCollided is not set on this path, so it is not this call that opens the body to
        // ApplyBodyWorldPushForCollision, and the push velocities are not reset.
        return;
    }
    SetFlag(kCollided, true);
    // The moved pose's centre and rotation have to be read before the old pose replaces them just
    // below.
    const KoVector3 centre = CentreOfMassUnder(GetWorldTransform());
    const KoMatrix33 turn = m_qRotation.GetAsMatrix33();
    m_vPosition = m_vOldPosition;
    m_qRotation = m_qOldRotation;
    BuildWorldTransform();
    m_vStepCentreMove = centre - CentreOfMassUnder(m_mWorldTransform);
    // The turn's axis times its angle, read from the matrix that takes the
    // turned pose back (to first order, one minus the turn's cross product).
    const KoMatrix33 back = turn.GetTranspose() * m_qRotation.GetAsMatrix33();
    // For a turn about one axis, the mirrored entries differ by twice the sine of the angle: after
    // 0.1 rad about z, m_vRowY.x is 0.0998 and m_vRowX.y is -0.0998, and half the difference is
    // 0.0998. The larger the turn, the further this falls short of the angle.
    m_vStepTurn = KoVector3(back.m_vRowZ.y - back.m_vRowY.z, back.m_vRowX.z - back.m_vRowZ.x,
                            back.m_vRowY.x - back.m_vRowX.y) *
                  KoFloatInVec(0.5f);
    m_vLinearVelocityBeforeCollision = m_vLinearVelocity;
    m_vRotationalVelocityBeforeCollision = m_vRotationalVelocity;
    m_vPushLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_vPushRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    m_fDeepestOverlap = 0.0f;
    // Needs the rebuilt world transform: the impulses that follow must turn the body by its
    // inertia in the old pose.
    UpdateInertiaMatrix();
}

void CollidableBody::ApplyBodyWorldImpulse(const KoVector3& impulse, const KoVector3& relPos, uint32_t)
{
    if (GetFlag(kIsStatic))
        return;
    m_vLinearVelocity += impulse / GameTime::ms_fLogicTime * GetInverseMass();
    m_vRotationalVelocity += relPos.CrossProduct(impulse).MatrixMultiply(m_mWorldInvInertia);
}

void CollidableBody::ApplyBodyTorqueImpulse(const KoVector3& impulse, const KoVector3& relPos)
{
    if (GetFlag(kIsStatic))
        return;
    // In lanes: the wheels' step turns every kart by it several times a step.
    using namespace KoVector3Lanes;
    const Lanes turn = MatrixMultiply(Cross(Load(relPos), Load(impulse)), m_mWorldInvInertia);
    Store(m_vRotationalVelocity, _mm_add_ps(Load(m_vRotationalVelocity), turn));
}

void CollidableBody::ApplyBodyWorldImpulseForCollision(const KoVector3& impulse, const KoVector3& relPos,
                                                       uint32_t skipLinear, const KoFloatInVec& angularScale,
                                                       const KoFloatInVec& inverseMass)
{
    if (GetFlag(kIsStatic))
        return;
    using namespace KoVector3Lanes;
    const Lanes j = Load(impulse);
    if (skipLinear == 0)
        Store(m_vLinearVelocity, _mm_add_ps(Load(m_vLinearVelocity), _mm_mul_ps(j, Splat(inverseMass.v))));
    Store(m_vRotationalVelocity, TurnedSpin(m_vRotationalVelocity, relPos, j, angularScale, m_mWorldInvInertia));
}

void CollidableBody::ApplyBodyWorldPushForCollision(const KoVector3& impulse, const KoVector3& relPos,
                                                    const KoFloatInVec& angularScale, const KoFloatInVec& inverseMass)
{
    // The push velocities are zeroed as PrepareForCollisionResponse sets kCollided; without the
    // flag a push would add to what an earlier step left.
    if (GetFlag(kIsStatic) || !GetFlag(kCollided))
        return;
    using namespace KoVector3Lanes;
    const Lanes j = Load(impulse);
    Store(m_vPushLinearVelocity, _mm_add_ps(Load(m_vPushLinearVelocity), _mm_mul_ps(j, Splat(inverseMass.v))));
    Store(m_vPushRotationalVelocity, TurnedSpin(m_vPushRotationalVelocity, relPos, j, angularScale, m_mWorldInvInertia));
}

KoVector3 CollidableBody::CalcVelocityPerSecondAtRelPos(const KoVector3& relPos) const
{
    KoVector3 v;
    KoVector3Lanes::Store(v, SpunVelocity(m_vLinearVelocity, m_vRotationalVelocity, relPos));
    return v;
}

KoVector3 CollidableBody::CentreOfMassUnder(const KoMatrix44& world) const
{
    // As GetWorldCentreOfMass finds it, but leaving a collision object's
    // one-off transform for the step it was set for.
    const EmCollisionObject* first = m_EmCollisionObjectList.GetFirst();
    if (first == nullptr)
        return world.GetRowW().AsKoVector3();
    const EmCollShape* shape = first->GetEffectiveShape();
    const KoVector3 local = shape != nullptr ? shape->m_vLocalCOM : KoVector3(0.0f, 0.0f, 0.0f);
    // The point goes through the object's local transform and then the world one, as row vectors
    // multiply from the left. Only the first object's centre counts.
    return local.MatrixMultiply(first->m_mLocalTransform * world);
}

KoVector3 CollidableBody::CalcStepMoveAtRelPos(const KoVector3& relPos) const
{
    // relPos is taken from the centre of mass. A turn of 0.1 about z with relPos (2, 0, 0) adds
    // (0, 0.2, 0) to the centre's move.
    return m_vStepCentreMove + m_vStepTurn.CrossProduct(relPos);
}

KoVector3 CollidableBody::CalcPushVelocityPerSecondAtRelPos(const KoVector3& relPos) const
{
    KoVector3 v;
    KoVector3Lanes::Store(v, SpunVelocity(m_vPushLinearVelocity, m_vPushRotationalVelocity, relPos));
    return v;
}

KoFloatInVec CollidableBody::CalcImpulseDenominator(const KoVector3& relPos, const KoVector3& n) const
{
    // With n of length 1, the result is the speed along n that a unit impulse along n gives the
    // point. With mass 2, relPos (1, 0, 0), n (0, 1, 0) and an inverse inertia of 0.5 about z, it
    // is 0.5 + 0.5 = 1.
    const KoVector3 angular = relPos.CrossProduct(n).MatrixMultiply(m_mWorldInvInertia).CrossProduct(relPos);
    // The sum is 0 for a body with no usable mass and no usable inertia, so a caller has to test
    // it before dividing. kIsStatic is not looked at.
    return GetInverseMass() + n.DotProduct(angular);
}

void CollidableBody::SetBodyInertia(const KoMatrix33& inertia)
{
    m_mBodyInvInertia = inertia.GetInverse();
    if (!IsFinite(m_mBodyInvInertia)) {
        DebugTTYPrint(tty::kGame, "Body with set-up 0x%08X has a singular inertia tensor: it takes no angular impulse\n",
                      SetupName(m_pSetupObject));
        // With a zero matrix the turn from an impulse is zero; infinities kept here would spread
        // NaN into the spin.
        m_mBodyInvInertia = KoMatrix33Constants::g_ALLZERO;
    }
    UpdateInertiaMatrix();
}

// R^T Ib^-1 R as the matrix products make it, in lanes (every body's move
// asks for it): the transpose's pads 0, the products' rows carrying R's row
// pads.
void CollidableBody::UpdateInertiaMatrix()
{
    using namespace KoVector3Lanes;
    const KoMatrix44& world = GetWorldTransform();
    const Lanes rowX = _mm_load_ps(&world.m_vRowX.x);
    const Lanes rowY = _mm_load_ps(&world.m_vRowY.x);
    const Lanes rowZ = _mm_load_ps(&world.m_vRowZ.x);
    Lanes columnX = rowX, columnY = rowY, columnZ = rowZ, pads = Zero();
    // Each column comes out with 0 in its fourth lane, as the fourth row going in is zero; the
    // translation row takes no part.
    _MM_TRANSPOSE4_PS(columnX, columnY, columnZ, pads);
    const auto row = [&](Lanes column) {
        return MatrixMultiply(MatrixMultiply(column, m_mBodyInvInertia), rowX, rowY, rowZ);
    };
    Store(m_mWorldInvInertia.m_vRowX, row(columnX));
    Store(m_mWorldInvInertia.m_vRowY, row(columnY));
    Store(m_mWorldInvInertia.m_vRowZ, row(columnZ));
    m_mWorldInvInertia.m_vPad = KoVector3(0.0f, 0.0f, 0.0f);
}
