#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"

// The "KFRM" chunk: key-frame sets, big-endian, used in place.
//
//   0   u32 count of sets
//   4   count x TableEntry (20 bytes), sorted by hash (unsigned)
//   ... the key arrays the entries point at, each `frames` keys sorted by
//       frame_number; a key is a KeyFrameData (40 bytes), or a
//       GouraudKeyFrameData (56) or ParticleKeyFrameData (100) when the
//       set animates a gouraud, callback or particle object: only the kind
//       that binds a set knows its key size.
namespace Viff::KeyFrame {

struct Header {
    BEU32 count;
};
static_assert(sizeof(Header) == 4);

struct KeyFrameData {
    BEU32 hash;
    BEU32 frame_number;
    BEU8 r;
    BEU8 g;
    BEU8 b;
    BEU8 a;
    BEFloat x; // fractions of the authoring screen
    BEFloat y;
    BEFloat scale_x;
    BEFloat scale_y;
    BEU16 priority;
    BEU16 is_on; // 0: the object does not exist at this key
    BEFloat rotation;
    BEFloat zposition;
};
static_assert(sizeof(KeyFrameData) == 40);

struct GouraudKeyFrameData : KeyFrameData {
    BEU8 rgba_data[16]; // four corner colours
};
static_assert(sizeof(GouraudKeyFrameData) == 56);

struct ParticleKeyFrameData : KeyFrameData {
    BEU32 particle_type;
    BEU32 particle_per_sec;
    BEI32 particle_lifetime;
    BEI32 particle_decaytime;
    BEFloat particle_start_size;
    BEFloat particle_end_size;
    BEFloat particle_speed;
    BEFloat particle_gravity;
    BEFloat particle_drag;
    BEFloat particle_minvel_x;
    BEFloat particle_minvel_y;
    BEFloat particle_maxvel_x;
    BEFloat particle_maxvel_y;
    BEFloat startrot;
    BEFloat endrot;
};
static_assert(sizeof(ParticleKeyFrameData) == 100);

struct TableEntry {
    BEU32 hash;
    BEArenaPtr<char> keyframe_data; // relocated
    BEU16 frames;
    BEU16 type;
    BEFloat width;  // box size, fractions of the authoring screen
    BEFloat height;
};
static_assert(sizeof(TableEntry) == 20);

} // namespace Viff::KeyFrame

enum PLAYBACKTYPE : int32_t {
    LINEAR_PLAYBACK = 0,
    COSINE_PLAYBACK = 1,
};

// Override bits: evaluation leaves these properties of its output alone.
namespace keyframe_override {
inline constexpr uint8_t kPosition = 0x02;
inline constexpr uint8_t kRotation = 0x04;
inline constexpr uint8_t kScale = 0x08;
inline constexpr uint8_t kRed = 0x10;
inline constexpr uint8_t kGreen = 0x20;
inline constexpr uint8_t kBlue = 0x40;
inline constexpr uint8_t kAlpha = 0x80;
} // namespace keyframe_override
