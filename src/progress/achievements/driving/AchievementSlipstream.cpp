/*
 * Zeroes the slipstream time when there is a racer.
 */
#include "progress/achievements/driving/AchievementSlipstream.h"

bool AchievementSlipstream::IsAchievementComplete()
{
    if (GetRacerForThisAchievement() != nullptr)
        m_fCurrentSlipstreamTime = 0.0f;
    return false;
}
