/*
 * Blends animation clips into one pose held by an AnimBlendContext. Initialize divides a caller's
 * buffer into result arrays, then each Blend call hands a clip to the strategy set at that moment.
 * The standard one takes its first clip whole and fades later ones in; the additive and replace
 * ones layer a clip on the pose already there, so a standard blend has to come first. Layers and
 * later clips are decoded into temporaries, combined through AnimCommon and written back to the
 * context, so the order of the calls shapes the pose.
 */
#include "racer/anim/AnimBlend.h"

#include <cstring>

#include "engine/tree/KoRenderInstance.h"
#include "racer/anim/AnimCommon.h"
#include "racer/anim/BoneMaskQueryInterface.h"

namespace {

// Precondition: a context's bone and UV counts stay at or below this, since clips are decoded into
// stack arrays of this size.
constexpr uint32_t kMax = AnimBlendContext::kMaxBones;

// Rounds up to a multiple of 16: 20 gives 32, while 32 and 0 stay as they are.
uint64_t Align16(uint64_t bytes) { return (bytes + 15u) & ~uint64_t{15}; }

// The layered clips' frame-0 bases, shared by every mixer: blends run one
// after another.
KoAnimationDest s_additiveBase[kMax];
KoTextureTransform s_additiveBaseUV[kMax];
KoAnimationDest s_replaceBase[kMax];
KoTextureTransform s_replaceBaseUV[kMax];

// A clip's pose at `frame` into temporaries (floats and visibility dropped).
void DecodeInto(const AnimBlendContext& context, const KoAnimation& clip, float frame, KoAnimationDest* poses,
                KoTextureTransform* uv)
{
    // A clip without UV bones is given no UV array to fill, so these defaults are what the caller
    // goes on to blend.
    context.DefaultUV(uv);
    clip.HandleGetPose(poses, clip.m_noUVBones > 0 ? uv : nullptr, nullptr, nullptr, context.m_pTree, frame,
                       context.m_pInstance, 0);
}

KoAnimationDest DefaultPose(const KoRenderTree& tree, uint32_t branch)
{
    KoAnimationDest p;
    p.translation = tree.m_pTranslations.get()[branch].Get();
    p.rotation = KoQuaternion(tree.m_pRotations.get()[branch].Get());
    p.scale = tree.m_pScales.get()[branch].Get();
    return p;
}

// Bone `index` of the clip, over the tree's default pose.
KoAnimationDest LogicBone(const AnimBlendContext& context, const KoAnimation& clip, uint32_t index, float frame)
{
    KoAnimationDest pose = DefaultPose(*context.m_pTree, index);
    // The index is narrowed to 8 bits, which keeps it intact only below kMaxBones.
    clip.GetBone(pose, context.m_pTree, static_cast<uint8_t>(index), frame);
    return pose;
}

// Adds the clip's motion since frame 0 (decoded into the given bases).
void BlendAdditive(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight,
                   KoAnimationDest* base, KoTextureTransform* baseUV)
{
    KoAnimationDest poses[kMax];
    KoTextureTransform uv[kMax];
    // Both decodes start from the same default transforms, so a clip without UV bones ends up with
    // zero UV deltas and leaves the UV result alone.
    DecodeInto(context, clip, frame, poses, uv);
    DecodeInto(context, clip, 0.0f, base, baseUV);
    const uint32_t b = context.m_uNumBones, u = context.m_uNumUVBones;
    // From here poses and uv hold differences: a bone at x 5 whose frame 0 is at x 3 holds 2, and
    // a weight of 0.5 adds 1 to the result.
    AnimCommon::ComputeAdditivePose(poses, poses, base, b);
    AnimCommon::ComputeAdditiveUVTransforms(uv, uv, baseUV, u);
    AnimCommon::ApplyAdditiveResult(context.m_pPoseResult, context.m_pPoseResult, poses, b, weight, false);
    AnimCommon::ApplyAdditiveUVResult(context.m_pUVResult, context.m_pUVResult, uv, u, weight);
}

} // namespace

