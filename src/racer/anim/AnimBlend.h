#pragma once

#include <cstdint>

#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderTree.h"

class AnimBlendInterface;
class BoneMaskQueryInterface;
class KoRenderInstance;

// The results of one blend pass, laid out on the mixers' shared scratch
// buffer: B poses, U texture transforms, F floats, V visibility bytes and a
// bone mask of B bytes.
class AnimBlendContext {
public:
    // Bones and texture matrices a blend handles: the temporaries and the
    // layered clips' frame-0 bases are fixed arrays of this size.
    static constexpr uint32_t kMaxBones = 256;

    // Bytes of the layout, reckoned in 64 bits: counts from a file never
    // wrap it to a small buffer.
    static uint64_t GetSize(uint32_t bones, uint32_t uvBones, uint32_t floats, uint32_t visibility);
    // Lays the context out on `buffer` (GetSize bytes, 16-byte aligned);
    // the UV result starts at the tree's default transforms, the mask clear.
    void Initialize(void* buffer, uint32_t bones, uint32_t uvBones, uint32_t floats, uint32_t visibility,
                    const KoRenderTree* tree, const KoRenderInstance* instance);
    void SetBlendStrategy(AnimBlendInterface* strategy) { m_pStrategy = strategy; }
    void Blend(const KoAnimation& clip, float frame, float weight);
    void CalcLogicBonesLocalTransforms(const KoAnimation& clip, float frame, float weight, uint32_t count,
                                       const uint32_t* indices);
    // The tree's default texture transforms, then those past the tree's own
    // as identities.
    void DefaultUV(KoTextureTransform* uv) const;

    KoAnimationDest* m_pPoseResult = nullptr;
    KoTextureTransform* m_pUVResult = nullptr;
    float* m_pFloatResult = nullptr;
    uint8_t* m_pVisibilityResult = nullptr;
    uint8_t* m_pBoneMask = nullptr;
    bool m_bBoneMaskActive = false;
    uint32_t m_uNumBones = 0;
    uint32_t m_uNumUVBones = 0;
    uint32_t m_uNumFloats = 0;
    uint32_t m_uNumVisibility = 0;
    const KoRenderTree* m_pTree = nullptr;
    const KoRenderInstance* m_pInstance = nullptr;
    AnimBlendInterface* m_pStrategy = nullptr;
};

// How one clip joins the pose of a pass.
class AnimBlendInterface {
public:
    virtual ~AnimBlendInterface() = default;
    virtual void Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight) = 0;
    // Entry k of the pose result for bone indices[k] only.
    virtual void CalcLogicBonesLocalTransforms(AnimBlendContext& context, const KoAnimation& clip, float frame,
                                               float weight, uint32_t count, const uint32_t* indices) = 0;
};

// The first clip of a pass is the pose (its floats and visibility too);
// later ones are blended toward by their weights.
class AnimBlendStandard final : public AnimBlendInterface {
public:
    void Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight) override;
    void CalcLogicBonesLocalTransforms(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight,
                                       uint32_t count, const uint32_t* indices) override;

private:
    void NextPoseBlend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight);

    bool m_bInitialBlend = true;
};

// Adds the clip's motion since its own frame 0.
class AnimBlendAdditive final : public AnimBlendInterface {
public:
    void Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight) override;
    void CalcLogicBonesLocalTransforms(AnimBlendContext&, const KoAnimation&, float, float, uint32_t,
                                       const uint32_t*) override
    {
    }
};

// On the mask's bones adds the clip's motion relative to the mixer's base
// pose; elsewhere replaces the pose by the clip's own, faded by weight.
// Without an active mask it adds as the additive strategy does.
class AnimBlendReplace final : public AnimBlendInterface {
public:
    AnimBlendReplace(const KoAnimationDest* basePose, const KoTextureTransform* baseUV, uint32_t baseCount)
        : m_pBasePose(basePose), m_pBaseUV(baseUV), m_uBaseCount(baseCount)
    {
    }
    // Switches the context's mask on and adds the bones of mask `maskHash`.
    static void GenerateBoneMask(AnimBlendContext& context, const BoneMaskQueryInterface& query, uint32_t maskHash);

    void Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight) override;
    void CalcLogicBonesLocalTransforms(AnimBlendContext&, const KoAnimation&, float, float, uint32_t,
                                       const uint32_t*) override
    {
    }

private:
    const KoAnimationDest* m_pBasePose;
    const KoTextureTransform* m_pBaseUV;
    uint32_t m_uBaseCount; // poses (and texture transforms) the bases hold
};
