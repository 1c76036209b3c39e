/*
 * Brings the console's video up in two stages. WiiStartUp waits for the system settings, starts
 * disc, storage, video and pads, has InitWiiRenderMode pick and adjust the mode, then takes the
 * external frame buffer. WiiVideoStartUp needs that mode and buffer; it makes the FIFO, sets the
 * copy state and installs VIPostCallback, which from then on copies a frame out whenever
 * vi_do_copy is set. WiiRenderMode::ms_Info carries the mode from one stage to the next, and the
 * timing bits of DisplayMode decide the projection and the frame timing.
 */
#include "app/WiiStartUp.h"

#include <cmath>
#include <cstring>

#include "app/display/WiiDisplay.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/state/WiiRenderMode.h"
#include "foundation/ByteOrder.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "platform/controllers/PAD.h"
#include "platform/dvd/DVD.h"
#include "platform/host/SC.h"
#include "platform/nand/NAND.h"
#include "platform/os/HostArena.h"

GXRenderModeObj WiiRModeobj{};
uint32_t DisplayMode = kDisplayMode60Hz;
bool g_fWidescreen = false;
uint32_t ConsoleRegionHash = REGION_NORTH_AMERICA;
float g_ftFramePeriod = 1.0f / 60.0f;
float g_ftFrameScale = 1.0f;
float g_ftFrameRate = 60.0f;
uint8_t g_yVideoFPS = 60;
void* FrameBuffer1 = nullptr;
void* FrameBuffer2 = nullptr;
void* CurrentBuffer = nullptr;
void* Fifo = nullptr;
GXFifoObj* FifoObj = nullptr;
bool vi_do_copy = false;
uint32_t g_uVSyncTicker = 0;
int32_t g_nInterlaceChangeCounter = -1;
VIRetraceCallback g_OldVIPostRetraceCallback = nullptr;

