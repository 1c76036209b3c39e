#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"

class Racer;

// One ray of the volley: it fires for its lifetime, cools down, and is
// ready to re-arm with a new aim and target.
struct KRAX_Ray {
    enum State : uint32_t { kReady = 0, kFiring = 1, kCoolingDown = 2 };
    static const KoFloatInVec ms_fvLifetime; // seconds firing
    static const KoFloatInVec ms_fvCooldown; // seconds cooling down

    uint32_t m_eState = kReady;
    KoFloatInVec m_fvAge{0.0f};
    KoVector3 m_vLocalDirection{0.0f, 0.0f, 1.0f};
    KoVector3 m_vLocalTargetPos{0.0f, 0.0f, 0.0f};
    Racer* m_pRacerTargetOverride = nullptr;
};

// The ray volley: for the whole active phase twelve rays fire from the
// racer in a staggered cycle; each ray that re-arms picks a racer in range
// ahead of the owner, and the picked racer is spun out as the ray's firing
// ends.
class Revenge_Gizmar : public Revenge_Base {
public:
    static constexpr uint32_t kNumRays = 12;
    static constexpr uint32_t kMaxTargets = 8;  // racer ids; traffic is never a target
    static constexpr int32_t kMaxRaysOnRacer = 5;
    static constexpr float kAheadCosine = 0.25f;
    static const KoFloatInVec ms_fvTargetRange; // metres

    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void DebugRender() override;

    KRAX_Ray m_rays[kNumRays];
    Racer* m_pInRangeRacers[kMaxTargets] = {};
    int32_t m_uiNumInRangeRacers = 0;
    int32_t m_iRaysOnRacer[kMaxTargets] = {};

private:
    void ClearTargets();
    // The racers in range ahead of the owner this step, in id order.
    void FindRacersInRange();
    void UpdateRay(uint32_t index, const KoFloatInVec& dt);
    static void AimAtRandom(KRAX_Ray& ray);
};
