#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/BigEndian.h"
#include "foundation/maths/KoMathsImage.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector4.h"
#include "platform/ArenaPtr.h"

class KoRenderInstance;
struct KoRenderTree;
struct KoTextureTransform;

// One bone's pose: scale, then rotate, then translate. The w of translation
// and scale carries no meaning; decoders may leave anything there.
struct KoAnimationDest {
    KoVector4 translation;
    KoQuaternion rotation;
    KoVector4 scale;
};

// The header of one key stream: numFrames, numKeys, then numKeys key end
// frames, every field of the decoder's key width K. Key k covers the frames
// from key k-1's end (0 for key 0) up to its own end.
template <typename K>
struct AnimStream {
    K numFrames;
    K numKeys;
};

// Bits of a bone's 4-bit channel group in the track mask; a UV bone's group
// uses the first three for its offset, angle and scale.
inline constexpr uint32_t kAnimTranslation = 1;
inline constexpr uint32_t kAnimRotation = 2;
inline constexpr uint32_t kAnimScale = 4;
inline constexpr uint32_t kAnimVisibility = 8;

// How an animation image of one type code stores its keys: shared by the
// decoders and the loader's check.
struct KoAnimationFormat {
    enum class Params : uint8_t {
        Poses,     // whole poses at a fixed rate, no streams
        Full,      // per key and component a3, a2, a1, a0
        Reduced,   // per key every a0, a1, a2; then the end values
        Quantized, // the reduced layout as codes of a per-channel range
    };
    Params params;
    uint8_t keyBytes;   // stream fields: 1 or 2 (0 for whole poses)
    uint8_t indexBytes; // each field of a bone's index-table entry; 0: no table
    uint8_t codeBytes;  // a stored coefficient: 4 (a float), 2 or 1

    // Without an index table the flags follow the overlay rules (flags 2
    // resets the unanimated channels of animated bones).
    constexpr bool OverlayRules() const { return params != Params::Poses && indexBytes == 0; }
    // The quantised images count their own floats in the mask; the others
    // count the tree's.
    constexpr bool OwnFloatCount() const { return params == Params::Quantized; }
    // Bytes of one channel's parameters (C components, `keys` keys).
    constexpr uint64_t ChannelParamBytes(uint32_t components, uint32_t keys) const
    {
        const uint64_t reduced = 3ull * components * keys + components;
        switch (params) {
        case Params::Full:
            return 16ull * components * keys;
        case Params::Reduced:
            return 4 * reduced;
        case Params::Quantized:
            return (8 + codeBytes * reduced + 3) / 4 * 4;
        case Params::Poses:
            break;
        }
        return 0;
    }
    // The unit of an index-table entry's parameter position.
    constexpr uint32_t ParamUnit() const { return params == Params::Full ? 16 : 4; }
};

// An animation block of a tree's data image, used in place. Image layout
// (host order after the fix-up, except the type word):
//    0  type code, kept as stored (big-endian): it selects the decoder
//    4  m_noFrames        poses (whole-pose images) or the clip's frames
//    8  m_noBones         the owning tree's branch count
//   12  m_noUVBones       animated texture transforms
//   16  m_noFloatStreams  animated floats (read by the quantised decoders)
//   20  pose stride, or the parameter area's arena address
//   24  variant data: bone index table, track mask words, streams or poses
// The operations dispatch on the type code through a table of decoders; a
// block whose code names none gives no animation (the tree's look-ups
// return null for it).
class KoAnimation {
public:
    BEU32 m_uType;
    int32_t m_noFrames;
    int32_t m_noBones;
    int32_t m_noUVBones;
    int32_t m_noFloatStreams;

    static constexpr uint32_t kNumTypeCodes = 11;
    // The format of a type code, or null for a code without a decoder.
    static const KoAnimationFormat* Format(uint32_t typeCode);
    bool HasDecoder() const { return Format(m_uType) != nullptr; }

    // The pose at `frame` into the caller's arrays: m_noBones poses, the UV
    // transforms, the tree's animated floats and one visibility byte per
    // bone. UV, floats, visibility and instance may be null (floats need the
    // instance too: its override masks keep the floats the game owns). Flags
    // 0 give every absent channel its default; see the decoders for 1 and 2.
    void HandleGetPose(KoAnimationDest* pPoses, KoTextureTransform* pUV, float* pFloats, uint8_t* pVisibility,
                       const KoRenderTree* pTree, float frame, const KoRenderInstance* pInstance,
                       uint32_t flags) const;
    // Frames of 1/60 s: the playable frames are 0 up to this count.
    int GetNumFrames() const;
    // One bone at `frame`, absent channels from the tree's defaults. A bone
    // past m_noBones leaves the result as it was. The rotation and
    // translation forms write only their own value (the translation's w is
    // left as it was).
    void GetBone(KoAnimationDest& dest, const KoRenderTree* pTree, uint8_t bone, float frame) const;
    void GetBoneRotation(KoQuaternion& dest, const KoRenderTree* pTree, uint8_t bone, float frame) const;
    void GetBoneTranslation(KoVector4& dest, const KoRenderTree* pTree, uint8_t bone, float frame) const;
};
static_assert(sizeof(KoAnimation) == 20);

