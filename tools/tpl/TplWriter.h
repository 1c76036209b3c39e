#pragma once

#include <cstdint>
#include <vector>

#include "platform/gx/GXEnum.h"

// Writes texture palette files (the layout is drawn in src/platform/rfl/TPL.h),
// and draws the system's HOME-menu icon.

struct TplTexture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = GX_TF_RGBA8;
    std::vector<uint8_t> texels; // in the chip's layout, every level of detail
    uint32_t wrapS = GX_CLAMP;
    uint32_t wrapT = GX_CLAMP;
    uint32_t minFilter = GX_LINEAR;
    uint32_t magFilter = GX_LINEAR;
    float lodBias = 0.0f;
    uint8_t edgeLod = 0;
    uint8_t minLod = 0;
    uint8_t maxLod = 0;
};

// The file: header, descriptor table, texture headers, then each texture's
// texels 32-byte aligned, padded to a multiple of 32 bytes.
std::vector<uint8_t> WriteTpl(const std::vector<TplTexture>& textures);

// Where the parts of a file WriteTpl made lie, for tests that damage them.
inline constexpr uint32_t kTplDescriptorTable = 12;
inline uint32_t TplTextureHeaderOffset(uint32_t textureCount, uint32_t id)
{
    return kTplDescriptorTable + 4 * textureCount + 36 * id;
}

// The icon that says the HOME menu is not available: a house in a white
// disc, struck through. 56 x 56 RGBA8.
inline constexpr uint16_t kHomeIconSize = 56;
TplTexture DrawHomeUnavailableIcon();
