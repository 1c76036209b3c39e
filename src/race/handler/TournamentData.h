#pragma once

#include <cstdint>

#include "resources/setup/SetupScriptArgs.h"
#include "script/VrnScriptVM.h"

// One tournament (a cup): the missions that set up its races in order, the
// racer count and laps it imposes, its extra racers and tracks, the cup it
// unlocks and whether it is unlocked at each difficulty. The front-end
// scripts fill it through SetParam; the game set-up asks it through
// GetOverrideParam while it is played. Records are made by
// TournamentHandler::CreateTournament and live on its list. Every text and
// array is owned: a new value replaces and frees the old one.
class TournamentData {
public:
    static constexpr int32_t kNotOverridden = -1;
    // A list text is split in a buffer of this size: longer ones are cut.
    static constexpr uint32_t kListBufferSize = 1024;
    static constexpr uint32_t kNumDifficulties = 3;

    explicit TournamentData(uint32_t hash) : m_iTournamentHash(hash) {}
    ~TournamentData();
    TournamentData(const TournamentData&) = delete;
    TournamentData& operator=(const TournamentData&) = delete;

    // Argument `index` is the key (a parameter name hash), argument
    // index + 1 the value. Unknown keys, and texts given as other values,
    // change nothing.
    void SetParam(uint32_t index, const setup_args::Args* args);
    // A game set-up's query (argument 1 the key, an optional argument 2 the
    // index into a list) for a parameter the tournament may set. Null for
    // any other; `overridden` is written only for keys that say whether the
    // tournament answers in the set-up's place.
    VrnScriptVM::VMValue GetOverrideParam(const setup_args::Args* args, bool& overridden) const;
    const char* GetGameStyle() const { return m_szGameStyle; }

    int32_t m_iOverrideNumRacers = kNotOverridden; // also the leaderboard's size
    int32_t m_iOverrideLapCount = kNotOverridden;
    int32_t m_iOverrideTimerCount = kNotOverridden;
    int32_t m_iNumRacers = kNotOverridden;
    char** m_pMissionNameArray = nullptr; // one mission per stage
    int32_t m_uMissionNameArrayCount = 0;
    uint32_t* m_pOverrideGrid = nullptr; // racer name hashes of the special extra racers
    int32_t m_uOverrideGridCount = 0;
    char** m_pOverrideTracks = nullptr; // one track per stage, or "NONE"
    int32_t m_uOverrideTrackCount = 0;
    uint32_t* m_pOverrideRacerLimit = nullptr; // racer name hashes the players may choose
    int32_t m_pOverrideRacerCount = 0;
    uint32_t m_iTournamentHash;
    char* m_szDisplayName = nullptr;
    char* m_szGameStyle = nullptr;
    uint32_t m_iUnlockTournamentHash = 0; // the hash of "none" for no cup
    bool m_bUnlocked[kNumDifficulties] = {};
    TournamentData* m_pNext = nullptr;
    TournamentData* m_pPrev = nullptr;

private:
    // The words of `list` (at most kListBufferSize - 1 characters of it).
    static void SetNames(const char* list, char*** names, int32_t* count);
    static void SetHashes(const char* list, uint32_t** hashes, int32_t* count);
};
