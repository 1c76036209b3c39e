#include "engine/animation/KoInstanceAnimator.h"

#include <cstring>
#include <emmintrin.h>

#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoAnimatorHooks.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "framework/GameTime.h"

namespace {

// Frames are 1/60 s; speeds are given in frames per second of game time.
constexpr float kFramesPerSecond = 60.0f;

// Scale, then rotate (the unit quaternion's matrix), then translate. Four
// lanes at once, each lane doing the operations of the scalar form in its
// order, (1 - 2yy) - 2zz, 2xy + 2zw and so on, with 2a as a + a: the same
// bits as one float at a time, for about half the instructions. The scale
// multiplies a zero w too (0 * s, as the scalar form does).
void PoseMatrix(const KoAnimationDest& p, KoMatrix44& out)
{
    const __m128 q = _mm_loadu_ps(&p.rotation.GetAsVector4().x);
    const __m128 d = _mm_add_ps(q, q);
    const __m128 squares = _mm_mul_ps(d, q); // 2xx, 2yy, 2zz, 2ww
    // 2xy, 2xz, 2yz and 2zw, 2yw, 2xw
    const __m128 pairs = _mm_mul_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 1, 0, 0)),
                                    _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 2, 2, 1)));
    const __m128 withW = _mm_mul_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 1, 2)),
                                    _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3)));
    // d: (1 - 2yy) - 2zz, (1 - 2xx) - 2zz, (1 - 2xx) - 2yy
    const __m128 diagonal =
        _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(3, 0, 0, 1))),
                   _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(3, 1, 2, 2)));
    const __m128 sum = _mm_add_ps(pairs, withW);  // s: 2xy + 2zw, 2xz + 2yw, 2yz + 2xw
    const __m128 diff = _mm_sub_ps(pairs, withW); // t: 2xy - 2zw, 2xz - 2yw, 2yz - 2xw
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 dsLow = _mm_unpacklo_ps(diagonal, sum);                                        // d0 s0 d1 s1
    const __m128 tdLow = _mm_unpacklo_ps(diff, diagonal);                                       // t0 d0 t1 d1
    const __m128 st = _mm_shuffle_ps(sum, diff, _MM_SHUFFLE(2, 2, 1, 1));                       // s1 s1 t2 t2
    const __m128 rowX = _mm_and_ps(_mm_shuffle_ps(dsLow, diff, _MM_SHUFFLE(1, 1, 1, 0)), xyz);  // d0 s0 t1
    const __m128 rowY = _mm_and_ps(_mm_shuffle_ps(tdLow, sum, _MM_SHUFFLE(2, 2, 3, 0)), xyz);   // t0 d1 s2
    const __m128 rowZ = _mm_and_ps(_mm_shuffle_ps(st, diagonal, _MM_SHUFFLE(2, 2, 2, 0)), xyz); // s1 t2 d2
    const __m128 s = _mm_loadu_ps(&p.scale.x);
    _mm_storeu_ps(&out.m_vRowX.x, _mm_mul_ps(rowX, _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 0, 0, 0))));
    _mm_storeu_ps(&out.m_vRowY.x, _mm_mul_ps(rowY, _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1))));
    _mm_storeu_ps(&out.m_vRowZ.x, _mm_mul_ps(rowZ, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 2, 2))));
    // x, y, z of the translation, w 1
    const __m128 t = _mm_loadu_ps(&p.translation.x);
    _mm_storeu_ps(&out.m_vTran.x, _mm_shuffle_ps(t, _mm_unpackhi_ps(t, _mm_set1_ps(1.0f)), _MM_SHUFFLE(1, 0, 1, 0)));
}

KoAnimationDest DefaultPose(const KoRenderTree& tree, uint32_t branch)
{
    KoAnimationDest p;
    p.translation = tree.m_pTranslations.get()[branch].Get();
    p.rotation = KoQuaternion(tree.m_pRotations.get()[branch].Get());
    p.scale = tree.m_pScales.get()[branch].Get();
    return p;
}

