/*
 * Converts a ghost recording between its in-memory form and its stored bytes. On the way out,
 * samples are bit-packed into three fixed-stride streams, then GhostClip::Compress deflates those
 * streams behind a serialised header. On the way in, GhostClip::Decode reads the header, derives
 * from it how long each stream has to be and inflates them into the caller's recording. The header
 * drives both directions: its duration and rates give the sample counts, its endian byte the order
 * of the multi-byte fields. The functions keep no state between calls; buffers belong to the
 * caller.
 */
#include "race/GhostFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "foundation/bits/PackedFloat.h"
#include "foundation/bits/PackedQuaternion.h"
#include "foundation/bits/PackedVector3.h"
#include "race/RaceTypes.h"

namespace {

using PackedLength = PackedFloat<float, 16, 0, 10000, true>;
using PackedDirection = PackedVector3<32, 2, true>;
using PackedRotation = PackedQuaternion<32, 4, true>;
// Samples are addressed by a fixed byte stride, so the packed widths have to fill it exactly: 16 +
// 32 bits make the 6 bytes of a position.
static_assert(16 + 32 == 8 * sGhostCarData::kPositionBytes);
static_assert(32 == 8 * sGhostCarData::kOrientationBytes);

// Positions this close to the origin have no direction: the vector itself
// stands in for it, with length 0.
constexpr float kTinyLengthSquared = 1e-7f;

// The ticks a header time covers.
constexpr uint32_t Ticks(uint32_t raceTime) { return raceTime >> 12; }

// The extra one is the sample at tick 0: 10 ticks at rate 3 give 10 / 3 + 1 = 4 samples, for ticks
// 0, 3, 6 and 9. The cap matters at full length, where 15000 ticks would give 5001 positions for a
// room of 5000, and for a header without a time, whose tick count is huge.
uint32_t SampleCount(uint32_t ticks, uint32_t rate, uint32_t room) { return std::min(ticks / rate + 1, room); }

// The 32-bit fields from ghost_type to animation_stream_offset, in stored
// order: one list drives the writer and the reader.
template <typename Header, typename Visit>
void ForEachWord(Header& h, Visit visit)
{
    // The words start after the three magic bytes and the endian byte. The visiting order is the
    // stored layout, so moving or inserting a field changes what existing recordings mean.
    uint32_t offset = 4;
    auto word = [&](auto& field) {
        visit(offset, field);
        offset += 4;
    };
    word(h.ghost_type);
    word(h.circuit);
    word(h.racer);
    word(h.race_time);
    word(h.best_lap);
    for (auto& lap : h.lap_time)
        word(lap);
    for (auto& split : h.split_times)
        word(split);
    word(h.position_rate);
    word(h.orientation_rate);
    word(h.animation_rate);
    word(h.position_stream_offset);
    word(h.orientation_stream_offset);
    word(h.animation_stream_offset);
}

// Has to equal the offset where ForEachWord stops: 32 words from byte 4 end at 4 + 32 x 4 = 132.
// The asserts below don't cover that link.
constexpr uint32_t kAvatarOffset = 132;
constexpr uint32_t kAvatarIdOffset = 208;
static_assert(kAvatarOffset + sGhostDataHeader::kAvatarBytes == kAvatarIdOffset);
static_assert(kAvatarIdOffset + sGhostDataHeader::kAvatarIdBytes == sGhostDataHeader::kSize);

// Inflates one stream found at `offset` of the clip into exactly `length`
// bytes of `out`; zlib reads no further than the clip's end.
bool InflateStream(const uint8_t* clip, size_t size, uint32_t offset, uint8_t* out, uint32_t length)
{
    // Also keeps size - offset below from wrapping around.
    if (offset < sGhostDataHeader::kSize || offset >= size)
        return false;
    // In: the room at `out`; back: the bytes written. A longer stream fails inside zlib for lack
    // of room, a shorter one fails the comparison, which would otherwise leave old samples at the
    // tail.
    uLongf produced = length;
    const int result = uncompress(out, &produced, clip + offset, static_cast<uLong>(size - offset));
    return result == Z_OK && produced == length;
}

// Deflates `length` bytes into `room` bytes at `out`; the compressed size, 0
// on failure.
uint32_t DeflateStream(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t room)
{
    // zlib reports an error when the result exceeds this room, so a clip that grows too large ends
    // up as 0 here.
    uLongf produced = room;
    if (compress(out, &produced, in, length) != Z_OK)
        return 0;
    return static_cast<uint32_t>(produced);
}

} // namespace

