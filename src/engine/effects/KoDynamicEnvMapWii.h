#pragma once

#include <cstdint>

#include "platform/MTX.h"
#include "platform/gx/GX.h"

class KoCamera;
class KoCubeMapCam;
class KoRenderTarget;
class KoVector3;
struct KoRenderTextureResource;

// The reflections of shiny models: each frame one face of a cube around a
// point near the player is rendered, and the six latest faces are folded
// into a sphere map that every environment texture of a model points at.
class KoDynamicEnvMapWii {
public:
    static constexpr uint32_t kNumFaces = 6;
    // Steps around and down the sphere of the folding geometry.
    static constexpr uint16_t kSphereSteps = 30;

    KoDynamicEnvMapWii() = default;
    ~KoDynamicEnvMapWii();
    KoDynamicEnvMapWii(const KoDynamicEnvMapWii&) = delete;
    KoDynamicEnvMapWii& operator=(const KoDynamicEnvMapWii&) = delete;

    // The sphere map's format, size and box filter, then the faces'.
    void Init(GXTexFmt sphereFmt, unsigned int sphereSize, bool sphereMip, GXTexFmt cubeFmt, unsigned int cubeSize,
              bool cubeMip);
    void Init();
    // Black sphere map (several local players share the screen).
    void ClearSphereMap();
    // Renders numCubeMapUpdates faces, chosen by the frame number, and
    // rebuilds the sphere map; nothing without a camera.
    void Render(KoCamera* pCamera, KoCubeMapCam* pCubeCam, KoVector3* pPos, unsigned int frameNo,
                unsigned int numCubeMapUpdates);
    void CreateSphereMapFrom6CubeFaces(void* dl, unsigned long dlsz, float viewportStartPosX, float viewportStartPosY);

    // The face the k-th update of a frame renders.
    static uint32_t FaceFor(unsigned int frameNo, unsigned int numCubeMapUpdates, unsigned int k)
    {
        return (frameNo * numCubeMapUpdates + k) % kNumFaces;
    }
    // Records the sphere geometry (positions with reflection vectors as
    // normals) into a new list, and sets the static matrices and the light.
    // A list larger than its allocation stops the program.
    static void InitEnvMapStaticData(void** display_list, unsigned long* size, unsigned short tess, GXVtxFmt fmt);
    // The list's allocation for `tess` steps: 24-byte vertices.
    static uint32_t DisplayListBytes(unsigned short tess);

    KoRenderTextureResource* m_ppCubeMapTextureResource[kNumFaces] = {};
    KoRenderTarget* m_pCubeMapRenderTarget[kNumFaces] = {};
    KoRenderTextureResource* m_pSphereMapTextureResource = nullptr;
    KoRenderTarget* m_pSphereMapRenderTarget = nullptr;
    bool m_bInitialised = false;
    GXTexFmt m_SphereMapTexFormat = GX_TF_RGB565;
    uint32_t m_SphereTextureMapPixelSize = 128;
    bool m_SphereMip = true;
    GXTexFmt m_CubeMapTexFormat = GX_TF_RGB565;
    uint32_t m_CubeTextureMapPixelSize = 32;
    bool m_CubeMip = true;
    GXColor m_EFBClearColor = {0, 0, 0, 0};
    KoRenderTextureResource* m_pCubeMapAlphaBorderTextureResource = nullptr;
    void (*m_pRenderEnvironmentCallbackFunc)() = nullptr;

    static void* ms_SphereGenDL;
    static unsigned long ms_SphereGenDLSize;
    static Mtx44 ms_OrthoProjectionMatrix;
    static Mtx ms_OrthoViewMtx;
    static Mtx ms_LightTexMtx;
    static GXLightObj ms_ClipLight;
    static const float ms_angle1[kNumFaces];
    static const float ms_angle2[kNumFaces];
    static const char ms_axis1[kNumFaces];

private:
    void Release();
    void DrawBorderMask();
};

extern KoDynamicEnvMapWii* g_pDynamicEnvMap;
