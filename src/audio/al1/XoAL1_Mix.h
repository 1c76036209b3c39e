#pragma once

#include <cstdint>

#include "audio/al1/XoAL1_Item.h"

// One group's level in a mix preset: named by the group's name hash.
class XoAL1_Mix : public XoAL1_Item {
public:
    explicit XoAL1_Mix(uint32_t groupHash);

    // Takes the other's fade time and level (not its name).
    XoAL1_Mix& operator=(const XoAL1_Mix& other);
    uint32_t Update(uint32_t /*elapsedMs*/) override { return 0; }

    uint32_t m_tFade = 0; // ms; kept, not used when applying
    uint16_t m_nVolume = 0;
};
