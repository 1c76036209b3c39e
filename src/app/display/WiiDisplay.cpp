/*
 * Runs the display's frame cycle. After DispInitialiseDisplay has set up the state, DispBeginFrame
 * first finishes and presents the frame drawn so far and then opens the next, while DispEndFrame
 * only closes the CPU's share. WiiBeforeRender and WiiDoneRender present a picture without
 * advancing FrameCounter or switching the temporary buffer. Both routes meet in CompleteFrame,
 * which waits for the graphics chip and then has WiiSwapBuffers pace the frame against the
 * retrace. The remaining functions set clear values and viewports and paint black letterbox bands.
 */
#include "app/display/WiiDisplay.h"

#include <cmath>

#include "app/RunReport.h"
#include "app/display/WiiGamma.h"
#include "app/screenshot/WiiHiResScreenShots.h"
#include "app/WiiStartUp.h"
#include "app/display/WiiTimingBars.h"
#include "app/screenshot/ScreenshotProtocol.h"
#include "app/screenshot/ScreenshotService.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/state/WiiPerfMarkers.h"
#include "engine/state/WiiRenderMode.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/vi/VI.h"

wiiRECT frameRect{};
OSTick g_FrameStartTime = 0;
OSTick g_DrawEndTime = 0;
// Times of the last completed frame, kept for the timing bars because the current frame's end is
// unknown until CompleteFrame has run.
OSTick g_lastFrameStartTime = 0;
OSTick g_lastDrawEndTime = 0;
bool g_bForce30 = true;
bool g_fFirstFrame = true;

namespace {

constexpr GXColor g_GXSolidBlack{0, 0, 0, 255};

// Retrace time of the last swap. Zero makes the next elapsed time very long, so that swap adds no
// second wait.
OSTime s_lastVsync = 0;
// The screenshot service's working buffer, handed to it every frame. Static
// rather than from the main heap: it lives as long as the program.
alignas(32) uint8_t g_screenshotBuffer[screenshot_protocol::SCRNSHOT_SHARE_MEMORY_SIZE];
// Set by the error screens at start-up.
WiiDisplayHooks s_displayHooks{};

float DrawableWidth() { return static_cast<float>(WiiRenderMode::ms_Info.fbWidth); }
// WiiCleanUpLetterBox takes off the same 32 lines; the two must stay equal or the bands would not
// fit the displayed area.
float DrawableHeight() { return static_cast<float>(WiiRenderMode::ms_Info.efbHeight - 32); }

// The viewport over the whole displayed frame, moved by the high-resolution
// capture's sub-pixel offset.
void SetFullFrameViewport()
{
    GXSetViewport(WiiHiResScreenShots::ms_fViewXOffset, WiiHiResScreenShots::ms_fViewYOffset, DrawableWidth(),
                  DrawableHeight(), 0.0f, 1.0f);
}

// Field-rendered modes shift the viewport by half a line on alternate fields.
void SetDisplayViewport()
{
    if (WiiRenderMode::ms_Info.fieldRendering != 0)
        GXSetViewportJitter(0.0f, 0.0f, DrawableWidth(), DrawableHeight(), 0.0f, 1.0f, VIGetNextField());
    else
        SetFullFrameViewport();
}

// The chip's caches do not follow memory writes, so data rewritten at an address used before, as
// in the alternating temporary buffers, could otherwise be drawn from stale copies.
void InvalidateCaches()
{
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
}

// The whole embedded frame buffer to opaque black at the nearest depth,
// through a target that copies nothing.
void ClearWholeFrameBuffer()
{
    KoRenderTarget target(0, 0, KoRenderTarget::kEFBWidth, KoRenderTarget::kEFBHeight);
    target.m_TargetClearColour = g_GXSolidBlack;
    target.m_TargetClearZ = 0;
    target.m_ClearTarget = true;
    target.m_ClearTargetZ = true;
    target.Set();
    target.UnSet();
}

void CompleteFrame()
{
    if (s_displayHooks.drawHomeIcon != nullptr)
        s_displayHooks.drawHomeIcon();
    if (g_fFirstFrame) {
        g_fFirstFrame = false;
        // Wipes whatever the frame buffer held, including an icon just drawn, so the first picture
        // is black.
        ClearWholeFrameBuffer();
    }
    // Alpha is written only when the embedded frame buffer holds it.
    RVL_SetZModeCached(true, GX_LEQUAL, true);
    // The write enables also govern the clear made by a frame-buffer copy, so a mask left by the
    // last draw must not survive to it.
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(RVL_gEFBPixfmt == GX_PF_RGBA6_Z24 ? GX_TRUE : GX_FALSE);
    SCREENSHOTService(CurrentBuffer, g_screenshotBuffer, sizeof g_screenshotBuffer);
    // Blocks until the chip has finished, so the end time covers the drawing and the copy after
    // the retrace finds a complete picture.
    GXDrawDone();
    g_DrawEndTime = OSGetTick();
    WiiHiResScreenShots::ScreenShotUpdate();
    vi_do_copy = true;
    WiiSwapBuffers();
    run_report::FramePresented();
    WiiUpdateGamma(g_ftFramePeriod);
}

// Position-only vertices, two signed 16-bit coordinates sent directly.
void SetQuadVertexFormat()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 0);
}

