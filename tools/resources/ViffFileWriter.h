#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes chunked data files: each chunk followed by its relocation block,
// all big-endian (see src/resources/formats/KViffLoader.h for the layout).

// A chunk payload under construction. Fields are appended big-endian at
// 4-byte boundaries; a pointer field holds the payload offset of its target
// and is listed for relocation.
class ViffPayload {
public:
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

    // Each returns the offset of what it appended.
    uint32_t U32(uint32_t value);
    uint32_t F32(float value);
    uint32_t Pointer(uint32_t target);
    // Zero-terminated, padded to 4 bytes.
    uint32_t Text(const std::string& text);
    // Padded to 4 bytes.
    uint32_t Bytes(const std::vector<uint8_t>& bytes);

    void PatchU32(uint32_t offset, uint32_t value);
    // Makes the word at `field` a pointer to `target`.
    void PatchPointer(uint32_t field, uint32_t target);

    const std::vector<uint8_t>& Data() const { return m_bytes; }
    const std::vector<uint32_t>& Relocations() const { return m_relocations; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<uint32_t> m_relocations; // offsets of pointer fields, in order written
};

// The id written in each relocation block's own header; no handler uses it.
inline constexpr uint32_t kViffRelocationBlockId = 0x52454C4Fu; // "RELO"

class ViffFileWriter {
public:
    // Appends the chunk and its relocation block.
    void AddChunk(uint32_t id, const ViffPayload& payload);
    // The same from raw parts, for malformed files in tests.
    void AddChunk(uint32_t id, const std::vector<uint8_t>& payload, const std::vector<uint32_t>& relocations);

    const std::vector<uint8_t>& Bytes() const { return m_file; }

private:
    std::vector<uint8_t> m_file;
};

// Payloads of the game's registries.
struct ForestSource {
    std::string name;
    std::vector<uint8_t> image; // the forest's file image
    uint32_t gpuOffset = 0;     // of its graphics data in the companion
};
ViffPayload ForestLibraryPayload(const std::vector<ForestSource>& forests);

ViffPayload CollisionPayload(const std::string& name, uint32_t version, const std::vector<uint8_t>& rest);

struct DataObjectSource {
    std::string name;
    std::vector<uint8_t> bytes;
};
ViffPayload BinaryDataPayload(const std::vector<DataObjectSource>& objects);

// LOGC, the track's logic data (src/resources/formats/LogicDataImage.h): the
// triggers, then the attribute table (every trigger's attributes in trigger
// order), then the locators. The attribute table is written, empty or not,
// unless `attributeTable` is false (then every trigger must have none).
struct LogicTriggerSource {
    std::string name;
    uint32_t flags = 0;
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<std::array<float, 3>, 4> vertices{};
    std::vector<std::pair<uint32_t, uint32_t>> attributes; // name hash, value
};
struct LogicLocatorSource {
    uint32_t group = 0, name = 0, meshForest = 0, meshTree = 0, setup = 0, animatedInstance = 0, subData = 0;
    uint32_t flags = 0, health = 0;
    float sequenceStart = 0.0f, sequenceInterSpawn = 0.0f, playbackSpeed = 1.0f;
    std::array<float, 3> position{};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
struct LogicDataSource {
    static constexpr uint32_t kVersion = 1; // the layout's version; the game does not read it
    LogicDataSource(std::string logicName = {}) : name(std::move(logicName)) {}
    std::string name;
    std::vector<LogicTriggerSource> triggers;
    std::vector<LogicLocatorSource> locators;
    bool attributeTable = true;
};
ViffPayload LogicPayload(const LogicDataSource& logic);

ViffPayload TrailPayload(const std::string& name, const std::vector<std::array<float, 4>>& points);
