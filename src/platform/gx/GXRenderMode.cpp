#include "platform/gx/GXRenderMode.h"

#include "platform/os/OSReport.h"

namespace {

// Interlaced copies blend neighbouring lines against flicker; progressive
// copies keep each line sharp. Both sum to 64 (unit gain).
constexpr uint8_t kInterlacedFilter[7] = {7, 7, 12, 12, 12, 7, 7};
constexpr uint8_t kProgressiveFilter[7] = {0, 0, 21, 22, 21, 0, 0};

// A 640-wide mode centred on the 720-pixel raster, without anti-aliasing:
// every sample at the pixel centre (6 of 12 units).
constexpr GXRenderModeObj Mode(VITvFormat format, VIScanMode scan, uint16_t lines, uint16_t yOrigin)
{
    const bool progressive = scan == VI_SCAN_PROGRESSIVE;
    GXRenderModeObj mode{};
    mode.tvMode = VI_TVMODE(format, scan);
    mode.fbWidth = 640;
    mode.efbHeight = lines;
    mode.xfbHeight = lines;
    mode.viXOrigin = (720 - 640) / 2;
    mode.viYOrigin = yOrigin;
    mode.viWidth = 640;
    mode.viHeight = lines;
    mode.xfbMode = progressive ? VI_XFB_SINGLE_FIELD : VI_XFB_DOUBLE_FIELD;
    for (auto& sample : mode.samplePattern) {
        sample[0] = 6;
        sample[1] = 6;
    }
    for (int i = 0; i < 7; ++i)
        mode.vFilter[i] = progressive ? kProgressiveFilter[i] : kInterlacedFilter[i];
    return mode;
}

} // namespace

// 480 of the 525 NTSC lines are picture; 528 of the 574 visible PAL lines are
// used, centred ((574 - 528) / 2 = 23).
constinit const GXRenderModeObj GXNtsc480IntDf = Mode(VI_TV_NTSC, VI_SCAN_INTERLACE, 480, 0);
constinit const GXRenderModeObj GXNtsc480Prog = Mode(VI_TV_NTSC, VI_SCAN_PROGRESSIVE, 480, 0);
constinit const GXRenderModeObj GXEurgb60Hz480IntDf = Mode(VI_TV_EURGB60, VI_SCAN_INTERLACE, 480, 0);
constinit const GXRenderModeObj GXEurgb60Hz480Prog = Mode(VI_TV_EURGB60, VI_SCAN_PROGRESSIVE, 480, 0);
constinit const GXRenderModeObj GXPal528IntDf = Mode(VI_TV_PAL, VI_SCAN_INTERLACE, 528, 23);

void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, uint16_t hor, uint16_t ver)
{
    OS_ASSERT(2u * hor < in->fbWidth && 2u * ver < in->efbHeight);
    const GXRenderModeObj mode = *in;
    *out = mode;
    out->fbWidth = static_cast<uint16_t>(mode.fbWidth - 2 * hor);
    out->efbHeight = static_cast<uint16_t>(mode.efbHeight - 2 * ver);
    // The external buffer loses lines in proportion: all of them when it holds
    // a whole frame, half when it holds one field.
    out->xfbHeight = static_cast<uint16_t>(mode.xfbHeight - 2 * ver * mode.xfbHeight / mode.efbHeight);
    out->viXOrigin = static_cast<uint16_t>(mode.viXOrigin + hor);
    out->viYOrigin = static_cast<uint16_t>(mode.viYOrigin + ver);
    out->viWidth = static_cast<uint16_t>(mode.viWidth - 2 * hor);
    out->viHeight = static_cast<uint16_t>(mode.viHeight - 2 * ver);
}
