/*
 * Sends each animation query to the decoder that the block's type code selects, and implements the
 * whole-pose decoder itself. The pose and bone queries go through DecoderFor, which checks the
 * block's counts against the tree before anything is decoded; GetNumFrames needs no tree and
 * checks the code alone. KoSimpleAnimation reads its values through PosePair, whose read position
 * only moves forward, so channels must be read or skipped in stored order.
 */
#include "engine/animation/KoAnimation.h"

#include <algorithm>

#include "engine/animation/KoAnimationDecode.h"
#include "engine/tree/KoRenderTree.h"

using namespace KoAnimDecode;

namespace {

constexpr uint32_t kAllBoneChannels = kAnimTranslation | kAnimRotation | kAnimScale;

// The operations of one decoder class, by type code.
struct Decoder {
    // Null marks a code without a decoder; DecoderOfCode tests this field.
    const KoAnimationFormat* format;
    // Plain function pointers stand in for virtual methods, because a block is a data image used
    // in place and has no vtable pointer.
    void (*handleGetPose)(const KoAnimation&, KoAnimationDest*, KoTextureTransform*, float*, uint8_t*,
                          const KoRenderTree*, float, const KoRenderInstance*, uint32_t);
    int (*getNumFrames)(const KoAnimation&);
    void (*getBone)(const KoAnimation&, KoAnimationDest&, const KoRenderTree*, uint8_t, float, uint32_t);
};

// The casts hold only for a block whose type code picked this entry. They also select A's own
// methods, which hide the base's; calling the base's HandleGetPose here would dispatch back into
// this table without end.
template <class A>
constexpr Decoder DecoderOf()
{
    return {&A::kFormat,
            [](const KoAnimation& a, KoAnimationDest* poses, KoTextureTransform* uv, float* floats,
               uint8_t* visibility, const KoRenderTree* tree, float frame, const KoRenderInstance* instance,
               uint32_t flags) {
                static_cast<const A&>(a).HandleGetPose(poses, uv, floats, visibility, tree, frame, instance, flags);
            },
            [](const KoAnimation& a) { return static_cast<const A&>(a).GetNumFrames(); },
            [](const KoAnimation& a, KoAnimationDest& dest, const KoRenderTree* tree, uint8_t bone, float frame,
               uint32_t channels) { static_cast<const A&>(a).GetBone(dest, tree, bone, frame, channels); }};
}

// The position in the table is the type code, so the order must follow kAnimationFormats.
constexpr Decoder kDecoders[KoAnimation::kNumTypeCodes] = {
    DecoderOf<KoSimpleAnimation>(),
    DecoderOf<KoCubicAnimation16>(),
    DecoderOf<KoCubicAnimation8>(),
    DecoderOf<KoCubicAnimation16Reduced>(),
    DecoderOf<KoCubicAnimation16Reduced2>(),
    {}, // code 5 names no decoder
    DecoderOf<KoCubicAnimationReduced2Quantized<uint16_t, uint16_t>>(),
    DecoderOf<KoCubicAnimationReduced2Quantized<uint8_t, uint16_t>>(),
    DecoderOf<KoCubicAnimationReduced2Quantized<uint16_t, float>>(),
    DecoderOf<KoCubicAnimationReduced2Quantized<uint16_t, uint8_t>>(),
    DecoderOf<KoCubicAnimationReduced2Quantized<uint8_t, uint8_t>>(),
};

// Compares addresses rather than contents, so two entries can't be swapped unnoticed even if their
// formats hold equal values. The empty entry passes because both tables have null there.
constexpr bool MatchesFormats()
{
    for (uint32_t code = 0; code < KoAnimation::kNumTypeCodes; ++code)
        if (kDecoders[code].format != kAnimationFormats[code])
            return false;
    return true;
}
static_assert(MatchesFormats(), "the decoders follow the formats' type codes");

// Null for code 5 and for 11 and above; the range test must come first, as it guards the table
// access.
const Decoder* DecoderOfCode(uint32_t code)
{
    return code < KoAnimation::kNumTypeCodes && kDecoders[code].format != nullptr ? &kDecoders[code] : nullptr;
}

// The decoder, when the tree is one the block was checked against: the
// defaults, outputs and float mask have the tree's sizes.
const Decoder* DecoderFor(const KoAnimation& a, const KoRenderTree* tree)
{
    const Decoder* d = DecoderOfCode(a.m_uType);
    // Bones must match the branch count exactly, while UV bones may be fewer than the tree's
    // texture matrices. The sign is tested before the cast, which would turn a negative count into
    // a large positive one.
    if (d == nullptr || tree == nullptr || static_cast<uint32_t>(a.m_noBones) != tree->m_uNumBranches ||
        a.m_noUVBones < 0 || static_cast<uint32_t>(a.m_noUVBones) > tree->m_NumTextureMatrices)
        return nullptr;
    // Only formats that count their own floats are checked here; for the others the tree's count
    // applies and m_noFloatStreams has no say.
    if (d->format->OwnFloatCount() &&
        (a.m_noFloatStreams < 0 || static_cast<uint32_t>(a.m_noFloatStreams) > tree->m_uNoFloatStreams))
        return nullptr;
    return d;
}

} // namespace

