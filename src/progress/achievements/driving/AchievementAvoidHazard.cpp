#include "progress/achievements/driving/AchievementAvoidHazard.h"

AchievementAvoidHazard::AchievementAvoidHazard(uint32_t racerHash, uint32_t trackHash)
    : m_uRacerHash(racerHash), m_uTrackHash(trackHash)
{
}

void AchievementAvoidHazard::SetupRace() { m_bCorrectRacerAndTrack = IsCorrectRaceSetup(m_uRacerHash, m_uTrackHash); }

void AchievementAvoidHazard::Reset()
{
    m_bAchievementTriggered = false;
    m_bHitHazard = false;
}

void AchievementAvoidHazard::ResetForSecondaryPlayer()
{
    m_bAchievementTriggered = false;
    m_bHitHazard = true;
}

bool AchievementAvoidHazard::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    if (type == eHitHazard) {
        if (IsMine(racer))
            m_bHitHazard = true;
        return false;
    }
    if (type != eLapComplete)
        return false;
    // A clean lap of mine counts only with the right driver on the right
    // track; any other lap completion starts the next lap clean.
    if (!m_bHitHazard && IsMine(racer)) {
        if (!m_bCorrectRacerAndTrack)
            return false;
        m_bAchievementTriggered = true;
        return true;
    }
    m_bHitHazard = false;
    return false;
}
