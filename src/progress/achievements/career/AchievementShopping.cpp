/*
 * Reacts to purchase notices, completing on the first one or only on the one that empties the
 * shop, as m_bAnyPurchase chooses.
 */
#include "progress/achievements/career/AchievementShopping.h"

#include "progress/SaveGameManager.h"

// Data 1 is set when the purchase left nothing to buy.
bool AchievementShopping::HandleNotification(eAchievementTypes type, void* allBought, void*, void*)
{
    if (type != ePurchasedItem)
        return false;
    // Data 1 is used purely as a yes or no and is not dereferenced.
    if (m_bAnyPurchase || allBought != nullptr)
        m_bAchievementTriggered = true;
    return m_bAchievementTriggered;
}

bool AchievementShopping::GetProgress(AchievementProgress* progress)
{
    const SaveGameManager* facade = SaveGameManager::s_pInstance;
    return facade != nullptr && facade->GetShoppingProgress(progress);
}
