#pragma once

#include <cstdint>

// Decoded sound waiting for the sound output: one ring of 16-bit samples a
// channel, in memory the caller gives. Not locked: the player guards it.
class MoviePcmQueue {
public:
    static constexpr uint32_t kMaxChannels = 6;

    static uint32_t BytesFor(uint32_t channels, uint32_t capacity) { return channels * capacity * 2; }

    // Takes `memory` (BytesFor bytes) for `channels` (1 to kMaxChannels)
    // rings of `capacity` samples, empty.
    void Attach(int16_t* memory, uint32_t channels, uint32_t capacity);
    void Detach();
    bool IsAttached() const { return m_capacity != 0; }

    uint32_t Channels() const { return m_channels; }
    uint32_t Size() const { return m_size; }
    uint32_t Room() const { return m_capacity - m_size; }
    // Appends `count` (at most Room) samples of every channel from
    // `channels[c][at + i]`; a null `channels` appends silence.
    void Write(const float* const* channels, uint32_t at, uint32_t count);
    // Moves up to `count` samples of every channel into `out[c]`; how many.
    uint32_t Read(int16_t* const* out, uint32_t count);
    void Clear() { m_first = m_size = 0; }

private:
    int16_t* m_ring[kMaxChannels] = {};
    uint32_t m_channels = 0;
    uint32_t m_capacity = 0;
    uint32_t m_first = 0;
    uint32_t m_size = 0;
};