void DrawQuad(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The count must match the four positions sent. Coordinates are cut to 16 bits, so they must
    // lie within -32768 to 32767.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition2s16(static_cast<int16_t>(left), static_cast<int16_t>(top));
    GXPosition2s16(static_cast<int16_t>(right), static_cast<int16_t>(top));
    GXPosition2s16(static_cast<int16_t>(right), static_cast<int16_t>(bottom));
    GXPosition2s16(static_cast<int16_t>(left), static_cast<int16_t>(bottom));
    GXEnd();
}

} // namespace

// Alpha is the highest byte: 0xFF102030 gives red 16, green 32, blue 48 and alpha 255. The copy
// clear takes the new colour at the next DispResetCopyClear.
void DispSetClearColour(uint32_t argb)
{
    BackgroundColour.r = static_cast<uint8_t>(argb >> 16);
    BackgroundColour.g = static_cast<uint8_t>(argb >> 8);
    BackgroundColour.b = static_cast<uint8_t>(argb);
    BackgroundColour.a = static_cast<uint8_t>(argb >> 24);
}

void DispInitialiseDisplay(int sx, int sy, int tempAllocMem1Size, int tempAllocMem2Size)
{
    DispInitRVLHardwareState();
    // Right and bottom are inclusive: a width of 640 gives 639, and DispResetFullScreenViewport
    // adds the 1 back for the scissor.
    frameRect = {0, 0, sx - 1, sy - 1};
    FrameCounter = 0;
    s_lastVsync = 0; // the swap paces from this display on, not from an earlier one's last frame
    KoTempAllocInit(tempAllocMem1Size, tempAllocMem2Size);
    SCREENSHOTSetRenderModeObj(&WiiRenderMode::ms_Info);
    GXSetDrawSyncCallback(GPUPerfDrawSyncCallback);
    DispResetCopyClear();
    SetDisplayViewport();
    InvalidateCaches();
}

void DispBeginFrame()
{
    // Drawn before CompleteFrame so that the bars are part of the picture being presented. A zero
    // start time means no whole frame has been timed yet.
    if (g_lastFrameStartTime != 0 && ShowTimingBars)
        DrawTimingBars(static_cast<int>(g_lastDrawEndTime - g_lastFrameStartTime));
    CompleteFrame();
    // Copied before g_FrameStartTime is overwritten; CompleteFrame has just set the end time that
    // belongs to it.
    g_lastFrameStartTime = g_FrameStartTime;
    g_lastDrawEndTime = g_DrawEndTime;
    g_FrameStartTime = OSGetTick();
    // The markers get the number the counter is about to take, while the temporary buffer goes by
    // the old one: at 6, markers open for 7 and buffer 0 is chosen.
    OpenPerfMarkers(FrameCounter + 1);
    if (s_displayHooks.checkResets != nullptr)
        s_displayHooks.checkResets();
    KoTempAllocSetCurrentBuffer(FrameCounter & 1);
    ++FrameCounter;
    RenderCircuitWiiMarker = -1;
    SetDisplayViewport();
    InvalidateCaches();
}

void DispEndFrame()
{
    if (s_displayHooks.endFrame != nullptr)
        s_displayHooks.endFrame();
    // Added after the hook, so that its work counts as part of the frame.
    AddCPUPerfMarker("Code End", GXColor{255, 0, 255, 200});
    AddGPUPerfMarker("GFX End", GXColor{255, 0, 255, 200});
}

// Replaces the whole set; a null member is skipped where it would be called.
void SetDisplayHooks(const WiiDisplayHooks& hooks) { s_displayHooks = hooks; }

void WiiBeforeRender()
{
    SetDisplayViewport();
    InvalidateCaches();
}

void WiiDoneRender() { CompleteFrame(); }