// A temporary array of `count` elements of `bytes` each, or null.
void* TempArray(uint32_t count, uint32_t bytes)
{
    return uint64_t{count} * bytes <= 0x7FFFFFFF ? KoTempAllocMem1(static_cast<int>(count * bytes)) : nullptr;
}

} // namespace

KoInstanceAnimator::KoInstanceAnimator()
{
    if (const auto create = GetAnimatorHooks().createActiveAnimation)
        m_pActive = create();
}

KoInstanceAnimator::~KoInstanceAnimator()
{
    if (const auto destroy = GetAnimatorHooks().destroyActiveAnimation; destroy != nullptr && m_pActive != nullptr)
        destroy(m_pActive);
}

bool KoInstanceAnimator::PlayAnimation(uint32_t uAnimationHash, float fSpeed, float, uint32_t uLoopCount,
                                       float fStartFrame)
{
    if (m_pInstance == nullptr)
        return false;
    KoAnimation* animation = m_pInstance->m_pTree->GetAnimByHash(uAnimationHash);
    if (animation == nullptr) {
        if (m_pAnimation == nullptr)
            m_fCurrentFrame = m_fPreviousFrame = m_fSpeed = 0.0f;
        return false;
    }
    m_pAnimation = animation;
    m_uAnimHash = uAnimationHash;
    m_fCurrentFrame = m_fPreviousFrame = fStartFrame;
    m_fSpeed = fSpeed * kFramesPerSecond * GameTime::ms_fLogicTime.GetAsFloat();
    m_uLoopCount = uLoopCount;
    return true;
}

void KoInstanceAnimator::CeaseAllAnimations() { m_fCurrentFrame = m_fPreviousFrame = m_fSpeed = 0.0f; }

float KoInstanceAnimator::GetNumFrames() const
{
    return m_pAnimation != nullptr ? static_cast<float>(m_pAnimation->GetNumFrames()) : 0.0f;
}

void KoInstanceAnimator::Update()
{
    m_bJustLooped = false;
    m_fPreviousFrame = m_fCurrentFrame;
    m_fCurrentFrame += m_fSpeed;
    if (m_pAnimation == nullptr)
        return;
    const float n = GetNumFrames();
    if (m_uLoopCount == 0) {
        if (m_fCurrentFrame > n - 1.0f) {
            // A one-shot clip holds its last frame and stops.
            m_fSpeed = 0.0f;
            m_fCurrentFrame = n - 1.0f;
        }
    } else if (m_fCurrentFrame >= n) {
        if (m_uLoopCount != kLoopForever)
            --m_uLoopCount;
        m_fCurrentFrame -= n;
        m_bJustLooped = true;
    }
    if (const auto process = GetAnimatorHooks().processAudio; process != nullptr && m_pAudioAnimData != nullptr)
        process(m_pAudioAnimData, m_uAnimHash, m_fPreviousFrame, m_fCurrentFrame, n);
}

bool KoInstanceAnimator::WillLoopNext() const
{
    const float next = m_fCurrentFrame + m_fSpeed;
    return m_fSpeed > 0.0f ? next >= GetNumFrames() : next < 0.0f;
}

bool KoInstanceAnimator::IsAnimOutOfFrameBounds() const
{
    return m_fCurrentFrame < 0.0f || (m_pAnimation != nullptr && m_fCurrentFrame > GetNumFrames());
}

float KoInstanceAnimator::FrameInRange(float frame) const
{
    const float n = GetNumFrames();
    if (frame < 0.0f)
        frame = 0.0f;
    if (m_uLoopCount == 0) {
        if (frame > n - 1.0f)
            frame = n - 1.0f;
    } else if (frame >= n) {
        frame -= n;
    }
    return frame;
}

