// Checks of the animation blocks of a tree: the header against the tree's
// counts, the track mask, every stream, the bone index table, the parameter
// area and the stored poses, all inside the image. The decoders trust what
// passes here.
#include <vector>

#include "engine/animation/KoAnimation.h"
#include "engine/forest/KoForestCheck.h"

namespace {

using Params = KoAnimationFormat::Params;

// Header words: type code, frames, bones, UV bones, floats, stride or
// parameter offset.
enum Header : uint32_t { kCode, kFrames, kBones, kUVBones, kFloats, kStrideOrParams };

constexpr uint32_t kHeaderBytes = 24;

// The components of a bone's and a UV bone's channels, by group bit.
constexpr uint32_t BoneComponents(uint32_t bit) { return bit == kAnimRotation ? 4 : 3; }
constexpr uint32_t UVComponents(uint32_t bit) { return bit == kAnimRotation ? 1 : 2; }

} // namespace

bool KoForestChecker::Animation(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t code = 0;
    if (at > m_image.dataSize || m_image.dataSize - at < 4)
        return Fail("animation outside the image", at);
    Word(at, code);
    const KoAnimationFormat* format = KoAnimation::Format(code);
    if (format == nullptr) {
        // A code without a decoder: the block stays as stored and the tree's
        // look-ups give no animation for it.
        return ClaimRecord(at, 4, Kind::Animation) != Claim::Refused;
    }
    uint32_t h[6] = {};
    if (m_image.dataSize - at < kHeaderBytes)
        return Fail("animation outside the image", at);
    for (uint32_t i = 0; i < 6; ++i)
        if (!Word(at + 4 * i, h[i]))
            return false;
    if (h[kBones] != counts.branches)
        return Fail("animation bones other than the tree's branches", at);
    if (h[kUVBones] > counts.textureMatrices)
        return Fail("animation UV bones past the tree's texture matrices", at);
    // Read by the quantised decoders, and by the blends of every clip, which
    // make room for the larger of the clip's and the tree's floats.
    if (h[kFloats] > counts.floats)
        return Fail("animation floats past the tree's floats", at);
    return format->params == Params::Poses ? PoseAnimation(at, h, counts) : CubicAnimation(at, *format, h, counts);
}

// Whole poses: after the mask (a 4-bit group per bone and UV bone, eight to
// a word), `frames` poses of `stride` bytes holding the present channels.
bool KoForestChecker::PoseAnimation(uint32_t at, const uint32_t (&h)[6], const KoTreeCounts& counts)
{
    const uint32_t groups = h[kBones] + h[kUVBones];
    const uint32_t maskWords = (groups + 7) / 8;
    const uint32_t mask = at + kHeaderBytes;
    const uint32_t frames = h[kFrames];
    const uint32_t stride = h[kStrideOrParams];
    if (!RecordAt(mask, 4 * maskWords))
        return Fail("animation mask outside the image", at);
    if (frames < 2)
        return Fail("animation with fewer than two poses", at);
    // Its frame count, (frames - 1) x 2, is a signed 32-bit number.
    if (frames > 0x40000000)
        return Fail("animation with more poses than frames count", at);
    if (stride % 4 != 0 || stride > 0x7FFFFFFF)
        return Fail("pose stride not a whole number of words", at);
    uint64_t needed = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t word = 0;
        if (!Word(mask + 4 * (g / 8), word))
            return false;
        const uint32_t group = word >> (4 * (g % 8)) & 0xF;
        for (const uint32_t bit : {kAnimTranslation, kAnimRotation, kAnimScale})
            if ((group & bit) != 0)
                needed += 4 * (g < h[kBones] ? BoneComponents(bit) : UVComponents(bit));
    }
    if (stride < needed)
        return Fail("pose stride short of the animated channels", at);
    const uint64_t bytes = kHeaderBytes + 4ull * maskWords + uint64_t{frames} * stride;
    if (bytes > m_image.dataSize || !RecordAt(at, static_cast<uint32_t>(bytes)))
        return Fail("poses outside the image", at);
    const Claim claim = ClaimRecord(at, static_cast<uint32_t>(bytes), Kind::Animation, counts);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    // Everything after the type code is words: the header, the mask, floats.
    SwapWords(at + 4, static_cast<uint32_t>(bytes / 4 - 1));
    return true;
}

// One stream at `at` of `keyBytes`-wide fields: numFrames, numKeys and the
// key end frames, rising, the last not below numFrames. Moves `at` past it.
bool KoForestChecker::AnimationStream(uint32_t& at, uint8_t keyBytes, uint32_t& keys)
{
    const auto field = [&](uint32_t i, uint32_t& value) {
        const uint64_t where = at + uint64_t{keyBytes} * i;
        if (where >= m_image.dataSize)
            return Fail("animation stream outside the image", at);
        if (keyBytes == 1) {
            uint8_t v = 0;
            if (!Byte(static_cast<uint32_t>(where), v))
                return false;
            value = v;
        } else {
            uint16_t v = 0;
            if (!Half(static_cast<uint32_t>(where), v))
                return false;
            value = v;
        }
        return true;
    };
    uint32_t frames = 0;
    if (!field(0, frames) || !field(1, keys))
        return false;
    if (frames == 0 || keys == 0)
        return Fail("animation stream without frames or keys", at);
    uint32_t previous = 0;
    for (uint32_t k = 0; k < keys; ++k) {
        uint32_t end = 0;
        if (!field(2 + k, end))
            return false;
        if (k > 0 && end <= previous)
            return Fail("animation keys out of order", at);
        previous = end;
    }
    if (previous < frames)
        return Fail("animation keys end before their stream", at);
    at += keyBytes * (2 + keys);
    return true;
}

