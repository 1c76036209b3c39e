/*
 * Allocates the texel memory of a light group's maps and wraps it in texture resources of two
 * sizes. There is one block for specular and one for diffuse maps, each shared by the full-size
 * and reduced views, so writing through one size overwrites texels of the other. The destructor
 * cleans the maps up before it frees the texels they point into.
 */
#include "engine/light/KoPlatformLightGroupData.h"

#include <cstring>
#include <new>

#include "engine/material/KoRenderTextureResource.h"
#include "foundation/memory/GlobalAllocation.h"
#include "platform/os/OSCache.h"

namespace {

constexpr uint32_t kTexelAlignment = 64;

uint32_t ImageBytes(uint32_t size)
{
    // RGBA8 takes four bytes a texel, so 32 x 32 gives 4096 bytes and 16 x 16 gives 1024.
    return GXGetTexBufferSize(static_cast<uint16_t>(size), static_cast<uint16_t>(size), GX_TF_RGBA8, GX_FALSE, 1);
}

uint8_t* ZeroedTexels(uint32_t bytes)
{
    auto* texels = static_cast<uint8_t*>(mem::Mem2MemAlign(kTexelAlignment, bytes));
    if (texels != nullptr) {
        std::memset(texels, 0, bytes);
        // Pushes the zeros out of the data cache into main memory, where the graphics hardware
        // reads; otherwise it could see stale texels.
        DCFlushRange(texels, bytes);
    }
    return texels;
}

// `count` square maps over consecutive slices of `texels`.
KoRenderTextureResource* Maps(uint32_t count, uint32_t size, uint8_t* texels)
{
    auto* maps = new (std::nothrow) KoRenderTextureResource[count];
    if (maps == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        maps[i].Create(GX_TF_RGBA8, size, size, 1, texels + i * ImageBytes(size), false);
    return maps;
}

void Release(KoRenderTextureResource* maps, uint32_t count)
{
    if (maps == nullptr)
        return;
    // The array does not carry its length, so count must be the one given to Maps.
    for (uint32_t i = 0; i < count; ++i)
        maps[i].Cleanup();
    delete[] maps;
}

} // namespace

KoPlatformLightGroupData::KoPlatformLightGroupData()
{
    m_SpecEnvMapTexelsSize = kSpecularMaps * ImageBytes(kFullSize);
    m_DiffEnvMapTexelsSize = ImageBytes(kFullSize);
    // The reduced sizes are recorded, not allocated: 4 * 1024 = 4096 bytes, well within the 16384
    // of the full-size specular block.
    m_ReducedSpecEnvMapTexelsSize = kSpecularMaps * ImageBytes(kReducedSize);
    m_ReducedDiffEnvMapTexelsSize = ImageBytes(kReducedSize);
    m_pSpecEnvMapTexels = ZeroedTexels(m_SpecEnvMapTexelsSize);
    if (m_pSpecEnvMapTexels != nullptr) {
        m_pSpecEnvMaps = Maps(kSpecularMaps, kFullSize, m_pSpecEnvMapTexels);
        // These four maps start at bytes 0, 1024, 2048 and 3072, all inside the first full-size
        // map.
        m_pReducedSpecEnvMaps = Maps(kSpecularMaps, kReducedSize, m_pSpecEnvMapTexels);
    }
    m_pDiffEnvMapTexels = ZeroedTexels(m_DiffEnvMapTexelsSize);
    if (m_pDiffEnvMapTexels != nullptr) {
        m_pDiffEnvMap = Maps(1, kFullSize, m_pDiffEnvMapTexels);
        m_pReducedDiffEnvMap = Maps(1, kReducedSize, m_pDiffEnvMapTexels);
    }
}

KoPlatformLightGroupData::~KoPlatformLightGroupData()
{
    Release(m_pSpecEnvMaps, kSpecularMaps);
    Release(m_pReducedSpecEnvMaps, kSpecularMaps);
    Release(m_pDiffEnvMap, 1);
    Release(m_pReducedDiffEnvMap, 1);
    mem::Mem2Free(m_pSpecEnvMapTexels);
    mem::Mem2Free(m_pDiffEnvMapTexels);
}