void DispResetFullScreenViewport()
{
    SetFullFrameViewport();
    GXSetScissor(static_cast<uint32_t>(frameRect.left), static_cast<uint32_t>(frameRect.top),
                 static_cast<uint32_t>(frameRect.right + 1), static_cast<uint32_t>(frameRect.bottom + 1));
}

// The depth is the farthest value, so whatever is drawn next passes a less-or-equal test.
void DispResetCopyClear() { GXSetCopyClear(BackgroundColour, GX_MAX_Z24); }

void WiiSwapBuffers()
{
    // One and a half field periods, from retrace to retrace: the host's own
    // work after a retrace (the copy, the window's picture) and a late
    // wake-up are no part of the frame's time.
    const OSTime threshold = WiiIsPal() ? 30 : 25;
    VIWaitForRetrace();
    const OSTime elapsed = OSTicksToMilliseconds(host_vi::GetRetraceTime() - s_lastVsync);
    // A frame ready within one field has taken about 17 ms (20 on PAL) and waits for a second
    // retrace, making 33 or 40. One that took two fields is already past the threshold and goes on
    // at once.
    if (g_bForce30 && elapsed < threshold)
        VIWaitForRetrace();
    // Read again, because the second wait may have moved it.
    s_lastVsync = host_vi::GetRetraceTime();
}

// Sets up flat drawing over whatever is there: no depth test, texture or vertex colour, so
// vertices need only a position. The state stays in force afterwards.
void SetTEVForSingleColour(GXColor colour, int blendMode)
{
    RVL_ReleaseAlphaTest();
    RVL_SetZModeCached(false, GX_LEQUAL, false);
    RVL_SetCullModeIfChanged(GX_CULL_NONE);
    GXLoadPosMtxImm(g_MTXIdentity, GX_PNMTX9);
    GXSetCurrentMtx(GX_PNMTX9);
    GXSetNumTevStages(1);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    // With the first three inputs zero, the stage passes on the fourth, the constant colour.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    GXSetTevKColor(GX_KCOLOR0, colour);
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
    RVL_SetPixelBlendModeCached(blendMode);
}

WiiLetterBoxBands WiiGetLetterBoxBands(bool fWholeEFB, const WiiLetterBoxViews& views, int32_t H)
{
    if (!views.forceAspectRatio || views.numViews != 1)
        return {false, 0, 0};
    float top = 0.0f;
    float bottom = 1.0f;
    if (!fWholeEFB) {
        if (views.firstViewport == nullptr)
            return {false, 0, 0};
        top = views.firstViewport[1];
        bottom = views.firstViewport[1] + views.firstViewport[3];
    }
    const float height = static_cast<float>(H);
    // Rounded so that a partly covered line goes to the black band. With H at 448, a viewport
    // starting at 0.125 and 0.75 high gives 56 and 392.
    return {true, FloatToS32(std::ceil(height * top)), FloatToS32(std::floor(height * bottom))};
}

void WiiCleanUpLetterBox(bool fWholeEFB, const WiiLetterBoxViews& views)
{
    const int32_t W = WiiRenderMode::ms_Info.fbWidth;
    const int32_t H = WiiRenderMode::ms_Info.efbHeight - 32;
    const WiiLetterBoxBands bands = WiiGetLetterBoxBands(fWholeEFB, views, H);
    if (!bands.draw)
        return;

    SetTEVForSingleColour(g_GXSolidBlack, kBlendOpaque);

    // Only projection, viewport and scissor are saved and put back; the colour stage, matrix and
    // vertex format stay changed for the caller.
    float projection[7];
    float viewport[6];
    uint32_t scissor[4];
    GXGetProjectionv(projection);
    GXGetViewportv(viewport);
    GXGetScissor(&scissor[0], &scissor[1], &scissor[2], &scissor[3]);

    GXSetViewport(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H), 0.0f, 1.0f);
    GXSetScissor(0, 0, static_cast<uint32_t>(W), static_cast<uint32_t>(H));
    Mtx44 ortho;
    // C_MTXOrtho takes top and bottom before left and right. Top 0 and bottom H make the quads'
    // units pixels, counted downwards.
    C_MTXOrtho(ortho, 0.0f, static_cast<float>(H), 0.0f, static_cast<float>(W), 0.0f, 500.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);

    SetQuadVertexFormat();

    if (fWholeEFB) {
        // The quads reach one pixel past the edges to be sure of covering them, and the scissor
        // trims the excess.
        DrawQuad(-1, -1, W + 1, H + 1);
    } else {
        DrawQuad(-1, -1, W + 1, bands.nTop);
        DrawQuad(-1, bands.nBottom, W + 1, H + 1);
    }

    GXSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    GXSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    GXSetProjectionv(projection);
}
