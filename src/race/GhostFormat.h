#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoVector3.h"
#include "racer/anim/AnimLogicParams.h"

// A ghost recording as memory, save data and ghost files hold it.
//
// Times in a header are race times (race-clock ticks x 4096, 0xFFFFFFFF for
// none); a header time t covers t >> 12 ticks. A recording holds at most
// kMaxTicks ticks: one position sample every 3 ticks, one orientation every
// 4, one animation record every tick.

enum eGhostType : uint32_t {
    GHOST_TYPE_NONE = 0,
    GHOST_TYPE_SOURCE = 1,      // records its racer
    GHOST_TYPE_BEST_LAP = 2,    // replays the best lap a source of this race hands it
    GHOST_TYPE_GAMECLIP = 4,    // replays a clip from the save data
    GHOST_TYPE_FILE = 8,        // replays a ghost file
    GHOST_TYPE_LEADERBOARD = 16, // replays a clip from the online leaderboards
};

enum eGhostMode : uint32_t {
    GHOST_IDLE = 0,
    GHOST_STANDBY = 1, // waiting for a best lap
    GHOST_PLAY = 2,
};

// The 216-byte header, held here in host order. Stored layout (multi-byte
// fields big-endian when `endian` is 1, little-endian otherwise):
//
//   0   ghost_id 'G' 'Z' 0x14      108 position_rate (3)
//   3   endian                     112 orientation_rate (4)
//   4   ghost_type (0 lap, 1 race) 116 animation_rate (1)
//   8   circuit (track set-up hash) 120 position_stream_offset
//   12  racer (racer set-up hash)  124 orientation_stream_offset
//   16  race_time                  128 animation_stream_offset
//   20  best_lap                   132 avatar record, 76 opaque bytes
//   24  lap_time[5]                208 avatar creation id, 8 opaque bytes
//   44  split_times[16]
struct sGhostDataHeader {
    static constexpr uint32_t kSize = 216;
    static constexpr uint32_t kNumLaps = 5;
    static constexpr uint32_t kNumSplits = 16;
    static constexpr uint32_t kAvatarBytes = 76;
    static constexpr uint32_t kAvatarIdBytes = 8;
    static constexpr uint8_t kMagic[3] = {'G', 'Z', 0x14};
    static constexpr uint8_t kBigEndian = 1;
    static constexpr uint32_t kLapGhost = 0;
    static constexpr uint32_t kRaceGhost = 1;
    static constexpr uint32_t kPositionRate = 3;
    static constexpr uint32_t kOrientationRate = 4;
    static constexpr uint32_t kAnimationRate = 1;

    uint8_t ghost_id[3] = {};
    uint8_t endian = 0;
    uint32_t ghost_type = 0;
    uint32_t circuit = 0;
    uint32_t racer = 0;
    uint32_t race_time = 0;
    uint32_t best_lap = 0;
    uint32_t lap_time[kNumLaps] = {};
    uint32_t split_times[kNumSplits] = {};
    uint32_t position_rate = 0;
    uint32_t orientation_rate = 0;
    uint32_t animation_rate = 0;
    uint32_t position_stream_offset = 0;
    uint32_t orientation_stream_offset = 0;
    uint32_t animation_stream_offset = 0;
    uint8_t _MiiStoreData[kAvatarBytes] = {};
    uint8_t _MiiCreateID[kAvatarIdBytes] = {};

    // A new recording's header for `circuit` and `racer`: magic, endian 1,
    // lap ghost, no times, the three rates, no stream offsets. The avatar
    // bytes are left as they are.
    void SetFresh(uint32_t circuitHash, uint32_t racerHash);
    bool HasMagic() const;
    bool IsRaceGhost() const { return ghost_type == kRaceGhost; }
    // The time the recording covers: race_time for a race ghost, else best_lap.
    uint32_t GetDuration() const { return IsRaceGhost() ? race_time : best_lap; }

    // Writes the 216 bytes in the order `endian` names.
    void Write(uint8_t* out) const;
    // Reads 216 bytes written in either order.
    void Read(const uint8_t* in);
};

// The three sample streams of one recording, stored bytes: sample i of a
// stream at byte i x its size.
struct sGhostCarData {
    static constexpr uint32_t kMaxTicks = 15000;
    static constexpr uint32_t kPositionBytes = 6;
    static constexpr uint32_t kOrientationBytes = 4;
    static constexpr uint32_t kAnimationBytes = 6;
    static constexpr uint32_t kMaxPositions = kMaxTicks / sGhostDataHeader::kPositionRate;
    static constexpr uint32_t kMaxOrientations = kMaxTicks / sGhostDataHeader::kOrientationRate;
    static constexpr uint32_t kMaxAnimations = kMaxTicks / sGhostDataHeader::kAnimationRate;

    // Room for a sample of each stream every tick, as the stored layout
    // gives; a recording uses at most kMax... of them.
    uint8_t position_stream[kMaxTicks * kPositionBytes];
    uint8_t orientation_strean[kMaxTicks * kOrientationBytes];
    uint8_t anim_params[kMaxTicks * kAnimationBytes];
};
static_assert(sizeof(sGhostCarData) == 240000);

// One recording: its header and its samples.
struct sGhostData {
    sGhostDataHeader header;
    sGhostCarData m_pData;
};

// The samples each stream holds for a recording of `header`'s duration:
// ((duration >> 12) / rate) + 1, at most the stream's room. False when a
// rate is not the one this format uses (nothing else can be read safely).
struct GhostSampleCounts {
    uint32_t positions = 0;
    uint32_t orientations = 0;
    uint32_t animations = 0;

    uint32_t PositionBytes() const { return positions * sGhostCarData::kPositionBytes; }
    uint32_t OrientationBytes() const { return orientations * sGhostCarData::kOrientationBytes; }
    uint32_t AnimationBytes() const { return animations * sGhostCarData::kAnimationBytes; }
};
bool GetGhostSampleCounts(const sGhostDataHeader& header, GhostSampleCounts& counts);

// Samples. A position is 48 bits through the bit packer: its length over
// 0..10000 m in 16 bits, then its direction in 32 (the network vector
// compression). An orientation is 32 bits of the network quaternion
// compression. An animation record is sAnimLogicParams' three words, each
// big-endian (a little-endian writer stored them little-endian with the same
// fields in the same bits).
void PackGhostPosition(const KoVector3& position, uint8_t* sample);
KoVector3 UnpackGhostPosition(const uint8_t* sample);
void PackGhostOrientation(const KoQuaternion& rotation, uint8_t* sample);
KoQuaternion UnpackGhostOrientation(const uint8_t* sample);
void StoreGhostAnimation(const sAnimLogicParams& params, uint8_t* sample);
sAnimLogicParams LoadGhostAnimation(const uint8_t* sample, bool bigEndian);

// The compressed form: the header with its stream offsets filled in, then
// the three streams, each one zlib stream, within kMaxClipBytes.
struct GhostClip {
    static constexpr uint32_t kMaxClipBytes = 24576;

    // Compresses `ghost` into `clip` (kMaxClipBytes of room); the clip's
    // size, or 0 when it does not fit or compression fails.
    static uint32_t Compress(const sGhostData& ghost, uint8_t* clip);
    // Decodes `size` bytes of a clip into `ghost`. Refused (false, `ghost`'s
    // header then unusable) unless the clip has the magic, the format's rates,
    // a ghost type of 0 or 1, every stream offset inside the clip past the
    // header, and every stream inflates to exactly its expected length.
    static bool Decode(const uint8_t* clip, size_t size, sGhostData& ghost);
};
