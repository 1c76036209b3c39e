#include "platform/gx/GXFrameBuffer.h"

namespace {

constexpr uint32_t kEfbPixels = uint32_t{GX_EFB_MAX_WIDTH} * GX_EFB_MAX_HEIGHT;

constinit uint32_t s_colour[kEfbPixels] = {};
constinit uint32_t s_depth[kEfbPixels] = {};

} // namespace

namespace host_gx::efb {

void Clear(const Rect& area, uint32_t colour, uint32_t z)
{
    for (uint32_t y = area.top; y < area.top + area.height; ++y)
        for (uint32_t x = area.left; x < area.left + area.width; ++x) {
            s_colour[y * GX_EFB_MAX_WIDTH + x] = colour;
            s_depth[y * GX_EFB_MAX_WIDTH + x] = z;
        }
}

Pixel Read(uint32_t x, uint32_t y)
{
    const uint32_t at = y * GX_EFB_MAX_WIDTH + x;
    return {s_colour[at], s_depth[at]};
}

void ReadRow(uint32_t x, uint32_t y, uint32_t count, Pixel* out)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Read(x + i, y);
}

} // namespace host_gx::efb
