#pragma once

#include <cstdint>

#include "framework/ScriptObject.h"
#include "race/RaceMission.h"

class Mission;
class MissionRule;
class Racer;

// A rule kind's start-up, run-time or reset function; it works for the
// racer the mission's iMissionRacerID names.
using MissionRuleFunction = void (*)(Mission*, MissionRule*);

enum RuleCatagory : uint32_t { RULE_GREEN = 0, RULE_ORANGE = 1, RULE_RED = 2, RULE_BLUE = 3, NO_CATAGORY = 4 };

// One scoring rule of a mission: its kind's functions, the grade
// thresholds, a score per racer and the free parameters ("blind data") the
// game set-up gives it. The rule store holds one per kind, and that very
// object is what a mission installs: each mission overwrites its scores
// and thresholds. Scripts hold rules as handles.
class MissionRule : public ScriptObject {
public:
    static constexpr uint32_t kNumRacers = 8;
    static constexpr uint32_t kBlindDataSize = 512;

    MissionRule() = default;

    // A template: kind, functions, dormancy, category. The float is not
    // kept. The reset function and the description are cleared.
    void Build(ScoreType_t type, MissionRuleFunction startup, MissionRuleFunction runtime, float unused,
               bool dormant, RuleCatagory category);
    // Copies kind, functions and category from `source`.
    void Build(const MissionRule& source);

    // The score of the mission's current racer; setting it plays the score
    // ticker when it moves by more than 1.
    float fGetScore() const;
    void SetScore(float score);
    // The score of racer index `index` (0-7), nothing else; out of range
    // reads 0 and writes nothing.
    float fGetScore(uint8_t index) const;
    void SetScore(uint8_t index, float score);
    // The racer's score; setting it holds it at or above the E threshold
    // and plays the ticker.
    float fGetScore(const Racer* racer) const;
    void SetScore(const Racer* racer, float score);

    // The game set-up's parameter iBlindDataHash: words separated by
    // single spaces. "NONE" or no text: no words.
    uint32_t GetBlindDataCount() const;
    // Word `n` (from 0) copied into BlindDataBuff (cut to 511 characters),
    // or null past the last word.
    char* GetBlindDataValue(uint32_t n);

    // Thresholds from the mission's rank sheet and the kind's description,
    // `kindName` being its score type's name ("kScoreType_Tutorial").
    void MissionRule_SetupRuleRanks(const char* kindName);

    MissionRuleFunction pPredicateRule = nullptr;
    MissionRuleFunction pRuntimeRule = nullptr;
    MissionRuleFunction pResetRule = nullptr;
    bool m_bUsesShowdown = false;
    bool bDormant = false;
    char* szRuleDescription = nullptr; // owned; freed by the mission's Destruct
    ScoreType_t eScoreType = kScoreType_None;
    // Grade thresholds AAA first, signed.
    int32_t m_pRankScoreArray[7] = {};
    float fWorkScore[kNumRacers] = {};
    RuleCatagory eCatagory = NO_CATAGORY;
    uint32_t iBlindDataHash = 0;
    char BlindDataBuff[kBlindDataSize] = {};
    float fScore[kNumRacers] = {};

private:
    // The ticker sounds when a score moves by more than a point.
    static void PlayScoreTicker(float before, float after);
};
