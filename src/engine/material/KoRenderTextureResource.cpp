/*
 * Builds, binds and frees textures for the GX hardware. Init resets the record and attaches a
 * blank hardware object. Create and the three-argument constructor then supply texels and end in
 * ReInitForHW, which writes the fields into the GXTexObj. Set only adjusts wrap modes and loads
 * objects already prepared that way. Cleanup releases what the record owns, and Destroy also
 * deletes the record.
 */
#include "engine/material/KoRenderTextureResource.h"

#include <cstring>
#include <new>

#include "foundation/memory/GlobalAllocation.h"
#include "platform/os/OSCache.h"

namespace {

// GX needs texel data on a 32-byte boundary, which this multiple of 32 satisfies.
constexpr uint32_t kTexelAlignment = 64;

// The LOD call has to come second, because GXInitTexObj resets the object's filter and LOD
// settings to defaults.
void InitObject(GXTexObj* object, uint8_t* image, const WiiTextureInfo& info)
{
    GXInitTexObj(object, image, info.width, info.height, static_cast<GXTexFmt>(info.format),
                 static_cast<GXTexWrapMode>(info.wrap_s), static_cast<GXTexWrapMode>(info.wrap_t),
                 info.mipmap != 0 ? GX_TRUE : GX_FALSE);
    GXInitTexObjLOD(object, static_cast<GXTexFilter>(info.min_filt), static_cast<GXTexFilter>(info.mag_filt),
                    info.min_lod, info.max_lod, info.lod_bias, info.bias_clamp != 0 ? GX_TRUE : GX_FALSE,
                    info.do_edge_lod != 0 ? GX_TRUE : GX_FALSE, static_cast<GXAnisotropy>(info.max_aniso));
}

} // namespace

KoRenderTextureResource::KoRenderTextureResource(GXTexFmt format, uint32_t width, uint32_t height)
    : KoRenderTextureResource()
{
    Init(format, width, height);
    const uint32_t bytes =
        GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format, GX_FALSE, 1);
    m_pAllocatedImageData = static_cast<uint8_t*>(mem::Mem2MemAlign(kTexelAlignment, bytes));
    // If the allocation fails, the image stays null and ReInitForHW leaves the hardware object
    // blank.
    if (m_pAllocatedImageData) {
        std::memset(m_pAllocatedImageData.get(), 0, bytes);
        // The chip reads main memory, not the CPU cache, so the zeros must be written back first.
        DCFlushRange(m_pAllocatedImageData.get(), bytes);
    }
    m_texinfo.mipmap = 0;
    m_texinfo.max_lod = 0.0f;
    ReInitForHW();
}

void KoRenderTextureResource::Set(uint32_t stage, GXTexWrapMode wrapS, GXTexWrapMode wrapT)
{
    m_texinfo.wrap_s = wrapS;
    m_texinfo.wrap_t = wrapT;
    if (m_texinfo.pHWTexture) {
        GXInitTexObjWrapMode(m_texinfo.pHWTexture, wrapS, wrapT);
        // A stage of GX_MAX_TEXMAP or more still updates the object but loads nothing.
        if (stage < GX_MAX_TEXMAP)
            GXLoadTexObj(m_texinfo.pHWTexture, static_cast<GXTexMapID>(stage));
    }
    if (m_texinfo.pHWAlphaTexture) {
        GXInitTexObjWrapMode(m_texinfo.pHWAlphaTexture, wrapS, wrapT);
        // For stage 7 the main texture goes to map 7, while the alpha map would need map 8 and is
        // not loaded.
        if (stage + 1 < GX_MAX_TEXMAP)
            GXLoadTexObj(m_texinfo.pHWAlphaTexture, static_cast<GXTexMapID>(stage + 1));
    }
}

