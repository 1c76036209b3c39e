#pragma once

#include <cstdint>

#include "progress/achievements/AchievementTypes.h"

class CollidableBody;
class Racer;
class RacerInfo;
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

    // The local human this achievement watches in the running race; null
    // when there is none.
    Racer* GetRacerForThisAchievement() const;
    bool IsRacerForThisAchievementBoosting() const;
    // A single or a network race.
    static bool IsARace();
    bool IsAchievementForPrimaryUser() const;
    // My racer drives the driver and the race is on the track named by
    // these set-up hashes; the hash of "<Empty>" stands for any.
    bool IsCorrectRaceSetup(uint32_t racerHash, uint32_t trackHash) const;
    // The race handler is racing or waiting for finishers.
    static bool IsRacing();

    uint32_t m_uMappingIndex = 0; // slot: the award flag and progress byte
    uint32_t m_uNameHash = 0;
    uint32_t m_uDescriptionHash = 0;
    uint32_t m_uIconHash = 0;
    uint32_t m_uUserIndex = 0;
    bool m_bHidden = false;
    bool m_bDisabled = false;

protected:
    // `racer`, as a notification carries it, is my racer (never when I
    // have none).
    bool IsMine(const void* racer) const;
    // My racer exists and won: it is first in the finishing order.
    bool IsMyRacerTheWinner() const;
    // The unique name hash of the body's set-up; 0 without a body or set-up.
    static uint32_t SetupHashOf(const CollidableBody* body);
    // The body (as a notification carries it) is named `hash` by its set-up
    // or, for an item, by its model tree.
    static bool IsObjectNamed(const void* body, uint32_t hash);
    // My racer's race record; null without one.
    RacerInfo* GetMyRacerInfo() const;
    // A notification's value carried in a pointer.
    static uint32_t ValueOf(const void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }
    // Fills `progress` with `done` out of `total`; true.
    static bool Progress(AchievementProgress* progress, uint32_t done, uint32_t total);
};
