#pragma once

#include "progress/achievements/Achievement.h"

// Special-move take-outs: of my rival (when driving the given driver or its
// alternative), or with every regular driver's special move over time.
class AchievementValtor : public Achievement {
public:
    enum eValtorAchievementType : uint32_t {
        eVAT_Rival = 0,
        eVAT_All = 1,
    };

    AchievementValtor(eValtorAchievementType type, uint32_t racerHash, uint32_t altRacerHash);

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return m_eType != eVAT_All; }
    bool IsAvailableForSecondaryPlayer() override { return m_eType == eVAT_Rival; }
    void Reset() override { m_bAchievementTriggered = false; }
    void ResetForSecondaryPlayer() override { Reset(); }

    bool m_bAchievementTriggered = false;
    eValtorAchievementType m_eType;
    uint32_t m_uRacerHash;
    uint32_t m_uAltRacerHash;
    uint32_t m_uRivalHash = 0;
    bool m_bCorrectRacer = false;
};
