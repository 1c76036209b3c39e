#pragma once

#include <cstdint>

#include "racer/anim/AAE_Loader.h"

class Item;

// An item's animation sounds: the frames its animation passes start and
// stop the item's sound slots (not sounds of their own), at the place the
// animation gives.
class AnimAudioData_Item : public AnimAudioData {
public:
    // An entry with this flag is skipped.
    static constexpr uint32_t kSkipEntryFlag = 2;

    // The entries (not copied), the model and branch hashes of `source`,
    // serving `item`.
    AnimAudioData_Item(const AnimAudioData& source, Item* item);

    // The sound actions of the entries of clip `animHash` whose frame lies
    // in [start, end] (wrapping past `length` when start > end).
    void Process(uint32_t animHash, float start, float end, float length) const override;

    Item* m_ParentItem;
};
