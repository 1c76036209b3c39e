/*
 * Plays a model's animation clips and blends them into its bone matrices. Records move between a
 * free list and an active list kept newest first; PlayAnimation starts a clip directly, while
 * UpdateActiveAnimations mirrors the list of a state controller. Once frames and weights are set
 * for the step, PrepareForRendering or CalcLogicBonesLocalTransforms blends the active clips and
 * writes the instance's local matrices. Blends share one scratch buffer, so a result has to be
 * used before the next PrepareContext call. The head record's clip sets the bone count of a blend
 * and answers the simple queries.
 */
#include "racer/anim/AnimMixer.h"

#include <cmath>
#include <new>

#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoAnimatorHooks.h"
#include "engine/animation/KoInstanceAnimator.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/memory/AppFunctions.h"
#include "racer/anim/AAE_Loader.h"
#include "racer/anim/AnimBlend.h"
#include "racer/anim/AnimStatesController.h"
#include "racer/anim/RacerAnimation.h"

// Counts the mixer objects themselves; base pose arrays and the scratch buffer are not included.
uint32_t AnimMixer::l_uAnimMixerMemory = 0;

namespace {

constexpr uint32_t kAlignmentSlack = 16;

// The scratch buffer every mixer blends in, and the mixers that have used it.
uint8_t* s_pAnimBlendContext = nullptr;
uint32_t s_uAnimBlendContextSize = 0;
// Counts mixers and not blends: a mixer joins in its first PrepareContext that passes the size
// test and leaves in its destructor.
uint32_t s_uAnimBlendContextRefCount = 0;
// The one context that PrepareContext hands out; each call lays it out anew over the results of
// the last.
AnimBlendContext s_context;

// The alignment has to match the one given to new[] in PrepareContext. Deleting null does nothing,
// so the very first allocation may pass through here as well.
void FreeScratch()
{
    ::operator delete[](s_pAnimBlendContext, std::align_val_t(16));
    s_pAnimBlendContext = nullptr;
    s_uAnimBlendContextSize = 0;
}

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

} // namespace

AnimMixer::AnimMixer()
{
    // Chains the pool into the free list, stopping one short so that no link points past the
    // array.
    for (uint32_t i = 0; i + 1 < kNumActiveAnimations; ++i)
        m_aActiveAnimations[i].m_pNext = &m_aActiveAnimations[i + 1];
    m_pFirstFreeAnim = &m_aActiveAnimations[0];
    l_uAnimMixerMemory += sizeof(AnimMixer);
}

AnimMixer::~AnimMixer()
{
    delete[] m_aBoneMaskBasePose;
    delete[] m_aBoneMaskBaseUV;
    l_uAnimMixerMemory -= sizeof(AnimMixer);
    // A size above zero marks a mixer that PrepareContext has counted, so one that never blended
    // does not lower the count.
    if (m_uAnimBlendContextSize > 0 && --s_uAnimBlendContextRefCount == 0)
        FreeScratch();
}

// Moves the first free record to the front of the active list, or returns null when the pool is
// used up. The caller fills in the clip.
ActiveAnimation* AnimMixer::TakeFreeRecord()
{
    ActiveAnimation* record = m_pFirstFreeAnim;
    if (record == nullptr)
        return nullptr;
    // The link is read for the free list before the next line reuses it for the active list.
    m_pFirstFreeAnim = record->m_pNext;
    record->m_pNext = m_pFirstAnim;
    m_pFirstAnim = record;
    ++m_uNumActiveAnimations;
    return record;
}

// The lists are singly linked, so the caller passes the record's predecessor in the active list,
// or null when the record is the head.
void AnimMixer::Release(ActiveAnimation* record, ActiveAnimation* previous)
{
    (previous != nullptr ? previous->m_pNext : m_pFirstAnim) = record->m_pNext;
    // Clear runs between the two list changes: the old link has been read by now, and the new one
    // is written after it.
    record->Clear();
    record->m_pNext = m_pFirstFreeAnim;
    m_pFirstFreeAnim = record;
    --m_uNumActiveAnimations;
}

