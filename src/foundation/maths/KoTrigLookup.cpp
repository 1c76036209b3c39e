#include "foundation/maths/KoTrigLookup.h"

#include "foundation/maths/KoPreciseTrig.h"

namespace {

constexpr float kPix2 = std::bit_cast<float>(0x40c90fdbu);

// The angle in single precision, the cosine in double, rounded to float. The
// divisor is 16383, so the last entry is a full turn again.
constexpr std::array<float, kCosTableSize> BuildCosTable()
{
    std::array<float, kCosTableSize> table{};
    for (uint32_t i = 0; i < kCosTableSize; ++i) {
        const float angle = (kPix2 * static_cast<float>(i)) / 16383.0f;
        table[i] = static_cast<float>(KoPreciseCos(angle));
    }
    // The sampled cosine never lands on its zeros: make the first entry after
    // each sign change exactly 0, so quarter turns give exact axes. In
    // increasing order, so a new zero never makes its neighbour a candidate.
    for (uint32_t i = 1; i + 1 < kCosTableSize; ++i) {
        const float before = table[i - 1], here = table[i], after = table[i + 1];
        if ((before < 0.0f && here > 0.0f && after > 0.0f) || (before > 0.0f && here < 0.0f && after < 0.0f))
            table[i] = 0.0f;
    }
    return table;
}

constexpr std::array<float, kAcosTableSize> BuildAcosTable()
{
    std::array<float, kAcosTableSize> table{};
    for (uint32_t i = 0; i < kAcosTableSize; ++i) {
        const float x = -1.0f + (2.0f * static_cast<float>(i)) / 4096.0f;
        table[i] = static_cast<float>(KoPreciseAcos(x));
    }
    return table;
}

} // namespace

constinit const std::array<float, kCosTableSize> cosTbl = BuildCosTable();
constinit const std::array<float, kAcosTableSize> acosTbl = BuildAcosTable();

bool g_bWiiTrigLookupsInitialised = false;

void InitWiiTrigLookups()
{
    g_bWiiTrigLookupsInitialised = true;
}
