// The cubic decoders: one template over the key width, the index table and
// the way coefficients are stored.
#include <limits>

#include "engine/animation/KoAnimation.h"
#include "engine/animation/KoAnimationDecode.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

using namespace KoAnimDecode;

namespace {

using Params = KoAnimationFormat::Params;

// Decodes one format by walking two areas side by side: the streams give a channel's key timing,
// the parameters its coefficients. Both vary in length with the key count, so a channel is reached
// by skipping those before it, or from a bone's entry where the format has an index table.
template <class A>
struct Cubic {
    using K = typename A::Key;
    using P = typename A::Code;
    static constexpr KoAnimationFormat kFormat = A::kFormat;

    // One stream: numFrames, numKeys and the key end frames, K-wide.
    struct Stream {
        // With 8-bit keys this can be an odd address, so the fields are read through Load and not
        // through a typed pointer.
        const uint8_t* at;

        uint32_t Field(uint32_t i) const { return Load<K>(at + sizeof(K) * i); }
        int32_t Frames() const { return static_cast<int32_t>(Field(0)); }
        uint32_t Keys() const { return Field(1); }
        int32_t End(uint32_t k) const { return static_cast<int32_t>(Field(2 + k)); }
        // The length is the two header fields plus one end frame per key: 3 keys of 16 bits take 2
        // * (2 + 3) = 10 bytes.
        const uint8_t* Next() const { return at + sizeof(K) * (2 + Keys()); }
    };

    // Where the walk stands: the next stream and the next channel's
    // parameters.
    struct Cursor {
        const uint8_t* stream;
        const uint8_t* params;

        // Steps over a channel of C components (0: visibility, no parameters).
        void Skip(uint32_t components)
        {
            // The parameter size depends on this stream's key count, so the parameters must
            // advance before the stream pointer moves on.
            const Stream s{stream};
            if (components != 0)
                params += kFormat.ChannelParamBytes(components, s.Keys());
            stream = s.Next();
        }
    };

    // The key holding frame f: the first whose end frame is past f, else the
    // last. Few keys are searched from the start; more from a proportional
    // guess, walking down or up from it.
    static uint32_t KeyAt(const Stream& s, int32_t f)
    {
        const uint32_t n = s.Keys();
        uint32_t k = 0;
        // The test on the last end frame also keeps the division below from dividing by zero.
        if (n > 4 && s.End(n - 1) > 0) {
            // With 10 keys ending at frame 100, frame 30 guesses key 30 * 10 / 100 = 3. The
            // product is taken in 64 bits so that a long clip cannot overflow it, and the result
            // is clamped to a valid key.
            const int64_t guess = int64_t{f} * n / s.End(n - 1);
            k = guess < 0 ? 0 : guess >= n ? n - 1 : static_cast<uint32_t>(guess);
            // The guessed key ends past f, so the answer is this key or an earlier one; otherwise
            // the upward walk below carries on from the guess.
            if (f < s.End(k)) {
                while (k > 0 && s.End(k - 1) > f)
                    --k;
                return k;
            }
        }
        // Stopping at n - 1 is what makes the last key hold any frame at or past its end.
        while (k + 1 < n && s.End(k) <= f)
            ++k;
        return k;
    }

    // Every stream repeats with its own length.
    static int32_t StreamFrame(const Stream& s, const FrameSplit& at) { return RemS32(at.whole, s.Frames()); }

    // Coefficient i of a channel's parameters in the reduced layout.
    static float Coefficient(const uint8_t* params, uint32_t i)
    {
        if constexpr (kFormat.params == Params::Quantized) {
            // The codes start after the channel's own minimum and delta header. Codes stored as
            // floats are returned as they are, with that header stepped over but not applied.
            const P q = Load<P>(params + sizeof(KoCubicAnimationReduced2QuantizedParamData) + sizeof(P) * i);
            if constexpr (std::is_same_v<P, float>) {
                return q;
            } else {
                const float minimum = Load<float>(params);
                const float delta = Load<float>(params + 4);
                // Code 0 gives the minimum and the largest code gives minimum + delta. An 8-bit
                // code of 51 with minimum 1 and delta 10 gives 1 + 51 / 255 * 10 = 3.
                return minimum + static_cast<float>(q) / static_cast<float>(std::numeric_limits<P>::max()) * delta;
            }
        } else {
            return Load<float>(params + 4 * i);
        }
    }