bool AnimMixer::PlayAnimation(uint32_t uAnimationHash, float fSpeed, float fBlendTime, uint32_t uLoopCount,
                              float fStartFrame)
{
    KoAnimation* clip = m_pInstance != nullptr ? m_pInstance->m_pTree->GetAnimByHash(uAnimationHash) : nullptr;
    // Tested before other clips are touched, so a refused call leaves what is playing as it was.
    if (clip == nullptr || m_pFirstFreeAnim == nullptr)
        return false;
    // A blend time of zero is a hard cut that releases the other clips at once, persistent ones
    // excepted. Otherwise they fade out over the time the new clip fades in.
    if (fBlendTime == 0.0f) {
        CeaseAllAnimations();
    } else {
        for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
            a->StartBlendOut(fBlendTime);
    }
    // Read before the new record joins the list, as it would be true every time afterwards. With
    // nothing to fade from, the clip starts at full weight.
    const bool othersPlay = m_pFirstAnim != nullptr;
    ActiveAnimation* record = TakeFreeRecord();
    record->m_uAnimationHash = uAnimationHash;
    record->m_pAnimation = clip;
    record->m_fNumFrames = static_cast<float>(clip->GetNumFrames());
    record->m_fSpeed = fSpeed;
    // Backward play counts the start frame from the end: 60 frames and a start of 5 begin at frame
    // 54.
    const float start = fSpeed < 0.0f ? record->m_fNumFrames - 1.0f - fStartFrame : fStartFrame;
    // All three are set alike, so that the fresh record shows no jump that HasJustLooped could
    // take for a wrap.
    record->m_fCurrentFrame = record->m_fPreviousFrame = record->m_fPreviousInterpolated = start;
    if (fBlendTime == 0.0f || !othersPlay) {
        record->m_fWeight = 1.0f;
        record->m_fBlendIn = record->m_fBlendOut = 0.0f;
    } else {
        record->StartBlendIn(fBlendTime, 0.0f);
    }
    record->m_uLoopCount = uLoopCount;
    return true;
}

void AnimMixer::CeaseAllAnimations()
{
    ActiveAnimation* previous = nullptr;
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr;) {
        // Release rewrites the record's link, so the next one is fetched first, and previous moves
        // on only past records that stay. The other loops that release records do the same.
        ActiveAnimation* next = a->m_pNext;
        if ((a->m_uFlags & ActiveAnimation::kFlagPersistent) == 0)
            Release(a, previous);
        else
            previous = a;
        a = next;
    }
}

void AnimMixer::ProcessAudio(ActiveAnimation& record)
{
    if (m_pAudioAnimData == nullptr)
        return;
    m_pAudioAnimData->Process(record.m_uAnimationHash, record.m_fPreviousAudioFrame, record.m_fCurrentFrame,
                              record.m_fNumFrames);
    // The next span starts where this one ended: after a call that reached frame 14, the following
    // one tests from 14 on.
    record.m_fPreviousAudioFrame = record.m_fCurrentFrame;
}

void AnimMixer::Update()
{
    ActiveAnimation* previous = nullptr;
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr;) {
        ActiveAnimation* next = a->m_pNext;
        a->Update(false);
        a->UpdateBlendWeight();
        // Tested after the weights have moved, so a clip at zero weight goes back to the pool
        // before it can sound again.
        if (a->m_fWeight == 0.0f) {
            Release(a, previous);
        } else {
            ProcessAudio(*a);
            previous = a;
        }
        a = next;
    }
    m_uiBlendState = 1;
}

