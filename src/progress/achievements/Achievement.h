#pragma once

#include <cstdint>

#include "progress/achievements/AchievementTypes.h"

struct AchievementProgress;

// A player goal checked while the game runs. This base class never
// completes: it stands for a goal whose rules are not in play (the
// "Limbo" rows of the achievement table); each kind derives from it.
class Achievement {
public:
    virtual ~Achievement() = default;

    virtual bool IsAchievementComplete() { return false; }
    virtual bool DoesAchievementRequireTickDuringRace() { return false; }
    // True asks for the award at once.
    virtual bool HandleNotification(eAchievementTypes, void*, void*, void*) { return false; }
    virtual void SetupRace() {}
    // False: no count to show.
    virtual bool GetProgress(AchievementProgress*) { return false; }
    // Done or not, with no count.
    virtual bool IsBoolean() { return true; }
    virtual bool IsAvailableForSecondaryPlayer() { return false; }
    virtual bool EvaluateLast() { return false; }
    virtual void Reset() {}
    virtual void ResetForSecondaryPlayer() {}

    uint32_t m_uMappingIndex = 0; // slot: the award flag and progress byte
    uint32_t m_uNameHash = 0;
    uint32_t m_uDescriptionHash = 0;
    uint32_t m_uIconHash = 0;
    uint32_t m_uUserIndex = 0;
    bool m_bHidden = false;
    bool m_bDisabled = false;
};
