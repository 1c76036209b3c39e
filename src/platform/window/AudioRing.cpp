/*
 * Keeps stereo frames in a circular array described by the oldest frame's index and a fill count,
 * both counted in frames, so array offsets are doubled. Push drops the oldest frames to make room,
 * and Pull pads with silence; one mutex covers the state of both.
 */
#include "platform/window/AudioRing.h"

#include <algorithm>
#include <cstring>

namespace host_window {

AudioRing::AudioRing(uint32_t startFill) : m_samples{}, m_startFill(std::min(startFill, kCapacity)) {}

void AudioRing::Push(const int16_t* samples, uint32_t frames)
{
    const std::lock_guard lock(m_mutex);
    if (frames > kCapacity) { // only the newest ring-full can stay
        m_counts.dropped += frames - kCapacity;
        samples += static_cast<size_t>(frames - kCapacity) * 2;
        frames = kCapacity;
    }
    if (m_fill + frames > kCapacity) {
        // With 4,000 frames queued and 500 coming, the oldest 404 go, and the ring ends exactly
        // full at 4,096.
        const uint32_t excess = m_fill + frames - kCapacity;
        m_start = (m_start + excess) % kCapacity;
        m_fill -= excess;
        m_counts.dropped += excess;
    }
    uint32_t at = (m_start + m_fill) % kCapacity;
    for (uint32_t done = 0; done < frames;) {
        // A copy stops at the array's end and goes on at 0: 200 frames from index 4,000 go as 96
        // and 104.
        const uint32_t run = std::min(frames - done, kCapacity - at);
        std::memcpy(m_samples + static_cast<size_t>(at) * 2, samples + static_cast<size_t>(done) * 2,
                    static_cast<size_t>(run) * 2 * sizeof(int16_t));
        done += run;
        at = (at + run) % kCapacity;
    }
    m_fill += frames;
}

void AudioRing::Pull(int16_t* out, uint32_t frames)
{
    const std::lock_guard lock(m_mutex);
    // The test for a non-empty ring matters when the start fill is 0.
    if (!m_playing && m_fill >= m_startFill && m_fill > 0)
        m_playing = m_playedOnce = true;
    uint32_t done = 0;
    while (m_playing && done < frames && m_fill > 0) {
        const uint32_t run = std::min({frames - done, m_fill, kCapacity - m_start});
        std::memcpy(out + static_cast<size_t>(done) * 2, m_samples + static_cast<size_t>(m_start) * 2,
                    static_cast<size_t>(run) * 2 * sizeof(int16_t));
        done += run;
        m_fill -= run;
        m_start = (m_start + run) % kCapacity;
    }
    // A pull that takes the very last frame is no underrun; playing stops only when a later one
    // falls short.
    if (done == frames)
        return;
    std::memset(out + static_cast<size_t>(done) * 2, 0, static_cast<size_t>(frames - done) * 2 * sizeof(int16_t));
    if (m_playing) {
        m_playing = false;
        ++m_counts.underruns;
    }
    if (m_playedOnce)
        m_counts.silent += frames - done;
}

AudioRing::Counts AudioRing::GetCounts() const
{
    const std::lock_guard lock(m_mutex);
    return m_counts;
}

uint32_t AudioRing::Fill() const
{
    const std::lock_guard lock(m_mutex);
    return m_fill;
}

} // namespace host_window
