/*
 * Runs three axis channels under one correction vector, so the choice to snap or blend is made
 * once for the whole position and not per axis. Each evaluation leaves its time and result for the
 * next push to measure against.
 */
#include "racer/net/InterpolatePosition.h"

#include <algorithm>

#include "racer/Racer.h"

void InterpolatePosition::PushBackPosition(uint32_t time, const KoVector3& position)
{
    m_Position = position;
    const float axes[3] = {position.x, position.y, position.z};
    for (uint32_t i = 0; i < 3; ++i)
        m_PosInterp[i].PushBack(static_cast<int32_t>(time), axes[i]);
    // Needs all three axes pushed first, or the prediction would mix new and old lines.
    const KoVector3 predicted = Predict(m_LastEvaluate);
    m_PositionError += predicted - m_LastPosition;
    m_LastPosition = predicted;
}

KoVector3 InterpolatePosition::EvaluatePosition(uint32_t time, bool smooth)
{
    KoVector3 result = Predict(time);
    if (smooth) {
        KoVector3 correction = m_PositionError;
        // A threshold of 9 is reached by a correction 3 units long, whatever its direction.
        if (m_PositionError.GetLengthSquared().v >= Racer::s_fErrorSnapThresh) {
            m_PositionError = KoVector3(0.0f, 0.0f, 0.0f);
        } else {
            correction *= KoFloatInVec(std::clamp(Racer::s_fErrorBlendFactor, 0.0f, 1.0f));
            m_PositionError -= correction;
        }
        result += correction;
    }
    m_LastPosition = result;
    m_LastEvaluate = time;
    return result;
}

void InterpolatePosition::Reset()
{
    for (NetInterpolate& axis : m_PosInterp)
        axis.Reset();
    m_Position = KoVector3(0.0f, 0.0f, 0.0f);
    m_PositionError = KoVector3(0.0f, 0.0f, 0.0f);
    m_LastEvaluate = 0;
    m_LastPosition = KoVector3(0.0f, 0.0f, 0.0f);
}

KoVector3 InterpolatePosition::Predict(uint32_t time) const
{
    const int32_t t = static_cast<int32_t>(time);
    return KoVector3(m_PosInterp[0].PredictLine(t), m_PosInterp[1].PredictLine(t), m_PosInterp[2].PredictLine(t));
}
