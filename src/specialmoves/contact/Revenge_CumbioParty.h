#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

class Racer;

// One racer caught in the conga line: it rides rails behind its guide (the
// racer in front of it in the line) at a fixed gap, joining for 2 s before
// it dances.
class CongaRacer {
public:
    enum State : uint32_t { kFree = 0, kJoining = 1, kDancing = 2 };

    static inline float s_fRailsSteeringSpeed = 3.0f; // tuned from the debug menu
    static const KoFloatInVec s_congaSpeedLimitMul;      // times the guide's top speed
    static const KoFloatInVec s_congaCatchupBlendOutter; // metres to the target for the full catch-up
    static constexpr float kJoinTime = 2.0f;             // seconds
    static constexpr float kFollowStrength = 0.66f;

    // The entry for `caught`, behind `guide`, the line `position` long then.
    void CatchRacer(Racer* caught, Racer* guide, int32_t position);
    void Update(const KoFloatInVec& dt);
    // Back to a free entry (the racer is not released here).
    void Clear();

    uint32_t m_eState = kFree;
    int32_t m_iCongaPosition = -1;
    Racer* m_pCongaRacer = nullptr;
    Racer* m_pCongaGuide = nullptr;
    float m_fTimer = 0.0f;
    KoVector3 m_vTargetPos{0.0f, 0.0f, 0.0f};
};

// The conga line: the racer drives on rails with the move's boost; racers
// ahead drive erratically under a disco effect, and each racer that ends up
// close behind the end of the line is caught and follows it on rails. As
// the move ends the caught racers are flipped out and released.
class Revenge_CumbioParty : public Revenge_Base {
public:
    static constexpr uint32_t kMaxCongaRacers = 8; // racer ids; traffic is never caught
    // Tuned from the debug menu.
    static inline float s_fCaptureRadius = 45.0f;
    static inline float s_fCongaGap = 8.5f;
    static inline float s_fMaracoRailsSteerSpeed = 0.35f;
    static inline float s_maxCongaCameraOffsetMetres = 50.0f;
    static constexpr float kRailsOffsetLimit = 0.8f;
    static const KoFloatInVec ms_fvDropRadius; // squared metres, in the active phase
    static constexpr uint32_t kAnimDance = 2;

    void Create(Racer* owner) override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void UpdateEnding(const KoFloatInVec& dt) override;
    void OnEndEnding() override;
    void AnimationStateChanged(uint32_t id, bool started) override;
    float GetRevengeBoostFOVMul() const override { return 1.1f; }

    // Every caught racer released and the line emptied.
    void ResetConga();
    // Racer `id` out of the line; the racer behind it follows its guide.
    void RemoveRacerFromConga(uint32_t id);
    void UpdateCumbioMovement();
    // Backs `racer`'s camera off so that `focus` stays in view (zero with an
    // empty line).
    void UpdateCamera(Racer* racer, const KoVector3& focus) const;

    bool m_bRacerCaught[kMaxCongaRacers] = {};
    CongaRacer m_CongaLine[kMaxCongaRacers];
    uint32_t m_uiCongaLineSize = 0;
    float m_fFOVTarget = 0.0f;
    float m_fFOVCurrent = 0.0f;

private:
    // The capture scan of one active step.
    void CatchRacers();
    // Dancing racers farther from their guides than `dropRadiusSquared`
    // leave the line.
    void UpdateLine(const KoFloatInVec& dt, float dropRadiusSquared);
};