namespace {

constexpr uint32_t kDefaultFifoSize = 0x60000;
constexpr uint32_t kFrameBufferAlign = 32;
constexpr uint32_t kFifoAlign = 64;

// Each set adds up to 64, so switching between them leaves the brightness of the copy unchanged.
constexpr uint8_t kProgressiveVFilter[7] = {0, 0, 21, 22, 21, 0, 0};
constexpr uint8_t kInterlacedVFilter[7] = {7, 7, 12, 12, 12, 7, 7};

// Works for units that are not powers of two as well; RoundUp(645, 16) gives 656.
constexpr uint32_t RoundUp(uint32_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; }

using AlignedAlloc = void* (*)(uint32_t alignment, uint32_t size);

// Start-up buffers live for the whole run; without them there is no picture.
void* TakeBuffer(uint32_t size, uint32_t align, AlignedAlloc alloc, const char* what)
{
    // The name is pushed just around the allocation and popped before the null test, so the
    // annotations stay balanced on both paths.
    MemoryLibDebug::PushDebugAnnotation(what);
    void* buffer = alloc(align, size);
    MemoryLibDebug::PopDebugAnnotation();
    if (buffer == nullptr)
        host_arena::ExitBanksTooSmall(what, size);
    return buffer;
}

const char* ScanName(uint32_t tvMode)
{
    constexpr const char* kNames[] = {"INTERLACE", "DOUBLE-STRIKE", "PROGRESSIVE", "????"};
    return kNames[VITvModeScan(tvMode)];
}

const char* TvFormatName(uint32_t tvMode)
{
    constexpr const char* kNames[] = {"NTSC", "PAL50", "MPAL", "DEBUG", "DEBUG_PAL", "EURGB60"};
    const uint32_t format = VITvModeFormat(tvMode);
    return format < std::size(kNames) ? kNames[format] : "????";
}

// The mask drops the double-field bit, so 2 and 2 | 8 = 10 both count as 60 Hz.
bool Is60HzTiming() { return (DisplayMode & kDisplayModeTimingMask) == kDisplayMode60Hz; }

void PrintFinalSettings(const GXRenderModeObj& mode)
{
    DebugTTYPrint(tty::kSystem, "\nFinal display settings:\n");
    if (Is60HzTiming())
        DebugTTYPrint(tty::kSystem, "NTSC/EURGB60 timings (60Hz %s %s)\n", ScanName(mode.tvMode),
                      TvFormatName(mode.tvMode));
    else
        DebugTTYPrint(tty::kSystem, "PAL timings (50Hz %s %s %s)\n", ScanName(mode.tvMode), TvFormatName(mode.tvMode),
                      g_fWidescreen ? "16:9" : "4:3");
    DebugTTYPrint(tty::kSystem, "EFB: %dx%d\nXFB: %dx%d\n", mode.fbWidth, mode.efbHeight, mode.fbWidth,
                  mode.xfbHeight);
    DebugTTYPrint(tty::kSystem, "vi Origin: %d,%d\n", mode.viXOrigin, mode.viYOrigin);
    DebugTTYPrint(tty::kSystem, "vi Size: %dx%d\n\n", mode.viWidth, mode.viHeight);
}

void SetProjection(const GXRenderModeObj& mode)
{
    WiiProjectionInfo& proj = WiiRenderMode::ms_Proj;
    // Widescreen gives 2 * ceil(426.67) = 854; rounding the half up keeps the whole width even.
    proj.m_virtualWidth = g_fWidescreen ? 2.0f * std::ceil(0.5f * 4.0f * 640.0f / 3.0f) : 640.0f;
    proj.m_viScaleH = 1.0f;
    proj.m_square[0] = 0.5f * proj.m_virtualWidth;
    // The 32 spare lines are not part of the picture: an efbHeight of 512 gives a half height of
    // 240.
    proj.m_square[1] = 0.5f * static_cast<float>(mode.efbHeight - 32);
    const float width = static_cast<float>(mode.viWidth);
    if (Is60HzTiming()) {
        // A 4:3 picture 660 wide gives 330 * 29 / 33 = 290.
        proj.m_square[0] = 0.5f * width * (g_fWidescreen ? FACTOR_WIDE_NTSC : FACTOR_NARROW_NTSC);
    } else {
        proj.m_square[0] = 0.5f * width * (g_fWidescreen ? FACTOR_WIDE_PAL : FACTOR_NARROW_PAL);
        proj.m_viScaleH = kPalVerticalScale;
    }
    proj.m_square[0] = std::ceil(proj.m_square[0]);
    proj.m_square[1] = std::ceil(proj.m_square[1]);
}

void SetFrameTiming()
{
    if (Is60HzTiming()) {
        g_ftFramePeriod = 1.0f / 60.0f;
        g_ftFrameScale = 1.0f;
        g_ftFrameRate = 60.0f;
        g_yVideoFPS = 60;
    } else {
        // The scale is 60 / 50: a step of 5 per frame at 60 Hz becomes 6 here, which is 300 per
        // second either way.
        g_ftFramePeriod = 0.02f;
        g_ftFrameScale = 1.2f;
        g_ftFrameRate = 50.0f;
        g_yVideoFPS = 50;
    }
}

void SetCopyFilter(const GXRenderModeObj& mode)
{
    GXSetCopyFilter(mode.aa, mode.samplePattern, GX_TRUE, mode.vFilter);
}

} // namespace

const GXRenderModeObj* ChooseWiiRenderMode(VIScanMode scanMode, uint32_t dtvStatus, VITvFormat tvFormat,
                                           uint8_t euRgb60Mode)
{
    // Both conditions are needed: a progressive scan mode with another cable status falls through
    // to the interlaced modes.
    const bool progressive = scanMode == VI_SCAN_PROGRESSIVE && dtvStatus == 1;
    const bool palFormat = tvFormat == VI_TV_PAL || tvFormat == VI_TV_EURGB60;
    if (progressive)
        return palFormat ? &GXEurgb60Hz480Prog : &GXNtsc480Prog;
    if (!palFormat)
        return &GXNtsc480IntDf;
    // The EuRGB60 setting counts only for an interlaced PAL format; the progressive modes run at
    // 60 Hz whatever it says.
    return euRgb60Mode == 1 ? &GXEurgb60Hz480IntDf : &GXPal528IntDf;
}

