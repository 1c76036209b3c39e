#pragma once

#include <cstdint>

#include "foundation/maths/KoVector3.h"
#include "racer/net/NetInterpolate.h"

// A remote racer's reported position, predicted for any local time per
// axis as InterpolateFloat predicts a float. Its snap threshold (against
// the correction's squared length) and blend factor are the racer's tuning
// values Racer::s_fErrorSnapThresh and Racer::s_fErrorBlendFactor.
class InterpolatePosition {
public:
    InterpolatePosition() = default;

    void PushBackPosition(uint32_t time, const KoVector3& position);
    KoVector3 EvaluatePosition(uint32_t time, bool smooth);
    void Reset();

    const KoVector3& GetError() const { return m_PositionError; }
    const KoVector3& GetNewest() const { return m_Position; }

private:
    KoVector3 Predict(uint32_t time) const;

    NetInterpolate m_PosInterp[3];
    KoVector3 m_Position{0.0f, 0.0f, 0.0f};
    uint32_t m_LastEvaluate = 0;
    KoVector3 m_LastPosition{0.0f, 0.0f, 0.0f};
    KoVector3 m_PositionError{0.0f, 0.0f, 0.0f};
};
