/*
 * Holds 16-bit sound in one ring a channel, with one m_first and m_size for all the rings, so the
 * channels cannot drift apart. Write converts and appends behind the waiting samples, and Read
 * takes from m_first on.
 */
#include "platform/movie/MoviePcmQueue.h"

#include "platform/os/OSReport.h"

namespace {

// A decoded sample (full scale at +-1) as a 16-bit one, clipped.
int16_t ToMovieSample(float value)
{
    const float scaled = value * 32767.0f;
    // Clipped before the cast, as a float outside the 16-bit range has no defined conversion. 1.5
    // gives 32767, and -1.0 gives -32767.
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(scaled);
}

} // namespace

void MoviePcmQueue::Attach(int16_t* memory, uint32_t channels, uint32_t capacity)
{
    OS_ASSERT(memory != nullptr && channels >= 1 && channels <= kMaxChannels && capacity > 0);
    for (uint32_t c = 0; c < channels; ++c)
        m_ring[c] = memory + c * capacity;
    m_channels = channels;
    m_capacity = capacity;
    Clear();
}

void MoviePcmQueue::Detach() { *this = MoviePcmQueue(); }

void MoviePcmQueue::Write(const float* const* channels, uint32_t at, uint32_t count)
{
    OS_ASSERT(count <= Room());
    uint32_t slot = (m_first + m_size) % m_capacity;
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t c = 0; c < m_channels; ++c)
            m_ring[c][slot] = channels != nullptr ? ToMovieSample(channels[c][at + i]) : 0;
        slot = slot + 1 == m_capacity ? 0 : slot + 1;
    }
    m_size += count;
}

uint32_t MoviePcmQueue::Read(int16_t* const* out, uint32_t count)
{
    // Asking for more than waits is no error: with 100 waiting, a call for 256 moves 100 and
    // returns 100, leaving the rest of `out` untouched.
    const uint32_t n = count < m_size ? count : m_size;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t c = 0; c < m_channels; ++c)
            out[c][i] = m_ring[c][m_first];
        m_first = m_first + 1 == m_capacity ? 0 : m_first + 1;
    }
    m_size -= n;
    return n;
}