// Works by mark and sweep: clears the touched flags, sets them on the records the controller lists
// with a positive weight, then releases the records left untouched. Without a controller nothing
// is listed, so only records still flagged remain.
void AnimMixer::UpdateActiveAnimations(AnimStatesController* controller, AnimatedObjectParams* params)
{
    // Persistent records keep their flag, so one that has it outlives the sweep even when the
    // controller does not list it.
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        if ((a->m_uFlags & ActiveAnimation::kFlagPersistent) == 0)
            a->m_uFlags &= ~ActiveAnimation::kFlagTouched;
    m_boneMaskQuery.SetParams(params);
    const uint32_t listed = controller != nullptr ? controller->GetNumActiveAnimations() : 0;
    for (uint32_t i = 0; i < listed; ++i) {
        const ActiveAnimation& wanted = controller->GetActiveAnimation(i);
        if (wanted.m_fWeight <= 0.0f)
            continue;
        ActiveAnimation* record = GetActiveAnimationByHash(wanted.m_uAnimationHash);
        if (record == nullptr) {
            // The blend time must not be zero here: PlayAnimation would then cease the other
            // clips, among them records already matched in this loop.
            if (!PlayAnimation(wanted.m_uAnimationHash, 1.0f, 1.0f, ActiveAnimation::kLoopForever, 0.0f))
                continue;
            // TakeFreeRecord puts a new record at the front, so the head is the clip just started.
            record = m_pFirstAnim;
            record->m_fPreviousAudioFrame = 0.0f;
        }
        record->ControlledByAnimStateController(wanted);
        record->m_uFlags |= ActiveAnimation::kFlagTouched;
        // PrepareForRendering takes this pointer as the sign to use the replace strategy in place
        // of the additive one.
        if (params != nullptr && wanted.IsLayered() && wanted.m_uBoneMask != kHashNone)
            record->m_pBoneMaskQueryInterface = &m_boneMaskQuery;
        ProcessAudio(*record);
    }
    ActiveAnimation* previous = nullptr;
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr;) {
        ActiveAnimation* next = a->m_pNext;
        if ((a->m_uFlags & ActiveAnimation::kFlagTouched) == 0)
            Release(a, previous);
        else
            previous = a;
        a = next;
    }
}

// Returns the shared context laid out for these counts, or null when the memory cannot be had;
// callers then leave the matrices as they are.
AnimBlendContext* AnimMixer::PrepareContext(uint32_t bones, uint32_t uvBones, uint32_t floats, uint32_t visibility)
{
    const uint64_t needed = AnimBlendContext::GetSize(bones, uvBones, floats, visibility) + kAlignmentSlack;
    // Past what the heaps can give the model is not blended: a checked
    // model never asks so much, and a refusal here must not run them dry.
    if (needed > AppFunctions::Aligned_Largest(16) + uint64_t{s_uAnimBlendContextSize})
        return nullptr;
    // Keeps the largest need of this mixer. The first time round it also enters the mixer as a
    // user of the scratch buffer, which the destructor undoes.
    if (m_uAnimBlendContextSize < needed) {
        if (m_uAnimBlendContextSize == 0)
            ++s_uAnimBlendContextRefCount;
        m_uAnimBlendContextSize = static_cast<uint32_t>(needed);
    }
    if (s_pAnimBlendContext == nullptr || s_uAnimBlendContextSize < needed) {
        // The old buffer goes before the new one is requested, in line with the size test above,
        // which counts its bytes as available. FreeScratch also resets pointer and size, so a
        // failed allocation leaves no stale buffer behind and a later call can try again.
        FreeScratch();
        s_pAnimBlendContext = static_cast<uint8_t*>(::operator new[](needed, std::align_val_t(16), std::nothrow));
        if (s_pAnimBlendContext == nullptr)
            return nullptr;
        s_uAnimBlendContextSize = static_cast<uint32_t>(needed);
    }
    s_context.Initialize(s_pAnimBlendContext, bones, uvBones, floats, visibility, m_pInstance->m_pTree, m_pInstance);
    return &s_context;
}