uint32_t ChooseConsoleRegion(const char gameCode[4], bool timing60Hz)
{
    // Loading both sides the same way makes the comparison independent of the host's byte order,
    // and it reads four bytes only, so gameCode needs no terminator.
    const uint32_t code = LoadBE32(gameCode);
    if (code == LoadBE32("Q7KP")) {
        DebugTTYPrint(tty::kSystem, "Set region = EUROPE\n");
        return REGION_EUROPE;
    }
    if (code == LoadBE32("Q7KE")) {
        DebugTTYPrint(tty::kSystem, "Set region = AMERICA\n");
        return REGION_NORTH_AMERICA;
    }
    DebugTTYPrint(tty::kSystem, "Set region = REST OF THE WORLD\n");
    return timing60Hz ? REGION_NORTH_AMERICA : REGION_EUROPE;
}

void InitWiiRenderMode()
{
    // Read first, because the video width and the projection below depend on it.
    g_fWidescreen = SCGetAspectRatio() == kSCAspect16x9;
    DebugTTYPrint(tty::kSystem,
                  "VIGetScanMode() = %d\nVIGetTvFormat() = %d\nVIGetDTVStatus() = %d\nSCGetEuRgb60Mode() = %d\n",
                  static_cast<int>(VIGetScanMode()), static_cast<int>(VIGetTvFormat()),
                  static_cast<int>(VIGetDTVStatus()), static_cast<int>(SCGetEuRgb60Mode()));

    // A copy, since the predefined modes are shared constants and the fields are changed below.
    GXRenderModeObj mode = *ChooseWiiRenderMode(VIGetScanMode(), VIGetDTVStatus(), VIGetTvFormat(), SCGetEuRgb60Mode());

    // The line count tells the timing: the 60 Hz modes have 480 lines, the 50 Hz one has 528.
    if (mode.efbHeight == 480) {
        DisplayMode = kDisplayMode60Hz;
        WiiVerticalOverScan = 32;
    } else {
        // The 528-line mode draws 480 lines and lets the copy stretch them.
        DisplayMode = kDisplayMode50Hz;
        mode.efbHeight = 480;
        WiiVerticalOverScan = 0;
    }
    // Added after the timing is chosen, because those assignments replace the whole value.
    if (mode.xfbMode == VI_XFB_DOUBLE_FIELD)
        DisplayMode |= kDisplayModeDoubleField;

    // Needs the aspect and the timing set above. The picture is centred in 720 pixels: a width of
    // 686 starts at 17, 682 at 19 and 660 at 30.
    const uint16_t videoWidth = g_fWidescreen ? (Is60HzTiming() ? 686 : 682) : 660;
    mode.viWidth = videoWidth;
    mode.viXOrigin = static_cast<uint16_t>((720 - videoWidth) / 2);
    const bool progressive = VITvModeScan(mode.tvMode) == VI_SCAN_PROGRESSIVE;
    std::memcpy(mode.vFilter, progressive ? kProgressiveVFilter : kInterlacedVFilter, sizeof mode.vFilter);

    // Halved because the border is taken off at the top and at the bottom: 32 lines are 16 on each
    // side.
    GXAdjustForOverscan(&mode, &WiiRModeobj, 0, static_cast<uint16_t>(WiiVerticalOverScan / 2));
    // 32 spare lines below the drawable area.
    WiiRModeobj.efbHeight = static_cast<uint16_t>(WiiRModeobj.efbHeight + 32);
    // Has to follow the addition, as the blit height set in here takes the 32 lines off again: at
    // 50 Hz 480 becomes 512, and the blit height is 480.
    WiiRenderMode::SetWiiRenderMode(WiiRModeobj);

    const GXRenderModeObj& active = WiiRenderMode::ms_Info;
    PrintFinalSettings(active);
    SetProjection(active);
    // Only a real change of scan mode starts the black period; VIPostCallback counts it down, and
    // WiiVideoStartUp leaves the screen black while it runs.
    if (VITvModeScan(active.tvMode) != VIGetScanMode())
        g_nInterlaceChangeCounter = kInterlaceChangeRetraces;
    SetFrameTiming();
}