const KoAnimationFormat* KoAnimation::Format(uint32_t typeCode)
{
    return typeCode < kNumTypeCodes ? kAnimationFormats[typeCode] : nullptr;
}

void KoAnimation::HandleGetPose(KoAnimationDest* pPoses, KoTextureTransform* pUV, float* pFloats, uint8_t* pVisibility,
                                const KoRenderTree* pTree, float frame, const KoRenderInstance* pInstance,
                                uint32_t flags) const
{
    // Without a matching decoder the caller's arrays stay as they were.
    if (const Decoder* d = DecoderFor(*this, pTree))
        d->handleGetPose(*this, pPoses, pUV, pFloats, pVisibility, pTree, frame, pInstance, flags);
}

int KoAnimation::GetNumFrames() const
{
    const Decoder* d = DecoderOfCode(m_uType);
    return d != nullptr ? d->getNumFrames(*this) : 0;
}

namespace {

// The channels of one bone into `pose`; false (pose untouched) without a
// decoder for the tree.
bool BoneChannels(const KoAnimation& a, KoAnimationDest& pose, const KoRenderTree* tree, uint8_t bone, float frame,
                  uint32_t channels)
{
    const Decoder* d = DecoderFor(a, tree);
    if (d != nullptr)
        d->getBone(a, pose, tree, bone, frame, channels);
    return d != nullptr;
}

} // namespace

void KoAnimation::GetBone(KoAnimationDest& dest, const KoRenderTree* pTree, uint8_t bone, float frame) const
{
    BoneChannels(*this, dest, pTree, bone, frame, kAllBoneChannels);
}

void KoAnimation::GetBoneRotation(KoQuaternion& dest, const KoRenderTree* pTree, uint8_t bone, float frame) const
{
    // The full pose is a scratch value seeded with the caller's rotation, so if the decoder writes
    // nothing, as for a bone past the end, the old rotation is copied back unchanged.
    KoAnimationDest pose;
    pose.rotation = dest;
    if (BoneChannels(*this, pose, pTree, bone, frame, kAnimRotation))
        dest = pose.rotation;
}

void KoAnimation::GetBoneTranslation(KoVector4& dest, const KoRenderTree* pTree, uint8_t bone, float frame) const
{
    // Seeded like the rotation above, so a bone that isn't written keeps its old translation.
    KoAnimationDest pose;
    pose.translation = dest;
    if (BoneChannels(*this, pose, pTree, bone, frame, kAnimTranslation))
        dest.SetXYZ(pose.translation.x, pose.translation.y, pose.translation.z);
}

// -- Whole poses ---------------------------------------------------------------

namespace {

// The two stored poses around a frame, read channel by channel in pose
// order: one pose every two frames. The pair stays inside the stored poses:
// a frame past the last pose shows the last pose, one before 0 the first.
class PosePair {
public:
    PosePair(const KoSimpleAnimation& a, float frame)
    {
        const auto groups = uint64_t{static_cast<uint32_t>(a.m_noBones)} + static_cast<uint32_t>(a.m_noUVBones);
        m_mask = reinterpret_cast<const uint8_t*>(&a) + sizeof(KoSimpleAnimation);
        // The poses start after the mask, rounded up to whole 4-byte words: 10 bones and 2 UV
        // bones make 12 groups, or 48 bits, so 2 words and 8 bytes.
        const uint8_t* poses = m_mask + 4 * MaskWords(4 * groups);
        const int32_t last = a.m_noFrames - 1;
        float at = frame * 0.5f;
        // Written as a negated test so that NaN, for which every ordered comparison is false, also
        // becomes 0 before the conversion to an integer.
        if (!(at > 0.0f))
            at = 0.0f;
        if (at > static_cast<float>(last))
            at = static_cast<float>(last);
        // Stopping at last - 1 leaves a following pose to blend with. With 5 poses, last is 4:
        // frame 7 gives at 3.5, first 3 and m_u 0.5, halfway between poses 3 and 4; frame 20 is
        // held at 4, giving first 3 and m_u 1, which is pose 4 in full.
        const int32_t first = std::max(0, std::min(FloatToS32(at), last - 1));
        m_u = at - static_cast<float>(first);
        // The product is taken in 64 bits, so a long clip can't overflow it; with a stride of 120
        // bytes, pose 3 starts at byte 360.
        m_a = poses + int64_t{first} * a.m_poseStride;
        m_b = m_a + a.m_poseStride;
    }

