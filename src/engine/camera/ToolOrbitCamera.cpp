/*
 * Sets up a look-at camera at a fixed start placement and rebuilds its matrices on demand from
 * whatever position, target and up vector its fields hold.
 */
#include "engine/camera/ToolOrbitCamera.h"

#include "engine/state/KoGlobalRenderState.h"

namespace {

constexpr float kFieldOfView = 0.6981317f; // 40 degrees
constexpr float kWideFieldOfView = 0.7853982f; // 45 degrees

} // namespace

ToolOrbitCamera g_ToolCam;

ToolOrbitCamera::ToolOrbitCamera() : KoCamera(kTypeHash)
{
    m_Position = KoVector3(0.0f, 10.0f, 30.0f);
    m_Target = KoVector3(0.0f, 0.0f, 0.0f);
    m_up = KoVector3(0.0f, 1.0f, 0.0f);
    Reset();
    m_fFar = KoGlobalRenderState::ms_fFarClipPlaneDistance;
    m_projectDirty = true;
}

void ToolOrbitCamera::Update(unsigned int)
{
    // Recomputed on every call without consulting the dirty flags, so direct field edits take
    // effect here.
    m_ProjMat.SetPerspective(m_ortho ? kWideFieldOfView : kFieldOfView, m_fAspect, m_fNear, m_fFar);
    m_ViewMat.SetLookAt(m_Position, m_Target, m_up);
    m_Dirty = false;
}
