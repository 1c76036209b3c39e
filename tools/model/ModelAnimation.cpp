/*
 * Turns keyed tracks into the bytes of an animation block. EncodeClip runs one Encoder, which
 * looks up the format of the clip's type code, checks the tracks and then takes one of two paths.
 * Both fit a piecewise cubic to each track with Fit: Poses samples the cubics every two frames,
 * while Cubic stores key times and coefficients in separate streams. The check must come first,
 * because Fit and Channel::Value rely on non-empty, rising keys that start at frame 0. The order
 * in which channels are visited is the order of their data, and mask bits tell which are present.
 */
#include "ModelAnimation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "ModelBlob.h"
#include "engine/animation/KoAnimation.h"

namespace model {

namespace {

using Params = KoAnimationFormat::Params;

// Values per key of a track. Visibility gives 0, which later means that its stream has key times
// but no parameters.
constexpr uint32_t Components(Track t)
{
    switch (t) {
    case Track::Rotation:
        return 4;
    case Track::Translation:
    case Track::Scale:
        return 3;
    case Track::UVOffset:
    case Track::UVScale:
        return 2;
    case Track::UVAngle:
    case Track::Float:
        return 1;
    case Track::Visibility:
        break;
    }
    return 0;
}

// Appends a big-endian field of `width` bytes (4: a word) at any byte.
void Put(Blob& b, uint32_t width, uint32_t v)
{
    // Alignment 1 packs the fields without padding, so 8-bit and 16-bit streams stay dense.
    const uint32_t at = b.Reserve(width, 1);
    if (width == 1)
        b.U8(at, static_cast<uint8_t>(v));
    else if (width == 2)
        b.U16(at, static_cast<uint16_t>(v));
    else
        b.U32(at, v);
}

void PutFloat(Blob& b, float v) { Put(b, 4, std::bit_cast<uint32_t>(v)); }

uint32_t Size(Blob& b) { return static_cast<uint32_t>(b.Data().size()); }

// One key of a channel's stream: it ends at `end`; per component a0..a3 of
// the cubic over t from 0 to 1.
struct Segment {
    uint32_t end = 0;
    std::array<std::array<float, 4>, 4> a = {};
};

// A channel in stream order: its components (0: visibility), its keys and,
// after the last key, the end values.
struct Channel {
    uint32_t components = 0;
    std::vector<Segment> segments;
    std::array<float, 4> end = {};

