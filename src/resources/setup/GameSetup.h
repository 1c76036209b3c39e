#pragma once

#include <cstdint>

#include "resources/setup/BaseSetup.h"
#include "resources/setup/SetupScriptArgs.h"
#include "script/VrnScriptVM.h"

// What the tournament being played answers in place of a game set-up. The
// tournaments sit above the set-ups, so they install these at start-up;
// unset, no tournament is ever played.
struct GameSetupTournamentHooks {
    // Whether a tournament is current; the others are asked only then.
    bool (*inProgress)() = nullptr;
    // The tournament's answer to a parameter query, `overridden` set when
    // it answers in the set-up's place.
    VrnScriptVM::VMValue (*getOverrideParam)(const setup_args::Args* args, bool& overridden) = nullptr;
    const char* (*gameStyle)() = nullptr;
    // Its special extra racers: their count and the name hash of each.
    uint32_t (*numSpecialExtraRacers)() = nullptr;
    uint32_t (*specialExtraRacer)(int32_t index) = nullptr;
};

// The definition of one game mode or mission: its game types, rules, score,
// limits, racers, tracks, texts and four free strings for the mission code.
// Scripts fill it through SetParam, keyed by parameter name hash, and read
// it back through GetParam. Every string and array is owned: a new value
// frees the old one.
class GameSetup : public BaseSetup {
public:
    static constexpr uint32_t kMaxRules = 8;
    static constexpr uint32_t kNumRankScores = 7;
    // A list value (names separated by spaces) is at most this long.
    static constexpr uint32_t kMaxListLength = 1023;

    static constexpr uint32_t kClassBit = kClass_GameSetup;

    explicit GameSetup(uint32_t nameHash);
    ~GameSetup() override;

    void Initialise() override;

    // Argument `index` is the key, argument index + 1 the value (for
    // "RankScores", every argument after the key). Unknown keys and values
    // of the wrong kind are ignored.
    void SetParam(uint32_t index, const setup_args::Args* args);
    // Argument 1 is the key and an optional argument 2 an index into a list
    // or the rank scores. Null for unknown keys.
    VrnScriptVM::VMValue GetParam(const setup_args::Args* args) const;
    // The keys that game code reads by hash; null for the others.
    VrnScriptVM::VMValue GetParam(uint32_t key) const;

    // At most kMaxRules; further rules are reported and ignored.
    void AddRuleParam(uint32_t ruleType);
    // The mapping of the rule added last; ignored before the first rule.
    void AddBlindDataMappingParam(uint32_t mapping);
    // The mapping of rule 0-7; 0 out of range.
    uint32_t GetBlindDataMappingParam(uint32_t rule) const;
    uint32_t GetRuleType() const { return m_pRuleTypeArray[0]; }

    // While a tournament is played, its style (none when it names none).
    const char* GetGameStyleName() const;

    static void SetTournamentHooks(const GameSetupTournamentHooks& hooks) { s_tournament = hooks; }
    // While a tournament is played, its special extra racers replace this
    // set-up's, in order. The arrays keep their size: a tournament with more
    // racers than they hold gives only as many as fit.
    void SynchSpecialRacerDataToTournament();

    // Shuffles the special extra racers, their availability moving with
    // them, with the game's random generator. In a network race they are
    // first put in descending hash order and the generator is seeded from
    // the match, so every console produces the same order.
    void ShuffleSpecialRacers();

    // Answers, for the shuffle, whether the race being set up is a network
    // race and, if so, the match's random seed (0 without a match). The race
    // flow and the network layer sit above the setups and install it at
    // start-up; without one no race is a network race.
    using NetworkRaceSeedHook = bool (*)(uint32_t* seed);
    static void SetNetworkRaceSeedHook(NetworkRaceSeedHook hook) { s_networkRaceSeed = hook; }
    // Argument `index` names the first special extra racer to mark
    // unavailable.
    void RemoveSpecialAsDuplicate(uint32_t index, const setup_args::Args* args);
    void ResetRacerAvailability();
    bool bGetSpecialRacerAvailability(uint32_t racerHash) const;
    void SetSpecialRacerAvailability(uint32_t racerHash, bool available);

