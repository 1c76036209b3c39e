#pragma once

#include <cstdint>

#include "camera/effects/BKTEffectSetup.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

class BKTDynamicObject;
namespace Viff::NavData {
struct NavWaypoint;
}

// One playable visual effect: every tree of one named group of an effect
// forest, each instanced as a dynamic object with its emitters and clips.
// A small state machine plays the trees' "Begin", "Auto", "End" and
// "Inactive" clips; the effect runs (is prepared and drawn) until its last
// particle has died after "Inactive", then waits hidden for the next
// activation.
class BKTEffect {
public:
    enum State : uint32_t {
        kEffectState_Enabled = 0,
        kEffectState_Disabled = 1,
        kEffectState_Hidden = 2,
        kEffectState_Auto = 3,
        kEffectState_Begin = 4,
        kEffectState_FinishAuto = 5,
        kEffectState_End = 6,
        kEffectState_Inactive = 7,
    };
    static constexpr int kMaxInstances = 8;

    BKTEffect() = default;
    ~BKTEffect() { Cleanup(false); }
    BKTEffect(const BKTEffect&) = delete;
    BKTEffect& operator=(const BKTEffect&) = delete;

    // Builds the instances and, with a parent, hangs them on its branch
    // named by the set-up. False when building fails, or when a parent is
    // given but the branch is "invalid" or missing (the instances then
    // exist unattached; owners treat it as a failure). `batched`: the
    // objects are handed to somebody else, who deletes them.
    bool Create(BKTDynamicObject* parent, const BKTEffectSetup* setup, bool batched);
    // One dynamic object per tree of every group named by the set-up; the
    // result is that of the last such group (false for none, or for a
    // group with a tree missing from the forest).
    bool CreateEffect(const BKTEffectSetup* setup);

    void Enable();
    // Starts the effect at "Begin" (or "Auto" when `skipBegin`); refused in
    // Disabled, Auto and Begin.
    bool Activate(bool skipBegin, bool loop);
    // Lets the effect end: "End" (or the rest of the "Auto" cycle when the
    // art asks for it), or "Inactive" at once when `immediate`.
    void Deactivate(bool immediate);
    bool ChangeState(uint32_t state);
    // Once a logic step: the state, the controls into the emitters, the clips.
    void Update();
    void PrepareForRendering(const KoFloatInVec& t);
    void Render();
    void SetAlwaysVisible(bool visible);
    void LightWithSH(const Viff::NavData::NavWaypoint* waypoint, const KoVector3& position);
    // Deletes the objects when `forced` or not batched, then forgets them.
    void Cleanup(bool forced);

    bool IsRunning() const { return m_eState > kEffectState_Hidden; }

    const BKTEffectSetup* m_pSetup = nullptr;
    BKTDynamicObject* m_pInstances[kMaxInstances] = {};
    BKTDynamicObject* m_pParentObject = nullptr;
    int m_iIndicesInParent[kMaxInstances] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int m_iNumInstances = 0;
    bool m_bBatched = false;
    uint32_t m_eState = kEffectState_Disabled;
    bool m_bLooping = false;
    bool m_bSyncAutoAnim = false;
    float m_fAlphaControl = 1.0f;
    float m_fSizeControl = 1.0f;
    float m_fRateControl = 1.0f;
    float m_fLifeControl = 1.0f;
    float m_fSpeedControl = 1.0f;
    const Viff::NavData::NavWaypoint* m_pCurrentSHWaypoint = nullptr;

private:
    // Plays clip `animHash` on every animated object; with `keepFrame` the
    // running frame is put back, so the current cycle plays on to its end.
    bool PlayOnAll(uint32_t animHash, uint32_t loopCount, bool keepFrame);
    void EnableObjects(bool enable);
    // Objects, emitters and the instance chains off; Disabled.
    void DisableAll();
    // The deactivation sequence after the refusals: `immediate` skips the
    // ending clips.
    void EndSequence(bool immediate);
    void FailToDisabled();
    bool AnyAnimating() const;
    bool AnyParticles() const;
    void AdvanceState();
};
