#include "platform/vi/VIXfb.h"

namespace host_vi {

namespace {

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Integer BT.601 conversions, rounded to nearest.
int Luma(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
int BlueDifference(int r, int g, int b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
int RedDifference(int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

} // namespace

void XfbEncodeLine(const uint32_t* rgba, uint32_t width, uint8_t* out)
{
    for (uint32_t x = 0; x < width; x += 2) {
        const uint32_t p0 = rgba[x];
        const uint32_t p1 = x + 1 < width ? rgba[x + 1] : p0;
        const int r0 = static_cast<int>(p0 >> 24), g0 = static_cast<int>((p0 >> 16) & 0xFF),
                  b0 = static_cast<int>((p0 >> 8) & 0xFF);
        const int r1 = static_cast<int>(p1 >> 24), g1 = static_cast<int>((p1 >> 16) & 0xFF),
                  b1 = static_cast<int>((p1 >> 8) & 0xFF);
        const int r = (r0 + r1 + 1) / 2, g = (g0 + g1 + 1) / 2, b = (b0 + b1 + 1) / 2;
        uint8_t* pair = out + x * kXfbPixelBytes;
        pair[0] = static_cast<uint8_t>(Luma(r0, g0, b0));
        pair[1] = static_cast<uint8_t>(BlueDifference(r, g, b));
        pair[2] = static_cast<uint8_t>(Luma(r1, g1, b1));
        pair[3] = static_cast<uint8_t>(RedDifference(r, g, b));
    }
}

void XfbDecodeLine(const uint8_t* in, uint32_t width, uint8_t* rgb)
{
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* pair = in + (x & ~1u) * kXfbPixelBytes;
        const int c = (x % 2 == 0 ? pair[0] : pair[2]) - 16;
        const int d = pair[1] - 128;
        const int e = pair[3] - 128;
        rgb[3 * x] = static_cast<uint8_t>(Clamp255((298 * c + 409 * e + 128) >> 8));
        rgb[3 * x + 1] = static_cast<uint8_t>(Clamp255((298 * c - 100 * d - 208 * e + 128) >> 8));
        rgb[3 * x + 2] = static_cast<uint8_t>(Clamp255((298 * c + 516 * d + 128) >> 8));
    }
}

} // namespace host_vi
