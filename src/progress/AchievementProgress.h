#pragma once

#include <cstdint>

// How far a player is towards a goal: done of total, or not counted at all.
struct AchievementProgress {
    int32_t m_iNumComplete = 0;
    int32_t m_iTotal = 0;
    bool m_bDisabled = false;
};
