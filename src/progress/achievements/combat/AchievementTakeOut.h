#pragma once

#include "progress/achievements/Achievement.h"

// Taking opponents out: my rival a number of times, opponents online over
// time, all three shots of a triple weapon, a racer rammed off the course,
// or several racers with one special move.
class AchievementTakeOut : public Achievement {
public:
    enum TakeOutType : uint32_t {
        kTO_Rival = 0,
        kTO_Network = 1,
        kTO_Triple = 2,
        kTO_Ram = 3,
        kTO_Zentrix = 4,
    };
    static constexpr uint32_t kHandledWeapons = 10;
    static constexpr uint32_t kTripleShots = 3;
    // A racer off the course within this many seconds of my ram counts.
    static constexpr float kRamWindowSeconds = 8.0f;

    AchievementTakeOut(TakeOutType type, uint32_t required) : m_uNumTakeOutsRequired(required), m_eType(type) {}

    bool IsAchievementComplete() override { return m_bAchievementTriggered; }
    bool DoesAchievementRequireTickDuringRace() override { return true; }
    bool HandleNotification(eAchievementTypes type, void* data1, void* data2, void* data3) override;
    void SetupRace() override;
    bool GetProgress(AchievementProgress* progress) override;
    bool IsBoolean() override { return m_eType != kTO_Network; }
    bool IsAvailableForSecondaryPlayer() override { return true; }
    void Reset() override;
    void ResetForSecondaryPlayer() override { Reset(); }

    bool m_bAchievementTriggered = false;
    uint32_t m_uNumTakeOuts = 0;
    uint32_t m_uNumTakeOutsRequired;
    TakeOutType m_eType;
    uint16_t m_uWeaponIdsForTriple[kTripleShots] = {};
    bool m_uTripleHit[kTripleShots] = {};
    uint16_t m_uWeaponIdsHandled[kHandledWeapons] = {};
    uint16_t m_uWeaponIdCounter = 0;
    uint32_t m_uZentrixTakeoutIds[kTripleShots] = {};

private:
    void OnTakeOut(const void* attacker, const void* victim, uint16_t weapon);
    void OnTriple(uint16_t weapon);
    void ClearTriple();
    void OnZentrixTakeOut(const void* victim);
};
