/*
 * Predicts a float from its samples and carries a correction between calls: each evaluation leaves
 * its time and result behind, and the next push compares the new line with them, so the order of
 * pushes and evaluations changes the outcome.
 */
#include "racer/net/InterpolateFloat.h"

#include <algorithm>

void InterpolateFloat::Initialise(float fErrorSnapThreshold, float fErrorBlendFactor)
{
    Reset();
    m_fErrorSnapThreshold = fErrorSnapThreshold;
    m_fErrorBlendFactor = fErrorBlendFactor;
}

void InterpolateFloat::PushBackFloat(uint32_t time, float value)
{
    m_Float = value;
    m_FloatInterp.PushBack(static_cast<int32_t>(time), value);
    const float predicted = m_FloatInterp.PredictLine(static_cast<int32_t>(m_LastEvaluate));
    m_FloatError += predicted - m_LastFloat;
    m_LastFloat = predicted;
}

float InterpolateFloat::EvaluateFloat(uint32_t time, bool smooth)
{
    float result = m_FloatInterp.PredictLine(static_cast<int32_t>(time));
    if (smooth) {
        // Signed: a large negative correction is blended, never snapped.
        float correction = m_FloatError;
        if (m_FloatError >= m_fErrorSnapThreshold) {
            m_FloatError = 0.0f;
        } else {
            // With a blend factor of 0.25 and an error of 2 below the threshold, this call adds
            // 0.5 and leaves 1.5 for later ones.
            correction = m_FloatError * std::clamp(m_fErrorBlendFactor, 0.0f, 1.0f);
            m_FloatError -= correction;
        }
        result += correction;
    }
    m_LastFloat = result;
    m_LastEvaluate = time;
    return result;
}

void InterpolateFloat::Reset()
{
    m_FloatInterp.Reset();
    m_Float = 0.0f;
    m_FloatError = 0.0f;
    m_LastEvaluate = 0;
    m_LastFloat = 0.0f;
}