// Walks the active list twice, plain clips first and layered ones after, because a layer needs a
// finished pose to work on.
void AnimMixer::PrepareForRendering(const KoFloatInVec& fraction)
{
    if (m_pInstance == nullptr || m_pFirstAnim == nullptr || m_pFirstAnim->m_pAnimation == nullptr)
        return;
    KoRenderInstance& instance = *m_pInstance;
    const KoRenderTree& tree = *instance.m_pTree;
    const KoAnimation& newest = *m_pFirstAnim->m_pAnimation;
    // The newest clip's count sizes the blend. Clips with fewer bones are left out below, as they
    // could not fill the pose.
    const uint32_t bones = static_cast<uint32_t>(newest.m_noBones);
    const uint32_t clipUV = static_cast<uint32_t>(newest.m_noUVBones);
    // The larger count is used, so the tree's own matrices get a transform even when the clip has
    // fewer: 2 in the clip and 5 in the tree give 5.
    const uint32_t uvBones = clipUV > tree.m_NumTextureMatrices ? clipUV : tree.m_NumTextureMatrices;
    const uint32_t floats = tree.m_uNoFloatStreams > static_cast<uint32_t>(newest.m_noFloatStreams)
                                ? tree.m_uNoFloatStreams
                                : static_cast<uint32_t>(newest.m_noFloatStreams);
    // Beyond the fixed temporaries a model is not blended.
    if (bones == 0 || bones > AnimBlendContext::kMaxBones || uvBones > AnimBlendContext::kMaxBones)
        return;
    AnimBlendContext* context = PrepareContext(bones, uvBones, floats, bones);
    if (context == nullptr)
        return;
    m_NumBones = bones;

    // Built anew on each call, since the standard strategy remembers whether it has had its first
    // clip.
    AnimBlendStandard standard;
    AnimBlendAdditive additive;
    AnimBlendReplace replace(m_aBoneMaskBasePose, m_aBoneMaskBaseUV, m_uBoneMaskBaseCount);
    uint32_t layered = 0, plain = 0;
    context->SetBlendStrategy(&standard);
    // The first plain clip is taken whole and older ones then pull the result back by their own
    // weights. With the newest at x 10 and weight 0.25 and an older one at x 2 and weight 0.75,
    // the result is 10 - 8 * 0.75 = 4, which is the weighted mean.
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext) {
        if (a->IsLayered()) {
            ++layered;
        } else if (a->m_pAnimation != nullptr && a->m_pAnimation->m_noBones >= static_cast<int32_t>(bones)) {
            context->Blend(*a->m_pAnimation, a->ComputeInterpolatedFrame(fraction), a->m_fWeight);
            ++plain;
        }
    }
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr && layered > 0; a = a->m_pNext) {
        if (!a->IsLayered())
            continue;
        // Lowered before a clip can be skipped, so the count matches the layered records still
        // ahead and the walk ends after the last one.
        --layered;
        const float frame = a->ComputeInterpolatedFrame(fraction);
        if (a->m_pAnimation == nullptr || a->m_pAnimation->m_noBones < static_cast<int32_t>(bones))
            continue;
        // Without a plain clip there is no pose yet to add to; raising plain makes sure that only
        // one layer is taken as the base.
        if (plain == 0) {
            context->SetBlendStrategy(&standard); // the first layered clip is the base pose
            ++plain;
        } else if (a->m_pBoneMaskQueryInterface != nullptr) {
            AnimBlendReplace::GenerateBoneMask(*context, *a->m_pBoneMaskQueryInterface, a->m_uBoneMask);
            context->SetBlendStrategy(&replace);
        } else {
            context->SetBlendStrategy(&additive);
        }
        context->Blend(*a->m_pAnimation, frame, a->m_fWeight);
    }

    // Only bones that clip and tree share are written: 40 bones on a tree of 32 branches fill 32
    // matrices.
    KoInstanceAnimator::TransformComponentsToMatrix(context->m_pPoseResult, instance.m_pLocalMatrices,
                                                    static_cast<int>(Min(bones, tree.m_uNumBranches)));
    if (instance.m_pTextureMatrices != nullptr && tree.m_NumTextureMatrices > 0)
        tree.CalculateTextureTransforms(instance.m_pTextureMatrices, context->m_pUVResult);
    if (instance.m_pFloatAnimData != nullptr && floats > 0)
        instance.UpdateAnimFloatArray(context->m_pFloatResult, floats);
    // Only bit 0 comes from the clip, and the other bits of the flag survive: 0110 with a visible
    // bone becomes 0111.
    if (instance.m_pVisibilityFlags != nullptr) {
        const uint32_t v = Min(bones, tree.m_uNumBranches);
        for (uint32_t i = 0; i < v; ++i)
            instance.m_pVisibilityFlags[i] = static_cast<uint8_t>((instance.m_pVisibilityFlags[i] & ~1u) |
                                                                  (context->m_pVisibilityResult[i] & 1u));
    }
}

