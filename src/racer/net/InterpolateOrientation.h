#pragma once

#include <cstdint>

#include "foundation/maths/KoQuaternion.h"
#include "racer/net/NetInterpolate.h"

// A remote racer's reported orientation, predicted for any local time by
// turning on from the second-newest sample through the newest, at most
// four sample intervals past the newest and never back before the older.
class InterpolateOrientation {
public:
    InterpolateOrientation() = default;

    void PushBack(uint32_t time, const KoQuaternion& orientation);
    // The newest sample until there are two.
    KoQuaternion EvaluateOrientation(uint32_t time) const;
    // A new series of samples; the newest orientation stays.
    void Reset();

    uint32_t GetNumSamples() const { return m_NumSamples; }

private:
    KoQuaternion ControlPoint(uint32_t index) const;

    NetInterpolate m_OrientationInterp[4];
    KoQuaternion m_Orientation = KoQuaternionConstants::g_IDENTITY;
    uint32_t m_NumSamples = 0;
};
