/*
 * Turns the world matrix of one branch and an animated field of view into a camera, once per
 * PrepareForRendering call. That call writes the view, eye and target directly, but only marks the
 * projection dirty, which leaves the rebuild to the next BringUpToDate. The camera data and render
 * instance are borrowed: both are read on each refresh and must outlive the camera.
 */
#include "engine/camera/KoCameraInstance.h"

#include "engine/camera/KoCameraHooks.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

namespace {

constexpr float kMinFovDegrees = 5.0f;
constexpr float kMaxFovDegrees = 150.0f;

float FovDegrees(const KoCameraData& data, const KoRenderInstance& instance)
{
    return data.m_animatedData.GetMaskedValue(instance.m_pFloatAnimData, instance.m_pTree->m_uNoFloatStreams);
}

} // namespace

KoCameraInstance::KoCameraInstance(KoCameraData* pCamData, KoRenderInstance* renderInstance)
    : KoCamera(Hash("KoCameraInstance")), m_OldPosition(0.0f), m_OldTarget(0.0f), m_pCamData(pCamData),
      m_pRenderInstance(renderInstance)
{
    // Replaces the name hash given to the base, so the camera sorts under the type in its data.
    m_Type = static_cast<uint32_t>(pCamData->m_Type);
}

KoCameraInstance::~KoCameraInstance() { AppFunctions::UnRegisterCamera(this); }

void KoCameraInstance::SetPrepareForRenderingCallBackFunction(PrepareCallback callback, void* userData)
{
    m_pPrepareForRenderingCallbackFunc = callback;
    m_pPrepareForRenderingCallbackUserData = userData;
}

uint32_t KoCameraInstance::GetInstanceName() const { return m_pRenderInstance->m_uNameHash; }

void KoCameraInstance::PrepareForRendering(const KoFloatInVec& interpolation)
{
    // Runs before anything is read, so changes it makes to the float stream or world matrices
    // count in this same refresh.
    if (m_pPrepareForRenderingCallbackFunc != nullptr)
        m_pPrepareForRenderingCallbackFunc(interpolation, m_pPrepareForRenderingCallbackUserData);

    float fov = FovDegrees(*m_pCamData, *m_pRenderInstance);
    if (fov > kMaxFovDegrees)
        fov = kMaxFovDegrees;
    else if (fov < kMinFovDegrees)
        fov = kMinFovDegrees;

    // The inverse of the branch pose with its rotation made orthonormal, so
    // the view stays rigid under scale or shear.
    KoMatrix44 rotation = m_pRenderInstance->m_pWorldMatrices[m_pCamData->m_Branch];
    const KoVector4 p = rotation.m_vTran;
    rotation.Orthonormalise();
    // The columns become the view's rows: this transpose is the inverse of an orthonormal
    // rotation.
    const KoVector3 u0 = rotation.GetColumnX().AsKoVector3();
    const KoVector3 u1 = rotation.GetColumnY().AsKoVector3();
    const KoVector3 u2 = rotation.GetColumnZ().AsKoVector3();
    m_ViewMat.m_vRowX = KoVector4(u0.x, u0.y, u0.z, 0.0f);
    m_ViewMat.m_vRowY = KoVector4(u1.x, u1.y, u1.z, 0.0f);
    m_ViewMat.m_vRowZ = KoVector4(u2.x, u2.y, u2.z, 0.0f);
    // Minus the eye in camera space, so the eye maps to the origin: unrotated at (2, 3, 4) it
    // gives (-2, -3, -4).
    m_ViewMat.m_vTran = KoVector4(-(p.x * u0.x + p.y * u1.x + p.z * u2.x), -(p.x * u0.y + p.y * u1.y + p.z * u2.y),
                                  -(p.x * u0.z + p.y * u1.z + p.z * u2.z), 1.0f);

    m_Position = p.AsKoVector3();
    // One unit ahead of the eye: unrotated at (0, 0, 5) the target is (0, 0, 4).
    m_Target = m_Position - KoVector3(m_ViewMat.m_vRowX.z, m_ViewMat.m_vRowY.z, m_ViewMat.m_vRowZ.z);

    // Compared in radians, as m_fFov is stored, so an unchanged angle costs no rebuild; 60 degrees
    // gives about 1.047.
    const float radians = 3.14159f * fov / 180.0f;
    if (radians != m_fFov) {
        m_fFov = radians;
        m_projectDirty = true;
    }
    if (KoGlobalRenderState::ms_fFarClipPlaneDistance != m_fFar) {
        m_fFar = KoGlobalRenderState::ms_fFarClipPlaneDistance;
        m_projectDirty = true;
    }
    m_Dirty = false;
}
