/*
 * Computes a driver's target offset from the profile's two five-entry curves, one for good and one
 * for bad performance.
 */
#include "control/ai/AIProfiles.h"

#include "platform/ConsoleArithmetic.h"

namespace {

// Into [0, 1]; NaN gives 0.
float Unit(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

} // namespace

float AIProfile_Behaviour::GetTargetOffset(float fProgress, float fPerformance) const
{
    const float progress = Unit(fProgress);
    const float performance = Unit(fPerformance);
    constexpr int kLast = kTargetOffsetLevels - 1;
    // Progress 0.6 gives 2.4, so entries 2 and 3 are mixed 0.6 to 0.4. At progress 1 both indices
    // are 4.
    const float scaled = progress * static_cast<float>(kLast);
    int i = FloatToS32(scaled);
    i = i < 0 ? 0 : (i > kLast ? kLast : i);
    const int j = i + 1 > kLast ? kLast : i + 1;
    const float t = scaled - static_cast<float>(i);
    const float good = (1.0f - t) * m_afTargetOffsetGood[i] + t * m_afTargetOffsetGood[j];
    const float bad = (1.0f - t) * m_afTargetOffsetBad[i] + t * m_afTargetOffsetBad[j];
    return good * performance + bad * (1.0f - performance);
}
