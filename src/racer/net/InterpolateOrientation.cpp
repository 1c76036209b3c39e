/*
 * Turns between the two newest quaternion samples, and past them by giving Slerp a parameter above
 * 1. The four components sit in separate channels that are pushed together, so the times in
 * channel 0 stand for all four, and m_NumSamples tells real samples from a reset channel's zeros.
 */
#include "racer/net/InterpolateOrientation.h"

#include <algorithm>

namespace {

// The furthest a prediction turns: four intervals past the newest sample.
constexpr float kMaxIntervals = 5.0f;

} // namespace

void InterpolateOrientation::PushBack(uint32_t time, const KoQuaternion& orientation)
{
    m_Orientation = orientation;
    const KoVector4& q = orientation.m_Quat;
    const float components[4] = {q.x, q.y, q.z, q.w};
    for (uint32_t i = 0; i < 4; ++i)
        m_OrientationInterp[i].PushBack(static_cast<int32_t>(time), components[i]);
    ++m_NumSamples;
}

KoQuaternion InterpolateOrientation::EvaluateOrientation(uint32_t time) const
{
    if (m_NumSamples <= 1)
        return m_Orientation;
    const int32_t newest = m_OrientationInterp[0].GetControlPoint(0).x;
    const int32_t older = m_OrientationInterp[0].GetControlPoint(1).x;
    // Subtracted unsigned, so a clock that wraps past 32 bits still gives the short difference.
    const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(newest) - static_cast<uint32_t>(older));
    // Two samples of one time give no rate of turn.
    if (span == 0)
        return ControlPoint(0);
    const int32_t since = static_cast<int32_t>(time - static_cast<uint32_t>(older));
    // Samples at ticks 100 and 110 evaluated at 125 give 25 / 10 = 2.5; at 95 the -0.5 is raised
    // to 0, and at 160 the 6 is cut to 5.
    const float s = std::clamp(static_cast<float>(since) / static_cast<float>(span), 0.0f, kMaxIntervals);
    KoQuaternion result;
    ControlPoint(1).Slerp(ControlPoint(0), KoFloatInVec(s), result);
    return result;
}

void InterpolateOrientation::Reset()
{
    for (NetInterpolate& component : m_OrientationInterp)
        component.Reset();
    m_NumSamples = 0;
}

KoQuaternion InterpolateOrientation::ControlPoint(uint32_t index) const
{
    return KoQuaternion(KoVector4(m_OrientationInterp[0].GetControlPoint(index).y,
                                  m_OrientationInterp[1].GetControlPoint(index).y,
                                  m_OrientationInterp[2].GetControlPoint(index).y,
                                  m_OrientationInterp[3].GetControlPoint(index).y));
}
