#pragma once

#include <cstdint>

#include "racer/anim/ActiveAnimation.h"
#include "racer/anim/AnimNode.h"

// One node playing in a states controller: its clip control (frame, speed,
// weight, fades, loops), the concurrent clips of a node that plays several,
// and the weight overrides nodes push while they list their clips.
class AnimState {
public:
    enum : uint32_t {
        kFlagDead = 0x1,      // removed at the next step
        kFlagPlayToEnd = 0x2, // this step: play the clip to its end, no loop
        kFlagToldEnd = 0x4,   // the owner has been told of the end
    };
    static constexpr uint32_t kMaxWeightOverrides = 6;

    AnimState() = default;
    ~AnimState() { delete[] m_aConcurrentAnims; }
    AnimState(const AnimState&) = delete;
    AnimState& operator=(const AnimState&) = delete;

    void StartAnimating(AnimNode* node, float startFrame, float speed, uint32_t loopCount);
    void ResetAnimation(float frame, float speed);
    void StartBlendIn(float time, float initialWeight) { m_animControl.StartBlendIn(time, initialWeight); }
    void StartBlendOut(float time) { m_animControl.StartBlendOut(time); }
    void CreateConcurrentAnimations(uint32_t count);
    void CopyAnimControl(ActiveAnimation& destination, int32_t concurrentIndex) const;
    float GetWeight() const;
    void PushWeightOverride(float weight);
    void PopWeightOverride();
    void ClearTempOverrides() { m_uFlags &= ~kFlagPlayToEnd; }
    void RequestPlayToEnd() { m_uFlags |= kFlagPlayToEnd; }
    // One logic step; true when the state faded to 0 or its clip finished.
    bool UpdateAnimation();
    void Reset();

    uint32_t m_uFlags = 0;
    uint32_t m_uFromStateId = 0;
    uint32_t m_uToStateId = 0;
    uint32_t m_uMaxNumConcurrentAnims = 0;
    uint32_t m_uNumConcurrentAnims = 0;
    uint32_t m_uOverrideWeightStackPos = 0;
    bool m_bFinished = false;
    float m_afOverrideWeightStack[kMaxWeightOverrides] = {};
    ActiveAnimation m_animControl;
    ConcurrentAnimation* m_aConcurrentAnims = nullptr;
    AnimNode* m_pAnimNode = nullptr;
    AnimState* m_pNext = nullptr;
};
