#pragma once

#include <cstdint>

#include "progress/missions/MissionRule.h"

// The rule store and the mission set-up: one template rule per score type,
// built once from the kinds' table; installs the rules a game set-up lists
// into the race's mission, builds random missions, and remembers which
// mission the front end loads next. One exists for the run (Get).
class MissionHandler {
public:
    static constexpr uint32_t kRuleStoreSize = 128;

    // The store is built here.
    MissionHandler();
    MissionHandler(const MissionHandler&) = delete;
    MissionHandler& operator=(const MissionHandler&) = delete;

    static MissionHandler* Get() { return ms_pInstance; }
    static void SetInstance(MissionHandler* handler) { ms_pInstance = handler; }

    // Empties the store and builds it again.
    void init();
    // One template per row of the kinds' table.
    void CreateRuleStore();
    // The template of `type`; null for a type no kind is built for.
    MissionRule* lpGetRuleByType(uint32_t type);
    long GetRuleStoreSize() const { return iRuleStoreSize; }

    // Initialises the race's mission and installs the current game
    // set-up's rules in order; a second rule of one type is skipped.
    void SetupPreDefinedMission();
    // The same, the mission named first. The type is not used.
    void SetupPreDefinedMission(const char* name, ScoreType_t type);
    // The index of the score type named exactly `name`; 0 for none.
    static long iGetScoreTypeFromString(const char* name);
    bool bRuleRedundencyCheck(ScoreType_t type) const;
    // "A Random Mission": a time rule and a skill rule at random, each
    // when asked for. The middle argument is not used.
    void CreateRandomMission(int timeRule, int spare, int skillRule);

    uint32_t GetNextMission() const { return m_uNextMissionHash; }
    bool GetNeedToLoadNextMission() const { return m_bNeedToLoadNextMission; }
    // Of `preferredHash` (0 for none) and the mission unlocked after
    // `currentHash`, the one that follows the current mission first in
    // the pyramid's order is loaded next.
    void SetNeedToLoadNextMission(bool need, uint32_t currentHash, uint32_t preferredHash);
    void SetBestResultThisSession(uint32_t result) { m_uBestResult = result; }
    uint32_t GetBestResultThisSession() const { return m_uBestResult; }

    // The mission unlocked after `currentHash`, as the game-progress facade
    // answers (none while it is not installed).
    using NextUnlockedMissionHook = uint32_t (*)(uint32_t currentHash);
    static void SetNextUnlockedMissionHook(NextUnlockedMissionHook hook) { s_nextUnlocked = hook; }

private:
    // Installs the template of `type` with its blind-data parameter, unless
    // a rule of that type is in; a type without a template is logged.
    void InstallRule(uint32_t type, uint32_t blindData);

    static MissionHandler* ms_pInstance;
    static inline NextUnlockedMissionHook s_nextUnlocked = nullptr;

    MissionRule RuleStore[kRuleStoreSize];
    long iRuleStoreSize = 0;
    bool m_bNeedToLoadNextMission = false;
    uint32_t m_uNextMissionHash = 0;
    uint32_t m_uBestResult = 0;
};
