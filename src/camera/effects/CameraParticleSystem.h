#pragma once

#include <cstdint>

#include "engine/particles/CameraParticleSystemRenderer.h"
#include "foundation/maths/KoFloatInVec.h"
#include "foundation/maths/KoVector3.h"

// A cloud of particles that lives in a sphere round one view's camera: the
// particles are kept relative to the camera, shifted against its movement
// so they stand still in the world, moved by one constant velocity, and
// wrapped to the far side when they leave the sphere, so a fixed number of
// them always fills the space round the viewer.
class CameraParticleSystem : public CameraParticleSystemBase {
public:
    CameraParticleSystem() = default;
    ~CameraParticleSystem();
    CameraParticleSystem(const CameraParticleSystem&) = delete;
    CameraParticleSystem& operator=(const CameraParticleSystem&) = delete;

    // The texture is the last of the texture forest's; without the forest
    // the system stays uninitialised and draws nothing.
    void Init(const char* textureForest, unsigned int numParticles, const KoVector3& velocity, float sphereRadius,
              float particleSize, float r, float g, float b, float a, unsigned int view);
    // Scatters the particles afresh round the camera's next position.
    void ResetPositions();
    void SetControls(float globalAlpha, float minFadeOut, float maxFadeOut, float minFadeIn, float maxFadeIn);
    void Activate() { m_bActive = true; }
    // Moves and wraps the particles for camera position `camera`; while the
    // game is paused they only follow the camera's position.
    void Move(const KoVector3& camera, float frameTime, bool paused);
    void PrepareForRendering(const KoFloatInVec& t);
    void Render();

    // The sphere's wrap of one particle: one that has gone past the radius
    // re-enters on the opposite side as far inside as it went past.
    static KoVector3 Wrap(const KoVector3& p, float radius);

    KoVector3 m_vConstantVelocity{0.0f, 0.0f, 0.0f};
    float m_fSphereRad = 0.0f;
    bool m_bInitialised = false;
    uint32_t m_uView = 0;
    CameraParticleSystemRenderer* m_pRenderer = nullptr; // owned
    float m_fGlobalAlpha = 0.0f;
    float m_fMinFadeOut = 0.0f, m_fMaxFadeOut = 0.0f;
    float m_fMinFadeIn = 150.0f, m_fMaxFadeIn = 200.0f;
    bool m_bActive = false;
    KoVector3 m_vOldCamPos{0.0f, 0.0f, 0.0f};
    bool m_bCameraInvalid = false;

    // The view's camera position (a moving camera's drawn position); false
    // when the view has no camera.
    static bool CameraPosition(uint32_t view, KoVector3& position);

private:
    void Scatter();
    void Release();
};