void KoInstanceAnimator::PrepareForRendering(const KoFloatInVec& fraction)
{
    if (m_pInstance == nullptr || m_pAnimation == nullptr)
        return;
    KoRenderInstance& instance = *m_pInstance;
    const KoRenderTree& tree = *instance.m_pTree;
    const float f = fraction.GetAsFloat();
    float frame = m_fCurrentFrame;
    if (m_fSpeed >= 0.0f) {
        // After a wrap the latest frame lies a clip's length ahead.
        const float wrap = m_fPreviousFrame <= m_fCurrentFrame ? 0.0f : GetNumFrames();
        frame = m_fPreviousFrame + (m_fCurrentFrame + wrap - m_fPreviousFrame) * f;
    }
    frame = FrameInRange(frame);

    // Every texture matrix of the tree is made: those the animation has no
    // UV bone for keep their defaults.
    const uint32_t bones = tree.m_uNumBranches;
    const uint32_t uvBones = instance.m_pTextureMatrices != nullptr ? tree.m_NumTextureMatrices : 0;
    auto* poses = static_cast<KoAnimationDest*>(TempArray(bones, sizeof(KoAnimationDest)));
    auto* uv = static_cast<KoTextureTransform*>(uvBones > 0 ? TempArray(uvBones, sizeof(KoTextureTransform)) : nullptr);
    if ((bones > 0 && poses == nullptr) || (uvBones > 0 && uv == nullptr))
        return; // no temporary memory this frame: the last pose stays
    if (uvBones > 0)
        std::memcpy(uv, tree.m_pDefaultTextureTrans.get(), uvBones * sizeof(KoTextureTransform));

    m_pAnimation->HandleGetPose(poses, m_pAnimation->m_noUVBones > 0 ? uv : nullptr, instance.m_pFloatAnimData,
                                instance.m_pVisibilityFlags, &tree, frame, &instance, 0);
    TransformComponentsToMatrix(poses, instance.m_pLocalMatrices, static_cast<int>(bones));
    if (uvBones > 0)
        tree.CalculateTextureTransforms(instance.m_pTextureMatrices, uv);
}

void KoInstanceAnimator::CalcLogicBonesLocalTransforms(uint32_t uNumLogicBones, const uint32_t* auBoneIndices)
{
    if (m_pInstance == nullptr)
        return;
    const KoRenderTree& tree = *m_pInstance->m_pTree;
    if (m_pAnimation == nullptr && tree.m_uNumAnimations == 0)
        return; // the local matrices keep what the tree loaded
    // Logic takes the latest step's frame, placed in the clip as drawing
    // places it, so a frame past either end is never decoded.
    const float frame = FrameInRange(m_fCurrentFrame);
    for (uint32_t i = 0; i < uNumLogicBones; ++i) {
        const uint32_t b = auBoneIndices[i];
        if (b >= tree.m_uNumBranches)
            continue;
        KoAnimationDest pose = DefaultPose(tree, b);
        if (m_pAnimation != nullptr)
            m_pAnimation->GetBone(pose, &tree, static_cast<uint8_t>(b), frame);
        PoseMatrix(pose, m_pInstance->m_pLocalMatrices[b]);
    }
}

bool KoInstanceAnimator::LinkToAudioAnimData(AnimAudioData* pAudioAnimData, uint32_t uBranchHash)
{
    if (m_pInstance == nullptr || m_pInstance->GetBranchIndex(uBranchHash) >= m_pInstance->m_pTree->m_uNumBranches)
        return false;
    m_pAudioAnimData = pAudioAnimData;
    m_uAudioAnimNodeHash = uBranchHash;
    return true;
}

void KoInstanceAnimator::UpdateAudioMatrices()
{
    const auto update = GetAnimatorHooks().updateAudioMatrix;
    if (update == nullptr || m_pAudioAnimData == nullptr || m_pInstance == nullptr)
        return;
    const uint32_t branch = m_pInstance->GetBranchIndex(m_uAudioAnimNodeHash);
    if (branch < m_pInstance->m_pTree->m_uNumBranches)
        update(m_pAudioAnimData, m_pInstance->m_pWorldMatrices[branch]);
}

void KoInstanceAnimator::TransformComponentsToMatrix(const KoAnimationDest* __restrict pSrc,
                                                     KoMatrix44* __restrict pDest, const int count)
{
    for (int i = 0; i < count; ++i)
        PoseMatrix(pSrc[i], pDest[i]);
}
