/*
 * Counts my wheelies from completion notices, during a race only.
 */
#include "progress/achievements/driving/AchievementWheely.h"

bool AchievementWheely::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    if (type != eWheelyComplete || !IsARace() || !IsMine(racer))
        return false;
    return ++m_iNumComplete >= m_iNumRequired;
}
