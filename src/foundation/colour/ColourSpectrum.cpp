/*
 * Turns a value into a colour by blending linearly between two neighbouring key colours, then
 * packs the channels as bytes.
 */
#include "foundation/colour/ColourSpectrum.h"

#include "platform/ConsoleArithmetic.h"

namespace {

struct Rgb {
    float r, g, b;
};

// The ramp's key colours, a quarter apart.
constexpr Rgb kKeys[] = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};

// NaN clamps to 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

uint32_t Channel(float v)
{
    const int32_t c = FloatToS32(255.0f * v);
    return static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

} // namespace

uint32_t ColourSpectrumBGR(float value)
{
    const float v = Clamp01(value);
    // A boundary belongs to the lower segment, so segment + 1 stays inside kKeys. 0.6 gives
    // segment 2 and f = 0.4: red 0.4, green 1, blue 0.
    const int segment = v <= 0.25f ? 0 : v <= 0.5f ? 1 : v <= 0.75f ? 2 : 3;
    const float f = Clamp01(4.0f * (v - 0.25f * static_cast<float>(segment)));
    const Rgb& a = kKeys[segment];
    const Rgb& b = kKeys[segment + 1];
    const uint32_t red = Channel((1.0f - f) * a.r + f * b.r);
    const uint32_t green = Channel((1.0f - f) * a.g + f * b.g);
    const uint32_t blue = Channel((1.0f - f) * a.b + f * b.b);
    return red << 24 | green << 16 | blue << 8 | 0xFFu;
}