    // The channel's C components at the frame.
    static void Sample(const Cursor& c, uint32_t components, const FrameSplit& at, float* out)
    {
        const Stream s{c.stream};
        const int32_t f = StreamFrame(s, at);
        const uint32_t k = KeyAt(s, f);
        const int32_t start = k == 0 ? 0 : s.End(k - 1);
        // The position within the key, from 0 at its start to 1 at its end. With keys ending at 10
        // and 20, frame 15.5 falls in key 1 and gives (15 - 10 + 0.5) / 10 = 0.55. The fraction is
        // added after the whole frame has wrapped.
        const float t = (static_cast<float>(f - start) + at.frac) / static_cast<float>(s.End(k) - start);
        const float t2 = t * t;
        const float t3 = t2 * t;
        if constexpr (kFormat.params == Params::Full) {
            // A key stores four floats, 16 bytes, per component, so key 2 of a 3-component channel
            // starts at byte 16 * 3 * 2 = 96.
            const uint8_t* key = c.params + 16 * components * k;
            for (uint32_t i = 0; i < components; ++i) {
                const uint8_t* a = key + 16 * i; // a3, a2, a1, a0
                out[i] = Load<float>(a) * t3 + Load<float>(a + 4) * t2 + (Load<float>(a + 8) * t + Load<float>(a + 12));
            }
        } else {
            // The cubic runs from a0 to the next key's a0 (after the last key,
            // the end value) whatever a1 and a2 are.
            const uint32_t key = 3 * components * k;
            // A key holds the a0 of all components, then their a1, then their a2. With 3
            // components, key 1 has a0 at 9 to 11, a1 at 12 to 14 and a2 at 15 to 17; index 18 is
            // then the next key's a0, or the end value after the last key.
            for (uint32_t i = 0; i < components; ++i) {
                const float a0 = Coefficient(c.params, key + i);
                const float a1 = Coefficient(c.params, key + components + i);
                const float a2 = Coefficient(c.params, key + 2 * components + i);
                const float end = Coefficient(c.params, key + 3 * components + i);
                // The t3 factor is derived, not stored: at t = 1 the terms cancel and leave the
                // end value, so neighbouring keys join without a jump.
                out[i] = a0 + a1 * t + a2 * t2 + (end - a0 - a1 - a2) * t3;
            }
        }
    }

    // Visibility keys alternate: even keys show the bone, odd ones hide it.
    static bool Visible(const Cursor& c, const FrameSplit& at)
    {
        const Stream s{c.stream};
        // Only the whole frame counts here. Keys ending at 10, 25 and 40 show the bone on frames 0
        // to 9, hide it on 10 to 24 and show it again on 25 to 39.
        return KeyAt(s, StreamFrame(s, at)) % 2 == 0;
    }

    struct Layout {
        const uint8_t* indexTable;
        const uint8_t* mask;
        uint32_t floats; // float channels counted in the mask
        Cursor start;
    };

    // Finds the sections that follow the object in memory: index table, mask, then streams. Each
    // start depends on the sizes before it, so a wrong bone or float count would shift all that
    // comes after. The parameters are reached through their own pointer.
    static Layout LayoutOf(const A& a, const KoRenderTree& tree)
    {
        Layout l;
        const auto bones = static_cast<uint32_t>(a.m_noBones);
        // Widened to 64 bits so that the bit count of the mask cannot wrap.
        const auto groups = uint64_t{bones} + static_cast<uint32_t>(a.m_noUVBones);
        l.indexTable = reinterpret_cast<const uint8_t*>(&a) + sizeof(A);
        l.mask = l.indexTable + 2ull * kFormat.indexBytes * bones;
        // This count also sizes the mask, so for formats that take it from the tree, the tree
        // passed in must be the one the clip was built for.
        l.floats = kFormat.OwnFloatCount() ? static_cast<uint32_t>(a.m_noFloatStreams) : tree.m_uNoFloatStreams;
        // 20 bones, 2 UV bones and 5 floats need 4 * 22 + 5 = 93 bits, hence 3 words, and the
        // streams start 12 bytes after the mask.
        l.start = {l.mask + 4 * MaskWords(4 * groups + l.floats),
                   reinterpret_cast<const uint8_t*>(a.m_pParamData.get())};
        return l;
    }
};

} // namespace

