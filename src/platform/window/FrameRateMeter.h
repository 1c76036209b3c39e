#pragma once

#include <cstdint>

// Frames shown per second of wall time, measured over about a second at a
// time, for the window's title.
namespace host_window {

class FrameRateMeter {
public:
    static constexpr int64_t kPeriodNs = 1000000000;

    // A frame was shown at host time `nowNs`. True when a period has ended
    // and Rate() has a new value.
    bool Frame(int64_t nowNs);
    double Rate() const { return m_rate; }

private:
    bool m_started = false;
    int64_t m_periodStartNs = 0;
    uint32_t m_frames = 0;
    double m_rate = 0.0;
};

} // namespace host_window
