#pragma once

#include <cstdint>

#include "progress/missions/MissionPlugin.h"

class Racer;

// Bomb tag: one racer carries a bomb with a 30-second fuse and hands it on
// by touching another; when it goes off the carrier is out and every racer
// still in scores 10 more. The mission is over when one racer is left.
class BombTagPlugin final : public MissionPlugin {
public:
    static constexpr uint32_t kMaxRacers = 32;
    static constexpr float kFuseSeconds = 30.0f;
    static constexpr float kTagLockout = 1.5f;
    static constexpr int kPointsPerBomb = 10;

    void UpdateState() override;
    void ResetState() override;
    void InitState() override;
    void DestructState() override {}
    void DebugRender(int, int) override;
    void RequestHUD(int racer) override;

    float m_TagLockoutTimer = 0.0f;
    float m_BombTimer = 0.0f;
    bool m_Eliminated[kMaxRacers] = {};
    int m_Ranking = 0;

private:
    // Draws a carrier among the racers still in, or ends the mission when
    // one at most is left.
    void DrawCarrier();
    void Explode(Racer& carrier);
    // The first contact of this step between the carrier and a racer still
    // in hands the bomb over.
    void PassOn(Racer& carrier);
    bool IsIn(const Racer* racer) const;
};
