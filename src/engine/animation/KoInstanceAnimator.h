#pragma once

#include <cstdint>

#include "engine/animation/KoBaseAnimator.h"

class ActiveAnimation;
class KoMatrix44;
class KoRenderInstance;
struct KoAnimationDest;

// Plays one animation of a render instance's tree on the instance: advances
// the frame each logic step (holding at the end or wrapping as the loop
// count says), fires the clip's sound events, and turns the pose into the
// instance's local and texture matrices. No blending: the overlay does
// nothing. Frames are 1/60 s of game time.
class KoInstanceAnimator : public KoBaseAnimator {
public:
    static constexpr uint32_t kTypeHash = 0xA12CD244;
    // Wraps left: 0 plays to the end and holds; this loops for ever.
    static constexpr uint32_t kLoopForever = 0x7FFFFFFF;

    KoInstanceAnimator();
    ~KoInstanceAnimator() override;
    KoInstanceAnimator(const KoInstanceAnimator&) = delete;
    KoInstanceAnimator& operator=(const KoInstanceAnimator&) = delete;

    uint32_t GetTypeHash() const override { return kTypeHash; }
    void Update() override;
    void PrepareForRendering(const KoFloatInVec& fraction) override;
    // False without an instance or for a hash its tree lacks (an animation
    // already set plays on). The blend time is not used.
    bool PlayAnimation(uint32_t uAnimationHash, float fSpeed, float fBlendTime, uint32_t uLoopCount,
                       float fStartFrame) override;
    // Stops at frame 0 of the animation set.
    void CeaseAllAnimations() override;
    bool OverlayAnimationFrame(uint32_t, float) override { return false; }
    // False, keeping the old link, without an instance or for a branch it
    // lacks.
    bool LinkToAudioAnimData(AnimAudioData* pAudioAnimData, uint32_t uBranchHash) override;
    AnimAudioData* GetAudioAnimData() override { return m_pAudioAnimData; }
    void UpdateAudioMatrices() override;
    // Bones past the tree's branches are skipped; without an animation the
    // listed bones take the tree's default pose (when the tree has
    // animations at all).
    void CalcLogicBonesLocalTransforms(uint32_t uNumLogicBones, const uint32_t* auBoneIndices) override;
    bool IsAnimating() const override { return m_fSpeed != 0.0f; }
    bool HasJustLooped() const override { return m_bJustLooped; }
    bool WillLoopNext() const override;
    KoAnimation* GetCurrentAnimation() const override { return m_pAnimation; }
    float GetCurrentFrame() const override { return m_fCurrentFrame; }
    float GetNumFrames() const override;
    float GetRealSpeed() const override { return m_fSpeed; }
    bool IsAnimOutOfFrameBounds() const override;

    // Poses to matrices (scale, rotate, translate; row vectors). The arrays
    // do not overlap.
    static void TransformComponentsToMatrix(const KoAnimationDest* __restrict pSrc, KoMatrix44* __restrict pDest,
                                            const int count);

    float m_fCurrentFrame = 0.0f;
    float m_fPreviousFrame = 0.0f;
    float m_fSpeed = 0.0f; // frames per logic step
    uint32_t m_uAnimHash = 0;
    uint32_t m_uAudioAnimNodeHash = 0;
    uint32_t m_uLoopCount = kLoopForever;
    bool m_bJustLooped = false;
    ActiveAnimation* m_pActive = nullptr; // the racers' record of the clip
    KoRenderInstance* m_pInstance = nullptr; // set by the owner
    KoAnimation* m_pAnimation = nullptr;
    AnimAudioData* m_pAudioAnimData = nullptr;
    KoInstanceAnimator* m_pNext = nullptr;

private:
    // A frame the decoders accept, as drawing takes it: below 0 is 0; a
    // one-shot clip holds at its last frame, a looping one wraps once.
    float FrameInRange(float frame) const;
};
