#pragma once

#include <cstdint>

#include "foundation/maths/KoFloatInVec.h"

class AnimAudioData;
class KoAnimation;

// What an animated object asks of its animator: advancing the clip each
// logic step, the full pose before drawing, the bones logic needs between
// draws, and the clip's sound events. The instance animator plays one clip;
// the racers' mixer blends several behind the same interface. Hashes, counts
// and bone indices are 32-bit, as the console's longs were.
class KoBaseAnimator {
public:
    virtual ~KoBaseAnimator() = default;
    // The animator's kind: objects create animators by it.
    virtual uint32_t GetTypeHash() const = 0;
    // One logic step.
    virtual void Update() = 0;
    // The instance's local matrices at `fraction` (0 to 1) of the way from the
    // previous logic step to the latest.
    virtual void PrepareForRendering(const KoFloatInVec& fraction) = 0;
    virtual bool PlayAnimation(uint32_t uAnimationHash, float fSpeed, float fBlendTime, uint32_t uLoopCount,
                               float fStartFrame) = 0;
    virtual void CeaseAllAnimations() = 0;
    virtual bool OverlayAnimationFrame(uint32_t uAnimationHash, float fFrame) = 0;
    virtual bool LinkToAudioAnimData(AnimAudioData* pAudioAnimData, uint32_t uBranchHash) = 0;
    virtual AnimAudioData* GetAudioAnimData() = 0;
    virtual void UpdateAudioMatrices() = 0;
    // The local matrices of the listed branches only, at the latest step.
    virtual void CalcLogicBonesLocalTransforms(uint32_t uNumLogicBones, const uint32_t* auBoneIndices) = 0;
    virtual bool IsAnimating() const = 0;
    virtual bool HasJustLooped() const = 0;
    virtual bool WillLoopNext() const = 0;
    virtual KoAnimation* GetCurrentAnimation() const = 0;
    virtual float GetCurrentFrame() const = 0;
    virtual float GetNumFrames() const = 0;
    // Frames per logic step.
    virtual float GetRealSpeed() const = 0;
    virtual bool IsAnimOutOfFrameBounds() const = 0;
};
