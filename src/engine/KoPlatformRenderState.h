#pragma once

#include <cstdint>

class KoLightGroup;

// One texel of a lighting map: its lookup direction and where its red byte
// lies in the chip's tiled RGBA8 layout.
struct SpecEnvUpdateInfo {
    float nx, ny, nz;
    uint32_t swizzleOffset;
};
using DiffEnvUpdateInfo = SpecEnvUpdateInfo;

// The first and last columns of a map row inside the map's disc.
struct WLims {
    uint16_t wStart, wEnd;
};

// The platform's render state: the skin matrices of the instance being
// drawn, the light groups whose lighting maps were last made, and the tables
// and display lists that draw those maps. One instance,
// KoGlobalRenderState::ms_PlatformStates.
class KoPlatformRenderState {
public:
    KoPlatformRenderState();

    // Forgets the current skin matrices and light groups.
    void Initialise();
    // The same at every frame start.
    void FrameUpdate();

    float* m_pCurrentSkinMatrices;
    KoLightGroup* m_pCurrentLightGroup;     // whose ambient the draw pass last took
    KoLightGroup* m_pCurrentLightGroup4GPU; // whose maps were last made
    float m_specEnvMapPowers[4];             // material powers choosing the specular maps
    int m_mapNo;                             // the view being drawn
    SpecEnvUpdateInfo* m_pSpecInfo;
    WLims* m_pSpecWLims;
    uint8_t* m_pSpecularMapDList;
    uint32_t m_SpecularMapDListSize;
    uint8_t* m_pSpecularMaterialMapDList;
    uint32_t m_SpecularMaterialMapDListSize;
    bool m_bUseReducesdMaps;
    SpecEnvUpdateInfo* m_pReducedSpecInfo;
    WLims* m_pReducedSpecWLims;
    DiffEnvUpdateInfo* m_pReducedDiffInfo;
    WLims* m_pReducedDiffWLims;
    uint8_t* m_pSpecularReducedMapDList;
    uint32_t m_SpecularReducedMapDListSize;
    uint8_t* m_pSpecularReducedMaterialMapDList;
    uint32_t m_SpecularReducedMaterialMapDListSize;
    uint8_t* m_pDiffuseReducedMapDList;
    uint32_t m_DiffuseReducedMapDListSize;
    DiffEnvUpdateInfo* m_pDiffInfo;
    WLims* m_pDiffWLims;
    uint8_t* m_pDiffuseMapDList;
    uint32_t m_DiffuseMapDListSize;
    bool m_bDoCPURendering;
};
