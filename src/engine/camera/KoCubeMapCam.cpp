/*
 * Builds its view in Reset from the position set beforehand.
 */
#include "engine/camera/KoCubeMapCam.h"

#include "engine/camera/KoCameraHooks.h"
#include "foundation/VornHash.h"

KoCubeMapCam::KoCubeMapCam() : KoCamera(Hash("KoCubeMapCam"))
{
    m_fAspect = 1.0f;
    m_fFov = 1.5708f;
    m_projectDirty = true;
}

KoCubeMapCam::~KoCubeMapCam() { AppFunctions::UnRegisterCamera(this); }

void KoCubeMapCam::Reset()
{
    // Must come before the position is cleared, or every view would start at the origin.
    m_ViewMat.SetLookAt(m_Position, m_Position + KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f));
    m_Position = KoVector3(0.0f);
}
