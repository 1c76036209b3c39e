#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"

// The irradiance at one point as second-order spherical harmonics: nine
// coefficients per channel (L00, L1-1, L10, L11, L2-2, L2-1, L20, L21, L22),
// red first, then green, then blue.
class KoSHSample {
public:
    static constexpr int kChannels = 3;
    static constexpr int kCoeffs = 9;

    KoSHSample() { Clear(); }
    void Clear();

    // Red, green and blue light arriving from unit direction `n`, each
    // clamped to [0, 1], into x, y and z.
    void Evaluate(const KoVector3& n, KoVector3& rgb) const;
    // The same as a colour word 0xRRGGBBAA with alpha 0xFF.
    unsigned long Evaluate(const KoVector3& n) const;

    float m_fCoeffs[kChannels][kCoeffs];
};
