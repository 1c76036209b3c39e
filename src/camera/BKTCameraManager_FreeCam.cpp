/*
 * Swaps view 0 between its game camera and the global free camera, and steers the free camera from
 * the first controller. Going free copies the game camera's pose and field of view into g_FreeCam
 * and parks that camera in m_pSavedCamera; going back puts the parked camera up again and clears
 * the pointer. ms_bFreeCamActive guards both switches, so repeating one does nothing. The last
 * functions work on view 0's in-game camera selection instead.
 */
#include <algorithm>
#include <cmath>

#include "camera/BKTCameraManager.h"
#include "camera/CameraGameServices.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "engine/camera/KoFreeCam.h"
#include "foundation/DebugTTY.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// The first controller's inputs that steer the free camera.
constexpr int32_t kFreeCamController = 0;
constexpr int32_t kInputSpeed = 39;
constexpr int32_t kInputMoveX = 14;
constexpr int32_t kInputMoveZ = 15;
constexpr int32_t kInputMoveUp = 26;
constexpr int32_t kInputMoveDown = 27;
constexpr int32_t kInputTurnY = 11;
constexpr int32_t kInputTurnX = 10;
// The key bits each speed level adds, slow to fast.
constexpr uint32_t kSpeedKeys[] = {KoFreeCam::kSpeedSlow, 0, KoFreeCam::kSpeedMedium};

// The free camera looking where `camera` looks: its pitch and yaw give the
// same viewing direction (the free camera does not roll).
void TakeOverView(KoCamera& camera)
{
    g_FreeCam.m_Position = camera.GetPosition();
    const KoVector3 forward = camera.GetForwards();
    // Yaw is zero looking down -z: forward (0, 0, -1) gives atan2(0, 1) = 0, and (1, 0, 0) gives a
    // quarter turn. The clamp is there because rounding can push forward.y just past 1, where asin
    // returns NaN.
    g_FreeCam.m_Rotation = KoVector3(-std::asin(std::clamp(forward.y, -1.0f, 1.0f)), std::atan2(forward.x, -forward.z),
                                     0.0f);
    g_FreeCam.m_fFov = camera.m_fFov;
    g_FreeCam.m_fAspect = camera.m_fAspect;
    g_FreeCam.m_projectDirty = true;
}

} // namespace

void BKTCameraManager::SwitchToGameCam(void*)
{
    if (!KoCameraManager::ms_bFreeCamActive)
        return;
    KoCameraManager::ms_bFreeCamActive = false;
    DebugTTYPrint(tty::kGraphics, "Game Cam\n");
    // Null when free mode began with no camera in view 0; then only the flag changes.
    if (KoCameraManager::m_pSavedCamera != nullptr) {
        KoCameraManager::SetCamera(KoCameraManager::m_pSavedCamera, 0);
        KoCameraManager::m_pSavedCamera = nullptr;
    }
}

void BKTCameraManager::SwitchToFreeCam(void*)
{
    if (KoCameraManager::ms_bFreeCamActive)
        return;
    KoCameraManager::ms_bFreeCamActive = true;
    DebugTTYPrint(tty::kGraphics, "Free Cam\n");
    KoCamera* camera = KoCameraManager::ms_Cameras[0];
    if (camera == nullptr)
        return;
    TakeOverView(*camera);
    KoCameraManager::m_pSavedCamera = camera;
    KoCameraManager::SetCamera(&g_FreeCam, 0);
}

void BKTCameraManager::ToggleFreeCameraMode(void* unused)
{
    if (KoCameraManager::ms_bFreeCamActive)
        SwitchToGameCam(unused);
    else
        SwitchToFreeCam(unused);
}

void BKTCameraManager::UpdateFreeCameraMode()
{
    // Tests the camera actually current, not ms_bFreeCamActive, so the controls work however the
    // free camera got there.
    if (KoCameraManager::GetCurrentCamera(-1) != &g_FreeCam)
        return;
    const VehicleInputHooks& input = VehicleInputHooks::Get();
    const auto value = [&](int32_t in) { return input.GetValue(kFreeCamController, in); };
    if (input.IsPressed(kFreeCamController, kInputSpeed))
        mCameraSpeedToggle = (mCameraSpeedToggle + 1) % std::size(kSpeedKeys);
    // The index picks slow, no speed key or medium; the second modulo keeps it inside the table
    // whatever value the public counter holds.
    g_FreeCam.SetFrameKey(kSpeedKeys[mCameraSpeedToggle % std::size(kSpeedKeys)]);
    g_FreeCam.SetFrameMoveX(value(kInputMoveX));
    g_FreeCam.SetFrameMoveZ(value(kInputMoveZ));
    // Two one-way inputs make one signed axis: up 1.0 with down 0.25 gives 0.75.
    g_FreeCam.SetFrameMoveY(value(kInputMoveUp) - value(kInputMoveDown));
    if (!CameraGameServices::Get().IsDebugMenuActive() && ms_uiDPadLockFlags == 0) {
        g_FreeCam.SetFrameRotationY(value(kInputTurnY));
        g_FreeCam.SetFrameRotationX(value(kInputTurnX));
    }
    KoCameraManager::Update();
}

void BKTCameraManager::CycleRacerZeroCamera(void*)
{
    if (ms_pRacerCameras[0] != nullptr)
        CycleCamera(0);
}

void BKTCameraManager::ResetRacerZeroCamera()
{
    ms_uRacerSelectedCameraId[0] = kRacerCamera;
    ShowSelectedCamera(0);
}

// Keeps the current selection, whereas ResetRacerZeroCamera first goes back to the racer camera.
void BKTCameraManager::SetRacerZeroCamera() { ShowSelectedCamera(0); }
