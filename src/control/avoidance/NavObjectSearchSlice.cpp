/*
 * Holds the slice pool and picks the point a route's last leg aims at.
 */
#include "control/avoidance/NavObjectSearchSlice.h"

NavObjectPool<NavObjectSearchSlice, NavObjectSearchSlice::kPoolSize> NavObjectSearchSlice::ms_Pool;

KoVector3 NavObjectSearchSlice::GetGoalPoint() const
{
    if ((m_uiFlags & kMiddleUsable) != 0)
        return m_vMiddle;
    const bool left = (m_uiFlags & kLeftUsable) != 0, right = (m_uiFlags & kRightUsable) != 0;
    // Flags 0x5 give the halfway point; with 0x7 the middle has already been returned.
    if (left && right)
        return (m_vLeft + m_vRight) * KoFloatInVec(0.5f);
    if (left)
        return m_vLeft;
    if (right)
        return m_vRight;
    return KoVector3(0.0f, 0.0f, 0.0f);
}
