#pragma once

#include <cstddef>
#include <cstdint>

// The external frame buffer's pixel layout, which display copies write and
// the video interface scans out: each pair of pixels as four bytes Y0 U Y1 V
// (luma per pixel, the pair's chroma shared, studio range).
namespace host_vi {

inline constexpr uint32_t kXfbPixelBytes = 2;

// `width` pixels (0xRRGGBBAA; alpha is not kept) into a line at `out`; an odd
// last pixel is paired with itself.
void XfbEncodeLine(const uint32_t* rgba, uint32_t width, uint8_t* out);
// A line of `width` pixels back to RGB, three bytes a pixel.
void XfbDecodeLine(const uint8_t* in, uint32_t width, uint8_t* rgb);
// The same as 0x00RRGGBB words, as a window's surface takes them.
void XfbDecodeLineXrgb(const uint8_t* in, uint32_t width, uint32_t* xrgb);

} // namespace host_vi
