/*
 * Shifts samples through a short history and extends the line through the two newest, with time
 * differences that survive a wrap of the clock.
 */
#include "racer/net/NetInterpolate.h"

namespace {

// b - a in wrapping 32-bit arithmetic, as the sender's clock counts.
int32_t TimeDifference(int32_t b, int32_t a)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}

} // namespace

void NetInterpolate::PushBack(int32_t time, float value)
{
    for (uint32_t i = kCountControlPoints - 1; i > 0; --i)
        m_ControlPoints[i] = m_ControlPoints[i - 1];
    m_ControlPoints[0] = {time, value};
}

float NetInterpolate::PredictLine(int32_t time) const
{
    const Pair& newest = m_ControlPoints[0];
    const Pair& older = m_ControlPoints[1];
    const int32_t span = TimeDifference(older.x, newest.x);
    if (span == 0)
        return newest.y;
    const float since = static_cast<float>(TimeDifference(time, newest.x));
    // Both differences count from the newest sample, so their signs cancel: (100, 2) then (110,
    // 4), asked at 115, gives 4 + (2 - 4) * 5 / -10 = 5.
    return newest.y + (older.y - newest.y) * since / static_cast<float>(span);
}

void NetInterpolate::Reset()
{
    for (Pair& point : m_ControlPoints)
        point = {};
}