    // Groups are numbered bones first, then UV bones, so UV bone 0 of a 10-bone tree is group 10.
    uint32_t Group(uint32_t g) const { return MaskBits(m_mask, 4 * g, 4); }
    // Moves past values without loading them. The one offset serves both poses, as they share a
    // layout.
    void Skip(uint32_t components) { m_read += 4 * components; }
    void Read(uint32_t components, float* v)
    {
        for (uint32_t i = 0; i < components; ++i, m_read += 4) {
            const float from = Load<float>(m_a + m_read);
            // From 2 to 6 with m_u 0.25 gives 3. Rotations are blended component by component in
            // the same way and not normalised here.
            v[i] = from + (Load<float>(m_b + m_read) - from) * m_u;
        }
    }

private:
    const uint8_t* m_mask;
    const uint8_t* m_a;
    const uint8_t* m_b;
    float m_u;
    uint32_t m_read = 0;
};

} // namespace

// Poses lie two frames apart, so 5 poses span 8 frames.
int KoSimpleAnimation::GetNumFrames() const { return (m_noFrames - 1) * 2; }

// The unnamed parameters are unused: this decoder writes no floats or visibility and takes no
// notice of the flags.
void KoSimpleAnimation::HandleGetPose(KoAnimationDest* pPoses, KoTextureTransform* pUV, float*, uint8_t*,
                                      const KoRenderTree* pTree, float frame, const KoRenderInstance*, uint32_t) const
{
    const KoRenderTree& tree = *pTree;
    const auto bones = static_cast<uint32_t>(m_noBones);
    PosePair pair(*this, frame);
    const BoneDefaults defaults(tree);
    float v[4];
    for (uint32_t bone = 0; bone < bones; ++bone) {
        const uint32_t group = pair.Group(bone);
        // The loop order must be the stored order of the channels, since each Read takes the next
        // values in the pose.
        for (uint32_t channel : kBoneChannels) {
            if ((group & channel) != 0) {
                pair.Read(BoneComponents(channel), v);
                SetBoneChannel(pPoses[bone], channel, v);
            } else {
                // An absent channel takes no room in the pose, so the read position stays put.
                defaults.Set(pPoses[bone], channel, bone);
            }
        }
    }
    // UV values lie after those of all the bones, so stopping here disturbs nothing already read.
    if (pUV == nullptr)
        return;
    for (uint32_t uv = 0; uv < static_cast<uint32_t>(m_noUVBones); ++uv) {
        const uint32_t group = pair.Group(bones + uv);
        for (uint32_t channel : kBoneChannels) {
            if ((group & channel) != 0) {
                pair.Read(UVComponents(channel), v);
                SetUVChannel(pUV[uv], channel, v);
            } else {
                SetUVDefault(pUV[uv], channel, tree, uv);
            }
        }
    }
}

// The bone's channels straight from the pose pair: its place in a pose is
// the sum of the channels of the bones before it.
void KoSimpleAnimation::GetBone(KoAnimationDest& dest, const KoRenderTree* pTree, uint8_t bone, float frame,
                                uint32_t channels) const
{
    if (bone >= m_noBones)
        return;
    PosePair pair(*this, frame);
    // If bone 0 stores translation and rotation (7 floats) and bone 1 a rotation (4), bone 2
    // starts 11 floats, or 44 bytes, into the pose.
    for (uint32_t b = 0; b < bone; ++b)
        for (uint32_t channel : kBoneChannels)
            if ((pair.Group(b) & channel) != 0)
                pair.Skip(BoneComponents(channel));
    const uint32_t group = pair.Group(bone);
    float v[4];
    for (uint32_t channel : kBoneChannels) {
        if ((group & channel) != 0) {
            // A stored channel is read even when it wasn't asked for, to move on to the next one:
            // a request for rotation alone must first pass the translation.
            pair.Read(BoneComponents(channel), v);
            if ((channels & channel) != 0)
                SetBoneChannel(dest, channel, v);
        } else if ((channels & channel) != 0) {
            SetBoneDefault(dest, channel, *pTree, bone);
        }
    }
}
