#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ModelImage.h"

// The animation encoder: keyed tracks of a tree's bones, texture transforms
// and floats into an animation block of any of the engine's type codes.
namespace model {

enum class Track : uint8_t {
    Translation, // x, y, z
    Rotation,    // quaternion x, y, z, w
    Scale,       // x, y, z
    Visibility,  // value[0] != 0: shown from the key's frame on
    UVOffset,    // u, v
    UVAngle,     // radians
    UVScale,     // u, v
    Float,       // one value
};

struct Key {
    uint32_t frame = 0;
    std::array<float, 4> value = {};
};

// The keys of one channel: the first at frame 0, frames rising, none past
// the clip's end (visibility keys before it). Between keys the value follows
// a cubic through them; after the last key it holds.
struct ClipTrack {
    Track track = Track::Translation;
    uint32_t target = 0; // the bone, UV bone or float
    std::vector<Key> keys;
};

struct Clip {
    std::string name;
    uint32_t code = 4;   // the block's type code: 0-4, 6-10
    uint32_t frames = 0; // the clip's length in frames (1/60 s)
    std::vector<ClipTrack> tracks;
};

// What the tree offers an animation: its branches, texture matrices and
// animated floats.
struct ClipShape {
    uint32_t bones = 0;
    uint32_t uvBones = 0;
    uint32_t floats = 0;
};

// Encodes the clip as an animation of a tree of `shape` under the clip's
// type code. False, with the reason in `error`, for a code without a
// decoder, bad tracks or keys, and what the code cannot hold: visibility
// and floats in whole poses (code 0, which also wants an even length), more
// than 255 frames or keys where fields are 8-bit, index-table fields that
// overflow.
bool EncodeClip(const Clip& clip, const ClipShape& shape, Animation& out, std::string& error);

} // namespace model
