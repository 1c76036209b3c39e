#include "camera/cameras/FixedLensLookAt.h"

namespace {

constexpr float kLensFov = 0.8f;
constexpr float kLensNear = 0.1f;
constexpr float kLensFar = 10000.0f;

} // namespace

void PrepareFixedLensLookAt(KoCamera& camera, const KoVector3& oldPosition, const KoVector3& oldTarget,
                            const KoVector3& oldUp, const KoVector3& up, const KoFloatInVec& fraction)
{
    KoVector3 position, target, interpolatedUp;
    KoVector3Lerp(position, oldPosition, camera.m_Position, fraction);
    KoVector3Lerp(target, oldTarget, camera.m_Target, fraction);
    KoVector3Lerp(interpolatedUp, oldUp, up, fraction);
    camera.m_ViewMat.SetLookAt(position, target, interpolatedUp);
    camera.m_ProjMat.SetPerspective(kLensFov, camera.m_fAspect, kLensNear, kLensFar);
    // The projection just made is the one to draw with: a pending rebuild
    // from the camera's own lens would replace it for a frame.
    camera.m_projectDirty = false;
}
