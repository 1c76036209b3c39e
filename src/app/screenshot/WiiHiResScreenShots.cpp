/*
 * Renders the frame repeatedly with slightly shifted viewports and writes each pass to its own
 * image file. The Capture button only raises a flag; ScreenShotUpdate, a state machine advanced
 * one step per call, picks it up when idle, hides the debug drawing, pauses the game and loops
 * over the tiles. Phase, tile indices and saved settings live in file-level variables between
 * calls, so one capture runs at a time and the values Start saves must last until Finish restores
 * them.
 */
#include "app/screenshot/WiiHiResScreenShots.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "app/KoApplication.h"
#include "devtools/windows/DebugWindows.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/widgets/UIWindow.h"
#include "devtools/widgets/UIWindowHelpers.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/state/WiiRenderMode.h"
#include "framework/GameTime.h"
#include "platform/gx/GX.h"
#include "race/manager/RaceManager.h"

int32_t WiiHiResScreenShots::ms_Phase = 0;
float WiiHiResScreenShots::ms_fViewXOffset = 0.0f;
float WiiHiResScreenShots::ms_fViewYOffset = 0.0f;

int32_t sScreenShotSize = 1;
// The true entry sits at index 1 to agree with the initial sScreenShotSize; the two must change
// together.
bool sbChecks[4] = {false, true, false, false};
int32_t sScreenShotNumber = 1;

namespace {

constexpr int32_t sScreenShotSteps[4] = {2, 4, 8, 16};
constexpr int32_t kScreenShotWindowId = 32793;
constexpr int32_t kShowHudId = 0x807C;

enum Phase : int32_t {
    kIdle = 0,
    kStart = 1,
    kSetOffset = 2,
    kWait = 3,
    kWaitMore = 4,
    kCapture = 5,
    kFinish = 99,
};

// Cleared only in the idle phase, so a press made during a capture stays pending and starts
// another one afterwards.
bool sbTriggerCapture = false;
int32_t sSubX = 0;
int32_t sSubY = 0;
bool bSafeGamePause = false;
bool safe_bShowDebugPrims = false;
bool safe_bShowDebugText = false;
bool safe_showGui = false;

void SetOffsets(float x, float y)
{
    WiiHiResScreenShots::ms_fViewXOffset = x;
    WiiHiResScreenShots::ms_fViewYOffset = y;
    g_hwCamera.m_fViewportXOffset = x;
    g_hwCamera.m_fViewportYOffset = y;
}

// The GUI is switched by a toggle, so its current state is compared first; toggling blindly would
// show a GUI that was already hidden. Without an active GUI nothing happens.
void SetGuiActive(bool active)
{
    if (KoGui* gui = KoGui::GetActiveGui(); gui != nullptr && gui->IsActive() != active)
        gui->ToggleActive();
}

// Each setting is saved before it is overwritten: were the GUI hidden before safe_showGui is read,
// Finish would leave it hidden.
void Start()
{
    bSafeGamePause = GameTime::ms_bPausedUpdate || GameTime::ms_bSystemPause;
    safe_bShowDebugPrims = KoApplication::s_bShowDebugPrims;
    safe_bShowDebugText = KoApplication::s_bShowDebugText;
    const KoGui* gui = KoGui::GetActiveGui();
    safe_showGui = gui != nullptr && gui->IsActive();
    KoApplication::s_bShowDebugPrims = false;
    KoApplication::s_bShowDebugText = false;
    SetGuiActive(false);
    GameTime::ms_bPausedUpdate = true;
}

void Finish()
{
    // Advances once per capture, not per tile, so all files of one capture share a number.
    ++sScreenShotNumber;
    SetOffsets(0.0f, 0.0f);
    GameTime::ms_bPausedUpdate = bSafeGamePause;
    KoApplication::s_bShowDebugPrims = safe_bShowDebugPrims;
    KoApplication::s_bShowDebugText = safe_bShowDebugText;
    SetGuiActive(safe_showGui);
}

// The tile after this one; the capture ends after the last.
void NextTile(int32_t n)
{
    // Assumes another tile follows; only running past the last row replaces this with kFinish.
    // Tiles go along x first: for n = 2 the order is (0,0), (1,0), (0,1), (1,1).
    WiiHiResScreenShots::ms_Phase = kSetOffset;
    if (++sSubX < n)
        return;
    sSubX = 0;
    if (++sSubY < n)
        return;
    sSubY = 0;
    WiiHiResScreenShots::ms_Phase = kFinish;
}

} // namespace