// Must add up the same parts that Initialize lays out. The mask is indexed by bone and by texture
// matrix, so it takes the larger count: 20 bones and 4 matrices need 20 bytes, rounded to 32.
uint64_t AnimBlendContext::GetSize(uint32_t bones, uint32_t uvBones, uint32_t floats, uint32_t visibility)
{
    return Align16(uint64_t{bones} * sizeof(KoAnimationDest)) + Align16(uint64_t{uvBones} * sizeof(KoTextureTransform)) +
           Align16(uint64_t{floats} * sizeof(float)) + Align16(visibility) + Align16(bones > uvBones ? bones : uvBones);
}

// The buffer stays the caller's. Poses and visibility are not filled here, so a pass has to begin
// with a clip that writes them.
void AnimBlendContext::Initialize(void* buffer, uint32_t bones, uint32_t uvBones, uint32_t floats,
                                  uint32_t visibility, const KoRenderTree* tree, const KoRenderInstance* instance)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    m_pPoseResult = reinterpret_cast<KoAnimationDest*>(bytes);
    // Each part is rounded up so that the next one starts on a 16-byte boundary too.
    bytes += Align16(bones * sizeof(KoAnimationDest));
    m_pUVResult = reinterpret_cast<KoTextureTransform*>(bytes);
    bytes += Align16(uvBones * sizeof(KoTextureTransform));
    m_pFloatResult = reinterpret_cast<float*>(bytes);
    bytes += Align16(floats * sizeof(float));
    m_pVisibilityResult = bytes;
    bytes += Align16(visibility);
    m_pBoneMask = bytes;
    m_uNumBones = bones;
    m_uNumUVBones = uvBones;
    m_uNumFloats = floats;
    m_uNumVisibility = visibility;
    m_pTree = tree;
    m_pInstance = instance;
    // Cleared for each pass: until SetBlendStrategy is called, Blend does nothing.
    m_pStrategy = nullptr;
    m_bBoneMaskActive = false;
    std::memset(m_pBoneMask, 0, bones > uvBones ? bones : uvBones);
    if (floats > 0 && tree->m_uNoFloatStreams > 0)
        std::memcpy(m_pFloatResult, tree->m_pDefaultAnimFloats.get(),
                    (floats < tree->m_uNoFloatStreams ? floats : tree->m_uNoFloatStreams) * sizeof(float));
    DefaultUV(m_pUVResult);
}

void AnimBlendContext::DefaultUV(KoTextureTransform* uv) const
{
    // Copies what both sides have: 6 UV bones on a tree with 4 matrices copy 4 defaults and fill
    // the last 2 with no offset, no turn and a scale of 1.
    const uint32_t own = m_uNumUVBones < m_pTree->m_NumTextureMatrices ? m_uNumUVBones : m_pTree->m_NumTextureMatrices;
    if (own > 0)
        std::memcpy(uv, m_pTree->m_pDefaultTextureTrans.get(), own * sizeof(KoTextureTransform));
    for (uint32_t i = own; i < m_uNumUVBones; ++i)
        uv[i] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
}

void AnimBlendContext::Blend(const KoAnimation& clip, float frame, float weight)
{
    if (m_pStrategy != nullptr)
        m_pStrategy->Blend(*this, clip, frame, weight);
}

void AnimBlendContext::CalcLogicBonesLocalTransforms(const KoAnimation& clip, float frame, float weight,
                                                     uint32_t count, const uint32_t* indices)
{
    if (m_pStrategy != nullptr)
        m_pStrategy->CalcLogicBonesLocalTransforms(*this, clip, frame, weight, count, indices);
}