// Writes the local matrices of the listed bones alone. It uses each clip's current frame without
// interpolation, so the result does not depend on where between two steps a frame is drawn.
void AnimMixer::CalcLogicBonesLocalTransforms(uint32_t uNumLogicBones, const uint32_t* auBoneIndices)
{
    if (m_pInstance == nullptr)
        return;
    const KoRenderTree& tree = *m_pInstance->m_pTree;
    if (m_pFirstAnim == nullptr) {
        // With no clip playing the listed bones return to their default transforms, but a tree
        // that has no animations keeps its matrices as they are.
        if (tree.m_uNumAnimations == 0)
            return;
        KoMatrix44 defaults[AnimBlendContext::kMaxBones];
        if (tree.m_uNumBranches > AnimBlendContext::kMaxBones)
            return;
        tree.CalculateDefaultLocalTransforms(defaults);
        for (uint32_t k = 0; k < uNumLogicBones; ++k)
            if (auBoneIndices[k] < tree.m_uNumBranches)
                m_pInstance->m_pLocalMatrices[auBoneIndices[k]] = defaults[auBoneIndices[k]];
        return;
    }
    const KoAnimation* newest = m_pFirstAnim->m_pAnimation;
    const uint32_t bones = newest != nullptr ? static_cast<uint32_t>(newest->m_noBones) : 0;
    // Results are packed from entry 0 on in a pose array sized for bones, so more requests than
    // bones would not fit.
    if (bones == 0 || bones > AnimBlendContext::kMaxBones || uNumLogicBones > bones)
        return;
    // All indices are checked before anything is written, so one bad index leaves each matrix
    // unchanged.
    for (uint32_t k = 0; k < uNumLogicBones; ++k)
        if (auBoneIndices[k] >= Min(bones, tree.m_uNumBranches))
            return; // a bone the model lacks
    AnimBlendContext* context = PrepareContext(bones, 0, 0, bones);
    if (context == nullptr)
        return;
    AnimBlendStandard standard;
    AnimBlendAdditive additive;
    uint32_t plain = 0;
    context->SetBlendStrategy(&standard);
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        if (!a->IsLayered() && a->m_pAnimation != nullptr) {
            context->CalcLogicBonesLocalTransforms(*a->m_pAnimation, a->m_fCurrentFrame, a->m_fWeight,
                                                   uNumLogicBones, auBoneIndices);
            ++plain;
        }
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext) {
        if (!a->IsLayered() || a->m_pAnimation == nullptr)
            continue;
        // Layered clips move logic bones only as the base pose.
        context->SetBlendStrategy(plain++ == 0 ? static_cast<AnimBlendInterface*>(&standard) : &additive);
        context->CalcLogicBonesLocalTransforms(*a->m_pAnimation, a->m_fCurrentFrame, a->m_fWeight, uNumLogicBones,
                                               auBoneIndices);
    }
    // Undoes the packing: entry k goes to the matrix of bone auBoneIndices[k].
    for (uint32_t k = 0; k < uNumLogicBones; ++k)
        KoInstanceAnimator::TransformComponentsToMatrix(context->m_pPoseResult + k,
                                                        m_pInstance->m_pLocalMatrices + auBoneIndices[k], 1);
}

// Poses the instance from a single clip at once and writes over its local matrices. The clip takes
// no record and so plays no further part in later updates.
bool AnimMixer::OverlayAnimationFrame(uint32_t uAnimationHash, float fFrame)
{
    KoAnimation* clip = m_pInstance != nullptr ? m_pInstance->m_pTree->GetAnimByHash(uAnimationHash) : nullptr;
    // Also refuses while no scratch buffer exists, so some mixer must have blended before.
    if (clip == nullptr || m_pFirstFreeAnim == nullptr || s_pAnimBlendContext == nullptr)
        return false;
    const KoRenderTree& tree = *m_pInstance->m_pTree;
    const uint32_t bones = static_cast<uint32_t>(clip->m_noBones);
    if (bones == 0 || bones > AnimBlendContext::kMaxBones)
        return false;
    // No room is requested for texture transforms, floats or visibility, which is why those
    // outputs are null in the call below.
    AnimBlendContext* context = PrepareContext(bones, 0, 0, 0);
    if (context == nullptr)
        return false;
    clip->HandleGetPose(context->m_pPoseResult, nullptr, nullptr, nullptr, &tree, fFrame, m_pInstance, 2);
    KoInstanceAnimator::TransformComponentsToMatrix(context->m_pPoseResult, m_pInstance->m_pLocalMatrices,
                                                    static_cast<int>(Min(bones, tree.m_uNumBranches)));
    return true;
}

