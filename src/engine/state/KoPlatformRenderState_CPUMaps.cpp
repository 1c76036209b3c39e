// Rendering the lighting maps on the processor: the same hardware lights as
// on the chip, and each texel inside a map's disc lit as the chip lights the
// point it would draw there, so that both paths make the same maps.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/state/KoPlatformRenderState.h"
#include "engine/state/LightingMapTexel.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/OSCache.h"

namespace {

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// What hardware light `l` gives at `point` with unit `normal`: for the
// diffuse map the clamped cosine towards the light; for the specular maps
// the light's attenuation by the cosine of its half-angle, zero on the side
// facing away.
float LightFactor(const GXLightObj& l, const float point[3], const float normal[3], bool specular)
{
    float toLight[3] = {l.pos[0] - point[0], l.pos[1] - point[1], l.pos[2] - point[2]};
    const float distance = std::sqrt(Dot(toLight, toLight));
    if (distance > 0.0f)
        for (float& v : toLight)
            v /= distance;
    const float cosine = Dot(normal, toLight);
    if (!specular)
        return std::max(cosine, 0.0f);
    const float h = cosine > 0.0f ? std::max(Dot(normal, l.dir), 0.0f) : 0.0f;
    const float a = l.a[0] + l.a[1] * h + l.a[2] * h * h;
    const float k = l.k[0] + l.k[1] * h + l.k[2] * h * h;
    return k > 0.0f ? std::max(a, 0.0f) / k : 0.0f;
}

uint8_t Level(float value) { return static_cast<uint8_t>(FloatToU32(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f)); }

// A map of `size` texels a side with its table and row limits.
struct MapTable {
    uint32_t size;
    const SpecEnvUpdateInfo* info;
    const WLims* limits;
};

// Lights the texels of `table`'s rows within their limits from the loaded
// hardware lights of `mask` over `ambient` (the material is white), opaque,
// into their places in the RGBA8 tiles at `texels`: alpha and red in a
// tile's first 32 bytes, green and blue in the next.
void LightMap(uint8_t* texels, const MapTable& table, unsigned int mask, GXColor ambient, bool specular)
{
    for (uint32_t row = 0; row < table.size; ++row) {
        const WLims lim = table.limits[row];
        for (uint32_t column = lim.wStart; column <= lim.wEnd && column < table.size; ++column) {
            const SpecEnvUpdateInfo& e = table.info[row * table.size + column];
            const LightingMapTexel t = LightingMapTexelAt(table.size, row, column);
            const float point[3] = {t.x, t.y, -2.0f};
            const float normal[3] = {e.nx, e.ny, e.nz};
            float lit[3] = {ambient.r / 255.0f, ambient.g / 255.0f, ambient.b / 255.0f};
            for (uint32_t n = 0; n < 8; ++n) {
                if ((mask >> n & 1) == 0)
                    continue;
                const GXLightObj& light = s_LoadedHWLights4CPU[n];
                const float factor = LightFactor(light, point, normal, specular);
                lit[0] += factor * (light.colour.r / 255.0f);
                lit[1] += factor * (light.colour.g / 255.0f);
                lit[2] += factor * (light.colour.b / 255.0f);
            }
            uint8_t* red = texels + e.swizzleOffset;
            red[-1] = 0xFF;
            red[0] = Level(lit[0]);
            red[31] = Level(lit[1]);
            red[32] = Level(lit[2]);
        }
    }
}

uint32_t MapBytes(uint32_t size) { return size * size * 4; }

} // namespace

void KoPlatformRenderState::UpdateDiffEnvMapCPU()
{
    KoRenderTextureResource* map = GetDiffuseEnvMapTexture();
    const MapTable table = m_bUseReducesdMaps ? MapTable{16, m_pReducedDiffInfo, m_pReducedDiffWLims}
                                              : MapTable{32, m_pDiffInfo, m_pDiffWLims};
    if (map == nullptr || !map->m_pImageData || table.info == nullptr || table.limits == nullptr)
        return;
    const unsigned int mask = SetUpDiffuseLights();
    LightMap(map->m_pImageData.get(), table, mask, s_SceneAmbient4GPU, false);
    DCFlushRange(map->m_pImageData.get(), MapBytes(table.size));
    // The chip may hold the map's old texels.
    GXInvalidateTexAll();
}

void KoPlatformRenderState::UpdateSpecEnvMapsCPU()
{
    const KoPlatformLightGroupData& data = KoLightManager::ms_pCurrentLightGroup->m_platformData;
    KoRenderTextureResource* maps = m_bUseReducesdMaps ? data.m_pReducedSpecEnvMaps : data.m_pSpecEnvMaps;
    const MapTable table = m_bUseReducesdMaps ? MapTable{16, m_pReducedSpecInfo, m_pReducedSpecWLims}
                                              : MapTable{32, m_pSpecInfo, m_pSpecWLims};
    if (maps == nullptr || table.info == nullptr || table.limits == nullptr)
        return;
    const auto lights = static_cast<uint32_t>(std::popcount(SetUpSpecularLights()));
    const unsigned int mask = (1u << lights) - 1;
    for (uint32_t i = 0; i < KoPlatformLightGroupData::kSpecularMaps; ++i) {
        if (!maps[i].m_pImageData)
            continue;
        LoadSpecularLights(i, lights);
        LightMap(maps[i].m_pImageData.get(), table, mask, GXColor{0, 0, 0, 0}, true);
        DCFlushRange(maps[i].m_pImageData.get(), MapBytes(table.size));
    }
    GXInvalidateTexAll();
}