// --- header ---------------------------------------------------------------------

void sGhostDataHeader::SetFresh(uint32_t circuitHash, uint32_t racerHash)
{
    std::memcpy(ghost_id, kMagic, sizeof ghost_id);
    endian = kBigEndian;
    ghost_type = kLapGhost;
    circuit = circuitHash;
    racer = racerHash;
    race_time = kNoRaceTime;
    best_lap = kNoRaceTime;
    std::fill(std::begin(lap_time), std::end(lap_time), kNoRaceTime);
    std::fill(std::begin(split_times), std::end(split_times), kNoRaceTime);
    position_rate = kPositionRate;
    orientation_rate = kOrientationRate;
    animation_rate = kAnimationRate;
    // Offset 0 lies inside the header, so InflateStream refuses it; real offsets exist only in the
    // header copy that Compress writes.
    position_stream_offset = 0;
    orientation_stream_offset = 0;
    animation_stream_offset = 0;
}

bool sGhostDataHeader::HasMagic() const { return std::memcmp(ghost_id, kMagic, sizeof kMagic) == 0; }

// Keeps the byte order the header names rather than forcing one, because animation records are
// copied as stored and have to go on matching it. Swapping before a big-endian store yields
// little-endian bytes: 1 becomes 0x01000000 and is stored as 01 00 00 00.
void sGhostDataHeader::Write(uint8_t* out) const
{
    std::memcpy(out, ghost_id, sizeof ghost_id);
    out[3] = endian;
    const bool big = endian == kBigEndian;
    ForEachWord(*this, [&](uint32_t offset, uint32_t value) {
        StoreBE32(out + offset, big ? value : ByteSwap32(value));
    });
    std::memcpy(out + kAvatarOffset, _MiiStoreData, sizeof _MiiStoreData);
    std::memcpy(out + kAvatarIdOffset, _MiiCreateID, sizeof _MiiCreateID);
}

void sGhostDataHeader::Read(const uint8_t* in)
{
    std::memcpy(ghost_id, in, sizeof ghost_id);
    endian = in[3];
    // The endian byte is a single byte, so it can be read before the order of the words is known.
    const bool big = endian == kBigEndian;
    ForEachWord(*this, [&](uint32_t offset, uint32_t& field) {
        const uint32_t stored = LoadBE32(in + offset);
        field = big ? stored : ByteSwap32(stored);
    });
    std::memcpy(_MiiStoreData, in + kAvatarOffset, sizeof _MiiStoreData);
    std::memcpy(_MiiCreateID, in + kAvatarIdOffset, sizeof _MiiCreateID);
}

// Leaves `counts` untouched when it returns false. A lap of 409600 covers 100 ticks: 34 positions,
// 26 orientations and 101 animation records, or 204, 104 and 606 bytes.
bool GetGhostSampleCounts(const sGhostDataHeader& header, GhostSampleCounts& counts)
{
    if (header.position_rate != sGhostDataHeader::kPositionRate ||
        header.orientation_rate != sGhostDataHeader::kOrientationRate ||
        header.animation_rate != sGhostDataHeader::kAnimationRate)
        return false;
    const uint32_t ticks = Ticks(header.GetDuration());
    counts.positions = SampleCount(ticks, header.position_rate, sGhostCarData::kMaxPositions);
    counts.orientations = SampleCount(ticks, header.orientation_rate, sGhostCarData::kMaxOrientations);
    counts.animations = SampleCount(ticks, header.animation_rate, sGhostCarData::kMaxAnimations);
    return true;
}

// --- samples -----------------------------------------------------------------------

void PackGhostPosition(const KoVector3& position, uint8_t* sample)
{
    PackedLength length;
    PackedDirection direction;
    const float lengthSquared = position.GetLengthSquared().v;
    if (lengthSquared <= kTinyLengthSquared) {
        direction.m_Data = position;
    } else {
        // The exact root: the engine's estimate is too coarse at a
        // kilometre's range.
        length.m_Data = std::sqrt(lengthSquared);
        // The branch above keeps this divisor away from zero.
        direction.m_Data = position * KoFloatInVec(1.0f / length.m_Data);
    }
    std::memset(sample, 0, sGhostCarData::kPositionBytes);
    // One bit cursor runs through both parts, so unpacking has to read length and direction in
    // this same order.
    uint32_t bit = 0;
    length.Pack(sample, &bit);
    direction.Pack(sample, &bit);
}