bool WiiStartUp()
{
    // InitWiiRenderMode reads the aspect ratio and the EuRGB60 setting, so nothing goes on until
    // the system settings are ready.
    while (SCCheckStatus() != kSCStatusReady) {
    }
    DVDInit();
    DVDSetAutoFatalMessaging(false);
    NANDInit(); // without a storage directory every save command fails and the game runs on
    VIInit();
    PADInit();
    // Follows VIInit, because the choice of mode asks VI for the scan mode, the format and the
    // cable status.
    InitWiiRenderMode();

    const DVDDiskID* id = DVDGetCurrentDiskID();
    // The disc's name is four characters without a terminator; the zeroed fifth byte ends the
    // string for printing.
    char gameName[5] = {};
    std::memcpy(gameName, id->gameName, 4);
    DebugTTYPrint(tty::kSystem, "Game name = \"%s\"\n", gameName);
    // Comes after InitWiiRenderMode, since an unknown game code is decided by the timing chosen
    // there.
    ConsoleRegionHash = ChooseConsoleRegion(id->gameName, Is60HzTiming());

    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    // Two bytes per pixel, with the width rounded up to 16 and one line to spare: 640 by 480 takes
    // 640 * 481 * 2 = 615680 bytes, already a multiple of 32.
    const uint32_t size = RoundUp(RoundUp(mode.fbWidth, 16) * (mode.xfbHeight + 1u) * 2u, 32);
    mem::Mem2Free(FrameBuffer1); // a second start-up (tests run several) gives the old one back
    // A probe: the allocation is made and given back once before the kept one.
    mem::Mem2Free(mem::Mem2MemAlign(kFrameBufferAlign, size));
    FrameBuffer1 = TakeBuffer(size, kFrameBufferAlign, mem::Mem2MemAlign, "External Frame Buffer");
    FrameBuffer2 = nullptr;
    // BlockClear and VIPostCallback copy into CurrentBuffer, so it must be set before either runs.
    CurrentBuffer = FrameBuffer1;

    Wii_SetupDefaultVertexFormats();
    GXSetMisc(GX_MT_XF_FLUSH, 8);
    return g_fWidescreen;
}