void AnimBlendStandard::Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight)
{
    // The flag lives in the strategy and not in the context, so each pass needs a fresh object; a
    // reused one would blend onto a pose not yet written.
    if (!m_bInitialBlend) {
        NextPoseBlend(context, clip, frame, weight);
        return;
    }
    // The first clip is the pose, whatever its weight.
    clip.HandleGetPose(context.m_pPoseResult, clip.m_noUVBones > 0 ? context.m_pUVResult : nullptr,
                       context.m_uNumFloats > 0 ? context.m_pFloatResult : nullptr, context.m_pVisibilityResult,
                       context.m_pTree, frame, context.m_pInstance, 0);
    m_bInitialBlend = false;
}

// Pulls the running result toward this clip, so weights act in call order: x 0, then a clip at 10
// with weight 0.5 gives 5, then one at 20 with weight 0.5 gives 12.5. Floats and visibility stay
// those of the first clip.
void AnimBlendStandard::NextPoseBlend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight)
{
    KoAnimationDest poses[kMax];
    KoTextureTransform uv[kMax];
    DecodeInto(context, clip, frame, poses, uv);
    AnimCommon::ApplyBlendResult(context.m_pPoseResult, poses, context.m_uNumBones, weight);
    AnimCommon::ApplyBlendUVResult(context.m_pUVResult, uv, context.m_pUVResult, context.m_uNumUVBones, weight);
}

void AnimBlendStandard::CalcLogicBonesLocalTransforms(AnimBlendContext& context, const KoAnimation& clip,
                                                      float frame, float weight, uint32_t count,
                                                      const uint32_t* indices)
{
    // Results are packed by k and not by bone: indices 7 and 3 put bone 7 in entry 0 and bone 3 in
    // entry 1.
    for (uint32_t k = 0; k < count; ++k) {
        const KoAnimationDest bone = LogicBone(context, clip, indices[k], frame);
        if (m_bInitialBlend)
            context.m_pPoseResult[k] = bone;
        else
            AnimCommon::ApplyBlendResult(context.m_pPoseResult + k, &bone, 1, weight);
    }
    // Cleared after the loop, so that all requested bones of the first clip are copied and none is
    // blended with unset data.
    m_bInitialBlend = false;
}

void AnimBlendAdditive::Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight)
{
    BlendAdditive(context, clip, frame, weight, s_additiveBase, s_additiveBaseUV);
}

void AnimBlendReplace::GenerateBoneMask(AnimBlendContext& context, const BoneMaskQueryInterface& query,
                                        uint32_t maskHash)
{
    // Stays on until Initialize clears it for the next pass.
    context.m_bBoneMaskActive = true;
    query.GenerateMask(*context.m_pInstance, maskHash, context.m_uNumBones, context.m_pBoneMask);
}

void AnimBlendReplace::Blend(AnimBlendContext& context, const KoAnimation& clip, float frame, float weight)
{
    if (!context.m_bBoneMaskActive) {
        BlendAdditive(context, clip, frame, weight, s_replaceBase, s_replaceBaseUV);
        return;
    }
    KoAnimationDest poses[kMax];
    KoTextureTransform uv[kMax];
    DecodeInto(context, clip, frame, poses, uv);
    const uint32_t b = context.m_uNumBones, u = context.m_uNumUVBones;
    // Bases made for fewer bones than this clip has serve as none.
    const bool based = m_pBasePose != nullptr && m_uBaseCount >= b;
    // Given a base, a masked entry now holds a difference and the others a whole pose;
    // ApplyAdditiveResult below tells them apart by the same mask.
    AnimCommon::ComputeAdditivePose(poses, poses, based ? m_pBasePose : nullptr, b, context.m_pBoneMask);
    if (m_pBaseUV != nullptr && m_uBaseCount >= u)
        AnimCommon::ComputeAdditiveUVTransforms(uv, uv, m_pBaseUV, u, context.m_pBoneMask);
    AnimCommon::ApplyAdditiveResult(context.m_pPoseResult, context.m_pPoseResult, poses, b, context.m_pBoneMask,
                                    weight);
    AnimCommon::ApplyAdditiveUVResult(context.m_pUVResult, context.m_pUVResult, uv, u, weight);
}
