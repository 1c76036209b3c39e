#pragma once

#include <cstdint>

// A count of logic frames against a duration; the race flow keeps its race
// clock and its event clock in these. Up once the count reaches the
// duration, so a duration of 0 is up at once.
struct EventTimer {
    uint32_t m_uInitialDuration = 0;
    uint32_t m_uTime = 0; // frames elapsed
    uint32_t m_uDuration = 0;

    // Runs `frames` from now: both durations set, nothing elapsed.
    void Arm(uint32_t frames)
    {
        m_uInitialDuration = frames;
        m_uTime = 0;
        m_uDuration = frames;
    }
    bool IsUp() const { return m_uTime >= m_uDuration; }
    // Frames left; 0 once up, whatever the two values.
    uint32_t Remaining() const { return m_uTime >= m_uDuration ? 0 : m_uDuration - m_uTime; }
};
