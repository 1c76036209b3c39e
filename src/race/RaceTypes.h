#pragma once

#include <cstdint>

// The values that describe a race and its outcome, shared by the race flow,
// the race manager and everything that asks them about a race.

// The game types the front-end scripts choose (stored by the game set-up).
enum GameType_t : uint32_t {
    kGameType_Race = 1,
    kGameType_TimeTrial = 2,
    kGameType_Mission = 3,
    kGameType_CarViewer = 4,
    kGameType_NetworkRace = 5,
    kGameType_TsoViewer = 6,
};

// Why a racer left the race.
enum eFinishReason : uint32_t {
    eFinish_None = 0,
    eFinish_Complete = 1,
    eFinish_TimeUp = 2,
    eFinish_Eliminated = 3,
    eFinish_Failed = 4,
    eFinish_Survived = 5,
    eFinish_DNF = 6,
};

enum EGameResult : uint32_t {
    eResult_None = 0,
    eResult_MissionComplete = 1,
    eResult_TimeUp = 2,
    eResult_MissionFailed = 3,
};

// Racers take part by id, their index in the race manager (0 to 7); the
// standings arrays hold ids in one byte and have room for 16.
inline constexpr uint32_t kMaxRacers = 8;
inline constexpr uint32_t kMaxStandings = 16;
inline constexpr uint8_t kNoRacerId = 0xFF;

// A racer's place in the running order: its race distance in metres.
struct RacePosition {
    uint8_t racer_id;
    float position;
};

// One place of the finishing order.
struct FinishPosition {
    uint8_t racer_id;
    eFinishReason reason;
};

// Racer times (lap, split, total) are race-timer frames times 4096: unsigned
// 32-bit with 12 fraction bits. This marks the absence of a time.
inline constexpr uint32_t kRaceTimeScale = 4096;
inline constexpr uint32_t kNoRaceTime = 0xFFFFFFFFu;
