#pragma once

#include <cstdint>

#include "platform/MTX.h"
#include "platform/gx/GX.h"

struct KoRenderTexture;

// What the renderer reads of a camera particle system (a cloud of particles
// kept around the camera, such as snow). The effect that owns the particles
// lies above the engine and derives from this.
class CameraParticleSystemBase {
public:
    // 16 bytes; the position is an offset from the point the caller's world
    // matrix places.
    struct Particle {
        float pos[3];
        float w;
    };
    static_assert(sizeof(Particle) == 16);

    KoRenderTexture* m_pTexture = nullptr; // null while none is bound
    uint32_t m_uNumParticles = 0;
    float m_fR = 1.0f; // colour, 0 to 1
    float m_fG = 1.0f;
    float m_fB = 1.0f;
    float m_fA = 1.0f;
    float m_fPartilceSize = 1.0f; // full edge of a particle's quad
    Particle* m_pBuffer = nullptr;

protected:
    ~CameraParticleSystemBase() = default;
};

// Draws every particle of a system as a camera-facing textured quad of one
// size and one colour. The chip reads m_TexCoord: the renderer lives in game
// memory (the system creates it with new).
class CameraParticleSystemRenderer {
public:
    // Takes the system's colour and size as they are now; later changes need
    // another Init.
    void Init(CameraParticleSystemBase* system);
    // The chip set-up; false, sending nothing, when the system has no
    // texture.
    bool InitHW(float fAlpha);
    // The caller has loaded its world matrix (view x world in position matrix
    // 1) and chosen the blend mode.
    void Render(float fAlpha);

    Vec m_Vtx[4]; // quad corners in camera space
    float m_TexCoord[4][2];
    GXColor m_colour;
    CameraParticleSystemBase* m_pCamPrtSys = nullptr;
};