    // Evaluates the cubic at a frame; the channel needs at least one segment. A frame equal to a
    // segment's end belongs to the next one: with ends 10 and 20, frame 10 picks the second at t =
    // 0. The last segment has no successor, so frame 20 stays in it at t = 1.
    std::array<float, 4> Value(float frame) const
    {
        size_t k = 0;
        while (k + 1 < segments.size() && static_cast<float>(segments[k].end) <= frame)
            ++k;
        const float start = k == 0 ? 0.0f : static_cast<float>(segments[k - 1].end);
        const float t = (frame - start) / (static_cast<float>(segments[k].end) - start);
        std::array<float, 4> v = {};
        for (uint32_t c = 0; c < components; ++c) {
            const auto& a = segments[k].a[c];
            v[c] = a[0] + a[1] * t + a[2] * t * t + a[3] * t * t * t;
        }
        return v;
    }
};

// A cubic through the keys (tangents from the neighbouring keys, one-sided
// at the ends), holding the last value to the clip's end.
Channel Fit(const ClipTrack& track, uint32_t frames)
{
    Channel ch;
    ch.components = Components(track.track);
    std::vector<Key> keys = track.keys;
    if (track.track == Track::Visibility) {
        // Keys alternate: even keys show, odd ones hide. A clip starting hidden
        // opens with an empty shown key.
        bool shown = true;
        // Only changes of state make a key. For 60 frames, hidden at 0 and shown at 20, the ends
        // are 0, 20 and 60: an empty shown key, a hidden one to 20 and a shown one to the end.
        for (const Key& k : keys) {
            const bool show = k.value[0] != 0.0f;
            if (show != shown) {
                ch.segments.push_back({k.frame, {}});
                shown = show;
            }
        }
        // The last state always runs to the clip's end, so a visibility channel has at least one
        // segment.
        ch.segments.push_back({frames, {}});
        return ch;
    }
    if (track.track == Track::Rotation) {
        // Each key on the hemisphere of the one before, so the cubic takes the
        // short way.
        for (size_t i = 1; i < keys.size(); ++i) {
            // A quaternion and its negation are the same rotation, so flipping the sign changes
            // the path between keys but not the pose at a key. Each key is compared with the
            // already flipped one before it.
            float dot = 0;
            for (uint32_t c = 0; c < 4; ++c)
                dot += keys[i].value[c] * keys[i - 1].value[c];
            if (dot < 0)
                for (float& v : keys[i].value)
                    v = -v;
        }
    }
    // Index of the last key; the keys must not be empty, or this wraps round.
    const size_t m = keys.size() - 1;
    const auto slope = [&](size_t i, uint32_t c) {
        if (m == 0)
            return 0.0f;
        // The slope per frame between the two neighbours; at either end the key itself takes the
        // place of the missing neighbour. Keys at frames 0, 10 and 30 with values 0, 10 and 20
        // give 20 / 30 in the middle. Rising frames keep the divisor above zero.
        const size_t lo = i == 0 ? 0 : i - 1;
        const size_t hi = i == m ? m : i + 1;
        return (keys[hi].value[c] - keys[lo].value[c]) / static_cast<float>(keys[hi].frame - keys[lo].frame);
    };
    for (size_t i = 0; i < m; ++i) {
        Segment s;
        s.end = keys[i + 1].frame;
        // Slopes are per frame but t runs from 0 to 1 over the segment, so they are scaled by its
        // length.
        const auto length = static_cast<float>(keys[i + 1].frame - keys[i].frame);
        for (uint32_t c = 0; c < ch.components; ++c) {
            const float p0 = keys[i].value[c], p1 = keys[i + 1].value[c];
            const float m0 = slope(i, c) * length, m1 = slope(i + 1, c) * length;
            // Hermite form: the cubic is p0 at t = 0, and the four terms add up to p1 at t = 1.
            // With p0 = 0, p1 = 10 and both tangents 10 it becomes {0, 10, 0, 0}, a straight line.
            s.a[c] = {p0, m0, 3 * (p1 - p0) - 2 * m0 - m1, 2 * (p0 - p1) + m0 + m1};
        }
        ch.segments.push_back(s);
    }
    // A constant segment fills the rest of the clip. A track with a single key gets its only
    // segment here, as that key is at frame 0 and the clip has at least one frame.
    if (keys[m].frame < frames) {
        Segment hold;
        hold.end = frames;
        for (uint32_t c = 0; c < ch.components; ++c)
            hold.a[c] = {keys[m].value[c], 0, 0, 0};
        ch.segments.push_back(hold);
    }
    for (uint32_t c = 0; c < ch.components; ++c)
        ch.end[c] = keys[m].value[c];
    return ch;
}

// The coefficients in the reduced layout: per key every a0, then every a1,
// then every a2; then the end values.
std::vector<float> ReducedCoefficients(const Channel& ch)
{
    // The a3 terms can be left out because the curve is continuous: a3 is the next key's a0, or
    // the end value after the last key, less a0, a1 and a2. That is why the end values must
    // follow.
    std::vector<float> out;
    for (const Segment& s : ch.segments)
        for (uint32_t i = 0; i < 3; ++i)
            for (uint32_t c = 0; c < ch.components; ++c)
                out.push_back(s.a[c][i]);
    for (uint32_t c = 0; c < ch.components; ++c)
        out.push_back(ch.end[c]);
    return out;
}

void WriteParams(const KoAnimationFormat& format, const Channel& ch, Blob& out)
{
    // The full layout goes key by key and component by component, with a3 first and a0 last, and
    // has no end values.
    if (format.params == Params::Full) {
        for (const Segment& s : ch.segments)
            for (uint32_t c = 0; c < ch.components; ++c)
                for (int i = 3; i >= 0; --i)
                    PutFloat(out, s.a[c][static_cast<size_t>(i)]);
        return;
    }
    const std::vector<float> values = ReducedCoefficients(ch);
    if (format.params == Params::Reduced) {
        for (float v : values)
            PutFloat(out, v);
        return;
    }
    // Quantised: codes spread over the channel's range.
    const float minimum = *std::min_element(values.begin(), values.end());
    // The minimum and the range lead the codes, as a code means nothing without them.
    const float delta = *std::max_element(values.begin(), values.end()) - minimum;
    const double largest = format.codeBytes == 1 ? 255.0 : 65535.0;
    const uint32_t start = Size(out);
    PutFloat(out, minimum);
    PutFloat(out, delta);
    for (float v : values) {
        // Four-byte codes are the floats themselves, still preceded by the minimum and the range.
        if (format.codeBytes == 4) {
            PutFloat(out, v);
            continue;
        }
        // For values from -1 to 3 in one byte, 1 gives (1 + 1) / 4 * 255 = 127.5 and is stored as
        // 128. A constant channel has a range of 0, so code 0 avoids the division and stands for
        // the minimum.
        const double code = delta > 0 ? std::round((double{v} - minimum) / delta * largest) : 0.0;
        Put(out, format.codeBytes, static_cast<uint32_t>(std::clamp(code, 0.0, largest)));
    }
    // Fills up to a whole word, so the next channel's parameters start on one: 8 bytes of range
    // and 7 one-byte codes take one byte of padding.
    while ((Size(out) - start) % 4 != 0)
        Put(out, 1, 0);
}

// Encodes one clip. It keeps references to the caller's clip, shape and error string, so it must
// not outlive them.
class Encoder {
public:
    Encoder(const Clip& clip, const ClipShape& shape, std::string& error) : m_clip(clip), m_shape(shape), m_error(error)
    {
    }
    bool Encode(Animation& out);

private:
    // Returns false in every case, so that a caller can report and leave with one return
    // statement.
    bool Fail(const std::string& what)
    {
        m_error = "clip \"" + m_clip.name + "\": " + what;
        return false;
    }
    bool CheckTracks();
    // Gives the first match, or null when the channel has no track; CheckTracks makes sure that
    // there is at most one.
    const ClipTrack* Find(Track t, uint32_t target) const
    {
        for (const ClipTrack& c : m_clip.tracks)
            if (c.track == t && c.target == target)
                return &c;
        return nullptr;
    }
    // The group of channels a bone or UV bone has, by the engine's bits.
    uint32_t Group(bool bone, uint32_t target) const;
    bool Poses(Animation& out);
    bool Cubic(Animation& out);
    // The header; `word20` is the pose stride, or 0 where the writer puts the
    // parameter area's offset.
    void Header(Blob& b, uint32_t frames, uint32_t floats, uint32_t word20) const;

