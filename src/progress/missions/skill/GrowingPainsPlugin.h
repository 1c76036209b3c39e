#pragma once

#include <cstdint>
#include <memory>

#include "progress/missions/MissionPlugin.h"

class Item;
class Racer;

// One racer of growing pains: its levels left and the shrink step under way.
struct ShrinkingRacer {
    Racer* m_lpRacer = nullptr;
    int m_iLevel = 0;
    bool m_bShrinking = false;
    float m_ftSize = 0.0f;
    float m_ftStartSize = 0.0f;
    float m_ftFinishSize = 0.0f;
    float m_ftShrinkTime = 0.0f;
    float m_ftTimer = 0.0f;
};

// Growing pains: racers start oversized and shrink a level each time they
// eat the shrink object, which then reappears elsewhere; small enough, a
// racer escapes through the exit.
class GrowingPainsPlugin final : public MissionPlugin {
public:
    static constexpr float kShrinkSeconds = 2.5f;
    // The shrink object comes back this long after it is eaten, somewhere
    // within this distance of the start line.
    static constexpr float kRespawnSeconds = 2.5f;
    static constexpr uint32_t kRespawnRange = 200;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override;
    void DebugRender(int, int) override;

    void SetUpGameParams(float start, float finish, int levels, uint32_t shrinkObject, uint32_t exit);
    // Whether racer `racer`'s exit is open: it has no level left.
    bool GetEndGateOpen(uint32_t racer) const;
    float GetCurrentScale(const Racer* racer) const;

    long m_iNumRacers = 0;
    std::unique_ptr<ShrinkingRacer[]> m_lpShrinkers;
    Item* m_pShrinkItem = nullptr;
    float m_fShrinkTime = kShrinkSeconds;
    float m_ftStartScale = 0.0f;
    float m_ftFinishScale = 0.0f;
    float m_fShrinkAmount = 0.0f;
    long m_iGameLength = 0;
    uint32_t m_uiShrinkObjectHash = 0;

private:
    ShrinkingRacer* Shrinker(const Racer* racer) const;
    void ApplyParams();
    // The racer's models drawn at the shrinker's size.
    static void ShowSize(const ShrinkingRacer& shrinker);
    static void Escaped(const Mission& mission, const Racer& racer);
    void Bite(Racer& racer);
    // The eaten object is told to come back elsewhere.
    void MoveShrinkObject();
};