// Decodes the whole pose in one forward pass: bones, then UV bones, then floats, in the order
// their streams are stored. A channel that is present must be skipped even when its output is not
// wanted, or the later ones would read the wrong data. The UV, visibility, float and instance
// pointers may be null; the poses and the tree may not.
template <typename K, typename I, KoAnimationFormat::Params kParams, typename P, typename Param>
void KoCubicAnimationBase<K, I, kParams, P, Param>::HandleGetPose(KoAnimationDest* pPoses, KoTextureTransform* pUV,
                                                                  float* pFloats, uint8_t* pVisibility,
                                                                  const KoRenderTree* pTree, float frame,
                                                                  const KoRenderInstance* pInstance,
                                                                  uint32_t flags) const
{
    using C = Cubic<KoCubicAnimationBase>;
    const KoRenderTree& tree = *pTree;
    const auto l = C::LayoutOf(*this, tree);
    const FrameSplit at = SplitFrame(frame);
    typename C::Cursor c = l.start;
    // Which absent channels take their defaults: with the overlay rules,
    // flags 2 resets the unanimated channels of animated bones only.
    const bool overlay = kFormat.OverlayRules();
    // Flags 0 fills in defaults. Flag 1 leaves absent channels as the caller had them, and so does
    // flag 2 for whole bones under the overlay rules; without those rules flag 2 has no effect
    // here.
    const bool getDefaults = (flags & (overlay ? 3u : 1u)) == 0;
    const bool resetDefaults = overlay && (flags & 2) != 0;
    float v[4];

    const BoneDefaults defaults(tree);
    const auto bones = static_cast<uint32_t>(m_noBones);
    for (uint32_t b = 0; b < bones; ++b) {
        const uint32_t group = MaskBits(l.mask, 4 * b, 4);
        // The low three bits are the transform channels. The visibility bit is tested separately
        // below, since a bone that does not move can still have a visibility stream.
        if ((group & 7) == 0) {
            // Most bones of a clip do not move: the whole rest pose at once.
            if (getDefaults)
                defaults.SetAll(pPoses[b], b);
        } else {
            // The order of kBoneChannels is also the order of the streams, so changing it would
            // pair channels with the wrong data.
            for (uint32_t channel : kBoneChannels) {
                if ((group & channel) != 0) {
                    C::Sample(c, BoneComponents(channel), at, v);
                    SetBoneChannel(pPoses[b], channel, v);
                    c.Skip(BoneComponents(channel));
                } else if (getDefaults || resetDefaults) {
                    defaults.Set(pPoses[b], channel, b);
                }
            }
        }
        // The visibility stream comes after the bone's transform streams. Only bit 0 of the byte
        // is changed; the other bits keep the caller's values.
        if ((group & kAnimVisibility) != 0) {
            if (pVisibility != nullptr) {
                if (C::Visible(c, at))
                    pVisibility[b] |= 1;
                else
                    pVisibility[b] &= static_cast<uint8_t>(~1u);
            }
            c.Skip(0);
        } else if (pVisibility != nullptr && getDefaults) {
            pVisibility[b] |= 1;
        }
    }

    const auto uvBones = static_cast<uint32_t>(m_noUVBones);
    for (uint32_t u = 0; u < uvBones; ++u) {
        // The UV groups follow the bones' groups directly in the mask: with 20 bones, UV bone 1
        // has bits 84 to 87.
        const uint32_t group = MaskBits(l.mask, 4 * (bones + u), 4);
        for (uint32_t channel : kBoneChannels) {
            if ((group & channel) != 0) {
                if (pUV != nullptr) {
                    C::Sample(c, UVComponents(channel), at, v);
                    SetUVChannel(pUV[u], channel, v);
                }
                c.Skip(UVComponents(channel));
            } else if (pUV != nullptr && getDefaults) {
                SetUVDefault(pUV[u], channel, tree, u);
            }
        }
    }

    // The floats come last in the walk, so leaving here upsets no later read.
    if (pFloats == nullptr || pInstance == nullptr)
        return;
    const uint32_t first = 4 * (bones + uvBones);
    const uint32_t* overrides = pInstance->m_pFloatOverideMasks;
    for (uint32_t j = 0; j < l.floats; ++j) {
        const bool present = MaskBits(l.mask, first + j, 1) != 0;
        // A float the game owns is neither sampled nor defaulted.
        if (overrides != nullptr && (overrides[j / 32] >> (j % 32) & 1) != 0) {
            // The game's value stays, but its stream must still be passed to reach the next float.
            if (present)
                c.Skip(1);
        } else if (present) {
            C::Sample(c, 1, at, &pFloats[j]);
            c.Skip(1);
        } else if (getDefaults) {
            pFloats[j] = tree.m_pDefaultAnimFloats.get()[j];
        }
    }
}