// Cubic keys: the bone index table (when the format has one), the mask
// (a group per bone and UV bone, then a bit per float), the streams in
// channel order, and the parameter area elsewhere in the image.
bool KoForestChecker::CubicAnimation(uint32_t at, const KoAnimationFormat& format, const uint32_t (&h)[6],
                                     const KoTreeCounts& counts)
{
    const uint32_t bones = h[kBones];
    const uint32_t uvBones = h[kUVBones];
    const uint32_t floats = format.OwnFloatCount() ? h[kFloats] : counts.floats;
    const uint32_t table = at + kHeaderBytes;
    const uint64_t tableBytes = 2ull * format.indexBytes * bones;
    const uint64_t maskBits = 4ull * (bones + uvBones) + floats;
    const uint64_t maskWords = (maskBits + 31) / 32;
    if (tableBytes + 4 * maskWords > m_image.dataSize - table)
        return Fail("animation mask outside the image", at);
    const auto mask = static_cast<uint32_t>(table + tableBytes);
    const auto streams = static_cast<uint32_t>(mask + 4 * maskWords);

    // The channels in stream order: components (0 for visibility) and keys.
    struct Channel {
        uint32_t components, keys;
    };
    std::vector<Channel> channels;
    uint32_t stream = streams;
    uint64_t paramBytes = 0;
    const auto bit = [&](uint64_t i, uint32_t& value) {
        uint32_t word = 0;
        if (!Word(static_cast<uint32_t>(mask + 4 * (i / 32)), word))
            return false;
        value = word >> (i % 32) & 1;
        return true;
    };
    const auto channel = [&](uint32_t components) {
        uint32_t keys = 0;
        if (!AnimationStream(stream, format.keyBytes, keys))
            return false;
        channels.push_back({components, keys});
        if (components != 0)
            paramBytes += format.ChannelParamBytes(components, keys);
        return paramBytes <= m_image.dataSize || Fail("animation parameters outside the image", at);
    };
    for (uint32_t g = 0; g < bones + uvBones; ++g) {
        const bool bone = g < bones;
        if (bone && format.indexBytes != 0) {
            // The table must name what the walk finds, so a bone read through
            // it decodes as the whole pose does.
            const uint32_t entry = table + 2 * format.indexBytes * g;
            uint32_t first = 0, param = 0;
            if (format.indexBytes == 4) {
                if (!Word(entry, first) || !Word(entry + 4, param))
                    return false;
            } else {
                uint16_t a = 0, b = 0;
                if (!Half(entry, a) || !Half(entry + 2, b))
                    return false;
                first = a;
                param = b;
            }
            if (first != stream - streams || uint64_t{param} * format.ParamUnit() != paramBytes)
                return Fail("bone index table disagrees with the streams", entry);
        }
        uint32_t word = 0;
        if (!Word(mask + 4 * (g / 8), word))
            return false;
        const uint32_t group = word >> (4 * (g % 8)) & 0xF;
        for (const uint32_t b : {kAnimTranslation, kAnimRotation, kAnimScale, kAnimVisibility}) {
            // A UV bone's group has no visibility channel.
            if ((group & b) == 0 || (!bone && b == kAnimVisibility))
                continue;
            if (!channel(b == kAnimVisibility ? 0 : bone ? BoneComponents(b) : UVComponents(b)))
                return false;
        }
    }
    for (uint32_t j = 0; j < floats; ++j) {
        uint32_t present = 0;
        if (!bit(4ull * (bones + uvBones) + j, present) || (present != 0 && !channel(1)))
            return false;
    }

    uint32_t params = 0;
    if (!Target(at + 20, static_cast<uint32_t>(paramBytes), 4, params))
        return Fail("animation parameters outside the image", at);
    const Claim claim = ClaimRecord(at, stream - at, Kind::Animation, counts);
    if (claim == Claim::Refused)
        return false;
    {
        const Planning planning(*this, claim);
        SwapWords(at + 4, 5);
        Relocate(at + 20);
        if (format.indexBytes != 0)
            SwapFields(table, format.indexBytes, 2 * bones);
        SwapWords(mask, static_cast<uint32_t>(maskWords));
        if (format.keyBytes == 2)
            SwapFields(streams, 2, (stream - streams) / 2);
    }
    const Claim paramClaim = ClaimRecord(params, static_cast<uint32_t>(paramBytes), Kind::AnimationParams, counts);
    if (paramClaim == Claim::Refused)
        return false;
    const Planning planning(*this, paramClaim);
    if (format.params != Params::Quantized) {
        SwapWords(params, static_cast<uint32_t>(paramBytes / 4));
        return true;
    }
    // Each quantised block: the range (two floats), then its codes.
    uint32_t block = params;
    for (const Channel& c : channels) {
        if (c.components == 0)
            continue;
        SwapWords(block, 2);
        const uint32_t codes = 3 * c.components * c.keys + c.components;
        if (format.codeBytes > 1)
            SwapFields(block + 8, format.codeBytes, codes);
        block += static_cast<uint32_t>(format.ChannelParamBytes(c.components, c.keys));
    }
    return true;
}