// The assignment overwrites the pointers without freeing anything, so a resource that owns memory
// needs Cleanup first.
void KoRenderTextureResource::Init(GXTexFmt format, uint32_t width, uint32_t height)
{
    *this = KoRenderTextureResource();
    m_texinfo.pHWTexture = AllocateHardwareObject();
    m_texinfo.width = static_cast<uint16_t>(width);
    m_texinfo.height = static_cast<uint16_t>(height);
    m_texinfo.format = format;
    m_texinfo.wrap_s = GX_CLAMP;
    m_texinfo.wrap_t = GX_CLAMP;
    m_texinfo.min_filt = GX_LINEAR;
    m_texinfo.mag_filt = GX_LINEAR;
    m_texinfo.max_aniso = GX_ANISO_1;
    m_texinfo.ConstantAlphaValue = 0xFF;
}

void KoRenderTextureResource::Create(GXTexFmt format, uint32_t width, uint32_t height, uint32_t levels, uint8_t* data,
                                     bool clear)
{
    Init(format, width, height);
    m_texinfo.mipmap = levels != 1 ? 1 : 0;
    const uint32_t bytes = GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format,
                                              m_texinfo.mipmap, static_cast<uint8_t>(levels));
    // Caller data goes into m_pImageData, which Cleanup does not free, so it stays the caller's to
    // release.
    if (data == nullptr)
        m_pAllocatedImageData = static_cast<uint8_t*>(mem::Mem2MemAlign(kTexelAlignment, bytes));
    else
        m_pImageData = data;
    uint8_t* texels = m_pAllocatedImageData ? m_pAllocatedImageData.get() : m_pImageData.get();
    // With clear set, a buffer passed in by the caller is zeroed too.
    if (clear && texels != nullptr) {
        std::memset(texels, 0, bytes);
        DCFlushRange(texels, bytes);
    }
    // LODs count from zero: 4 levels set mipmap to 1 and max_lod to 3.0.
    m_texinfo.max_lod = static_cast<float>(levels) - 1.0f;
    ReInitForHW();
}

void KoRenderTextureResource::ReInitForHW()
{
    uint8_t* image = m_pAllocatedImageData ? m_pAllocatedImageData.get() : m_pImageData.get();
    if (image == nullptr)
        return;
    if (m_texinfo.pHWTexture)
        InitObject(m_texinfo.pHWTexture, image, m_texinfo);
    if (m_texinfo.pHWAlphaTexture && m_texinfo.pAlphaData) {
        // The alpha map shares size, wrap, filters and LOD range, so a copy with only the format
        // changed describes it.
        WiiTextureInfo alpha = m_texinfo;
        alpha.format = GX_TF_CMPR;
        InitObject(m_texinfo.pHWAlphaTexture, m_texinfo.pAlphaData, alpha);
    }
}

void KoRenderTextureResource::InitHardware(GXTexObj* texture, GXTexObj* alphaTexture)
{
    m_texinfo.pHWTexture = texture;
    m_texinfo.pHWAlphaTexture = alphaTexture;
    // The offset counts from the loaded texels, not from run-time ones. A null pointer makes
    // ReInitForHW skip the alpha map.
    m_texinfo.pAlphaData = alphaTexture != nullptr ? m_pImageData.get() + m_texinfo.alpha_map_offset : nullptr;
    ReInitForHW();
}

void KoRenderTextureResource::Cleanup()
{
    mem::Mem2Free(m_pAllocatedImageData);
    // Cleared pointers make a later Set skip the freed objects.
    m_pAllocatedImageData = nullptr;
    FreeHardwareObject(m_texinfo.pHWTexture);
    m_texinfo.pHWTexture = nullptr;
    FreeHardwareObject(m_texinfo.pHWAlphaTexture);
    m_texinfo.pHWAlphaTexture = nullptr;
}

GXTexObj* KoRenderTextureResource::AllocateHardwareObject()
{
    void* memory = mem::memalign(alignof(GXTexObj), sizeof(GXTexObj));
    return memory != nullptr ? new (memory) GXTexObj{} : nullptr;
}

// Pairs with AllocateHardwareObject, whose storage comes from mem::memalign and not from new.
void KoRenderTextureResource::FreeHardwareObject(GXTexObj* object) { mem::free(object); }

void KoRenderTextureResource::Destroy(KoRenderTextureResource* resource)
{
    if (resource == nullptr)
        return;
    // The struct declares no destructor of its own, so its buffers are released before the delete.
    // The resource itself must come from new.
    resource->Cleanup();
    delete resource;
}
