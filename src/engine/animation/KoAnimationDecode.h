#pragma once

// Internal to the animation decoders: reading the fixed-up image, splitting
// frames, normalising rotations and the tree's default pose.

#include <cstdint>
#include <cstring>

#include "engine/animation/KoAnimation.h"
#include "engine/tree/KoRenderTree.h"
#include "platform/ConsoleArithmetic.h"

namespace KoAnimDecode {

// Fields of the image in host order; streams of 8-bit keys start on any byte.
template <typename T>
inline T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Words of a track mask of `bits` bits.
constexpr uint64_t MaskWords(uint64_t bits) { return (bits + 31) / 32; }

// Bits [first, first + count) of the mask, read least significant first; a
// 4-bit group never straddles two words.
inline uint32_t MaskBits(const uint8_t* mask, uint32_t first, uint32_t count)
{
    const uint32_t word = Load<uint32_t>(mask + 4 * (first / 32));
    return word >> (first % 32) & ((1u << count) - 1);
}

// The frame as whole frames (truncated, saturating) and the fraction.
struct FrameSplit {
    int32_t whole;
    float frac;
};

inline FrameSplit SplitFrame(float frame)
{
    const int32_t whole = FloatToS32(frame);
    return {whole, frame - static_cast<float>(whole)};
}

// A rotation of zero length (or not a number) becomes the identity.
inline KoQuaternion NormalisedRotation(const float q[4])
{
    const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(lengthSquared > 0.0f))
        return KoQuaternionConstants::IDENTITY();
    const float r = KoRecipSqrtEstimate(lengthSquared);
    return KoQuaternion(KoVector4(q[0] * r, q[1] * r, q[2] * r, q[3] * r));
}

// The channels of a bone (translation, rotation, scale) or a UV bone
// (offset, angle, scale), by their group bit; the count of components.
inline constexpr uint32_t kBoneChannels[3] = {kAnimTranslation, kAnimRotation, kAnimScale};
constexpr uint32_t BoneComponents(uint32_t channel) { return channel == kAnimRotation ? 4 : 3; }
constexpr uint32_t UVComponents(uint32_t channel) { return channel == kAnimRotation ? 1 : 2; }

// Writes one bone channel's decoded components into a pose; w of the
// translation and scale is 0.
inline void SetBoneChannel(KoAnimationDest& d, uint32_t channel, const float* v)
{
    if (channel == kAnimTranslation)
        d.translation = KoVector4(v[0], v[1], v[2], 0.0f);
    else if (channel == kAnimRotation)
        d.rotation = NormalisedRotation(v);
    else
        d.scale = KoVector4(v[0], v[1], v[2], 0.0f);
}

// The tree's default pose, its arrays looked up once: a whole pose takes
// defaults for most of its bones' channels.
class BoneDefaults {
public:
    explicit BoneDefaults(const KoRenderTree& tree)
        : m_translations(tree.m_pTranslations.get()), m_rotations(tree.m_pRotations.get()),
          m_scales(tree.m_pScales.get())
    {
    }

    void Set(KoAnimationDest& d, uint32_t channel, uint32_t bone) const
    {
        if (channel == kAnimTranslation)
            d.translation = m_translations[bone].Get();
        else if (channel == kAnimRotation)
            d.rotation = KoQuaternion(m_rotations[bone].Get());
        else
            d.scale = m_scales[bone].Get();
    }

    void SetAll(KoAnimationDest& d, uint32_t bone) const
    {
        d.translation = m_translations[bone].Get();
        d.rotation = KoQuaternion(m_rotations[bone].Get());
        d.scale = m_scales[bone].Get();
    }

private:
    const KoVector4Image* m_translations;
    const KoVector4Image* m_rotations;
    const KoVector4Image* m_scales;
};

inline void SetBoneDefault(KoAnimationDest& d, uint32_t channel, const KoRenderTree& tree, uint32_t bone)
{
    BoneDefaults(tree).Set(d, channel, bone);
}

// Writes one UV channel's decoded components into the fields of a texture
// transform it owns, each by name: the compilers' bounds checks know the
// fields apart.
inline void SetUVChannel(KoTextureTransform& t, uint32_t channel, const float* v)
{
    if (channel == kAnimTranslation) {
        t.PosU = v[0];
        t.PosV = v[1];
    } else if (channel == kAnimRotation) {
        t.Angle = v[0];
    } else {
        t.ScaleU = v[0];
        t.ScaleV = v[1];
    }
}

inline void SetUVDefault(KoTextureTransform& t, uint32_t channel, const KoRenderTree& tree, uint32_t uvBone)
{
    const KoTextureTransform& d = tree.m_pDefaultTextureTrans.get()[uvBone];
    const float position[] = {d.PosU, d.PosV};
    const float scale[] = {d.ScaleU, d.ScaleV};
    SetUVChannel(t, channel, channel == kAnimTranslation ? position : channel == kAnimRotation ? &d.Angle : scale);
}

} // namespace KoAnimDecode
