/*
 * Evaluates a key-frame set at a fractional frame, for plain, gouraud and particle keys. Each
 * evaluation finds the segment by whole frame, then either holds one key or interpolates between
 * two, leaving overridden properties to the caller's values where the mask applies. The output is
 * therefore also an input: what it held before the call can survive. Depth changes are reported to
 * the render list so that its queues sort again. Lookups by hash walk the keys, while those by
 * frame bisect and need the keys in ascending frame order.
 */
#include "ui/scenes/CKeyFrameEntry.h"

#include <cmath>

#include "platform/ConsoleArithmetic.h"
#include "ui/system/VrnToolRenderList.h"

using Viff::KeyFrame::GouraudKeyFrameData;
using Viff::KeyFrame::KeyFrameData;
using Viff::KeyFrame::ParticleKeyFrameData;
namespace ko = keyframe_override;

namespace {

// Linear segment search up to this many keys, binary above.
constexpr uint32_t kLinearSearchLast = 10;

// The step between keys is sizeof(Key), so Key must be the kind the set really holds. The index is
// not checked.
template <typename Key>
const Key* KeyAt(const CKeyFrameEntry& set, uint32_t index)
{
    return reinterpret_cast<const Key*>(set.keyframe_data.get()) + index;
}

// The index of the key that starts the segment holding frame u. The plain
// search moves past a key whose successor sits exactly at u; the gouraud and
// particle searches (`inclusive`) stop on it. Bisection follows the same rule
// as the linear walk: taking the segment before a key at u would read a
// fractional frame just past that key beyond it.
template <typename Key>
uint32_t FindSegment(const CKeyFrameEntry& set, uint32_t u, bool inclusive)
{
    // Needs at least one key, since an empty set would wrap this to the largest unsigned value.
    // The evaluators return before that.
    const uint32_t last = set.Frames() - 1;
    auto frame = [&set](uint32_t i) { return uint32_t{KeyAt<Key>(set, i)->frame_number}; };
    if (last <= kLinearSearchLast) {
        for (uint32_t i = 0; i < last; ++i) {
            const uint32_t next = frame(i + 1);
            // With keys at 0, 10 and 20 and u = 10, the plain search passes key 0 and returns 1,
            // while the inclusive one returns 0.
            if (inclusive ? next >= u : next > u)
                return i;
        }
        return last;
    }
    uint32_t lower = 0;
    uint32_t upper = last;
    // Both bounds are unsigned. A frame before key 0 has to leave through the break, because
    // middle - 1 would wrap and the next probe would read far beyond the array.
    while (lower <= upper) {
        const uint32_t middle = (lower + upper) / 2;
        const uint32_t f = frame(middle);
        // `middle < last` is tested first, as the last key has no successor to read.
        if (middle < last && u > f && (inclusive ? u > frame(middle + 1) : u >= frame(middle + 1)))
            lower = middle + 1;
        else if (u >= f)
            return middle;
        else if (middle == 0)
            break;
        else
            upper = middle - 1;
    }
    // Reached when u lies before the first key; Locate then holds key 0.
    return 0;
}

uint8_t LerpChannel(uint8_t a, uint8_t b, float t)
{
    // The difference is taken in float, so falling channels work: 200 to 100 at t = 0.25 gives
    // 175. The clamp comes before the narrowing cast, which would otherwise wrap 256 to 0.
    const int32_t v = FloatToS32(static_cast<float>(a) + t * (static_cast<float>(b) - static_cast<float>(a)));
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

float Lerp(float a, float b, float t) { return a + t * (b - a); }

// The overridable properties of `k`, those whose bits are clear.
void CopyOverridable(KeyFrameData& out, const KeyFrameData& k, uint8_t mask)
{
    // A set bit leaves the value already in `out`. Position and scale have one bit for both axes,
    // while each colour channel has its own.
    if ((mask & ko::kPosition) == 0) {
        out.x = k.x;
        out.y = k.y;
    }
    if ((mask & ko::kScale) == 0) {
        out.scale_x = k.scale_x;
        out.scale_y = k.scale_y;
    }
    if ((mask & ko::kRotation) == 0)
        out.rotation = k.rotation;
    if ((mask & ko::kRed) == 0)
        out.r = k.r;
    if ((mask & ko::kGreen) == 0)
        out.g = k.g;
    if ((mask & ko::kBlue) == 0)
        out.b = k.b;
    if ((mask & ko::kAlpha) == 0)
        out.a = k.a;
}

// A held key: frame, depth and on-state always, the rest by the mask, the
// hash only when asked (a set of one key).
void HoldKey(KeyFrameData& out, const KeyFrameData& k, uint8_t mask, bool withHash)
{
    // Without this, `out` keeps the hash it came with.
    if (withHash)
        out.hash = k.hash;
    out.frame_number = k.frame_number;
    out.is_on = k.is_on;
    out.zposition = k.zposition;
    CopyOverridable(out, k, mask);
}

// Every field of the plain part of `k`, no override tests.
void CopyWhole(KeyFrameData& out, const KeyFrameData& k) { out = k; }

float Interpolant(float frame, uint32_t from, uint32_t to, int type)
{
    // Locate rules out equal frames before calling this. The segment was chosen by whole frame,
    // but the fraction counts here: 12.5 between keys at 10 and 20 gives 0.25.
    float t = (frame - static_cast<float>(from)) / (static_cast<float>(to) - static_cast<float>(from));
    // A fractional frame just past a key that ends its segment (the gouraud
    // and particle searches stop on it) holds that key rather than
    // extrapolating beyond it.
    if (t > 1.0f)
        t = 1.0f;
    // Eases both ends and keeps 0, 0.5 and 1 in place: 0.25 becomes 1 - 0.5 * (1 + 0.707), about
    // 0.146.
    if (type == COSINE_PLAYBACK)
        t = 1.0f - 0.5f * (1.0f + std::cos(3.141592f * t));
    return t;
}

// Steps 5 to 8 of the evaluation between k and k1.
void InterpolateBase(KeyFrameData& out, const KeyFrameData& k, const KeyFrameData& k1, float t, uint32_t u,
                     uint8_t mask)
{
    const uint32_t f0 = k.frame_number;
    const uint32_t f1 = k1.frame_number;
    // This uses the eased t, so under cosine playback the reported frame follows the curve and not
    // the playback position.
    out.frame_number = f0 + FloatToU32(t * static_cast<float>(f1 - f0));
    if ((mask & ko::kRed) == 0)
        out.r = LerpChannel(k.r, k1.r, t);
    if ((mask & ko::kGreen) == 0)
        out.g = LerpChannel(k.g, k1.g, t);
    if ((mask & ko::kBlue) == 0)
        out.b = LerpChannel(k.b, k1.b, t);
    if ((mask & ko::kAlpha) == 0)
        out.a = LerpChannel(k.a, k1.a, t);
    if ((mask & ko::kPosition) == 0) {
        out.x = Lerp(k.x, k1.x, t);
        out.y = Lerp(k.y, k1.y, t);
    }
    if ((mask & ko::kScale) == 0) {
        out.scale_x = Lerp(k.scale_x, k1.scale_x, t);
        out.scale_y = Lerp(k.scale_y, k1.scale_y, t);
    }
    if ((mask & ko::kRotation) == 0)
        out.rotation = Lerp(k.rotation, k1.rotation, t);
    // Depth has no override bit here, so it is written whatever the mask says.
    out.zposition = Lerp(k.zposition, k1.zposition, t);
    // Both queues are flagged whenever the two keys differ in depth, without comparing against the
    // depth the output had before.
    if (k.zposition.Get() != k1.zposition.Get())
        VrnToolRenderList::ms_bSortFlag[kQUEUE_FRONT] = VrnToolRenderList::ms_bSortFlag[kQUEUE_BACK] = true;
    // The on-state is not blended: it stays that of the first key until the whole frame reaches
    // the second.
    out.is_on = u == f1 ? k1.is_on : k.is_on;
}

// The evaluated base fields a gouraud or particle output carries.
void CopyEvaluatedBase(KeyFrameData& extra, const KeyFrameData& out)
{
    // Copied from the evaluated output and not from the key, so values kept by an override reach
    // the second output too. Hash and frame number are not carried over.
    extra.r = out.r;
    extra.g = out.g;
    extra.b = out.b;
    extra.a = out.a;
    extra.x = out.x;
    extra.y = out.y;
    extra.scale_x = out.scale_x;
    extra.scale_y = out.scale_y;
    extra.rotation = out.rotation;
    extra.zposition = out.zposition;
    extra.is_on = out.is_on;
}

// Notes a depth that an evaluation changed, whatever it writes into: the
// render queues then sort again.
class DepthWatch {
public:
    // Holds a reference, so the key must outlive the watch. It has to be constructed before the
    // first write, or the old depth is lost.
    explicit DepthWatch(const KeyFrameData& key) : m_key(key), m_z(key.zposition.Get()) {}
    ~DepthWatch()
    {
        // Checking in the destructor covers every return path of an evaluation with one test.
        if (m_key.zposition.Get() != m_z)
            VrnToolRenderList::NoteOrderChange();
    }
    DepthWatch(const DepthWatch&) = delete;
    DepthWatch& operator=(const DepthWatch&) = delete;

private:
    const KeyFrameData& m_key;
    float m_z;
};

// Where the evaluation stands at a frame: the key to hold, or the pair to
// interpolate with t.
struct Segment {
    // The key to hold, or the first of the pair; the second is then index + 1.
    uint32_t index;
    bool hold;
    float t;
};

// Needs at least one key. In the hold test, `i == last` must come before the read of key i + 1,
// which would otherwise go past the array. When interpolation is chosen, a next key exists and its
// frame differs from this one's, and both callers' reads of index + 1 and the division in
// Interpolant rely on that.
template <typename Key>
Segment Locate(const CKeyFrameEntry& set, float frame, int type, bool inclusive)
{
    // Only the whole frame picks the segment. In an inclusive search, a whole frame equal to the
    // first key's holds that key, whatever the fraction.
    const uint32_t u = FloatToU32(frame);
    const uint32_t last = set.Frames() - 1;
    const uint32_t i = FindSegment<Key>(set, u, inclusive);
    const uint32_t f0 = KeyAt<Key>(set, i)->frame_number;
    // Equal frames would divide by zero: the key holds.
    const bool hold = (inclusive ? u <= f0 : u < f0) || i == last || KeyAt<Key>(set, i + 1)->frame_number == f0;
    if (hold)
        return Segment{i, true, 0.0f};
    return Segment{i, false, Interpolant(frame, f0, KeyAt<Key>(set, i + 1)->frame_number, type)};
}

} // namespace

const KeyFrameData* CKeyFrameEntry::GetKeyFrameData(uint32_t index) const { return KeyAt<KeyFrameData>(*this, index); }

// The pointer leads into the set itself, so a write through it changes what later evaluations of
// this set read, even though the method is const.
KeyFrameData* CKeyFrameEntry::GetKeyFrameDataMutable(uint32_t index) const
{
    return reinterpret_cast<KeyFrameData*>(keyframe_data.get()) + index;
}

namespace {

// Hashes follow no order the search could use, so each key is tried in turn; an empty set gives
// null.
template <typename Key>
const Key* FindByHash(const CKeyFrameEntry& set, uint32_t hash)
{
    for (uint32_t i = 0; i < set.Frames(); ++i) {
        if (KeyAt<Key>(set, i)->hash == hash)
            return KeyAt<Key>(set, i);
    }
    return nullptr;
}

// The range searched is `count` keys from `lower`. With keys at 0, 10, 20 and 30 and frame 30, the
// first probe is 20, which leaves one key from index 3, and the second finds it. If several keys
// share the frame, the one returned depends on where the probes land.
template <typename Key>
const Key* FindByFrame(const CKeyFrameEntry& set, uint32_t frame)
{
    uint32_t lower = 0;
    uint32_t count = set.Frames();
    while (count > 0) {
        const uint32_t half = count / 2;
        const uint32_t f = KeyAt<Key>(set, lower + half)->frame_number;
        if (f == frame)
            return KeyAt<Key>(set, lower + half);
        if (f < frame) {
            lower += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return nullptr;
}

} // namespace

const KeyFrameData* CKeyFrameEntry::GetKeyFrameDataByHash(uint32_t hash) const
{
    return FindByHash<KeyFrameData>(*this, hash);
}

const GouraudKeyFrameData* CKeyFrameEntry::GetGouraudKeyFrameDataByHash(uint32_t hash) const
{
    return FindByHash<GouraudKeyFrameData>(*this, hash);
}

const ParticleKeyFrameData* CKeyFrameEntry::GetParticleKeyFrameDataByHash(uint32_t hash) const
{
    return FindByHash<ParticleKeyFrameData>(*this, hash);
}

const GouraudKeyFrameData* CKeyFrameEntry::GetGouraudKeyFrameDataByFrame(uint32_t frame) const
{
    return FindByFrame<GouraudKeyFrameData>(*this, frame);
}

const ParticleKeyFrameData* CKeyFrameEntry::GetParticleKeyFrameDataByFrame(uint32_t frame) const
{
    return FindByFrame<ParticleKeyFrameData>(*this, frame);
}

void CKeyFrameEntry::GetKeyFrameFromIndex(KeyFrameData& OutKey, float Frame, int InterpolType,
                                          uint8_t uOverride) const
{
    // Declared ahead of the early returns and of any write, so it sees the depth OutKey had on
    // entry.
    const DepthWatch watch(OutKey);
    if (Frames() == 0)
        return;
    // A single key is held whatever the frame or playback type. This is the only path of the plain
    // evaluation that writes the hash.
    if (Frames() == 1) {
        HoldKey(OutKey, *KeyAt<KeyFrameData>(*this, 0), uOverride, true);
        return;
    }
    // With keys at 0 and 10 whose x runs from 0 to 100, frame 2.5 has t = 0.25 under linear
    // playback and gives x = 25.
    const Segment s = Locate<KeyFrameData>(*this, Frame, InterpolType, false);
    const KeyFrameData& k = *KeyAt<KeyFrameData>(*this, s.index);
    if (s.hold)
        HoldKey(OutKey, k, uOverride, false);
    else
        InterpolateBase(OutKey, k, *KeyAt<KeyFrameData>(*this, s.index + 1), s.t, FloatToU32(Frame), uOverride);
}

void CKeyFrameEntry::GetKeyFrameFromIndex(KeyFrameData& OutKey, GouraudKeyFrameData& GouraudOutKey, float Frame,
                                          int InterpolType, uint8_t uOverride) const
{
    const DepthWatch watch(OutKey);
    if (Frames() == 0)
        return;
    const auto* keys = KeyAt<GouraudKeyFrameData>(*this, 0);
    // A single gouraud key is copied whole into both outputs, and the override mask is not
    // consulted.
    if (Frames() == 1) {
        CopyWhole(OutKey, keys[0]);
        GouraudOutKey = keys[0];
        return;
    }
    const Segment s = Locate<GouraudKeyFrameData>(*this, Frame, InterpolType, true);
    const GouraudKeyFrameData& k = keys[s.index];
    if (s.hold) {
        // Here the mask does apply. OutKey is filled first, because the next call copies its
        // result, overrides included, into the gouraud output.
        HoldKey(OutKey, k, uOverride, true);
        CopyEvaluatedBase(GouraudOutKey, OutKey);
        for (uint32_t c = 0; c < 16; ++c)
            GouraudOutKey.rgba_data[c] = k.rgba_data[c];
        return;
    }
    const GouraudKeyFrameData& k1 = keys[s.index + 1];
    InterpolateBase(OutKey, k, k1, s.t, FloatToU32(Frame), uOverride);
    CopyEvaluatedBase(GouraudOutKey, OutKey);
    // These channels have no override bits; they use the same eased t as the base colour.
    for (uint32_t c = 0; c < 16; ++c)
        GouraudOutKey.rgba_data[c] = LerpChannel(k.rgba_data[c], k1.rgba_data[c], s.t);
}

void CKeyFrameEntry::GetKeyFrameFromIndex(KeyFrameData& OutKey, ParticleKeyFrameData& ParticleOutKey, float Frame,
                                          int InterpolType, uint8_t uOverride) const
{
    const DepthWatch watch(OutKey);
    if (Frames() == 0)
        return;
    const auto* keys = KeyAt<ParticleKeyFrameData>(*this, 0);
    if (Frames() == 1) {
        // OutKey receives only the plain part of the larger key, and the particle output receives
        // all of it.
        CopyWhole(OutKey, keys[0]);
        ParticleOutKey = keys[0];
        return;
    }
    const Segment s = Locate<ParticleKeyFrameData>(*this, Frame, InterpolType, true);
    const ParticleKeyFrameData& k = keys[s.index];
    if (s.hold) {
        // A held particle key is taken whole, as with a single key, so the mask matters only when
        // interpolating between two keys.
        CopyWhole(OutKey, k);
        ParticleOutKey = k;
        return;
    }
    const ParticleKeyFrameData& k1 = keys[s.index + 1];
    const float t = s.t;
    InterpolateBase(OutKey, k, k1, t, FloatToU32(Frame), uOverride);
    CopyEvaluatedBase(ParticleOutKey, OutKey);
    // The type cannot be blended, so the segment's first key decides it.
    ParticleOutKey.particle_type = k.particle_type;
    ParticleOutKey.particle_per_sec =
        k.particle_per_sec + FloatToU32(t * static_cast<float>(k1.particle_per_sec - k.particle_per_sec));
    // The signed difference lets the lifetime shrink: 60 to 30 at t = 0.5 adds -15 and gives 45.
    ParticleOutKey.particle_lifetime =
        k.particle_lifetime + FloatToS32(t * static_cast<float>(k1.particle_lifetime - k.particle_lifetime));
    ParticleOutKey.particle_decaytime =
        k.particle_decaytime + FloatToS32(t * static_cast<float>(k1.particle_decaytime - k.particle_decaytime));
    // Member pointers let one loop interpolate all of these alike. A float field added to the
    // particle key must be listed here too, or it keeps its old value between keys.
    BEFloat ParticleKeyFrameData::*const floats[] = {
        &ParticleKeyFrameData::particle_start_size, &ParticleKeyFrameData::particle_end_size,
        &ParticleKeyFrameData::particle_speed,      &ParticleKeyFrameData::particle_gravity,
        &ParticleKeyFrameData::particle_drag,       &ParticleKeyFrameData::particle_minvel_x,
        &ParticleKeyFrameData::particle_minvel_y,   &ParticleKeyFrameData::particle_maxvel_x,
        &ParticleKeyFrameData::particle_maxvel_y,   &ParticleKeyFrameData::startrot,
        &ParticleKeyFrameData::endrot,
    };
    for (BEFloat ParticleKeyFrameData::*field : floats)
        ParticleOutKey.*field = Lerp(k.*field, k1.*field, t);
}
