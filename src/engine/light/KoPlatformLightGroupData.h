#pragma once

#include <cstdint>

struct KoRenderTextureResource;

// A light group's lighting maps, into which the platform render state bakes
// the group's lighting: four 32 x 32 RGBA8 specular maps (one per specular
// power) and one diffuse map, and 16 x 16 views of the same memory for the
// reduced maps of split-screen views. Without texel memory the maps are
// absent (null).
class KoPlatformLightGroupData {
public:
    static constexpr uint32_t kSpecularMaps = 4;
    static constexpr uint32_t kFullSize = 32;    // texels a side
    static constexpr uint32_t kReducedSize = 16; // texels a side

    KoPlatformLightGroupData();
    ~KoPlatformLightGroupData();
    KoPlatformLightGroupData(const KoPlatformLightGroupData&) = delete;
    KoPlatformLightGroupData& operator=(const KoPlatformLightGroupData&) = delete;

    uint32_t m_lastSpecRenderFrame = 0xFFFFFFFF;
    uint32_t m_lastDiffRenderFrame = 0xFFFFFFFF;
    int m_lastSpecRenderView = -1;
    int m_lastDiffRenderView = -1;
    uint32_t m_SpecularUpdateFlags = 0;
    KoRenderTextureResource* m_pSpecEnvMaps = nullptr;
    uint8_t* m_pSpecEnvMapTexels = nullptr;
    uint32_t m_SpecEnvMapTexelsSize = 0;
    KoRenderTextureResource* m_pDiffEnvMap = nullptr;
    uint8_t* m_pDiffEnvMapTexels = nullptr;
    uint32_t m_DiffEnvMapTexelsSize = 0;
    KoRenderTextureResource* m_pReducedSpecEnvMaps = nullptr;
    uint32_t m_ReducedSpecEnvMapTexelsSize = 0;
    KoRenderTextureResource* m_pReducedDiffEnvMap = nullptr;
    uint32_t m_ReducedDiffEnvMapTexelsSize = 0;
};
