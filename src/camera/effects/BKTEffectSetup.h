#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/VornHash.h"

// The plain description an effect is built from: which group of which
// forest, on which branch of its parent. Owners fill it from their tuning
// sheets and reset it to the defaults when they clean up. Copied by value.
struct BKTEffectSetup {
    static constexpr uint32_t kNotSetUp = 0xDEADBEEF;
    static constexpr uint32_t kDebugNameSize = 128;
    static constexpr const char* kDefaultName = "EFFECT SETUP NOT SETUP";
    // The parent branch hash that means "not attached to a branch".
    static constexpr uint32_t kNoBranch = Hash("invalid");

    BKTEffectSetup() { SetDebugName(kDefaultName); }

    // Copies `name` bounded; a longer name is cut (true when it was).
    bool SetDebugName(const char* name)
    {
        const size_t length = std::strlen(name);
        const size_t kept = length < kDebugNameSize ? length : kDebugNameSize - 1;
        std::memcpy(m_debugName, name, kept);
        m_debugName[kept] = '\0';
        return kept != length;
    }
    void Reset() { *this = BKTEffectSetup(); }

    uint32_t m_uEffectType = kNotSetUp;        // the racer events pick the parent model by it
    uint32_t m_uEffectForestHash = kNotSetUp;
    uint32_t m_uEffectGroupHash = kNotSetUp;
    uint32_t m_uParentBranchHash = kNotSetUp;
    char m_debugName[kDebugNameSize];
};
static_assert(sizeof(BKTEffectSetup) == 144);
