// The controller's developer views drawn over the race each frame: the
// labels over each racer (its control state, its AI profiles, the surface
// under it) and the dash of the racer the first view follows.
#include <algorithm>
#include <cstdio>

#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "collision/body/SurfaceType.h"
#include "control/Control.h"
#include "control/ai/AIProfiles.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "framework/StateBase.h"
#include "racer/Racer.h"
#include "track/nav/NavDebugDraw.h"
#include "vehicle/ControlData.h"
#include "vehicle/Vehicle.h"

namespace control_debug {

// Labels fade out with the camera's distance and are gone at this.
constexpr float kLabelFade = 150.0f;
constexpr float kLabelHeight = 2.0f; // above the racer

// The dash: three bars in the bottom right, the steering one centred.
constexpr float kDashX = 472.0f;
constexpr float kDashY = 384.0f;
constexpr float kBarWidth = 144.0f;
constexpr float kBarHeight = 10.0f;
constexpr float kBarGap = 18.0f;
constexpr uint32_t kBarBack = 0x00000090;
constexpr uint32_t kAccelColour = 0x40FF40FF;
constexpr uint32_t kBrakeColour = 0xFF4040FF;
constexpr uint32_t kSteerColour = 0x40C0FFFF;
constexpr uint32_t kCentreColour = 0xFFFFFFFF;

const char* SurfaceName(const Racer& racer)
{
    const Vehicle* vehicle = racer.m_pVehicle;
    if (vehicle == nullptr)
        return "none";
    for (int wheel = 0; wheel < static_cast<int>(kMaxNumWheels); ++wheel)
        if (const SurfaceType* surface = vehicle->GetWheelSurface(wheel); surface != nullptr)
            return surface->mName;
    return "in the air";
}

void Bar(float row, float from, float to, uint32_t colour)
{
    const float y = kDashY + row * kBarGap;
    const float left = kDashX + kBarWidth * std::min(from, to);
    const float width = kBarWidth * (to > from ? to - from : from - to);
    if (width > 0.0f)
        Debug_DrawRect2D(left, y, width, kBarHeight, colour);
}

void Label(float row, const char* text)
{
    KoDebugPrint::Print((kDashX - 64.0f) / 640.0f, (kDashY + row * kBarGap) / 480.0f, KoDebugPrintColour{255, 255, 255, 255},
                        "%s", text);
}

} // namespace control_debug

void Control::RenderDebugLabels()
{
    using namespace control_debug;
    if (m_pRacer == nullptr)
        return;
    const KoVector3 above = m_pRacer->m_vPosition + KoVector3(0.0f, kLabelHeight, 0.0f);
    int row = 0;
    if (ms_bDebugRender_Status) {
        nav_debug::PrintFadedBelow(above, kLabelFade, row++, "%u %s", m_pRacer->m_uRacerID,
                                   StateBase::GetName(GetCurrentStateID()));
    }
    if (ms_bDebugRender_Profile) {
        const auto name = [](const auto* profile) { return profile != nullptr ? profile->m_szName : "-"; };
        nav_debug::PrintFadedBelow(above, kLabelFade, row++, "bhv %s agg %s", name(m_pBehaviour), name(m_pAggression));
        nav_debug::PrintFadedBelow(above, kLabelFade, row++, "hdl %s gen %s", name(m_pHandling), name(m_pGeneral));
    }
    if (ms_bDebugRender_CurrentSurface)
        nav_debug::PrintFadedBelow(above, kLabelFade, row++, "on %s", SurfaceName(*m_pRacer));

    const RacerCamera* followed = BKTCameraManager::ms_pRacerCameras[0];
    if (!ms_bDebugRender_Controls || followed == nullptr || followed->GetTarget() != m_pRacer)
        return;
    // The controller's output of the last step: accelerator, brake, and the
    // steering from centre to its side.
    const float steer = m_ControlData.GetLeftRightFloat();
    for (float r = 0.0f; r < 3.0f; r += 1.0f)
        Bar(r, 0.0f, 1.0f, kBarBack);
    Bar(0.0f, 0.0f, m_ControlData.GetAcceleratorFloat(), kAccelColour);
    Bar(1.0f, 0.0f, m_ControlData.GetBrakeFloat(), kBrakeColour);
    Bar(2.0f, 0.5f, 0.5f + 0.5f * steer, kSteerColour);
    Debug_DrawLine2D(kDashX + 0.5f * kBarWidth, kDashY + 2.0f * kBarGap - 2.0f, kDashX + 0.5f * kBarWidth,
                     kDashY + 2.0f * kBarGap + kBarHeight + 2.0f, kCentreColour);
    Label(0.0f, "accel");
    Label(1.0f, "brake");
    Label(2.0f, "steer");
}