void WiiVideoStartUp(uint32_t fifoSize)
{
    const uint32_t size = fifoSize == 0 ? kDefaultFifoSize : fifoSize & ~31u;
    mem::Mem1Free(Fifo);
    Fifo = TakeBuffer(size, kFifoAlign, mem::Mem1MemAlign, "GX FIFO");

    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    VIConfigure(&mode);
    FifoObj = GXInit(Fifo, size);

    // GX antialiasing works only with the 16-bit colour and depth format.
    if (mode.aa != 0)
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    else
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    // BlockClear copies its lines one to one, so the scale is 1 until it is done; the mode's own
    // scale follows below.
    GXSetDispCopyYScale(1.0f);
    SetCopyFilter(mode);
    // BlockClear clears by copying, so the clear colour has to be in place before it.
    GXSetCopyClear(GXColor{0, 0, 0, 0}, GX_MAX_Z24);

    BlockClear(0, 0, 640, 528);

    // BlockClear leaves its own viewport, scissor and copy rectangles behind, so they are all set
    // again for the mode.
    const uint16_t drawableHeight = static_cast<uint16_t>(mode.efbHeight - 32);
    GXSetViewport(0.0f, 0.0f, mode.fbWidth, drawableHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, mode.fbWidth, drawableHeight);
    const auto blitHeight = static_cast<uint16_t>(WiiRenderMode::ms_uEFBHeightForBlit);
    GXSetDispCopySrc(0, 0, mode.fbWidth, blitHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    // Stretches the drawn lines over the external buffer: 480 lines onto 528 need a factor of
    // about 1.1.
    GXSetDispCopyYScale(GXGetYScaleFactor(blitHeight, mode.xfbHeight));
    SetCopyFilter(mode);
    GXSetDispCopyGamma(GX_GM_1_0);

    // Cleared before the callback goes in, so that no retrace copies until a frame has been
    // completed.
    vi_do_copy = false;
    VISetNextFrameBuffer(FrameBuffer1);
    const VIRetraceCallback previous = VISetPostRetraceCallback(VIPostCallback);
    // A repeated bring-up must not chain the callback to itself.
    g_OldVIPostRetraceCallback = previous == VIPostCallback ? nullptr : previous;

    // With a scan change pending the screen stays black, and VIPostCallback lifts it when the
    // counter runs out.
    if (g_nInterlaceChangeCounter < 0)
        VISetBlack(false);
    // VI takes new settings over at a retrace, so the flush follows all of them and the wait lets
    // them take hold before this returns.
    VIFlush();
    VIWaitForRetrace();
    if ((mode.tvMode & 1) != 0)
        VIWaitForRetrace();
}

uint32_t Wii_GetRegionCode() { return ConsoleRegionHash; }

bool WiiIsPal() { return !Is60HzTiming(); }

void BlockClear(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
    // The width is split first, then the height. Each piece fits its limit, so the recursion goes
    // at most two levels deep: with 640 by 480 buffers, a height of 528 becomes pieces of 480 and
    // 48.
    if (w > mode.fbWidth) {
        for (uint32_t done = 0; done < w; done += mode.fbWidth)
            BlockClear(x + done, y, w - done < mode.fbWidth ? w - done : mode.fbWidth, h);
        return;
    }
    if (h > mode.xfbHeight) {
        for (uint32_t done = 0; done < h; done += mode.xfbHeight)
            BlockClear(x, y + done, w, h - done < mode.xfbHeight ? h - done : mode.xfbHeight);
        return;
    }
    GXSetViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.0f,
                  1.0f);
    GXSetScissor(x, y, w, h);
    GXSetDispCopySrc(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w),
                     static_cast<uint16_t>(h));
    GXSetDispCopyDst(mode.fbWidth, static_cast<uint16_t>(h));
    // The clear happens after the copy: the first call still writes out the old contents and
    // clears the embedded buffer, and the second writes out the cleared picture.
    GXCopyDisp(CurrentBuffer, GX_TRUE);
    GXCopyDisp(CurrentBuffer, GX_TRUE);
}

void VIPostCallback(uint32_t retraceCount)
{
    // Counts every retrace, whether or not a frame is copied in it.
    ++g_uVSyncTicker;
    bool flush = false;
    if (vi_do_copy) {
        const GXRenderModeObj& mode = WiiRenderMode::ms_Info;
        DispResetCopyClear();
        GXSetDispCopyYScale(
            GXGetYScaleFactor(static_cast<uint16_t>(WiiRenderMode::ms_uEFBHeightForBlit), mode.xfbHeight));
        GXCopyDisp(CurrentBuffer, GX_TRUE);
        GXSetDispCopyYScale(1.0f);
        // The request is used up, so a frame is copied once even if several retraces pass before
        // the next one is ready.
        vi_do_copy = false;
        flush = true;
    }
    if (g_nInterlaceChangeCounter >= 0) {
        // Set to 100, the counter drops below zero on the 101st retrace, which lifts the black; it
        // then rests at -1 and this block is skipped.
        --g_nInterlaceChangeCounter;
        if (g_nInterlaceChangeCounter < 0) {
            VISetBlack(false);
            flush = true;
        }
    }
    // One flush serves both the copy and the end of the black period.
    if (flush)
        VIFlush();
    if (g_OldVIPostRetraceCallback != nullptr)
        g_OldVIPostRetraceCallback(retraceCount);
}
