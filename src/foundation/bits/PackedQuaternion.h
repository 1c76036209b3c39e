#pragma once

#include <cstdint>

#include "foundation/bits/NetCompress.h"
#include "foundation/bits/PackedUnitValue.h"
#include "foundation/maths/KoQuaternion.h"

// A unit quaternion in Bits bits (NetQuaternionCompress4); unpacked form x, y,
// z, w. Method names the compressor (4) and the last parameter is true in
// every instance; neither changes anything.
template <uint32_t Bits, uint32_t Method, bool Reserved>
class PackedQuaternion
    : public PackedUnitValue<KoQuaternion, Bits, 4, NetQuaternionCompress4, NetQuaternionDecompress4> {
    static_assert(Method == 4, "the quaternion compressor of the fourth kind");
};