// Decodes the requested channels of one bone and leaves the others in dest untouched; an index
// past the last bone changes nothing. Requested channels the clip lacks take the tree's default.
template <typename K, typename I, KoAnimationFormat::Params kParams, typename P, typename Param>
void KoCubicAnimationBase<K, I, kParams, P, Param>::GetBone(KoAnimationDest& dest, const KoRenderTree* pTree,
                                                            uint8_t bone, float frame, uint32_t channels) const
{
    using C = Cubic<KoCubicAnimationBase>;
    if (bone >= m_noBones)
        return;
    const KoRenderTree& tree = *pTree;
    const auto l = C::LayoutOf(*this, tree);
    typename C::Cursor c = l.start;
    if constexpr (!std::is_void_v<I>) {
        // The bone's first stream (bytes into the stream area) and first
        // parameter, from its index-table entry.
        const uint8_t* entry = l.indexTable + 2 * sizeof(I) * bone;
        // The offset counts from the start of the stream area, so it is added to the cursor while
        // that still stands at the first stream.
        c.stream += Load<I>(entry);
        // The parameter offset is stored in units of ParamUnit() bytes, and widened before scaling
        // so that the product cannot wrap.
        c.params += uint64_t{Load<I>(entry + sizeof(I))} * kFormat.ParamUnit();
    } else {
        // Without an index table the earlier bones are stepped over one by one, so the cost grows
        // with the bone index. The steps must match those of HandleGetPose, visibility included.
        for (uint32_t b = 0; b < bone; ++b) {
            const uint32_t group = MaskBits(l.mask, 4 * b, 4);
            for (uint32_t channel : kBoneChannels)
                if ((group & channel) != 0)
                    c.Skip(BoneComponents(channel));
            if ((group & kAnimVisibility) != 0)
                c.Skip(0);
        }
    }
    const FrameSplit at = SplitFrame(frame);
    const uint32_t group = MaskBits(l.mask, 4 * bone, 4);
    float v[4];
    for (uint32_t channel : kBoneChannels) {
        if ((group & channel) != 0) {
            if ((channels & channel) != 0) {
                C::Sample(c, BoneComponents(channel), at, v);
                SetBoneChannel(dest, channel, v);
            }
            // Skipped even when not requested, because a later channel of this bone may be.
            c.Skip(BoneComponents(channel));
        } else if ((channels & channel) != 0) {
            SetBoneDefault(dest, channel, tree, bone);
        }
    }
}

// The member definitions are visible only in this source file, so a format used elsewhere needs
// its instantiation here to link. A void index type selects the walk in GetBone instead of the
// table.
template class KoCubicAnimationBase<uint16_t, uint32_t, KoAnimationFormat::Params::Full, float, KoVector4Image>;
template class KoCubicAnimationBase<uint8_t, uint16_t, KoAnimationFormat::Params::Full, float, KoVector4Image>;
template class KoCubicAnimationBase<uint16_t, uint32_t, KoAnimationFormat::Params::Reduced, float, float>;
template class KoCubicAnimationBase<uint16_t, void, KoAnimationFormat::Params::Reduced, float, float>;
template class KoCubicAnimationBase<uint16_t, void, KoAnimationFormat::Params::Quantized, uint16_t,
                                    KoCubicAnimationReduced2QuantizedParamData>;
template class KoCubicAnimationBase<uint8_t, void, KoAnimationFormat::Params::Quantized, uint16_t,
                                    KoCubicAnimationReduced2QuantizedParamData>;
template class KoCubicAnimationBase<uint16_t, void, KoAnimationFormat::Params::Quantized, float,
                                    KoCubicAnimationReduced2QuantizedParamData>;
template class KoCubicAnimationBase<uint16_t, void, KoAnimationFormat::Params::Quantized, uint8_t,
                                    KoCubicAnimationReduced2QuantizedParamData>;
template class KoCubicAnimationBase<uint8_t, void, KoAnimationFormat::Params::Quantized, uint8_t,
                                    KoCubicAnimationReduced2QuantizedParamData>;
