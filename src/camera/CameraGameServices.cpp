/*
 * Answers the cameras' questions about the race through a replaceable object. Get returns the
 * installed services, or a static default object whose race answers are fixed at null, zero or
 * false. The developer-tool questions are forwarded to RacerToolServices on each call.
 */
#include "camera/CameraGameServices.h"

#include "racer/services/RacerToolServices.h"

namespace {

CameraGameServices g_cameraDefaults;
CameraGameServices* g_pCameraServices = nullptr;

} // namespace

// The pointer is tested on each call, so a later Set takes effect at the next Get, and the result
// can be used without a null check.
CameraGameServices& CameraGameServices::Get()
{
    return g_pCameraServices != nullptr ? *g_pCameraServices : g_cameraDefaults;
}

// The installer must keep the object alive until it is replaced or Set(nullptr) is called.
void CameraGameServices::Set(CameraGameServices* services) { g_pCameraServices = services; }

bool CameraGameServices::IsInstalled() { return g_pCameraServices != nullptr; }

Racer* CameraGameServices::GetRacerInPosition(uint32_t) const { return nullptr; }

uint32_t CameraGameServices::GetRacerPosition(const Racer&) const { return 0; }

uint32_t CameraGameServices::GetNumRacers() const { return 0; }

uint32_t CameraGameServices::GetNumActiveRacers() const { return 0; }

bool CameraGameServices::IsRacing() const { return false; }

bool CameraGameServices::IsCarViewerActive() const { return false; }

bool CameraGameServices::IsApprovalViewerActive() const { return false; }

bool CameraGameServices::IsVideoCaptureMode() const { return false; }

bool CameraGameServices::IsTrackViewerActive() const { return false; }

const Circuit* CameraGameServices::GetCircuit() const { return nullptr; }

bool CameraGameServices::IsDebugMenuActive() const { return RacerToolServices::Get().IsDebugMenuShown(); }

bool CameraGameServices::IsDebugFunctionalityAllowed() const
{
    return RacerToolServices::Get().IsDebugFunctionalityAllowed();
}

uint32_t CameraGameServices::GetCarViewerOrthogonalView() const
{
    return RacerToolServices::Get().GetCarViewerOrthogonalView();
}
