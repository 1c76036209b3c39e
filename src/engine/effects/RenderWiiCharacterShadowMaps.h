#pragma once

#include <cstdint>

#include "engine/effects/KoWiiProjectedTextureShadowMap.h"
#include "foundation/maths/KoVector4.h"
#include "platform/gx/GX.h"

class KoRenderInstance;
struct KoRaceShadowCaster;

// The racers' soft shadows: each frame picks the racers near enough to a
// view, draws each into a map of its own (RenderMaps, before the scene) and
// projects the maps onto the track (RenderProjectors, after the track).
class RenderWiiCharacterShadowMaps {
public:
    using MeshHeader = Viff::CollisionData::CollisionMeshHeader_V1_1;

    static constexpr uint32_t kNumMaps = 8;
    // Instances collected per racer.
    static constexpr uint32_t kMaxInstances = 9;
    // The largest distance at which a racer gets a map, by number of views.
    static constexpr float shadowDistMax[5] = {100.0f, 100.0f, 100.0f, 80.0f, 80.0f};

    // Creates the singleton: eight maps of (fmt, uWidth, uHeight, bMip) and
    // eight reduced maps of half the width and height.
    static void Initialise(GXTexFmt fmt, unsigned int uWidth, unsigned int uHeight, bool bMip);
    static void Shutdown();
    static RenderWiiCharacterShadowMaps* GetInstance() { return ms_pTheInstance; }

    // Nothing without a mesh, or when the race does not render this frame.
    void RenderMaps(const MeshHeader* pMesh);
    void RenderProjectors(const MeshHeader* pMesh);

    KoWiiProjectedTextureShadowMap* MapSet() { return m_bUseReducesdMaps ? m_ReducedMaps : m_Maps; }

    uint32_t m_NumMapsUsed = 0;
    KoWiiProjectedTextureShadowMap m_Maps[kNumMaps];
    bool m_bUseReducesdMaps = false;
    KoWiiProjectedTextureShadowMap m_ReducedMaps[kNumMaps];
    GXColor m_ShadowColor = {0, 0, 0, 0};
    KoVector4 m_ShadowLightDirn{0.0f, 0.0f, 0.0f, 0.0f};

    static RenderWiiCharacterShadowMaps* ms_pTheInstance;

private:
    // The racer's instances to draw (at most kMaxInstances); 0 when it does
    // not qualify this frame.
    static uint32_t CollectInstances(const KoRaceShadowCaster& racer, KoRenderInstance** out);
    // Shadow colour and light direction from the current light group, and
    // the state every caster is drawn with.
    void BeginFrameMaps();
};