void WiiHiResScreenShots::ScreenShotUpdate()
{
    const int32_t n = sScreenShotSteps[sScreenShotSize & 3];
    switch (ms_Phase) {
    case kIdle:
        if (sbTriggerCapture) {
            sbTriggerCapture = false;
            Start();
            ms_Phase = kStart;
        }
        break;
    case kStart:
        sSubX = sSubY = 0;
        ms_Phase = kSetOffset;
        break;
    case kSetOffset: {
        const float scale = static_cast<float>(n);
        // Spreads the tile centres evenly around zero within one pixel: n = 2 gives -0.25 and
        // 0.25, n = 4 gives -0.375, -0.125, 0.125 and 0.375.
        SetOffsets((static_cast<float>(sSubX) + 0.5f) / scale - 0.5f, (static_cast<float>(sSubY) + 0.5f) / scale - 0.5f);
        ms_Phase = kWait;
        break;
    }
    case kWait:
        ms_Phase = kWaitMore;
        break;
    // Two frames have completed since kSetOffset, so the picture read here is the second one drawn
    // after the viewport moved.
    case kWaitMore:
    case kCapture:
        // A file that cannot be written is skipped: the next tile follows.
        DispSaveEFBToTGA("WiiScreenShot_%03d_%02d_%02d.tga", sScreenShotNumber, sSubX, sSubY);
        NextTile(n);
        break;
    case kFinish:
        Finish();
        ms_Phase = kIdle;
        break;
    default:
        break;
    }
}

void HRSS_OptionsCallback(void* index, UIWidget*)
{
    const auto chosen = static_cast<int32_t>(reinterpret_cast<intptr_t>(index));
    if (chosen < 0 || chosen > 3)
        return;
    // Clearing before setting keeps the box ticked when the current size is chosen again.
    sbChecks[sScreenShotSize] = false;
    sScreenShotSize = chosen;
    sbChecks[chosen] = true;
}

void HRSS_Capture(void*, UIWidget*) { sbTriggerCapture = true; }

bool DispSaveEFBToTGA(const char* format, ...)
{
    // Waits until the graphics processor has finished drawing, so the pixels read below belong to
    // a complete frame.
    GXDrawDone();
    char name[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(name, sizeof name, format, args);
    va_end(args);
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr)
        return false;

    const uint16_t width = WiiRenderMode::ms_Info.fbWidth;
    const auto height = static_cast<uint16_t>(WiiRenderMode::ms_Info.efbHeight - 32);
    // Image type 2 is uncompressed true colour. Sizes are little-endian: a width of 640 is stored
    // as 0x80, 0x02. The closing 0 puts the origin at the bottom left, which the row order below
    // must match.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), 32, 0};
    std::fwrite(header, 1, sizeof header, file);
    GXPokeAlphaRead(GX_READ_NONE);
    uint8_t row[GX_EFB_MAX_WIDTH * 4];
    // Rows bottom first, each pixel blue, green, red, alpha.
    for (int32_t y = height - 1; y >= 0; --y) {
        for (uint16_t x = 0; x < width && x < GX_EFB_MAX_WIDTH; ++x) {
            uint32_t argb = 0;
            GXPeekARGB(x, static_cast<uint16_t>(y), &argb);
            row[x * 4 + 0] = static_cast<uint8_t>(argb);
            row[x * 4 + 1] = static_cast<uint8_t>(argb >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(argb >> 16);
            row[x * 4 + 3] = static_cast<uint8_t>(argb >> 24);
        }
        std::fwrite(row, 4, width, file);
    }
    std::fclose(file);
    return true;
}

void HighResScreenShotMenu(int x, int& y, UIWindow* window)
{
    AddCheckboxToWindow(x, y, window, "Show HUD", false, &RaceManager::g_bShowHud, kShowHudId,
                        GraphicsWindowGenericCallback, nullptr);
    static const char* const kSizes[4] = {"2x", "4x", "8x", "16x"};
    int next = y;
    for (intptr_t i = 0; i < 4; ++i) {
        // Restarting from the same y puts the four boxes on one row, 60 apart.
        next = y;
        AddCheckboxToWindow(x + 60 * static_cast<int>(i), next, window, kSizes[i], false, &sbChecks[i], -1,
                            HRSS_OptionsCallback, reinterpret_cast<void*>(i));
    }
    y = next;
    AddButtonToWindow(x, y, window, 250, 22, "Capture", false, -1, HRSS_Capture, nullptr);
}

void SetupScreenshotUI()
{
    if (g_pUI == nullptr)
        return;
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    auto* window = new UIWindow({50, 50, 282, 530}, kScreenShotWindowId, kWhite);
    window->m_bVisible = window->m_bEnabled = false;
    g_pUI->AddWidgetToDesktop(window);
    int y = 16;
    AddStaticTextToWindow(16, y, window, "Screen Shot", false, -1);
    HighResScreenShotMenu(16, y, window);
    // Set last, because y is known only once the controls have been placed.
    window->m_rect.height = y + 16;
}
