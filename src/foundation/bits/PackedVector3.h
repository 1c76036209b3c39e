#pragma once

#include <cstdint>

#include "foundation/bits/NetCompress.h"
#include "foundation/bits/PackedUnitValue.h"
#include "foundation/maths/KoVector3.h"

// A unit direction in Bits bits (Net3DVectorCompress2); unpacked form x, y, z.
// Method names the compressor (2) and the last parameter is true in every
// instance; neither changes anything.
template <uint32_t Bits, uint32_t Method, bool Reserved>
class PackedVector3
    : public PackedUnitValue<KoVector3, Bits, 3, Net3DVectorCompress2, Net3DVectorDecompress2> {
    static_assert(Method == 2, "the vector compressor of the second kind");
};
