#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ViffFileWriter.h"

// Writers for UI file sets: a data file and its relocation file written in
// lock-step (see src/ui/viff/ViffLoader.h for the layout), the payloads of the
// key-frame, object and scene chunks, and the six files of a set, loose or
// as a compressed package.

// Appends chunks to a .dat and their relocation blocks to the .rel.
class UiFileWriter {
public:
    void AddChunk(uint32_t id, const ViffPayload& payload);
    // The same from raw parts, for malformed files in tests.
    void AddChunk(uint32_t id, const std::vector<uint8_t>& payload, const std::vector<uint32_t>& relocations);

    bool Empty() const { return m_dat.empty(); }
    // Where the next chunk's payload will start in the .dat.
    uint32_t NextPayloadOffset() const { return static_cast<uint32_t>(m_dat.size()) + 16; }
    const std::vector<uint8_t>& Dat() const { return m_dat; }
    const std::vector<uint8_t>& Rel() const { return m_rel; }

private:
    std::vector<uint8_t> m_dat;
    std::vector<uint8_t> m_rel;
};

// One key. `extra` follows the 40 plain bytes: 16 corner colour bytes for
// gouraud keys, 60 particle bytes for particle keys, empty for plain keys.
struct UiKeySource {
    uint32_t hash = 0;
    uint32_t frame = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint16_t priority = 0;
    uint16_t isOn = 1;
    float rotation = 0.0f;
    float z = 0.0f;
    std::vector<uint8_t> extra;
};

// A key with the defaults above.
inline UiKeySource UiKey(uint32_t hash, uint32_t frame)
{
    UiKeySource key;
    key.hash = hash;
    key.frame = frame;
    return key;
}

// The 16 extra bytes of a gouraud key: four RGBA colours (red in the top
// byte), stored top-left, bottom-left, top-right, bottom-right.
std::vector<uint8_t> GouraudKeyExtra(const std::array<uint32_t, 4>& corners);

// The 60 extra bytes of a particle key.
struct UiParticleKey {
    uint32_t type = 0;
    uint32_t perSecond = 0;
    int32_t lifetime = 0;
    int32_t decayTime = 0;
    float startSize = 0.0f, endSize = 0.0f;
    float speed = 0.0f, gravity = 0.0f, drag = 0.0f;
    float minVelX = 0.0f, minVelY = 0.0f, maxVelX = 0.0f, maxVelY = 0.0f;
    float startRot = 0.0f, endRot = 0.0f;
};
std::vector<uint8_t> ParticleKeyExtra(const UiParticleKey& key);

struct UiKeySetSource {
    uint32_t hash = 0;
    std::vector<UiKeySource> keys; // written in order: sort them by frame
    uint16_t type = 0;
    float width = 0.0f; // box size, fractions of the authoring screen
    float height = 0.0f;
};

// A "KFRM" payload; the table is sorted by hash.
ViffPayload KeyFramePayload(std::vector<UiKeySetSource> sets);

// An object definition: its kind's stored record (big-endian, pointers
// zero) and, for a group, its children's hashes.
struct UiObjectSource {
    uint32_t hash = 0;
    uint32_t type = 0;
    std::vector<uint8_t> record;
    std::vector<uint32_t> children;
};

// The record of a kind with its common fields set: the key-frame set, the
// drawing layer and the anchor, where the kind has them; empty for an
// unknown kind.
std::vector<uint8_t> UiObjectRecord(uint32_t type, uint32_t keyframeHash, int32_t layer, float anchorX,
                                    float anchorY);

// An "OBJS" payload; the table is sorted by hash.
ViffPayload ObjectPayload(std::vector<UiObjectSource> objects);

struct UiSceneSource {
    uint32_t hash = 0;
    uint32_t widescreenFlag = 0;
    float width = 640.0f; // authoring screen size
    float height = 480.0f;
    std::vector<uint32_t> objects; // top-level, in creation order
};

// A "SCNE" payload.
ViffPayload ScenePayload(const std::vector<UiSceneSource>& scenes);

// The six files of a set in package order: common data, relocation,
// graphics, then the language's; an empty one is absent.
using UiSetFiles = std::array<std::vector<uint8_t>, 6>;
UiSetFiles MakeUiSetFiles(const UiFileWriter& common, const UiFileWriter& language);