// Poses every two frames, linearly interpolated. After the mask words
// (one 4-bit group per bone and UV bone) come m_noFrames poses of
// m_poseStride bytes: each bone's present translation (3 floats), rotation
// (4) and scale (3), then each UV bone's present offset (2), angle (1) and
// scale (2).
class KoSimpleAnimation : public KoAnimation {
public:
    int32_t m_poseStride;

    static constexpr KoAnimationFormat kFormat{KoAnimationFormat::Params::Poses, 0, 0, 4};

    void HandleGetPose(KoAnimationDest* pPoses, KoTextureTransform* pUV, float* pFloats, uint8_t* pVisibility,
                       const KoRenderTree* pTree, float frame, const KoRenderInstance* pInstance,
                       uint32_t flags) const;
    // (m_noFrames - 1) x 2.
    int GetNumFrames() const;
    void GetBone(KoAnimationDest& dest, const KoRenderTree* pTree, uint8_t bone, float frame, uint32_t channels) const;
};
static_assert(sizeof(KoSimpleAnimation) == 24);

// The parameter block of one quantised channel: the range, then the codes
// (3·C per key and C end values), padded to a multiple of 4 bytes.
struct KoCubicAnimationReduced2QuantizedParamData {
    float minimum; // the value of code 0
    float delta;   // the largest code means minimum + delta
};
static_assert(sizeof(KoCubicAnimationReduced2QuantizedParamData) == 8);

template <typename I>
constexpr uint8_t KoIndexFieldBytes()
{
    if constexpr (std::is_void_v<I>)
        return 0;
    else
        return sizeof(I);
}

// The cubic decoders: per animated channel a stream of key end frames and a
// cubic per key and component. K is the stream field type, I that of the
// bone index table's fields (void: no table), P a stored coefficient, Param
// what m_pParamData points at.
template <typename K, typename I, KoAnimationFormat::Params kParams, typename P, typename Param>
class KoCubicAnimationBase : public KoAnimation {
public:
    using Key = K;
    using Index = I;
    using Code = P;

    static constexpr KoAnimationFormat kFormat{kParams, sizeof(K), KoIndexFieldBytes<I>(), sizeof(P)};

    ArenaPtr<Param> m_pParamData;

    void HandleGetPose(KoAnimationDest* pPoses, KoTextureTransform* pUV, float* pFloats, uint8_t* pVisibility,
                       const KoRenderTree* pTree, float frame, const KoRenderInstance* pInstance,
                       uint32_t flags) const;
    int GetNumFrames() const { return m_noFrames; }
    // The channels of `channels` (translation, rotation, scale bits) of one
    // bone; the others are stepped over and not written.
    void GetBone(KoAnimationDest& dest, const KoRenderTree* pTree, uint8_t bone, float frame, uint32_t channels) const;
};

class KoCubicAnimation16
    : public KoCubicAnimationBase<uint16_t, uint32_t, KoAnimationFormat::Params::Full, float, KoVector4Image> {};
class KoCubicAnimation8
    : public KoCubicAnimationBase<uint8_t, uint16_t, KoAnimationFormat::Params::Full, float, KoVector4Image> {};
class KoCubicAnimation16Reduced
    : public KoCubicAnimationBase<uint16_t, uint32_t, KoAnimationFormat::Params::Reduced, float, float> {};
class KoCubicAnimation16Reduced2
    : public KoCubicAnimationBase<uint16_t, void, KoAnimationFormat::Params::Reduced, float, float> {};

// The reduced cubic without index table, keys of type K and coefficients
// stored as P: a float, or an 8- or 16-bit fraction of the channel's range.
template <typename K, typename P>
class KoCubicAnimationReduced2Quantized
    : public KoCubicAnimationBase<K, void, KoAnimationFormat::Params::Quantized, P,
                                  KoCubicAnimationReduced2QuantizedParamData> {
public:
    using ParamData = KoCubicAnimationReduced2QuantizedParamData;
};

static_assert(sizeof(KoCubicAnimation16) == 24 && sizeof(KoCubicAnimationReduced2Quantized<uint8_t, uint8_t>) == 24);

// The format of every type code (null: no decoder), for the decoders, the
// loader's check and the tools that write animations.
inline constexpr const KoAnimationFormat* kAnimationFormats[KoAnimation::kNumTypeCodes] = {
    &KoSimpleAnimation::kFormat,
    &KoCubicAnimation16::kFormat,
    &KoCubicAnimation8::kFormat,
    &KoCubicAnimation16Reduced::kFormat,
    &KoCubicAnimation16Reduced2::kFormat,
    nullptr,
    &KoCubicAnimationReduced2Quantized<uint16_t, uint16_t>::kFormat,
    &KoCubicAnimationReduced2Quantized<uint8_t, uint16_t>::kFormat,
    &KoCubicAnimationReduced2Quantized<uint16_t, float>::kFormat,
    &KoCubicAnimationReduced2Quantized<uint16_t, uint8_t>::kFormat,
    &KoCubicAnimationReduced2Quantized<uint8_t, uint8_t>::kFormat,
};
