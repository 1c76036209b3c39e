/*
 * Counts special moves started by my racer within one race and triggers at the required number.
 * SetupRace must run first, since notices are ignored until it has matched driver and track.
 */
#include "progress/achievements/combat/AchievementValtorSpecial.h"

AchievementValtorSpecial::AchievementValtorSpecial(uint32_t racerHash, uint32_t trackHash, uint32_t required)
    : m_uRacerHash(racerHash), m_uTrackHash(trackHash), m_uNumRequired(required)
{
}

void AchievementValtorSpecial::Reset()
{
    m_bAchievementTriggered = false;
    m_bCorrectRacerAndTrack = false;
    m_uMoveCount = 0;
}

void AchievementValtorSpecial::SetupRace()
{
    // Reset also clears the match flag, so it has to come before the check.
    Reset();
    m_bCorrectRacerAndTrack = IsCorrectRaceSetup(m_uRacerHash, m_uTrackHash);
}

bool AchievementValtorSpecial::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    if (type != eZentrixMoveStarted || !m_bCorrectRacerAndTrack || !IsMine(racer))
        return false;
    // With three required, the third start gives 3 >= 3 and triggers.
    if (++m_uMoveCount >= m_uNumRequired)
        m_bAchievementTriggered = true;
    return m_bAchievementTriggered;
}
