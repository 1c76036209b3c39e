#pragma once

#include <cstdint>

// One channel of time-stamped samples from another console: the newest five,
// newest first, each stamped with the sender's network time in logic ticks.
// A new or reset channel holds five samples (0, 0.0).
class NetInterpolate {
public:
    static constexpr uint32_t kCountControlPoints = 5;

    struct Pair {
        int32_t x = 0;   // sample time
        float y = 0.0f;  // sample value
    };

    // Drops the oldest sample and stores (time, value) as the newest.
    void PushBack(int32_t time, float value);
    // The line through the two newest samples at `time`. Two newest samples
    // of one time give no line: the newest value then stands.
    float PredictLine(int32_t time) const;
    void Reset();

    const Pair& GetControlPoint(uint32_t index) const { return m_ControlPoints[index]; }

private:
    Pair m_ControlPoints[kCountControlPoints];
};
