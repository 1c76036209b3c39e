#pragma once

#include <cstdint>

// The presses and releases of up to 32 keys or buttons between two reads of
// the game, kept in order: a key tapped faster than the game reads its
// controllers still shows held for one read, and a key let go and pressed
// again shows its release before the new press. Each change waits until the
// game has read the one before it at a frame of its own; a slow key's change
// waits for two such frames (the console takes HOME only when it is held
// over two samples).
namespace host_window {

class PressLatch {
public:
    explicit PressLatch(uint32_t slowKeys = 0) : m_slow(slowKeys) {}

    // Key `key` (0 .. 31) went down or up; the same change twice is one.
    void Change(int key, bool down);
    // Lets go of every key.
    void ReleaseAll();
    // The keys held in the next frame; `read`: the game has read the frame
    // shown last.
    uint32_t Next(bool read);

private:
    // A key changed more often than this between reads keeps its last state
    // and forgets the taps in between, two at a time.
    static constexpr uint8_t kMaxPending = 8;
    static constexpr uint8_t kSlowReads = 2;

    uint32_t m_slow;
    uint32_t m_shown = 0;
    uint8_t m_pending[32] = {}; // changes not yet shown
    uint8_t m_waits[32] = {};   // frames the game must still read before the key's next change shows
};

} // namespace host_window
