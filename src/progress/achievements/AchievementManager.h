#pragma once

#include <cstdint>

#include "progress/achievements/AchievementTypes.h"

class Achievement;
class ExcelData;
class Racer;
struct AchievementProgress;

// Builds the achievements from the achievement table, passes gameplay's
// notifications to them and awards those that are reached. An award goes
// to the award hook (the online profile's record), and is printed when it
// is new there.
class AchievementManager {
public:
    static constexpr uint32_t kMaxAchievements = 50;
    static constexpr uint32_t kDisplayTextSize = 128;

    AchievementManager() = default;
    ~AchievementManager();
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // Receives each award: the slot and its display text (never null);
    // answers whether the award's flag was clear until then.
    using AwardHook = bool (*)(uint32_t slot, const char* text);
    static void SetAwardHook(AwardHook hook) { ms_pfnAward = hook; }
    // Restarts a user's record of awards from the current profile.
    using ProfileResetHook = void (*)(uint32_t user);
    static void SetProfileResetHook(ProfileResetHook hook) { ms_pfnProfileReset = hook; }

    // Builds from the "Achievements" sheet; a second call rebuilds.
    void Setup(const ExcelData& table);
    // Takes `achievement` into the next slot and returns the slot; with
    // every slot held it is deleted and kMaxAchievements returned.
    uint32_t AddAchievement(Achievement* achievement, const char* title);
    void SetupRace();
    void AchievementNotification(eAchievementTypes type, void* data1, void* data2, void* data3);
    // Each logic step: awards the ticking achievements that are complete,
    // only while the race is racing or waiting for finishers.
    void UpdateDuringRaceAchievements();
    // At a race's end; the achievement that asks to be evaluated last is.
    void UpdateRaceEndAchievements();
    // The current profile changed: the user's achievements forget what they
    // counted, and the user's record of awards restarts from the new
    // profile's, so that nothing of one profile reaches another.
    void ResetAchievements(uint32_t user);

    // The first active racer that a local human drives with pad `user`;
    // null when none does.
    Racer* GetRacerForAchievement(uint32_t user) const;
    // Every user on this console is.
    bool IsPrimaryUser(uint32_t) const { return true; }

    uint32_t GetNumAchievements() const { return m_iNumAchievements; }
    // Whether the current profile holds the achievement as completed.
    bool IsAchievementComplete(const Achievement* achievement) const;
    uint32_t GetAchievementNameHash(uint32_t index) const;
    uint32_t GetAchievementDescriptionHash(uint32_t index) const;
    uint32_t GetAchievementIconHash(uint32_t index) const;
    bool GetAchievementHidden(uint32_t index) const;
    bool GetAchievementProgress(uint32_t index, AchievementProgress* progress) const;
    // Totals over all but `excluded` and the disabled ones.
    void GetOverallProgress(const Achievement* excluded, AchievementProgress* progress) const;
    bool AreAllAchievementsButMeComplete(const Achievement* me) const;
    // "Well Done - You've completed " and the title of the slot's row; the
    // last slot's is empty.
    const char* GetDisplayText(uint32_t slot) const;

private:
    void Clear();
    static Racer* FindRacer(uint32_t user);
    void Award(const Achievement& achievement) const;
    const Achievement* At(uint32_t index) const;

    static inline AwardHook ms_pfnAward = nullptr;
    static inline ProfileResetHook ms_pfnProfileReset = nullptr;

    Achievement* m_pAchievementArray[kMaxAchievements] = {};
    uint32_t m_iNumAchievements = 0;
    // The racer found during the ticking achievements' step; nothing else keeps it.
    struct KeptRacer {
        uint32_t user = 0;
        Racer* racer = nullptr;
        bool kept = false;
    };
    mutable KeptRacer m_TickRacer;
    bool m_bTicking = false;
    char m_szDisplayText[kMaxAchievements][kDisplayTextSize] = {};
};

extern AchievementManager g_achievementManager;
