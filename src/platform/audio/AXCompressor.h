#pragma once

#include <algorithm>
#include <cstdint>

namespace host_ax {

// The mixer's compressor: keeps the summed main output from the clamp at
// full scale by lowering its gain smoothly where a peak would pass the
// threshold, rather than cutting each sample off. The gain comes down over
// the samples before a peak (as far back as the frame allows) and goes back
// up slowly after; the two channels share it, so the stereo image stays.
// Output that never nears the threshold passes untouched.
class Compressor {
public:
    // Samples past this magnitude are brought down to it (-1 dBFS).
    static constexpr int32_t kThreshold = 29204;
    // The gain's steps per sample: down to half in 32 samples (1 ms at
    // 32 kHz), back up from half in 1600 (50 ms).
    static constexpr float kAttackStep = 1.0f / 64.0f;
    static constexpr float kReleaseStep = 1.0f / 3200.0f;
    static constexpr uint32_t kMaxFrame = 256;

    // One frame of `count` (at most kMaxFrame) stereo samples, in place.
    void Apply(int32_t* left, int32_t* right, uint32_t count);
    // `count` samples of silence: the gain goes on back up.
    void Rest(uint32_t count) { m_gain = std::min(1.0f, m_gain + static_cast<float>(count) * kReleaseStep); }
    // Full gain again (a new run of the mixer).
    void Reset() { m_gain = 1.0f; }
    float Gain() const { return m_gain; }

private:
    float m_gain = 1.0f;
};

} // namespace host_ax