    const Clip& m_clip;
    const ClipShape& m_shape;
    std::string& m_error;
    // Set by Encode before CheckTracks, Poses or Cubic read it.
    const KoAnimationFormat* m_format = nullptr;
};

// The order is part of the format: the index is the channel's bit in Group and its place in the
// data. Visibility is last, so Poses can leave it out by stopping at three.
constexpr Track kBoneTracks[4] = {Track::Translation, Track::Rotation, Track::Scale, Track::Visibility};
constexpr Track kUVTracks[3] = {Track::UVOffset, Track::UVAngle, Track::UVScale};

// A bone with translation and scale tracks gives 1 | 4 = 5. UV bones use the low three bits only,
// so each group fits in 4 bits.
uint32_t Encoder::Group(bool bone, uint32_t target) const
{
    uint32_t group = 0;
    if (bone) {
        for (uint32_t i = 0; i < 4; ++i)
            group |= Find(kBoneTracks[i], target) != nullptr ? 1u << i : 0;
    } else {
        for (uint32_t i = 0; i < 3; ++i)
            group |= Find(kUVTracks[i], target) != nullptr ? 1u << i : 0;
    }
    return group;
}

bool Encoder::CheckTracks()
{
    for (size_t i = 0; i < m_clip.tracks.size(); ++i) {
        const ClipTrack& t = m_clip.tracks[i];
        // The range test relies on UVOffset, UVAngle and UVScale being neighbours in the enum.
        const uint32_t limit = t.track == Track::Float                                   ? m_shape.floats
                               : t.track >= Track::UVOffset && t.track <= Track::UVScale ? m_shape.uvBones
                                                                                         : m_shape.bones;
        if (t.target >= limit)
            return Fail("a track of something the tree lacks");
        // Find returns the first track of a channel, so another address means that an earlier
        // track has the same channel.
        if (Find(t.track, t.target) != &t)
            return Fail("two tracks of one channel");
        if (t.keys.empty() || t.keys[0].frame != 0)
            return Fail("a track's first key is not at frame 0");
        for (size_t k = 1; k < t.keys.size(); ++k)
            if (t.keys[k].frame <= t.keys[k - 1].frame)
                return Fail("a track's keys are not in rising frame order");
        // A visibility key at the end would end an empty key.
        if (t.keys.back().frame > m_clip.frames ||
            (t.track == Track::Visibility && t.keys.back().frame == m_clip.frames))
            return Fail("a key past the clip's end");
        // Group would still set the visibility bit in the mask, but Poses writes no data for it,
        // so such a clip is refused.
        if (m_format->params == Params::Poses && (t.track == Track::Visibility || t.track == Track::Float))
            return Fail("whole poses hold no visibility or float tracks");
    }
    return true;
}

void Encoder::Header(Blob& b, uint32_t frames, uint32_t floats, uint32_t word20) const
{
    // Six words, so the last is at byte 20, where the tree writer later stores the parameters'
    // offset.
    for (uint32_t word : {m_clip.code, frames, m_shape.bones, m_shape.uvBones, floats, word20})
        Put(b, 4, word);
}

bool Encoder::Encode(Animation& out)
{
    // The code is range-checked before it indexes the table, and a null entry also means that it
    // cannot be encoded.
    m_format = m_clip.code < KoAnimation::kNumTypeCodes ? kAnimationFormats[m_clip.code] : nullptr;
    if (m_format == nullptr)
        return Fail("type code " + std::to_string(m_clip.code) + " has no decoder");
    // With no frames, Fit would make no segment for a lone key, and Value would have nothing to
    // read.
    if (m_clip.frames == 0)
        return Fail("a clip without frames");
    if (!CheckTracks())
        return false;
    // Cleared only once the checks have passed; a failure before this leaves the caller's
    // animation as it was.
    out = {};
    out.name = m_clip.name;
    return m_format->params == Params::Poses ? Poses(out) : Cubic(out);
}

// Whole poses, every two frames from 0 to the end.
bool Encoder::Poses(Animation& out)
{
    if (m_clip.frames % 2 != 0)
        return Fail("whole poses need an even number of frames");
    const uint32_t groups = m_shape.bones + m_shape.uvBones;
    // Each word holds eight groups of 4 bits, bones first and then UV bones: group 9 is in word 1,
    // bits 4 to 7.
    std::vector<uint32_t> maskWords((groups + 7) / 8, 0);
    std::vector<Channel> channels;
    for (uint32_t g = 0; g < groups; ++g) {
        const bool bone = g < m_shape.bones;
        const uint32_t target = bone ? g : g - m_shape.bones;
        const uint32_t group = Group(bone, target);
        maskWords[g / 8] |= group << (4 * (g % 8));
        for (uint32_t i = 0; i < 3; ++i)
            if ((group >> i & 1) != 0)
                channels.push_back(Fit(*Find(bone ? kBoneTracks[i] : kUVTracks[i], target), m_clip.frames));
    }
    // Bytes of one pose: translation and rotation on one bone make 4 * (3 + 4) = 28.
    uint32_t stride = 0;
    for (const Channel& c : channels)
        stride += 4 * c.components;
    Blob b;
    // Both ends are sampled, so 60 frames give 31 poses, at 0, 2 and so on to 60. The header then
    // holds this count in place of the frames.
    const uint32_t poses = m_clip.frames / 2 + 1;
    Header(b, poses, 0, stride);
    for (uint32_t w : maskWords)
        Put(b, 4, w);
    for (uint32_t p = 0; p < poses; ++p) {
        for (const Channel& c : channels) {
            std::array<float, 4> v = c.Value(static_cast<float>(2 * p));
            // Only rotations have four components. The cubic between unit quaternions leaves the
            // unit sphere, so each sample is normalised; one of length zero is kept as it is.
            if (c.components == 4) {
                const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
                for (float& x : v)
                    x = length > 0 ? x / length : x;
            }
            for (uint32_t i = 0; i < c.components; ++i)
                PutFloat(b, v[i]);
        }
    }
    out.data = std::move(b.Data());
    return true;
}

// Streams and parameters of the cubic codes.
bool Encoder::Cubic(Animation& out)
{
    const KoAnimationFormat& f = *m_format;
    // Frame numbers and key counts share one field width, so this limit applies to both.
    const uint32_t fieldLimit = f.keyBytes == 1 ? 0xFF : 0xFFFF;
    if (m_clip.frames > fieldLimit)
        return Fail("more frames than the code's key fields hold");
    uint32_t floats = m_shape.floats;
    // With tracks for floats 0 and 4 the count is 5; the floats between them have clear mask bits.
    if (f.OwnFloatCount()) {
        // The image counts only the floats up to the last one animated.
        floats = 0;
        for (const ClipTrack& t : m_clip.tracks)
            if (t.track == Track::Float)
                floats = std::max(floats, t.target + 1);
    }
    const uint32_t groups = m_shape.bones + m_shape.uvBones;
    // Four bits a group and one a float, rounded up to whole words: 3 groups and 2 floats need 14
    // bits, so one word.
    std::vector<uint32_t> maskWords((4ull * groups + floats + 31) / 32, 0);
    Blob table, streams, params;
    // Appends one channel: the clip's length, the key count and each key's end go to the streams,
    // its coefficients to the parameters.
    const auto channel = [&](const ClipTrack& track) {
        const Channel ch = Fit(track, m_clip.frames);
        if (ch.segments.size() > fieldLimit)
            return Fail("more keys than the code's key fields hold");
        Put(streams, f.keyBytes, m_clip.frames);
        Put(streams, f.keyBytes, static_cast<uint32_t>(ch.segments.size()));
        for (const Segment& s : ch.segments)
            Put(streams, f.keyBytes, s.end);
        if (ch.components != 0)
            WriteParams(f, ch, params);
        return true;
    };
    for (uint32_t g = 0; g < groups; ++g) {
        const bool bone = g < m_shape.bones;
        const uint32_t target = bone ? g : g - m_shape.bones;
        const uint32_t group = Group(bone, target);
        maskWords[g / 8] |= group << (4 * (g % 8));
        // The entry is taken before the bone's channels are appended, so it points at the first of
        // them. Bones without channels get one too, which keeps the table indexed by bone. The
        // stream position is in bytes, the parameter position in the format's unit.
        if (bone && f.indexBytes != 0) {
            const uint32_t first = Size(streams);
            const uint32_t param = Size(params) / f.ParamUnit();
            const uint64_t limit = f.indexBytes == 2 ? 0xFFFF : 0xFFFFFFFF;
            if (first > limit || param > limit)
                return Fail("the bone index table's fields overflow");
            Put(table, f.indexBytes, first);
            Put(table, f.indexBytes, param);
        }
        for (uint32_t i = 0; i < (bone ? 4u : 3u); ++i)
            if ((group >> i & 1) != 0 && !channel(*Find(bone ? kBoneTracks[i] : kUVTracks[i], target)))
                return false;
    }
    for (uint32_t j = 0; j < floats; ++j) {
        if (const ClipTrack* t = Find(Track::Float, j)) {
            // Float bits follow the groups: with 3 groups, float 1 is bit 13 of word 0.
            maskWords[(4 * groups + j) / 32] |= 1u << ((4 * groups + j) % 32);
            if (!channel(*t))
                return false;
        }
    }
    // The mask and the table are complete only now, so the parts were built apart and are joined
    // here: header, index table, mask, streams.
    Blob b;
    Header(b, m_clip.frames, floats, 0);
    b.Data().insert(b.Data().end(), table.Data().begin(), table.Data().end());
    for (uint32_t w : maskWords)
        Put(b, 4, w);
    b.Data().insert(b.Data().end(), streams.Data().begin(), streams.Data().end());
    // Reserves nothing; it only pads the block to a whole word.
    b.Reserve(0, 4);
    out.data = std::move(b.Data());
    out.params = std::move(params.Data());
    // Set even when visibility alone left the parameters empty, so that the writer still fills in
    // their offset.
    out.hasParams = true;
    return true;
}

} // namespace

bool EncodeClip(const Clip& clip, const ClipShape& shape, Animation& out, std::string& error)
{
    return Encoder(clip, shape, error).Encode(out);
}

} // namespace model
