#pragma once

#include <cstdint>

class Item;
class XoAL2_Noise;

// One pre-instanced sound set of an item kind: an instance of each of the
// kind's sound events, lent to one item at a time by its pool.
struct AudioItemContainer {
    static constexpr uint32_t kNumNoiseSlots = 13;

    bool m_bAllocated = false;
    Item* m_pItem = nullptr; // the holder, or null
    // One instanced sound per slot; null where the kind has no such event.
    XoAL2_Noise* m_pNoiseArray[kNumNoiseSlots] = {};
};
