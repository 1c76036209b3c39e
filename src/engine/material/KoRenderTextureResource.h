#pragma once

#include <cstdint>

#include "platform/ArenaPtr.h"
#include "platform/gx/GX.h"

// Per-level images of run-time textures.
struct WiiMipInfo {
    ArenaPtr<uint8_t> m_pData;
    uint16_t m_Width;
    uint16_t m_Height;
};

// The chip's view of a texture (68 bytes inside the resource record).
struct WiiTextureInfo {
    uint8_t mipmap;
    uint8_t cubemap;   // sphere map: sampled with the normal-based generator
    uint8_t normalmap; // three generators
    uint8_t unused0;
    uint8_t unused1;
    uint8_t isRenderTarget; // the texels come from a render target (real alpha)
    uint8_t bias_clamp;
    uint8_t do_edge_lod;
    uint16_t width;
    uint16_t height;
    uint32_t format; // GXTexFmt
    uint32_t wrap_s; // GXTexWrapMode
    uint32_t wrap_t;
    uint32_t min_filt; // GXTexFilter
    uint32_t mag_filt;
    float min_lod;
    float max_lod;
    float lod_bias;
    uint32_t max_aniso; // GXAnisotropy
    uint8_t ConstantAlphaValue;
    uint8_t punch;
    uint8_t alpha;
    uint8_t pad;
    // Byte offset from the texels of a separate GX_TF_CMPR alpha map of the
    // same size and levels whose green channel carries alpha; 0 = none.
    uint32_t alpha_map_offset;
    ArenaPtr<GXTexObj> pHWTexture;
    ArenaPtr<GXTexObj> pHWAlphaTexture;
    ArenaPtr<uint8_t> pAlphaData;
};
static_assert(sizeof(WiiTextureInfo) == 68);

// One texture known to the chip: loaded in place from a forest (88 bytes in
// the data image, texels in the graphics image) or made at run time for render
// targets, shadow maps, environment maps and frame copies.
struct KoRenderTextureResource {
    ArenaPtr<const char> m_pName;
    WiiTextureInfo m_texinfo;
    ArenaPtr<uint8_t> m_pImageData;
    ArenaPtr<uint8_t> m_pAllocatedImageData; // texels allocated at run time
    ArenaPtr<WiiMipInfo> m_pMipImages;
    ArenaPtr<WiiMipInfo> m_pMipAlphaImages;

    KoRenderTextureResource() = default;
    // A run-time texture of one level with zeroed texels of its own.
    KoRenderTextureResource(GXTexFmt format, uint32_t width, uint32_t height);

    // Stores the wrap modes, applies them and loads the texture into map
    // `stage` (when below 8) and its alpha map into `stage` + 1 (when below 8).
    void Set(uint32_t stage, GXTexWrapMode wrapS, GXTexWrapMode wrapT);

    // Run-time set-up of the fields (a new hardware object, not initialised).
    void Init(GXTexFmt format, uint32_t width, uint32_t height);
    // `levels` levels over `data`, or over texels of its own when `data` is
    // null; `clear` zeroes them.
    void Create(GXTexFmt format, uint32_t width, uint32_t height, uint32_t levels, uint8_t* data, bool clear);
    // Initialises the hardware object(s) from the fields.
    void ReInitForHW();
    // Frees the run-time texels and the hardware objects.
    void Cleanup();
    static void Destroy(KoRenderTextureResource* resource);

    // Initialises hardware objects made for a loaded resource from its fields.
    void InitHardware(GXTexObj* texture, GXTexObj* alphaTexture);

    // Hardware texture objects live in game memory (images hold their
    // addresses); null when there is none to be had.
    static GXTexObj* AllocateHardwareObject();
    static void FreeHardwareObject(GXTexObj* object);

    uint16_t GetWidth() const { return m_texinfo.width; }
    uint16_t GetHeight() const { return m_texinfo.height; }
    GXTexFmt GetFormat() const { return static_cast<GXTexFmt>(m_texinfo.format); }
};
static_assert(sizeof(KoRenderTextureResource) == 88);