// Decodes frame 0 of base into arrays this mixer owns, from which AnimBlendReplace measures
// motion. A call that fails the checks keeps the earlier base.
void AnimMixer::SetupBoneMaskBasePose(uint32_t boneCount, const uint16_t*, KoAnimation* base)
{
    if (base == nullptr || m_pInstance == nullptr || boneCount == 0 || boneCount > AnimBlendContext::kMaxBones ||
        static_cast<uint32_t>(base->m_noBones) > boneCount ||
        static_cast<uint32_t>(base->m_noUVBones) > AnimBlendContext::kMaxBones)
        return;
    delete[] m_aBoneMaskBasePose;
    delete[] m_aBoneMaskBaseUV;
    m_aBoneMaskBasePose = new KoAnimationDest[boneCount];
    m_aBoneMaskBaseUV = base->m_noUVBones > 0 ? new KoTextureTransform[boneCount] : nullptr;
    // Handed to AnimBlendReplace, which leaves the base pose unused when a blend has more bones
    // than this.
    m_uBoneMaskBaseCount = boneCount;
    base->HandleGetPose(m_aBoneMaskBasePose, m_aBoneMaskBaseUV, nullptr, nullptr, m_pInstance->m_pTree, 0.0f,
                        m_pInstance, 0);
}

bool AnimMixer::LinkToAudioAnimData(AnimAudioData* pAudioAnimData, uint32_t uBranchHash)
{
    // An index at or past the branch count means the instance lacks the branch; an earlier link is
    // then kept.
    if (m_pInstance == nullptr || m_pInstance->GetBranchIndex(uBranchHash) >= m_pInstance->m_pTree->m_uNumBranches)
        return false;
    m_pAudioAnimData = pAudioAnimData;
    m_uAudioAnimNodeHash = uBranchHash;
    return true;
}

// Passes the linked branch's world position to the audio data, so the world matrices should be up
// to date before this runs.
void AnimMixer::UpdateAudioMatrices()
{
    if (m_pAudioAnimData == nullptr || m_pInstance == nullptr)
        return;
    const uint32_t branch = m_pInstance->GetBranchIndex(m_uAudioAnimNodeHash);
    if (branch < m_pInstance->m_pTree->m_uNumBranches)
        m_pAudioAnimData->UpdateMatrix(m_pInstance->m_pWorldMatrices[branch]);
}

