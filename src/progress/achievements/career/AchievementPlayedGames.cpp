/*
 * Completes once the licence's group and solo event totals together reach the required number. The
 * sum is read afresh from SaveGameManager for each eGameComplete notice and each progress query,
 * so nothing is counted here.
 */
#include "progress/achievements/career/AchievementPlayedGames.h"

#include "progress/SaveGameManager.h"

namespace {

uint32_t EventsPlayed()
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    if (facade == nullptr)
        return 0;
    const auto value = [facade](uint32_t key) { return static_cast<uint32_t>(facade->GetLicenceValue(key, -1)); };
    return value(SaveGameManager::SD_LICENCE_TOTAL_GROUP_EVENTS) + value(SaveGameManager::SD_LICENCE_TOTAL_SOLO_EVENTS);
}

} // namespace

bool AchievementPlayedGames::HandleNotification(eAchievementTypes type, void*, void*, void*)
{
    if (type != eGameComplete)
        return false;
    // With 10 required, 6 group and 4 solo events are enough.
    if (EventsPlayed() >= m_uNumGamesRequired)
        m_bAchievementTriggered = true;
    return m_bAchievementTriggered;
}

bool AchievementPlayedGames::GetProgress(AchievementProgress* progress)
{
    return Progress(progress, EventsPlayed(), m_uNumGamesRequired);
}
