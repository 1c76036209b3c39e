#pragma once

#include <cstdint>

#include "foundation/BigEndian.h"
#include "foundation/VornAVLTree.h"

// The "PTEX" chunk: the textures of a UI file set, big-endian, used in place.
//
//   0   pad0, pad1 (not read), u32 num_texture_entries
//   12  num_texture_entries x TableEntry (32 bytes), in any order
//   ... the images, in the chip's tiled layout, 32-byte aligned in memory
namespace Viff::Texture {

enum AlphaType : uint32_t {
    kAlphaInImage = 0,     // compressed, its own alpha (also every unlisted value)
    kAlphaGreenOfCmpr = 1, // compressed, alpha from a second compressed image's green
    kAlphaI4 = 2,          // compressed, alpha from a second 4-bit intensity image
    kRGBA8 = 3,
    kRGB5A3 = 4,
};

struct Header {
    BEI32 pad0;
    BEI32 pad1;
    BEU32 num_texture_entries;
};
static_assert(sizeof(Header) == 12);

struct TableEntry {
    BEU32 Hash;
    BEU32 AlphaType;
    BEU16 Width;  // used texels, top left
    BEU16 Height;
    BEU16 ImageWidth; // allocated texels, as the chip is told
    BEU16 ImageHeight;
    BEArenaPtr<char> Image; // relocated
    BEFloat u0;
    BEFloat v0;
    BEU32 AlphaOffset; // from Image to the alpha image (types 1 and 2)
};
static_assert(sizeof(TableEntry) == 32);

// The chip formats of a record's colour image and of its alpha image
// (kNoAlphaImage for none).
inline constexpr uint32_t kNoAlphaImage = ~0u;
uint32_t ColourFormat(uint32_t alphaType);
uint32_t AlphaFormat(uint32_t alphaType);

} // namespace Viff::Texture

// One texture known by hash: the record it was made from.
class WiiTextureEntry {
public:
    explicit WiiTextureEntry(const Viff::Texture::TableEntry* record) : m_pTextureData(record) {}

    // Binds the image (and its alpha image) to the texture maps and sets the
    // colour combiners for the record's alpha arrangement.
    void SetTexture() const;

    VornAVLTree_TreeHook<WiiTextureEntry> m_VornALVTreeHook_hook1;
    const Viff::Texture::TableEntry* m_pTextureData;
};

// The textures of one file set, by hash (the first record of a hash wins).
class WiiTextureManager {
public:
    WiiTextureManager() = default;
    ~WiiTextureManager() = default;
    WiiTextureManager(const WiiTextureManager&) = delete;
    WiiTextureManager& operator=(const WiiTextureManager&) = delete;

    // The set's separate graphics file is not used here: every image is in
    // the texture chunk.
    void RegisterTextureData(unsigned char*, const char*, uint32_t) {}
    void UnregisterTextureData(const char*) {}

    void RegisterTexturePack(char* chunk);
    // Removes the entries made from this chunk's records (and no other
    // chunk's entry of the same hash).
    void UnregisterTexturePack(char* chunk);
    WiiTextureEntry* GetTexture(uint32_t hash) const;

private:
    struct TreeHook {
        static VornAVLTree_TreeHook<WiiTextureEntry>& Hook(WiiTextureEntry* e) { return e->m_VornALVTreeHook_hook1; }
        static uint32_t Key(const WiiTextureEntry* e) { return e->m_pTextureData->Hash; }
    };

    VornAVLTree<uint32_t, WiiTextureEntry, TreeHook> m_TextureEntryTree;
};
