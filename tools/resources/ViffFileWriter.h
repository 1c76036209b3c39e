#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes chunked data files: each chunk followed by its relocation block,
// all big-endian (see src/resources/KViffLoader.h for the layout).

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

ViffPayload LogicPayload(const std::string& name, const std::vector<uint8_t>& rest);

ViffPayload TrailPayload(const std::string& name, const std::vector<std::array<float, 4>>& points);
