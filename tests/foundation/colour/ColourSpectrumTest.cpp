/*
 * Pins ColourSpectrumBGR to exact 32-bit results at the corner colours, between them, outside 0 to
 * 1 and for NaN.
 */
#include "foundation/colour/ColourSpectrum.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ColourSpectrum, Ramp)
{
    // 0.1 lies 0.4 of the way from blue to cyan: 0.4 * 255 = 102 = 0x66.
    struct { float value; uint32_t colour; } cases[] = {
        {-1.0f, 0x0000ffffu}, {0.0f, 0x0000ffffu},  // blue
        {0.1f, 0x0066ffffu},
        {0.25f, 0x00ffffffu},                        // cyan
        {0.375f, 0x00ff7fffu},
        {0.5f, 0x00ff00ffu},                         // green
        {0.75f, 0xffff00ffu},                        // yellow
        {0.8f, 0xffcb00ffu},
        {1.0f, 0xff0000ffu}, {2.0f, 0xff0000ffu},   // red
        {std::numeric_limits<float>::quiet_NaN(), 0x0000ffffu},
    };
    for (auto c : cases)
        EXPECT_EQ(ColourSpectrumBGR(c.value), c.colour) << c.value;
}

} // namespace