    // A random mission gadget's hash; 0, drawing nothing, when there are none.
    uint32_t GetRandomMissionGadget() const;
    uint32_t GetNumMissionGadgets() const { return m_uMissionGadgetsCount; }

    // Fields that Initialise does not reset start at zero.
    uint32_t m_pRuleTypeArray[kMaxRules] = {};
    uint32_t m_pBlindDataMappingArray[kMaxRules] = {};
    uint32_t m_iNumRules = 0;
    uint32_t m_uGameTypeMain = 0; // 1 race, 2 time trial, 3 mission, 4 car viewer, 5 network race, 6 file viewer
    uint32_t m_uGameTypeSub = 0;
    uint32_t m_eScoreType = 0;
    float m_fScoreTypeData = 0.0f;
    char* m_szMissionMusicName = nullptr;
    char* m_szMissionName = nullptr;
    uint32_t m_uMissionInstructionHash = 0;
    uint32_t m_uFrontEndMissionName = 0;
    uint32_t m_uFrontEndMissionDescription = 0;
    char* m_BlindData1 = nullptr;
    char* m_BlindData2 = nullptr;
    char* m_BlindData3 = nullptr;
    char* m_BlindData4 = nullptr;
    bool m_bDoesHealthApply = false;
    bool m_bAllowRespawn = false;
    uint32_t m_iSpawnItemPickups = 0;
    bool m_bFillEmptySlotsWithAI = false;
    uint32_t* m_pRankScoreArray = nullptr; // kNumRankScores entries once used
    uint32_t m_uLapLimitCount = 0;
    uint32_t m_uTimeLimitCount = 0;
    bool m_bUseCheckpoints = false;
    uint32_t m_uMaxUserRacers = 0;
    uint32_t m_uMaxSpecialRacers = 0;
    uint32_t m_uLimitUserRacerTypeCount = 0;
    uint32_t* m_pLimitUserRacerTypeHashArray = nullptr;
    // The special extra racers: both arrays have the count's entries.
    uint32_t m_uSpecialExtraRacerTypeCount = 0;
    uint32_t* m_pSpecialExtraRacerTypeHashArray = nullptr;
    bool* m_SpecialRacerAvailableArray = nullptr;
    uint32_t m_uTrackSelectCount = 0;
    char** m_pTrackSelectNameArray = nullptr;
    uint32_t m_uGhostFlag = 0;
    uint32_t m_uGhostCharacter = 0;
    uint8_t m_eGridSort = 0;
    uint32_t m_uMissionGadgetsCount = 0;
    uint32_t* m_pMissionGadgetsHashArray = nullptr;
    uint32_t m_uMissionAITypeHash = 0;
    uint32_t m_uHasTraffic = 0;
    char* m_szGameStyle = nullptr;
    float m_fAITargetLapTime = 0.0f;

private:
    static inline NetworkRaceSeedHook s_networkRaceSeed = nullptr;
    static inline GameSetupTournamentHooks s_tournament;

    static bool TournamentInProgress() { return s_tournament.inProgress != nullptr && s_tournament.inProgress(); }

    // Descending hash order, availability moving with its racer; among equal
    // hashes the available ones first, so the result never depends on the
    // order the racers were listed in.
    void SortSpecialRacers();
    void FreeOwned();
    void SetHashList(const char* list, uint32_t* count, uint32_t** hashes);
    void SetSpecialExtraRacers(const char* list);
    void SetTrackSelectList(const char* list);
    void AddExtraSetupLoads(const char* list);
    // The answers that both GetParam forms give.
    bool GetCommon(uint32_t key, VrnScriptVM::VMValue* out) const;
};
