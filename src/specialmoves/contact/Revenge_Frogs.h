#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoMatrix44.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "specialmoves/Revenge_Base.h"
#include "track/nav/NavRacingLineLocation.h"

// The frog leap: the racer leaps down the track from landing point to
// landing point instead of driving. Each leap is planned one ahead, about
// 100 m on along the racing line, moved off stretches where a leap may not
// land and kept inside the road's edges, and flown along a quadratic
// Bezier arc whose height grows with its length. The player steers the
// landing across the road; a racer landed on is flattened, one bumped on
// the way up spun out.
class Revenge_Frogs : public Revenge_Base {
public:
    // One planned leap: start, control and end of its arc.
    struct FrogLeap {
        KoVector3 m_vPostions[3] = {};  // start, midpoint, end on the ground
        KoVector3 m_vUpVecs[3] = {};    // up at the start, up x height (the control), up at the end
        float m_fLeapAcross[3] = {};    // across the road at the start, midway and at the end
        KoQuaternion m_qLeapOri = KoQuaternionConstants::g_IDENTITY;
    };

    enum State : uint32_t { kLeaping = 0, kWaiting = 1 };

    static constexpr float ms_fTargetLeapDuration = 0.8f;    // seconds a unit of length factor
    static constexpr float ms_fTargetLeapDurationMin = 0.6f;
    static constexpr float ms_fTargetLeapWait = 0.0f;
    static constexpr float ms_fTargetLeapWaitMin = 0.0f;
    static constexpr float ms_fLeapHeightMin = 4.0f;
    static constexpr float ms_fLeapHeightMax = 16.0f;        // at a 250 m leap
    // Tuned from the debug menu.
    static inline float ms_fLeapAnimLengthThreshold = 1.5f;
    static inline float ms_fLeapAnimFrames = 30.0f;
    static constexpr float kMinJumpDist = 60.0f;             // metres
    static constexpr float kMaxJumpDist = 250.0f;
    static constexpr uint32_t kWaypointNoLanding = 0x8;      // a leap may not land where it starts
    static constexpr uint32_t kAnimLongLeap = 3;
    static constexpr uint32_t kAnimInAir = 4;
    static constexpr uint32_t kAnimLanding = 5;
    static constexpr uint32_t kAnimShortLeap = 6;

    void Create(Racer* owner) override;
    bool RestrictEnding() override;
    void OnMsg(Message* message) override;
    void OnBeginCutscene() override;
    void OnBeginRevenge() override;
    void UpdateRevenge(const KoFloatInVec& dt) override;
    void OnEndRevenge() override;
    void OnEndEnding() override;
    void DebugRender() override;
    bool HasRevengePostPhysicsUpdate() override { return true; }
    void RevengePostPhysicsUpdate() override;
    void AnimationStateChanged(uint32_t state, bool started) override;

    static float GetLeapHeight(float distance);
    static KoVector3 GetQuadraticBezierPtV(const KoVector3 p[3], float t);
    static float GetQuadraticBezierPtF(const float p[3], float t);
    // The leap and wait lengths of a leap of `distance` metres, before
    // fitting to the phase.
    static float LeapDurationFor(float distance);

    void UpdateLeap(const KoFloatInVec& dt);
    void LandLeap();
    bool GetNextLeapTarget();
    bool GetLandingPointOnDrivable(float distance, float& across, KoVector3& position, KoVector3& forward,
                                   KoVector3& up, KoVector3& right);
    bool RayCheckLeap(const KoVector3& start, const KoVector3& end, const KoVector3& up, float height) const;

    uint32_t m_eState = kWaiting;
    FrogLeap m_leaps[2];
    KoVector3 m_vLeapPosCurr;
    KoVector3 m_vLeapUpCurr;
    KoFloatInVec m_fvLeapTimer{0.0f};
    float m_fRacingLineOffset = 0.0f;
    NavRacingLineLocation m_navLocOrigin;
    NavRacingLineLocation m_navLocStart;
    NavRacingLineLocation m_navLocTarget;
    float m_fDistDownTrackNow = 0.0f;
    float m_fDistDownTrackNext = 0.0f;
    float m_fUserAcrossTrack = 0.5f; // 0.25 to 0.75
    bool m_bStraightLerpJump = false;
    KoFloatInVec m_StartSpeed{0.0f};
    KoMatrix44 m_mat;
    KoMatrix33 m_targetMat;
    KoFloatInVec m_fvJumpLengthMul{0.0f};
    KoFloatInVec m_fvLeapDuration{0.0f};
    KoFloatInVec m_fvWaitDuration{0.0f};
    float m_fSpringRes = 0.0f;
    float m_fSpringStf = 0.0f;
    uint32_t m_uiFailCounter = 0;
    uint32_t m_uiFailCounterB = 0;
    bool m_bFixedRacingLine = false;

private:
    void ResetLeaps();
    // The durations of the leap now performed, fitted into what is left of
    // the phase; false when no leap of the shortest length fits.
    bool SetDurations();
    void SelectLeapAnimation();
    // The landing segment for a target on segment `seg`: -1 for none.
    int FindLandingSegment(int seg, const KoVector3& position);
    // Whether the straight line to the landing point at `across` crosses
    // every segment between inside the road's edges.
    bool CrossesInsideEdges(int landing, float across);
};
