#pragma once

#include <cstdint>

#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/AnimMixerBase.h"
#include "racer/anim/ActiveAnimation.h"
#include "racer/anim/BoneMaskQueryInterface.h"

class AnimBlendContext;

// Plays up to 8 clips on one render instance and blends them into one pose
// each drawn frame: plain clips cross-fade (the newest is the base), layered
// clips add their motion on top, replace clips override the bones outside
// their mask. Driven directly (PlayAnimation, Update) or by mirroring a
// states controller's list of clips. Blending allocates nothing per frame:
// every mixer shares one scratch buffer that only grows.
class AnimMixer final : public AnimMixerBase {
public:
    static constexpr uint32_t kNumActiveAnimations = 8;

    AnimMixer();
    ~AnimMixer() override;
    AnimMixer(const AnimMixer&) = delete;
    AnimMixer& operator=(const AnimMixer&) = delete;

    void Update() override;
    void PrepareForRendering(const KoFloatInVec& fraction) override;
    // False, changing nothing, for a clip the instance's tree lacks or with
    // all 8 records in use.
    bool PlayAnimation(uint32_t uAnimationHash, float fSpeed, float fBlendTime, uint32_t uLoopCount,
                       float fStartFrame) override;
    void CeaseAllAnimations() override;
    bool OverlayAnimationFrame(uint32_t uAnimationHash, float fFrame) override;
    bool LinkToAudioAnimData(AnimAudioData* pAudioAnimData, uint32_t uBranchHash) override;
    AnimAudioData* GetAudioAnimData() override { return m_pAudioAnimData; }
    void UpdateAudioMatrices() override;
    void CalcLogicBonesLocalTransforms(uint32_t uNumLogicBones, const uint32_t* auBoneIndices) override;
    bool IsAnimating() const override;
    bool HasJustLooped() const override;
    bool WillLoopNext() const override;
    KoAnimation* GetCurrentAnimation() const override;
    float GetCurrentFrame() const override;
    float GetNumFrames() const override;
    float GetRealSpeed() const override;
    bool IsAnimOutOfFrameBounds() const override;

    float SetCurrFrame(float frame) override;
    void SetAnimSpeed(float speed) override;
    void SetLoopCount(uint32_t count) override;
    void RestartAnims() override;
    float GetCurrAnimLastFrame() override { return GetNumFrames(); }
    float GetAnimSpeed() override { return m_pFirstAnim != nullptr ? m_pFirstAnim->m_fSpeed : 0.0f; }
    void SetAnimationCallback(AnimationCallback callback, void* user, uint32_t a, uint32_t b) override;
    void UpdateActiveAnimations(AnimStatesController* controller, AnimatedObjectParams* params) override;
    uint32_t RenderAnimList(int x, int y) override;
    // The base pose of the replace clips: `base`'s frame 0. Models past
    // AnimBlendContext::kMaxBones bones or texture matrices get none.
    void SetupBoneMaskBasePose(uint32_t boneCount, const uint16_t* bones, KoAnimation* base) override;

    uint32_t GetCurrAnimationName() const { return m_pFirstAnim != nullptr ? m_pFirstAnim->m_uAnimationHash : kHashNone; }
    ActiveAnimation* GetActiveAnimationByHash(uint32_t hash) const;
    uint32_t GetNumActiveAnimations() const { return m_uNumActiveAnimations; }
    ActiveAnimation* GetFirstAnim() const { return m_pFirstAnim; }

    // Running total of the mixers' own sizes (a statistic).
    static uint32_t l_uAnimMixerMemory;

    uint32_t m_NumBones = 0;
    uint32_t m_uAudioAnimNodeHash = 0;
    uint32_t m_uiBlendState = 1;
    uint32_t m_uNumActiveAnimations = 0;
    uint32_t m_uAnimBlendContextSize = 0; // scratch this mixer last needed; 0 before its first blend

private:
    // The record off the free list onto the head of the active list, or null.
    ActiveAnimation* TakeFreeRecord();
    // Clears the record and returns it to the free list; `previous` is the
    // active record before it (null at the head).
    void Release(ActiveAnimation* record, ActiveAnimation* previous);
    // The scratch buffer laid out for the sizes, or null.
    AnimBlendContext* PrepareContext(uint32_t bones, uint32_t uvBones, uint32_t floats, uint32_t visibility);
    void ProcessAudio(ActiveAnimation& record);

    ActiveAnimation m_aActiveAnimations[kNumActiveAnimations];
    ActiveAnimation* m_pFirstAnim = nullptr;
    ActiveAnimation* m_pFirstFreeAnim = nullptr;
    AnimAudioData* m_pAudioAnimData = nullptr;
    KoAnimationDest* m_aBoneMaskBasePose = nullptr;
    KoTextureTransform* m_aBoneMaskBaseUV = nullptr;
    uint32_t m_uBoneMaskBaseCount = 0;
    BoneMaskQueryInterfaceImpl m_boneMaskQuery;
};
