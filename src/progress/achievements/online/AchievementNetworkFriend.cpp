/*
 * Asks the platform plug-in for a friend at race set-up and keeps the answer in a flag.
 */
#include "progress/achievements/online/AchievementNetworkFriend.h"

#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"

AchievementNetworkFriend::AchievementNetworkFriend()
    : m_pPlatformPlugin(std::make_unique<AchievementNetworkFriendPlatformPlugin>())
{
}

void AchievementNetworkFriend::SetupRace() { m_bAchievementTriggered = m_pPlatformPlugin->SetupRace(); }

void AchievementNetworkFriend::Reset()
{
    m_bAchievementTriggered = false;
    m_pPlatformPlugin->Reset();
}

bool AchievementNetworkFriend::IsAchievementComplete()
{
    // Once the flag is set the plug-in is not asked again, and the answer holds until Reset or the
    // next set-up.
    if (!m_bAchievementTriggered && RaceHandler::GetGameType() == kGameType_NetworkRace)
        m_bAchievementTriggered = m_pPlatformPlugin->IsAchievementComplete();
    return m_bAchievementTriggered;
}
