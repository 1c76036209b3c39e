#pragma once

#include <cstdint>

// Quantisers for values sent between consoles. Codes are plain unsigned
// integers; the caller writes them with as many bits as it asked for. Every
// console must decode a code to the same float, so all arithmetic is single
// precision in the order written.

// Linear code of `bits` bits (1..32) for a value in [min, max]: values at or
// below min give 0, values at or above max give 2^bits - 1, NaN gives 0.
uint32_t NetFloatCompress(uint32_t bits, float value, float min, float max);
// min + code * (max - min) / (2^bits - 1).
float NetFloatDecompress(uint32_t bits, uint32_t code, float min, float max);
