#pragma once

#include <cstdint>

#include "engine/forest/KoImageTypes.h"
#include "platform/ArenaPtr.h"

struct KoRenderTextureResource;

// A texture as a material, light or emitter samples it (24 bytes in the data
// image). m_flags holds bit fields counted from the most significant bit:
//
//   31-30 address mode U   29-28 address mode V   27 animated   26-25 filter
//   24-17 type   16 original texture had an alpha map   15 replaceable
//   14 has a mip-map bias   13-0 unused
struct KoRenderTexture {
    uint32_t m_flags;
    ArenaPtr<KoRenderTextureResource> m_pTextureResource; // null: none
    uint32_t m_uRenderTargetHash;                         // or the mip-map bias as a float
    KoAnimatedFloatData<3> m_animatedData;                // float id 0 drives bloom passes

    uint32_t AddressModeU() const { return m_flags >> 30; }
    uint32_t AddressModeV() const { return m_flags >> 28 & 3; }
    bool IsAnimated() const { return (m_flags >> 27 & 1) != 0; }
    uint32_t Filter() const { return m_flags >> 25 & 3; }
    uint32_t Type() const { return m_flags >> 17 & 0xFF; }
    bool OrigTexHadAlphaTex() const { return (m_flags >> 16 & 1) != 0; }
    bool IsReplaceable() const { return (m_flags >> 15 & 1) != 0; }
    bool HasMipmapBias() const { return (m_flags >> 14 & 1) != 0; }

    // Loads the resource into texture map `slot` with this texture's address
    // modes; nothing without a resource.
    void Set(uint32_t slot) const;
};
static_assert(sizeof(KoRenderTexture) == 24);
