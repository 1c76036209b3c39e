/*
 * Evaluates nine harmonic coefficients per colour channel into the light for a direction, as three
 * floats or as one packed colour word.
 */
#include "engine/light/KoSHSample.h"

#include "platform/ConsoleArithmetic.h"

namespace {

// The irradiance-map constants of second-order harmonics.
constexpr float c1 = 0.429043f;
constexpr float c1x2 = 0.858086f;
constexpr float c2x2 = 1.02333f;
constexpr float c3 = 0.743125f;
constexpr float c4 = 0.886227f;
constexpr float c5 = 0.247708f;

// Indices into one channel of m_fCoeffs; reordering them without the data would pair coefficients
// with the wrong terms.
enum { L00, L1m1, L10, L11, L2m2, L2m1, L20, L21, L22 };

float Irradiance(const float* L, float x, float y, float z)
{
    // With L00 = 1 and the rest 0, the result is 0.886227 whatever the direction. Nothing here
    // normalises x, y and z, so the caller must pass a unit vector.
    float e = c1 * L[L22] * (x * x - y * y) + c3 * L[L20] * z * z + c4 * L[L00] - c5 * L[L20] +
              c1x2 * (L[L2m2] * x * y + L[L21] * x * z + L[L2m1] * y * z) + c2x2 * (L[L11] * x + L[L1m1] * y + L[L10] * z);
    if (e > 1.0f)
        e = 1.0f;
    if (e <= 0.0f)
        e = 0.0f;
    return e;
}

} // namespace

void KoSHSample::Clear()
{
    for (auto& channel : m_fCoeffs)
        for (float& c : channel)
            c = 0.0f;
}

void KoSHSample::Evaluate(const KoVector3& n, KoVector3& rgb) const
{
    rgb.x = Irradiance(m_fCoeffs[0], n.x, n.y, n.z);
    rgb.y = Irradiance(m_fCoeffs[1], n.x, n.y, n.z);
    rgb.z = Irradiance(m_fCoeffs[2], n.x, n.y, n.z);
}

unsigned long KoSHSample::Evaluate(const KoVector3& n) const
{
    KoVector3 rgb;
    Evaluate(n, rgb);
    const auto byte = [](float v) { return static_cast<unsigned long>(FloatToU32(v * 255.0f)); };
    // The clamp in Irradiance keeps v * 255 between 0 and 255, so no channel spills into its
    // neighbour's byte. A cleared sample gives 0x000000FF.
    return byte(rgb.x) << 24 | byte(rgb.y) << 16 | byte(rgb.z) << 8 | 0xFF;
}
