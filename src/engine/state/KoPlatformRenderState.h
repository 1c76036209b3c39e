#pragma once

#include <cstdint>

#include "platform/gx/GX.h"

class KoLightGroup;
class KoSHSample;
class KoVector3;
struct KoRenderLightInstance;
struct KoRenderTextureResource;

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
    // Whether the track's spherical-harmonic light samples are loaded; set
    // by the track, which lies above the engine. Unset: not loaded.
    using SHSamplesLoaded = bool (*)();

    KoPlatformRenderState();

    // Forgets the current skin matrices and light groups; the first call
    // also builds the lighting maps' tables and display lists.
    void Initialise();
    // The same at every frame start.
    void FrameUpdate();

    // Brings the current light group's diffuse map up to date for this frame
    // and view.
    void DoUpdateDiffEnvMap();
    // The same for the specular maps of `updateFlags` (bit i: map i), only
    // those not yet made this frame and view.
    void DoUpdateSpecEnvMaps(unsigned int updateFlags);
    // The current group's maps (the 16 x 16 ones when reduced); null without
    // a group or map memory.
    KoRenderTextureResource* GetDiffuseEnvMapTexture() const;
    // The specular map whose power is nearest the material's (ties: the
    // higher).
    KoRenderTextureResource* GetSpecEnvMapTexture(float power) const;

    // Hardware lights from the directional lights among the first eight of
    // `pLight`, from hardware light `first` on; the mask of lights loaded.
    // The trailing arguments are not used.
    static unsigned int InitHWLightDiffuseObjs4GPU(unsigned int first, unsigned int NumLights,
                                                   KoRenderLightInstance* pLight, unsigned int, GXColor, float);
    // Hardware lights from a light sample seen along up to eight view-space
    // directions, from light `first` on; sets SH_BrightNess.
    static unsigned int InitHWLightDiffuseObjs4GPUFromSHSample(unsigned int first, const KoSHSample& sample,
                                                               const KoVector3* pSampleLightVector,
                                                               unsigned long NumLights);
    // Specular light objects of the directional lights: the j-th one
    // programmed is object j and goes to hardware light j (the objects are
    // loaded per map). The mask also goes to s_lightFlags04GPU.
    static unsigned int InitHWLightSpecularObjs4GPU(unsigned int NumLights, KoRenderLightInstance* pLight,
                                                    unsigned int, GXColor, float);
    // The points of one map of `fSize` x `fSize` texels.
    static void DrawDiffuseHemisphereGPU(float fSize);
    static void DrawSpecularHemisphereGPU(float fSize);

    static SHSamplesLoaded ms_shSamplesLoaded;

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

private:
    // The state the map points are drawn with, sent directly: opaque,
    // depth-tested without writes, lit vertex colour with alpha one, identity
    // position and normal matrices 9, an orthographic projection of the unit
    // square. The points set their own vertex layout.
    static void SendMapState();
    void BuildTables();
    void RecordLists();
    // Where a map of `size` is drawn and copied: the bottom strip.
    static void SetMapArea(uint32_t size);
    void UpdateDiffEnvMapGPU();
    void UpdateSpecEnvMapsGPU(unsigned int updateFlags);
    // The same lit on the processor, texel by texel, from the same hardware
    // lights; the specular maps all four at once.
    void UpdateDiffEnvMapCPU();
    void UpdateSpecEnvMapsCPU();
    // The ambient colour for the maps of the current group, and that group.
    void TakeCurrentGroup();
    // The current group's ambient and hardware lights for its diffuse map:
    // the light mask.
    unsigned int SetUpDiffuseLights();
    // The same for its specular maps (the objects are loaded per map).
    unsigned int SetUpSpecularLights();
    // Loads the first `lights` specular objects with the attenuation that
    // gives specular map `map` its shininess.
    static void LoadSpecularLights(uint32_t map, uint32_t lights);
};

// The lighting maps' hardware lights and scale (shared with tests).
extern GXLightObj s_HWLightObjs4GPU[8];
// What each hardware light was last loaded with by the maps' set-up: the
// lights the processor path lights its texels with.
extern GXLightObj s_LoadedHWLights4CPU[8];
extern GXColor s_SceneAmbient4GPU;
extern unsigned int s_lightFlags04GPU;
extern float SH_BrightNess;
extern float g_specEnvMapPowers[4];
extern float g_AttenK[3];
