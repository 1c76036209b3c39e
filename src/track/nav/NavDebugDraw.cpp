/*
 * Turns the navigation views' world-space shapes and labels into debug primitives and debug text.
 * Shapes go straight out as lines and triangles. Both text calls pack their arguments and share
 * one routine, which projects the point through the current camera, fades by distance and prints
 * in text cells.
 */
#include "track/nav/NavDebugDraw.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "engine/camera/KoCamera.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/colour/ScreenSpace.h"
#include "platform/ConsoleArithmetic.h"

namespace {

constexpr float kScreenWidth = 640.0f; // the debug text's screen
constexpr float kScreenHeight = 480.0f;

} // namespace

namespace nav_debug {

void Line(const KoVector3& from, const KoVector3& to, uint32_t colour)
{
    Debug_DrawLine3D(from, to, colour, colour);
}

// Two triangles share the diagonal from a to the top of b; each end rises along its own waypoint's
// up vector, so the wall twists with a banked road.
void Wall(const Viff::NavData::NavWaypoint& from, const Viff::NavData::NavWaypoint& to, uint32_t colour)
{
    const KoVector3 a = from.m_vPos.Get(), b = to.m_vPos.Get();
    Debug_DrawTri3D(a, b, b + to.m_vUp.Get(), colour);
    Debug_DrawTri3D(a, b + to.m_vUp.Get(), a + from.m_vUp.Get(), colour);
}

void Cross(const KoVector3& at, uint32_t colour)
{
    for (const KoVector3& axis : {KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, 0.0f, 1.0f)})
        Line(at - axis, at + axis, colour);
}

namespace {

void VPrintFaded(const KoVector3& world, float fade, int rows, const char* format, va_list args)
{
    KoCamera* camera = AppFunctions::GetCurrentCamera();
    if (camera == nullptr)
        return;
    // Must precede the copies of the matrices and position below.
    camera->BringUpToDate();
    const ScreenCamera screen{kScreenWidth, kScreenHeight, camera->m_ViewMat, camera->m_ProjMat, camera->m_Position};
    float x = 0.0f, y = 0.0f, distance = 0.0f;
    // Written as a negation so that a NaN distance is rejected too.
    if (!GetScreenSpacePosition(world, &x, &y, &distance, screen) || !(distance < fade))
        return;
    int column = 0, row = 0;
    ScreenXYToPrintXY(x, y, &column, &row, static_cast<uint32_t>(kScreenWidth), static_cast<uint32_t>(kScreenHeight),
                      KoDebugPrint::ms_widthScale, KoDebugPrint::ms_heightScale);
    // Linear fade: distance 25 with fade 100 gives 255 * 0.75 = 191.25 before conversion.
    const auto alpha = static_cast<uint8_t>(FloatToU32(255.0f * (1.0f - distance / fade)));
    // Longer text is cut to 127 characters.
    char text[128];
    std::vsnprintf(text, sizeof text, format, args);
    // Passed through "%s" so a percent sign in the finished text is not read as a format again.
    KoDebugPrint(column, row + rows, KoDebugPrintColour{255, 255, 255, alpha}, "%s", text);
}

} // namespace

void PrintFaded(const KoVector3& world, float fade, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintFaded(world, fade, 0, format, args);
    va_end(args);
}

void PrintFadedBelow(const KoVector3& world, float fade, int rows, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrintFaded(world, fade, rows, format, args);
    va_end(args);
}

} // namespace nav_debug
