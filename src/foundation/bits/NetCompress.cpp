#include "foundation/bits/NetCompress.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/ConsoleArithmetic.h"

namespace {

// 2^bits - 1, for 1..32 bits.
uint32_t MaxCode(uint32_t bits)
{
    KART_ASSERT(bits >= 1 && bits <= 32);
    return ShiftLeft32(1u, bits) - 1u;
}

} // namespace

uint32_t NetFloatCompress(uint32_t bits, float value, float min, float max)
{
    const uint32_t m = MaxCode(bits);
    if (value <= min)
        return 0;
    const float q = (value - min) / (max - min) * static_cast<float>(m) + 0.5f;
    if (q >= static_cast<float>(m))
        return m;
    return FloatToU32(q);
}

float NetFloatDecompress(uint32_t bits, uint32_t code, float min, float max)
{
    const float step = (max - min) / static_cast<float>(MaxCode(bits));
    // Fused, as the console computed it: the top code of 6 bits over -1..1
    // gives 1.0000001, not 1, and every console must agree on that.
    return std::fma(static_cast<float>(code), step, min);
}