bool AnimMixer::IsAnimating() const
{
    for (const ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        if (!a->IsFinished())
            return true;
    return false;
}

// A frame that has moved against the direction of play marks a wrap: at a positive speed, going
// from 58 to 2.
bool AnimMixer::HasJustLooped() const
{
    for (const ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        if ((a->m_fSpeed > 0.0f && a->m_fCurrentFrame < a->m_fPreviousFrame) ||
            (a->m_fSpeed < 0.0f && a->m_fCurrentFrame > a->m_fPreviousFrame))
            return true;
    return false;
}

bool AnimMixer::WillLoopNext() const
{
    // Without the hook t is 0, so a forward clip that is still short of its end answers no.
    const auto loop = GetRacerAnimationHooks().loopInterpolation;
    const float t = loop != nullptr ? loop() : 0.0f;
    for (const ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext) {
        const float c = a->m_fCurrentFrame, n = a->m_fNumFrames;
        if (a->m_fSpeed > 0.0f && n > 0.0f) {
            // Asks whether the wrap falls within the share t of the coming step. With 60 frames, c
            // at 59 and an advance of 2, next is 1 and the full way is 1 + 60 - 59 = 2; t 0.5
            // reaches 60 and answers yes, t 0.25 reaches 59.5 and does not.
            const float next = std::fmod(c + a->m_fSpeed * AnimFramesPerStep(), n);
            if (next < c && c + t * (next + n - c) >= n)
                return true;
        } else if (a->m_fSpeed < 0.0f && c > a->m_fPreviousFrame) {
            return true;
        }
    }
    return false;
}

// The end counts as inside: frame 60 of 60 is still within bounds.
bool AnimMixer::IsAnimOutOfFrameBounds() const
{
    for (const ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        if (a->m_fCurrentFrame < 0.0f || a->m_fCurrentFrame > a->m_fNumFrames)
            return true;
    return false;
}

KoAnimation* AnimMixer::GetCurrentAnimation() const { return m_pFirstAnim != nullptr ? m_pFirstAnim->m_pAnimation : nullptr; }
float AnimMixer::GetCurrentFrame() const { return m_pFirstAnim != nullptr ? m_pFirstAnim->m_fCurrentFrame : 0.0f; }
float AnimMixer::GetNumFrames() const { return m_pFirstAnim != nullptr ? m_pFirstAnim->m_fNumFrames : 0.0f; }
// Gives frames advanced per step and not the plain speed factor.
float AnimMixer::GetRealSpeed() const
{
    return m_pFirstAnim != nullptr ? m_pFirstAnim->m_fSpeed * AnimFramesPerStep() : 0.0f;
}

// The list runs newest first, so when a clip is active twice the later start is found.
ActiveAnimation* AnimMixer::GetActiveAnimationByHash(uint32_t hash) const
{
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        if (a->m_uAnimationHash == hash)
            return a;
    return nullptr;
}

// Moves the previous and interpolated frames along, so the jump is not taken for a loop.
float AnimMixer::SetCurrFrame(float frame)
{
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        a->m_fCurrentFrame = a->m_fPreviousFrame = a->m_fPreviousInterpolated = frame;
    return frame;
}

// Reaches only the records active now, as do the setters that follow; a clip started later gets
// its values from PlayAnimation.
void AnimMixer::SetAnimSpeed(float speed)
{
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        a->m_fSpeed = speed;
}

void AnimMixer::SetLoopCount(uint32_t count)
{
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        a->m_uLoopCount = count;
}

void AnimMixer::RestartAnims()
{
    for (ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext)
        a->Restart();
}

void AnimMixer::SetAnimationCallback(AnimationCallback callback, void* user, uint32_t a, uint32_t b)
{
    for (ActiveAnimation* r = m_pFirstAnim; r != nullptr; r = r->m_pNext)
        r->SetupCallback(callback, user, a, b);
}

// Returns the number of rows printed, so that a caller can go on below them.
uint32_t AnimMixer::RenderAnimList(int x, int y)
{
    uint32_t lines = 0;
    const KoRenderTree* tree = m_pInstance != nullptr ? m_pInstance->m_pTree : nullptr;
    // One text cell row each: (x, y) is a cell of the debug text's grid.
    for (const ActiveAnimation* a = m_pFirstAnim; a != nullptr; a = a->m_pNext, ++lines) {
        const int row = y + static_cast<int>(lines);
        // The longer form also prints the name of branch 0, hence the test that the tree has a
        // branch at all.
        const char* clip = tree != nullptr && tree->m_uNumBranches > 0 ? tree->GetAnimNameByHash(a->m_uAnimationHash) : nullptr;
        if (clip != nullptr)
            KoDebugPrint(x, row, KoDebugPrintColour::stdColours[7], "0x%08x %s %5.3f %4.1f %4.1f %s",
                         a->m_uAnimationHash, tree->GetBranch(0)->m_pName.get(), static_cast<double>(a->m_fWeight),
                         static_cast<double>(a->m_fCurrentFrame), static_cast<double>(a->m_fNumFrames), clip);
        else
            KoDebugPrint(x, row, KoDebugPrintColour::stdColours[7], "0x%08x %5.3f %4.1f %4.1f", a->m_uAnimationHash,
                         static_cast<double>(a->m_fWeight), static_cast<double>(a->m_fCurrentFrame),
                         static_cast<double>(a->m_fNumFrames));
    }
    return lines;
}
