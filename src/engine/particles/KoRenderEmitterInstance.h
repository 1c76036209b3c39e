#pragma once

#include <cstdint>

#include "platform/MTX.h"
#include "platform/gx/GX.h"

class KoEmitterInstance;
struct KoParticle;

// Draws an emitter's live particles as camera-facing quads. The emitter is
// classified once by whether colour varies per particle (C), whether it is
// textured (T) and whether the quad changes per particle (G, size or
// rotation), which picks one of eight specialised paths; a ninth decides
// per particle. Set-up lives in display lists: one shared list recorded once,
// one per emitter recorded at its first draw.
class KoRenderEmitterInstance {
public:
    explicit KoRenderEmitterInstance(KoEmitterInstance* emitter);
    ~KoRenderEmitterInstance();
    KoRenderEmitterInstance(const KoRenderEmitterInstance&) = delete;
    KoRenderEmitterInstance& operator=(const KoRenderEmitterInstance&) = delete;

    // Records the shared list if it does not exist yet.
    static void Initialise();
    // Before the emitters update each frame; drawing does not read it.
    static void BeginUpdateAll();
    // Around each emitter the alpha pass draws.
    static void SetRenderState();
    static void UnsetRenderState() {}

    void Render();
    // The emitter's set-up for one draw; false when it cannot be drawn.
    bool InitEmmiterHW();

    void Render_PRT_CTG_NNN(bool isLocalSpace);
    void Render_PRT_CTG_NNY(bool isLocalSpace);
    void Render_PRT_CTG_NYN(bool isLocalSpace);
    void Render_PRT_CTG_NYY(bool isLocalSpace);
    void Render_PRT_CTG_YNN(bool isLocalSpace);
    void Render_PRT_CTG_YNY(bool isLocalSpace);
    void Render_PRT_CTG_YYN(bool isLocalSpace);
    void Render_PRT_CTG_YYY(bool isLocalSpace);
    void Render_PRT_CTG_GENERIC(bool isLocalSpace);

    // m_prtType = 4 C + 2 T + G; types past 7 take the generic path.
    static constexpr uint32_t kGenericPath = 8;

    KoEmitterInstance* m_pEmitter;
    uint8_t* m_pInitHWDL = nullptr;
    uint32_t m_prtType = 0;
    uint32_t m_InitHWDLSize = 0;
    bool m_GeomIsStationary = false;
    bool m_bPPColr = false;
    bool m_bPPRot = false;
    bool m_bPPSize = false;
    bool m_bHasTexture = false;
    bool m_bInitHWDLRefused = false; // the recorder could not keep the set-up list
    float m_wid2 = 0.0f, m_hgt2 = 0.0f;
    float m_cosAng = 1.0f, m_sinAng = 0.0f;
    GXColor m_MaterialColor = {255, 255, 255, 255};

    struct Vertex {
        float x, y, z;
    };
    // The quad's corners in camera space, scratch shared by all instances.
    static Vertex ms_Vtx[4];
    static uint8_t* ms_pSetRenderStateDL;
    static uint32_t ms_SetRenderStateDLSize;
    static uint32_t ms_RenderCounter;
    static uint32_t ms_NumBuffers;
    static uint32_t ms_UpdateCounter;

private:
    template <bool kColour, bool kTexture, bool kGeometry>
    void RenderPath(bool isLocalSpace);
    // The particles nearest first (ring slots); how many.
    uint32_t SortParticles(const unsigned short*& order);
    void ShapeFor(const KoParticle& particle);
    static void TransformCorners(const Mtx toSpace, Vertex* corners);
    void SendQuad(const KoParticle& particle, const Vertex* corners, bool textured) const;
    void SetAngle(float radians);
    void ComputeCorners();
    void SendSetUp();
};
