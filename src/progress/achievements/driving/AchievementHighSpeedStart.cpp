/*
 * Rewards a single boost start or an unbroken run of them over several events. The flags here
 * cover one race and are cleared at set-up, while the run is counted through the save manager and
 * so survives that reset.
 */
#include "progress/achievements/driving/AchievementHighSpeedStart.h"

#include "progress/SaveGameManager.h"
#include "progress/achievements/AchievementManager.h"

void AchievementHighSpeedStart::Reset()
{
    m_bAchievementTriggered = false;
    m_bDoneHighSpeedStart = false;
}

bool AchievementHighSpeedStart::HandleNotification(eAchievementTypes type, void* racer, void*, void*)
{
    SaveGameManager* facade = SaveGameManager::s_pInstance;
    // A requirement below two never touches the profile counter.
    const bool counted = m_uNumRequired >= 2;
    switch (type) {
    case eHighSpeedStart:
        if (!IsMine(racer))
            return false;
        if (!counted)
            m_bAchievementTriggered = true;
        else if (facade != nullptr && facade->IncHighSpeedStartCounter() >= m_uNumRequired)
            m_bAchievementTriggered = true;
        // Set even when the target is not yet reached, so the end of this event keeps the run
        // alive.
        m_bDoneHighSpeedStart = true;
        return m_bAchievementTriggered;
    // An event ended without a boost start, or restarted, breaks the run.
    case eEndOfEvent:
    case eRestartEvent:
        if (counted && facade != nullptr && (type == eRestartEvent || !m_bDoneHighSpeedStart))
            facade->ClearHighSpeedStartCounter();
        return false;
    default: return false;
    }
}

bool AchievementHighSpeedStart::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    // A completed achievement shows the full number, because a restart may since have cleared the
    // counter.
    const uint32_t done = g_achievementManager.IsAchievementComplete(this) ? m_uNumRequired
        : facade != nullptr                                                ? facade->GetHighSpeedStartCounter()
                                                                           : 0;
    return Progress(progress, done, m_uNumRequired);
}
