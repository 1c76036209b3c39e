#pragma once

#include <cstdint>

// Bytes per second over the last few seconds, for the bandwidth read-outs.
// Index 0 of the counts is the second under way, 1-4 the four complete
// seconds before it, newest first.
class NetUsageTracker {
public:
    using Clock = uint32_t (*)(); // milliseconds, wrapping at 2^32

    // The console clock in milliseconds unless another clock is given.
    explicit NetUsageTracker(Clock clock = nullptr);

    // Counts `bytes` in the second under way.
    void add_packet(int bytes);
    // Kilobits (of 1,024 bits) per second over the last `seconds` complete
    // seconds, at most 4; 0 for fewer than 1 second.
    float usage_kbps(int seconds);

private:
    static constexpr int kSeconds = 5;

    // Moves the counts one second older for each second begun since.
    void RollForward();

    int32_t mBytesSent[kSeconds] = {};
    uint32_t mLastShiftTime = 0;
    Clock m_Clock;
};

// Fed by the socket layer: each datagram's length plus 38 bytes of headers.
extern NetUsageTracker gNetUsageUpstream;
extern NetUsageTracker gNetUsageDownstream;
