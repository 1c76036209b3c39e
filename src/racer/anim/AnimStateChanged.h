#pragma once

#include <cstdint>

// What the animation states controller tells a racer of each change of its
// states: which report (flags), the base states concerned and, for a node's
// new choice, the animation chosen. It lives only during the call.
struct AnimStateChanged {
    static constexpr uint32_t kEnded = 0x1;          // reached its end or faded out
    static constexpr uint32_t kChoiceChanged = 0x2;  // a node chose anew this step
    static constexpr uint32_t kPlayingToEnd = 0x4;   // still playing under a play-to-end request
    static constexpr uint32_t kStateChanged = 0x8;   // the shown base state changed or a transition began
    static constexpr uint32_t kEndedEarly = 0x10;    // with kEnded: faded out before its clip's last frame

    uint32_t m_uFlags = 0;
    uint32_t m_uFromState = 0;
    uint32_t m_uToState = 0;
    uint32_t m_uAnimationId = 0;
};
