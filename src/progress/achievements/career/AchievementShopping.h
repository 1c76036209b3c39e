/*
 * One class serves two goals, and the constructor's flag picks between them for both completion
 * and display.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// A purchase in the shop, or everything on sale bought.
class AchievementShopping : public Achievement {
public:
    explicit AchievementShopping(bool anyPurchase) : m_bAnyPurchase(anyPurchase) {}

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    bool GetProgress(AchievementProgress* progress) override;
    // A single purchase is done or not done, while buying everything has a count to show.
    bool IsBoolean() override { return m_bAnyPurchase; }
    void Reset() override { m_bAchievementTriggered = false; }

    bool m_bAnyPurchase;
    bool m_bAchievementTriggered = false;
};
