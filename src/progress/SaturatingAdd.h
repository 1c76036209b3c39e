#pragma once

#include <cstdint>
#include <limits>

// Profile totals and counters stop at the largest value instead of wrapping
// to a small one: a wrapped total would look like lost progress in the save.
constexpr uint32_t SaturatingAdd(uint32_t total, uint32_t amount)
{
    return amount > std::numeric_limits<uint32_t>::max() - total ? std::numeric_limits<uint32_t>::max()
                                                                  : total + amount;
}

// One more of a profile counter, kept at the largest value once there.
constexpr void CountOne(uint32_t& counter) { counter = SaturatingAdd(counter, 1); }
