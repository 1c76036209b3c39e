// Integration of a body: gravity, the position and rotation steps, the
// post-physics re-integration of collided bodies, sleeping, visibility and
// the gravity blend.
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "collision/body/CollidableBody.h"
#include "collision/world/CollisionAabb.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "framework/GameTime.h"

namespace {

// Gravity as a change of position per step per step at 50 steps a second.
constexpr float PerStep(float scale)
{
    return scale * -9.8f / 2500.0f;
}

// A body whose squared speed is not above this is not moved.
constexpr float kMoveEpsilon = FLT_EPSILON;
// Squared linear and rotational speeds below which a resting step counts
// towards sleep, and above which a sleeping body wakes.
constexpr float kSleepSpeedSquared = 1.0f / 32.0f;
// A body that starts a step deeper than this in what it touches (metres)
// is still being pushed out of what it sank into: the step does not count
// towards sleep, lest it sleep sunk in.
constexpr float kClearOverlap = 0.01f;
// Qualifying time after which a body falls asleep, seconds.
constexpr float kTimeToSleep = 0.125f;
// Below this height every collided step counts towards sleep and no speed
// wakes a body.
constexpr float kFallenOutHeight = -1000.0f;
constexpr float kNormalGravityRate = 1.0f / 4.0f;
constexpr float kDoubleGravityRate = 1.0f / 32.0f;
constexpr float kSuperGravityRate = 1.0f / 8.0f;
constexpr uint32_t kNoVolumeColour = 0xFF1F1FFFu;

KoFloatInVec StepLength()
{
    return GameTime::ms_fLogicTime;
}

bool IsFinite(const KoVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

float CollidableBody::s_fBaseGravity = -9.8f;
float CollidableBody::s_fDefaultGravity = 2.0f;
float CollidableBody::s_fDefaultDoubleGravity = 6.0f;
float CollidableBody::s_fDefaultSuperGravity = 12.0f;
float CollidableBody::s_fGravityScale = 2.0f;
float CollidableBody::s_fDoubleGravityScale = 6.0f;
float CollidableBody::s_fSuperGravityScale = 12.0f;
KoFloatInVec CollidableBody::s_fGravityScalePerFrame = PerStep(2.0f);
KoFloatInVec CollidableBody::s_fDoubleGravityScalePerFrame = PerStep(6.0f);
KoFloatInVec CollidableBody::s_fSuperGravityScalePerFrame = PerStep(12.0f);
KoVector3 CollidableBody::s_vGravity{0.0f, PerStep(2.0f), 0.0f};
KoVector3 CollidableBody::s_vDoubleGravity{0.0f, PerStep(6.0f), 0.0f};
KoVector3 CollidableBody::s_vSuperGravity{0.0f, PerStep(12.0f), 0.0f};
bool CollidableBody::ms_bDoubleGravityAllowed = true;
bool CollidableBody::ms_bSpaceWarpGravityAllowed = true;
float CollidableBody::g_fGravityFactor = 1.0f;

void CollidableBody::SetGravity(float scale)
{
    s_fGravityScale = scale;
    s_fGravityScalePerFrame = scale * s_fBaseGravity / 2500.0f;
    s_vGravity = KoVector3(0.0f, s_fGravityScalePerFrame.v, 0.0f);
}

void CollidableBody::SetDoubleGravity(float scale)
{
    s_fDoubleGravityScale = scale;
    s_fDoubleGravityScalePerFrame = scale * s_fBaseGravity / 2500.0f;
    s_vDoubleGravity = KoVector3(0.0f, s_fDoubleGravityScalePerFrame.v, 0.0f);
}

void CollidableBody::BuildWorldTransform()
{
    const KoVector4& q = m_qRotation.m_Quat;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m_mWorldTransform.SetRowX(
        KoVector4(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0) * m_vScale.x);
    m_mWorldTransform.SetRowY(
        KoVector4(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0) * m_vScale.y);
    m_mWorldTransform.SetRowZ(
        KoVector4(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0) * m_vScale.z);
    m_mWorldTransform.SetRowW(KoVector4(m_vPosition, 1.0f));
    m_bWorldTransformDirty = false;
    m_bVisVolumeDirty = true;
    m_bWorldInvInertiaKept = false;
}

void CollidableBody::RefreshInertiaMatrix()
{
    if (m_bWorldInvInertiaKept && !m_bWorldTransformDirty)
        return;
    UpdateInertiaMatrix();
    m_bWorldInvInertiaKept = true;
}

const KoMatrix44& CollidableBody::GetWorldTransform()
{
    if (m_bWorldTransformDirty)
        BuildWorldTransform();
    return m_mWorldTransform;
}

KoMatrix44 CollidableBody::GetEmCollisionObjectWorldTransform(EmCollisionObject& o)
{
    if (o.m_bOverrideCollisionWorldTransform) {
        o.m_bOverrideCollisionWorldTransform = false;
        return o.m_mLocalTransform * o.m_mCollisionWorldTransformOverride;
    }
    if (o.m_pBranchAttachmentTransform != nullptr)
        return o.m_mLocalTransform * *o.m_pBranchAttachmentTransform;
    return o.m_mLocalTransform * GetWorldTransform();
}

KoVector3 CollidableBody::GetWorldCentreOfMass()
{
    EmCollisionObject* first = m_EmCollisionObjectList.GetFirst();
    if (first == nullptr)
        return KoVector3(0.0f, 0.0f, 0.0f);
    const EmCollShape* shape = first->GetEffectiveShape();
    const KoVector3 local = shape != nullptr ? shape->m_vLocalCOM : KoVector3(0.0f, 0.0f, 0.0f);
    return local.MatrixMultiply(GetEmCollisionObjectWorldTransform(*first));
}

void CollidableBody::CalcNewPosition()
{
    MoveBy(m_vLinearVelocity);
}

void CollidableBody::CalcNewRotation()
{
    TurnBy(m_vRotationalVelocity);
}

void CollidableBody::MoveBy(const KoVector3& velocity)
{
    if (velocity.GetLengthSquared().v > kMoveEpsilon)
        SetPosition(m_vPosition + velocity * StepLength());
}

// A first-order turn about the centre of mass by the spin times the step,
// re-orthonormalised every step.
void CollidableBody::TurnBy(const KoVector3& spin)
{
    if (!(spin.GetLengthSquared().v > 0.0f))
        return;
    const KoVector3 c = GetWorldCentreOfMass();
    const KoMatrix44 w = GetWorldTransform();
    KoMatrix44 aboutCentre = w;
    aboutCentre.SetRowW(KoVector4(w.GetRowW().AsKoVector3() - c, w.GetRowW().w));

    const KoVector3 a = spin * StepLength();
    const KoMatrix33 w33 = w.AsKoMatrix33();
    KoMatrix33 turned = w33;
    for (KoVector3* row : {&turned.m_vRowX, &turned.m_vRowY, &turned.m_vRowZ})
        *row = *row + a.CrossProduct(*row);
    turned.Orthonormalise();

    const KoMatrix33 delta33 = w33.GetTranspose() * turned;
    const KoMatrix44 delta(KoVector4(delta33.m_vRowX, 0.0f), KoVector4(delta33.m_vRowY, 0.0f),
                           KoVector4(delta33.m_vRowZ, 0.0f), KoVector4Constants::g_W_AXIS);
    const KoMatrix44 m = aboutCentre * delta;
    m_qRotation.SetTo(m.AsKoMatrix33());
    SetPosition(m.GetRowW().AsKoVector3() + c);
}

void CollidableBody::DoPhysicsUpdate()
{
    if (!GetFlag(kActive))
        return;
    if (GetFlag(kAutoMove) && !GetFlag(kForceToRest) && !GetFlag(kIsStatic) && !GetFlag(kAtRest)) {
        if (GetFlag(kAllowFallUnderGravity))
            m_vLinearVelocity += m_vMyGravity / StepLength();
        CalcNewPosition();
        CalcNewRotation();
    }
    CollisionTransformUpdate(false);
    for (EmCollisionObject* o = m_EmCollisionObjectList.GetFirst(); o != nullptr; o = m_EmCollisionObjectList.GetNext(o))
        o->SetWorldTransform(GetEmCollisionObjectWorldTransform(*o), true);
    RefreshInertiaMatrix();
    SetFlag(kCollided, false);
}

void CollidableBody::PostPhysicsUpdate(uint32_t numViews, const int32_t* viewVolumes)
{
    if (!GetFlag(kActive))
        return;
    if (GetFlag(kCollided)) {
        // Prepared for the response: back at the old pose with the solved
        // velocities, and the solver's penetration correction, which moves
        // the pose this once. The collision objects follow at the next step.
        WakeUp();
        MoveBy(m_vLinearVelocity + m_vPushLinearVelocity);
        TurnBy(m_vRotationalVelocity + m_vPushRotationalVelocity);
        m_vPushLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        m_vPushRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        BuildWorldTransform();
        RefreshInertiaMatrix();
    }
    ApplySleepingRule();
    if (m_bVisVolumeDirty) {
        m_bVisVolumeDirty = false;
        UpdateVisibilityVolume();
    }
    if (!GetFlag(kIsStatic) && !GetFlag(kAtRest)) {
        KoFloatInVec rate;
        const KoVector3 target = TargetGravity(&rate);
        m_vMyGravity += (target - m_vMyGravity) * rate;
    }
    DoPhysicsCompleteUpdate(numViews, viewVolumes);
    SetFlag(kCollided, false);
    SetFlag(kWasRepositionedThisFrame, false);
}

bool CollidableBody::IsMovingAwake() const
{
    if (GetFlag(kAtRest) || GetFlag(kIsStatic))
        return false;
    // Without this step's gravity: a body resting on another gains that
    // much speed every step and loses it to the contact.
    KoVector3 linear = m_vLinearVelocity;
    if (GetFlag(kAutoMove) && GetFlag(kAllowFallUnderGravity))
        linear -= m_vMyGravity / StepLength();
    return linear.GetLengthSquared().v > kSleepSpeedSquared ||
           m_vRotationalVelocity.GetLengthSquared().v > kSleepSpeedSquared;
}

void CollidableBody::WakeUp()
{
    if (!IsSleeping())
        return;
    SetFlag(kAtRest, false);
    m_fAtRestTime = 0.0f;
}

void CollidableBody::ApplySleepingRule()
{
    const float group = m_fGroupAtRestTime.v;
    m_fGroupAtRestTime = kNoGroup;
    if (!GetFlag(kAutoMove) || GetFlag(kIsStatic)) {
        m_fAtRestTime = 0.0f;
        return;
    }
    const float linear = m_vLinearVelocity.GetLengthSquared().v;
    const float rotational = m_vRotationalVelocity.GetLengthSquared().v;
    const bool fallenOut = m_vPosition.y < kFallenOutHeight;
    if (GetFlag(kAtRest)) {
        if ((linear > kSleepSpeedSquared || rotational > kSleepSpeedSquared) && m_vPosition.y > kFallenOutHeight) {
            SetFlag(kAtRest, false);
            m_fAtRestTime = 0.0f;
        }
        return;
    }
    const bool resting = GetFlag(kCollided) && m_fDeepestOverlap < kClearOverlap &&
                         (m_uCollisionReactionsThisFrameFlag & ~1u) == 0 &&
                         ((linear < kSleepSpeedSquared && rotational < kSleepSpeedSquared) || fallenOut);
    if (!resting) {
        m_fAtRestTime = 0.0f;
        return;
    }
    m_fAtRestTime += StepLength();
    // The group's last to qualify crosses the line in this step too.
    if (m_fAtRestTime.v > kTimeToSleep && group + StepLength().v > kTimeToSleep) {
        // What speed is left below the threshold would otherwise wake it,
        // or carry it off when it is next moved.
        SetFlag(kAtRest, true);
        m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
        m_vRotationalVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    }
}

void CollidableBody::UpdateVisibilityVolume()
{
    EmCollisionObject* first = m_EmCollisionObjectList.GetFirst();
    const EmCollShape* shape = first != nullptr ? first->GetEffectiveShape() : nullptr;
    KoVector3 point = m_vPosition;
    if (shape != nullptr && shape->HasAABBSlot()) {
        const EmAABB& box = EmCollisionCache::ms_pInstance->GetAABB(shape->GetAABBIndex());
        point = (box.m_WorldMin + box.m_WorldMax) * 0.5f;
    }
    const CollisionGameServices& services = CollisionGameServices::Get();
    m_visVolume = services.FindItemVolume(point, m_visVolume);
    if (first != nullptr)
        first->m_debugColor = m_visVolume == -1 ? kNoVolumeColour : EmCollisionObject::kDefaultDebugColour;
    if (m_visVolume == -1)
        m_visVolume = services.FindNearestItemVolume(point);
}

KoVector3 CollidableBody::TargetGravity(KoFloatInVec* rate) const
{
    KoFloatInVec scale;
    if ((m_uTriggerFlags & kTriggerSuperGravity) != 0) {
        scale = s_fSuperGravityScalePerFrame;
        *rate = kSuperGravityRate;
    } else if (((m_uTriggerFlags & kTriggerDoubleGravity) != 0 && ms_bDoubleGravityAllowed) ||
               (m_uTriggerFlags & kTriggerForcedDoubleGravity) != 0) {
        scale = s_fDoubleGravityScalePerFrame;
        *rate = kDoubleGravityRate;
    } else {
        scale = s_fGravityScalePerFrame;
        *rate = kNormalGravityRate;
    }
    return m_vReverseGravityDirection * (scale * g_fGravityFactor);
}

void CollidableBody::ForceToTargetGravity()
{
    KoFloatInVec rate;
    m_vMyGravity = TargetGravity(&rate);
}

void CollidableBody::SetReverseGravityDirection(const KoVector3& direction, bool now)
{
    m_vReverseGravityDirection = direction;
    if (now)
        ForceToTargetGravity();
}

bool CollidableBody::IsPhysicsValid() const
{
    const KoVector4& q = m_qRotation.m_Quat;
    return IsFinite(m_vPosition) && IsFinite(m_vLinearVelocity) && IsFinite(m_vRotationalVelocity) &&
           std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
