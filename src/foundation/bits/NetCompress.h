#pragma once

#include <cstdint>

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "foundation/maths/KoVector4.h"

// Quantisers for values sent between consoles. Codes are plain unsigned
// integers; the caller writes them with as many bits as it asked for. Every
// console must decode a code to the same float, so all arithmetic is single
// precision in the order written.

// Linear code of `bits` bits (1..32) for a value in [min, max]: values at or
// below min give 0, values at or above max give 2^bits - 1, NaN gives 0.
uint32_t NetFloatCompress(uint32_t bits, float value, float min, float max);
// min + code * (max - min) / (2^bits - 1).
float NetFloatDecompress(uint32_t bits, uint32_t code, float min, float max);

// Unit vector in `bits` bits (6..32), least significant bit first:
//
//   bits 2-0   order: which components are largest, middle, smallest (0-5)
//   bit  3     the largest is negative
//   next Bm    the middle, companded over +-1/sqrt(2)
//   next Bs    the smallest, companded over a bound derived from the middle
//
// Bm = Bs = (bits - 4) / 2 for even bits; Bm = (bits - 3) / 2 and Bs =
// (bits - 5) / 2 for odd. The largest is rebuilt from the other two.
void Net3DVectorCompress2(uint32_t bits, const KoVector3& in, uint32_t* out);
// Any code decodes to a finite vector of unit length (pad 0).
void Net3DVectorDecompress2(uint32_t bits, uint32_t code, KoVector3* out);

// Unit quaternion in `bits` bits (11..32), n = (bits - 5) / 3:
//
//   bits 0 .. n           the second largest, n + 1 bits, over +-1/sqrt(2)
//   bits n+1 .. 2n        the third, n bits, bound from the second
//   bits 2n+1 .. 3n-1     the smallest, n - 1 bits, bound from both
//   bits bits-5 .. bits-1 order (0-23)
//
// The largest is sent positive (q and -q are the same rotation) and rebuilt
// from the other three.
void NetQuaternionCompress4(uint32_t bits, const KoQuaternion& in, uint32_t* out);
// Any code decodes to a finite quaternion of unit length.
void NetQuaternionDecompress4(uint32_t bits, uint32_t code, KoQuaternion* out);

// The first of the 24 component orders (see NetCompress.cpp) whose
// magnitudes run largest >= second >= third >= smallest; writes the four
// components, with their signs, in that order.
uint32_t Get4DVectorOrder(const KoVector4& v, float* largest, float* second, float* third, float* smallest);
// Puts the four values back into the components that `order` names; orders
// above 23 are read as 23.
void Set4DVectorOrder(uint32_t order, float largest, float second, float third, float smallest, KoVector4* out);
