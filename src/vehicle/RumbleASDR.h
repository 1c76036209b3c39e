#pragma once

#include <cstdint>

// A rumble envelope; the caller owns it and keeps it alive while it plays.
// Times are in logic steps.
struct RumbleASDR {
    uint32_t m_uAttack;
    uint32_t m_uSustain;
    uint32_t m_uDecay;
    float m_fVolume;
    uint32_t m_uLoopCount; // times the sustain plays; kRumbleLoopForever: for ever
};

inline constexpr uint32_t kRumbleLoopForever = 0xFFFFFFFFu;
