/*
 * Keeps a short memory of my secondary shots, cleared for each race, against which take-outs are
 * matched.
 */
#pragma once

#include "progress/achievements/Achievement.h"

// Taking an opponent out with a weapon fired by the secondary input.
class AchievementSecondaryInputTakeOut : public Achievement {
public:
    // Sets both the array size and the wrap of the index; a larger value lets older shots still
    // count.
    static constexpr uint32_t kRememberedWeapons = 4;

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override { Reset(); }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;

    bool m_bAchievementTriggered = false;
    uint16_t m_uWeaponUIDs[kRememberedWeapons] = {};
    // The slot to write next, kept within 0 to 3.
    uint32_t m_uNextWeaponUIDIndex = 0;
};