KoVector3 UnpackGhostPosition(const uint8_t* sample)
{
    PackedLength length;
    PackedDirection direction;
    uint32_t bit = 0;
    length.UnPack(sample, &bit);
    direction.UnPack(sample, &bit);
    // A position stored with length 0 comes back as the origin, whatever its direction holds.
    return direction.m_Data * KoFloatInVec(length.m_Data);
}

void PackGhostOrientation(const KoQuaternion& rotation, uint8_t* sample)
{
    PackedRotation packed;
    packed.m_Data = rotation;
    std::memset(sample, 0, sGhostCarData::kOrientationBytes);
    uint32_t bit = 0;
    packed.Pack(sample, &bit);
}

KoQuaternion UnpackGhostOrientation(const uint8_t* sample)
{
    PackedRotation packed;
    uint32_t bit = 0;
    packed.UnPack(sample, &bit);
    return packed.m_Data;
}

// Always big-endian, which agrees with the endian byte SetFresh gives a new recording.
void StoreGhostAnimation(const sAnimLogicParams& params, uint8_t* sample)
{
    for (uint32_t word = 0; word < 3; ++word)
        StoreBE16(sample + 2 * word, params.m_aWords[word]);
}

// `bigEndian` has to come from the header of the recording that holds the sample; the record
// itself carries no mark of its order.
sAnimLogicParams LoadGhostAnimation(const uint8_t* sample, bool bigEndian)
{
    sAnimLogicParams params;
    for (uint32_t word = 0; word < 3; ++word) {
        const uint16_t stored = LoadBE16(sample + 2 * word);
        params.m_aWords[word] = bigEndian ? stored : ByteSwap16(stored);
    }
    return params;
}

// --- clips -------------------------------------------------------------------------

uint32_t GhostClip::Compress(const sGhostData& ghost, uint8_t* clip)
{
    GhostSampleCounts counts;
    if (!GetGhostSampleCounts(ghost.header, counts))
        return 0;
    // Offsets go into a copy, since the source recording is const.
    sGhostDataHeader header = ghost.header;
    uint32_t offset = sGhostDataHeader::kSize;
    // Each row refers to its offset field in the header copy, so the loop's assignment fills the
    // header directly.
    const struct {
        const uint8_t* data;
        uint32_t length;
        uint32_t& offset;
    } streams[] = {
        {ghost.m_pData.position_stream, counts.PositionBytes(), header.position_stream_offset},
        {ghost.m_pData.orientation_strean, counts.OrientationBytes(), header.orientation_stream_offset},
        {ghost.m_pData.anim_params, counts.AnimationBytes(), header.animation_stream_offset},
    };
    for (const auto& stream : streams) {
        // The room shrinks with each stream. If the positions deflate to 5000 bytes, the
        // orientations start at 216 + 5000 = 5216 with 19360 bytes left.
        const uint32_t written = DeflateStream(stream.data, stream.length, clip + offset, kMaxClipBytes - offset);
        if (written == 0)
            return 0;
        stream.offset = offset;
        offset += written;
    }
    // Written last, once the three offsets are known; after an early return the clip holds no new
    // header.
    header.Write(clip);
    return offset;
}

bool GhostClip::Decode(const uint8_t* clip, size_t size, sGhostData& ghost)
{
    sGhostDataHeader& header = ghost.header;
    GhostSampleCounts counts;
    bool valid = clip != nullptr && size >= sGhostDataHeader::kSize;
    if (valid) {
        header.Read(clip);
        // The type is checked before the counts because GetDuration would treat any value other
        // than 1 as a lap.
        valid = header.HasMagic() && header.ghost_type <= sGhostDataHeader::kRaceGhost &&
                GetGhostSampleCounts(header, counts);
    }
    // The && order matters: `counts` is filled only once the header checks have passed. Its caps
    // bound the lengths, so a forged duration can't ask for more than the stream arrays hold.
    valid = valid &&
            InflateStream(clip, size, header.position_stream_offset, ghost.m_pData.position_stream,
                          counts.PositionBytes()) &&
            InflateStream(clip, size, header.orientation_stream_offset, ghost.m_pData.orientation_strean,
                          counts.OrientationBytes()) &&
            InflateStream(clip, size, header.animation_stream_offset, ghost.m_pData.anim_params,
                          counts.AnimationBytes());
    // Clearing the magic makes HasMagic false, because streams inflated before the failure may
    // already have replaced the old samples.
    if (!valid)
        std::fill(std::begin(header.ghost_id), std::end(header.ghost_id), 0);
    return valid;
}
