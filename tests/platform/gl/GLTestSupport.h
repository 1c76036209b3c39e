#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/FrameWriter.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXRenderer.h"

// The gl back end for tests that draw: one context and renderer for the
// whole program, installed into the graphics module for the test's length.
namespace gl_test {

inline host_gl::GLRenderer& Renderer()
{
    static host_gl::GLRenderer renderer;
    static const bool started = [] {
        char error[256] = "";
        const bool ok = host_gl::CreateContext(error, sizeof error) && renderer.Start(error, sizeof error);
        if (!ok)
            ADD_FAILURE() << "the gl back end did not start: " << error;
        return ok;
    }();
    (void)started;
    return renderer;
}

// Installs the renderer from construction to destruction.
struct Installed {
    Installed() { host_gx::SetRenderer(&Renderer()); }
    ~Installed() { host_gx::SetRenderer(nullptr); }
};

// The frame buffer's top-left `width` x `height` to `colour` at the farthest
// depth, through a clearing display copy into a buffer of its own.
inline void ClearFrame(GXColor colour, uint16_t width, uint16_t height)
{
    const std::unique_ptr<uint8_t[]> xfb(new uint8_t[size_t{width} * height * 2 + 32]);
    GXSetCopyClear(colour, GX_MAX_Z24);
    GXSetDispCopySrc(0, 0, width, height);
    GXSetDispCopyDst(width, height);
    GXCopyDisp(xfb.get() + (32 - reinterpret_cast<uintptr_t>(xfb.get()) % 32) % 32, GX_TRUE);
}

struct Rgba {
    uint8_t r, g, b, a;
};

// The frame buffer's pixel as the processor reads it, alpha as stored.
inline Rgba Pixel(uint16_t x, uint16_t y)
{
    GXPokeAlphaRead(GX_READ_NONE);
    uint32_t argb = 0;
    GXPeekARGB(x, y, &argb);
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
            static_cast<uint8_t>(argb >> 24)};
}

// The rectangle's pixels as RGB rows, `scale`-th pixels only (box-averaged),
// for pictures kept small.
inline std::vector<uint8_t> Picture(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint16_t scale)
{
    std::vector<uint8_t> rgb;
    for (uint16_t y = 0; y < height / scale; ++y)
        for (uint16_t x = 0; x < width / scale; ++x) {
            uint32_t sum[3] = {};
            for (uint16_t dy = 0; dy < scale; ++dy)
                for (uint16_t dx = 0; dx < scale; ++dx) {
                    const Rgba p = Pixel(static_cast<uint16_t>(left + x * scale + dx),
                                         static_cast<uint16_t>(top + y * scale + dy));
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b;
                }
            for (uint32_t c : sum)
                rgb.push_back(static_cast<uint8_t>(c / (scale * scale)));
        }
    return rgb;
}

inline bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    width = image.width;
    height = image.height;
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Compares `rgb` with the golden picture at `path`: every channel within
// `tolerance`, and at most `outliers` pixels past it (edges that a driver
// may rasterise a pixel apart). With KART_UPDATE_GOLDENS=1 in the
// environment the golden is written instead, to be looked at before it is
// committed.
inline void ExpectMatchesGolden(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height,
                                const std::string& path, int tolerance, uint32_t outliers)
{
    if (const char* update = std::getenv("KART_UPDATE_GOLDENS"); update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(host_gl::WritePng(path.c_str(), rgb.data(), width, height)) << path;
        return;
    }
    std::vector<uint8_t> golden;
    uint32_t goldenWidth = 0, goldenHeight = 0;
    ASSERT_TRUE(ReadPng(path, golden, goldenWidth, goldenHeight)) << "no golden picture at " << path;
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    uint32_t off = 0;
    int worst = 0;
    for (size_t p = 0; p < size_t{width} * height; ++p) {
        int diff = 0;
        for (int c = 0; c < 3; ++c)
            diff = std::max(diff, std::abs(int{rgb[3 * p + c]} - int{golden[3 * p + c]}));
        worst = std::max(worst, diff);
        off += diff > tolerance ? 1 : 0;
    }
    EXPECT_LE(off, outliers) << off << " pixels differ from " << path << " by more than " << tolerance
                             << " (worst " << worst << ")";
}

// The frame buffer's top-left `width` x `height`, reduced `scale` times, against
// the golden picture at `path` (ExpectMatchesGolden).
inline void ExpectFrameMatchesGolden(uint16_t width, uint16_t height, uint16_t scale, const std::string& path,
                                     int tolerance, uint32_t outliers)
{
    ExpectMatchesGolden(Picture(0, 0, width, height, scale), width / scale, height / scale, path, tolerance, outliers);
}

} // namespace gl_test
