/*
 * Fixes a camera at the origin, where the identity view matrix already matches its pose, and
 * unregisters it through the engine's hooks on destruction.
 */
#include "camera/cameras/CameraSimpleTrack.h"

#include "engine/camera/KoCameraHooks.h"
#include "foundation/VornHash.h"

CameraSimpleTrack::CameraSimpleTrack() : KoCamera(Hash("CameraSimpleTrack"))
{
    m_Position = KoVector3(0.0f, 0.0f, 0.0f);
    m_Target = KoVector3(0.0f, 0.0f, -1.0f);
    m_ViewMat.SetToIdentity();
    m_Dirty = false;
}

CameraSimpleTrack::~CameraSimpleTrack() { AppFunctions::UnRegisterCamera(this); }
