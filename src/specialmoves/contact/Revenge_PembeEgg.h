#pragma once

#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

// The egg-rolling move: after the cut-scene the vehicle gives way to the
// character rolling a giant egg on rails, the camera further back and
// aimed higher. The stick moves the egg slowly across the road and it
// keeps its line without input. Every racer it touches while active is
// flattened and pushed away, both cameras shake, and the character plays
// its hit clip.
class Revenge_PembeEgg : public Revenge_Base {
public:
    static constexpr float kSteerRate = 0.66f;  // rails offset a second at full stick
    static constexpr float kFlattenStrength = 10.0f;
    // Animation states: rolling and the hit.
    static constexpr uint32_t kAnimRoll = 2;
    static constexpr uint32_t kAnimHit = 3;

    void Create(Racer* owner) override;
    void OnMsg(Message* message) override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnBeginEnding() override { m_bEnding = true; }
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void DebugRender() override {}
    void AnimationStateChanged(uint32_t id, bool started) override;

    float m_fTurnAccum = 0.0f; // kept as the move's record has it; nothing reads it
    KoVector3 m_debugPos{0.0f, 0.0f, 0.0f};
    bool m_bEnding = false;
    float m_fAnimTimer = 0.0f; // drawn each use to keep the shared draws in step

private:
    void SteerEgg(const KoFloatInVec& dt);
    // The racer's effects, shadow, drifting and tyre marks for the roll, or
    // back to normal.
    void SetRollingLook(bool rolling);
};
