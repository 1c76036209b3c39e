#pragma once

#include <cstdint>

#include "platform/ArenaPtr.h"
#include "platform/gx/GX.h"

// Texture palettes: several textures in one file, loaded whole into game
// memory and bound in place (TPLBind) before use.
//
// The stored file is big-endian, offsets counted from its first byte:
//
//   header (12 bytes)      u32 magic 0x4B54504C ("KTPL")
//                          u32 texture count, 1 .. 256
//                          u32 offset of the descriptor table, a multiple of 4
//   descriptor (4 bytes)   u32 offset of the texture's header, a multiple of 4
//   texture header (36)    u16 height, u16 width (1 .. 1024 each)
//                          u32 texel format: I4 I8 IA4 IA8 RGB565 RGB5A3 RGBA8 CMPR
//                          u32 offset of the texels, a multiple of 32
//                          u32 wrap s, u32 wrap t (clamp, repeat, mirror)
//                          u32 minification filter, u32 magnification filter
//                          f32 level-of-detail bias
//                          u8 edge LOD (0/1), u8 min LOD, u8 max LOD, u8 0
//   texels                 the chip's tiled layout; max LOD > 0 adds that many
//                          halved levels after the first; they stay big-endian
//
// Binding checks the whole file first: every offset and size inside it, no
// header, descriptor table or texture header overlapping another (each is
// rewritten), texels clear of those too. Then it swaps the fields to host
// order and turns the offsets into arena addresses; the magic word becomes
// the palette's own arena address, which marks it bound. A refused file is
// left as it was.

struct TPLHeader {
    uint16_t height;
    uint16_t width;
    uint32_t format;       // GXTexFmt
    ArenaPtr<uint8_t> data; // the texels
    uint32_t wrapS;        // GXTexWrapMode
    uint32_t wrapT;
    uint32_t minFilter;    // GXTexFilter
    uint32_t magFilter;
    float LODBias;
    uint8_t edgeLODEnable;
    uint8_t minLOD;
    uint8_t maxLOD;
    uint8_t unpacked;
};
static_assert(sizeof(TPLHeader) == 36);

struct TPLDescriptor {
    ArenaPtr<TPLHeader> textureHeader;
};
static_assert(sizeof(TPLDescriptor) == 4);

struct TPLPalette {
    uint32_t versionNumber; // the magic until bound, then the palette's own arena address
    uint32_t numDescriptors;
    ArenaPtr<TPLDescriptor> descriptorArray;
};
static_assert(sizeof(TPLPalette) == 12);

inline constexpr uint32_t kTPLMagic = 0x4B54504Cu;
inline constexpr uint32_t kTPLMaxTextures = 256;

// Binds the `size` bytes at `palette`, which lie in game memory, 32-byte
// aligned. False, with `reason` set when given and the bytes unchanged, for a
// file that fails a check or a palette already bound.
bool TPLBind(TPLPalette* palette, uint32_t size, const char** reason = nullptr);

// Texture `id` of a bound palette; null past its last texture.
TPLDescriptor* TPLGet(TPLPalette* palette, uint32_t id);

// A texture object for texture `id` of a bound palette: its size, format,
// wrapping, filters and levels of detail. False past its last texture.
bool TPLGetGXTexObjFromPalette(TPLPalette* palette, GXTexObj* object, uint32_t id);
