#pragma once

#include <cstdint>

#include "racer/net/NetInterpolate.h"

// A float reported by another console every few ticks, predicted for any
// local time from its two newest samples. Each new sample moves the line;
// the jump that makes at the last evaluated time is kept as a correction
// that smoothed evaluations feed in a share at a time, or at once when it
// reaches the snap threshold.
class InterpolateFloat {
public:
    InterpolateFloat() = default;

    // Starts afresh with these tuning values.
    void Initialise(float fErrorSnapThreshold, float fErrorBlendFactor);
    void PushBackFloat(uint32_t time, float value);
    float EvaluateFloat(uint32_t time, bool smooth);
    // A new series of samples; the tuning values stay.
    void Reset();

    float GetError() const { return m_FloatError; }

private:
    NetInterpolate m_FloatInterp;
    float m_Float = 0.0f;
    uint32_t m_LastEvaluate = 0;
    float m_LastFloat = 0.0f;
    float m_FloatError = 0.0f;
    float m_fErrorSnapThreshold = 0.0f;
    float m_fErrorBlendFactor = 0.0f;
};
