/*
 * Keeps a view and a projection matrix and rebuilds each only when its dirty flag is set. Setters
 * and derived cameras raise the flags; the position and direction getters and SetHardwareCamera go
 * through BringUpToDate before they read, so their callers need no refresh of their own. The view
 * itself comes from the derived class, through Clean.
 */
#include "engine/camera/KoCamera.h"

#include "engine/camera/KoHWCamera.h"
#include "engine/state/KoGlobalRenderState.h"

namespace {

constexpr float kDefaultFov = 0.698132f; // 40 degrees
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 1000000.0f;

} // namespace

KoCamera::KoCamera(unsigned long type)
    : m_Position(0.0f), m_Target(0.0f), m_Type(static_cast<uint32_t>(type)), m_Dirty(true),
      m_fAspect(KoGlobalRenderState::IsWidescreen() ? 16.0f / 9.0f : 4.0f / 3.0f), m_fFov(kDefaultFov),
      m_fNear(kDefaultNear), m_fFar(kDefaultFar), m_projectDirty(true)
{
    m_ProjMat.SetPerspective(kDefaultFov, m_fAspect, kDefaultNear, kDefaultFar);
    m_ViewMat.SetToIdentity();
}

KoCamera& KoCamera::operator=(const KoCamera& other)
{
    m_ViewMat = other.m_ViewMat;
    m_ProjMat = other.m_ProjMat;
    m_Position = other.m_Position;
    m_Target = other.m_Target;
    m_Dirty = other.m_Dirty;
    m_fAspect = other.m_fAspect;
    m_fFov = other.m_fFov;
    m_fNear = other.m_fNear;
    m_fFar = other.m_fFar;
    m_projectDirty = other.m_projectDirty;
    return *this;
}

void KoCamera::UpdateProjection()
{
    m_ProjMat.SetPerspective(m_fFov, m_fAspect, m_fNear, m_fFar);
    m_projectDirty = false;
}

void KoCamera::BringUpToDate()
{
    // The view goes first because a Clean may change the far plane or field of view; the
    // projection is then rebuilt in the same call.
    if (m_Dirty)
        Clean();
    if (m_projectDirty)
        UpdateProjection();
}

void KoCamera::SetHardwareCamera()
{
    BringUpToDate();
    g_hwCamera.SetViewMatrix(m_ViewMat);
    g_hwCamera.SetProjectionMatrix(m_ProjMat, true);
    g_hwCamera.SetWorldMatrix(KoMatrix44Constants::IDENTITY());
}

void KoCamera::PrepareForRendering(const KoFloatInVec&) {}

void KoCamera::SetFarPlane(float farPlane)
{
    m_fFar = farPlane;
    m_projectDirty = true;
}

const KoVector3& KoCamera::GetPosition()
{
    BringUpToDate();
    return m_Position;
}

KoVector3 KoCamera::GetForwards()
{
    BringUpToDate();
    // With row vectors the camera's z axis in world space is the third column, negated as the view
    // looks down -z: the identity view gives (0, 0, -1).
    return KoVector3(-m_ViewMat.m_vRowX.z, -m_ViewMat.m_vRowY.z, -m_ViewMat.m_vRowZ.z);
}

KoVector3 KoCamera::GetUp()
{
    BringUpToDate();
    return KoVector3(m_ViewMat.m_vRowX.y, m_ViewMat.m_vRowY.y, m_ViewMat.m_vRowZ.y);
}
