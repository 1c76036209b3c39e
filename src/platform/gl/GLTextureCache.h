#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/os/HostAllocator.h"

// Textures decoded once to RGBA and kept as OpenGL textures, by address,
// format, size and mip levels. When the game invalidates texture memory every
// entry is checked against its texels' fingerprint at its next use and
// decoded again only if they changed; a copy that writes over an entry's
// texels drops it at once. Entries unused for a while are let go.
namespace host_gl {

class TextureCache {
public:
    struct Texture {
        GLuint name = 0; // 0 when the texels do not lie in game memory
        bool indexed = false; // colour-indexed texels shown without a palette
    };

    // The texture of `object`, decoded when needed.
    Texture Get(const GXTexObj& object);
    // The sampler that reads `object` with its wrap, filters and LOD range.
    GLuint Sampler(const GXTexObj& object);

    void MemoryWritten(uint32_t address, uint32_t bytes);
    // The RGBA8 texture of `width` x `height` texels at `address` (one level)
    // now holds the texels of texture `from` at (x, y): taken from there,
    // without decoding the memory the copy wrote.
    void Copied(uint32_t address, uint32_t width, uint32_t height, GLuint from, GLint x, GLint y);
    void Invalidated();
    void Clear();

    uint32_t Decodes() const { return m_decodes; }
    // Textures deleted so far: their names may be given out again.
    uint32_t Deletions() const { return m_deletions; }

private:
    struct Entry {
        GLuint name;
        uint32_t address, bytes;
        uint64_t fingerprint;
        uint32_t lastUsed; // the invalidation generation of its last use
        bool checked;      // valid since the last invalidation
        bool indexed;
    };
    template <typename K, typename V>
    using Map = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>,
                                   host_memory::HostAllocator<std::pair<const K, V>>>;

    Entry& Find(uint32_t address, uint32_t width, uint32_t height, uint32_t format, uint32_t levels);
    bool Upload(const GXTexObj& object, uint32_t levels, Entry& entry);
    // Makes the entry's texture of `levels` levels when it has none.
    static void Make(Entry& e, uint32_t width, uint32_t height, uint32_t levels);

    Map<uint64_t, Entry> m_entries;
    Map<uint64_t, GLuint> m_samplers;
    std::vector<uint8_t, host_memory::HostAllocator<uint8_t>> m_rgba;
    uint32_t m_generation = 0;
    uint32_t m_decodes = 0;
    uint32_t m_deletions = 0;
};

} // namespace host_gl
