/*
 * Keeps a fixed number of particles as offsets from a view's camera and shifts them against its
 * movement. Init fetches the texture, allocates the buffer and scatters the particles;
 * PrepareForRendering then finds the camera and lets Move shift and wrap them. Render puts them
 * back into the world at m_vOldCamPos, the camera position they were last moved for, so it belongs
 * after PrepareForRendering. Init neither activates the system nor sets the global alpha, which
 * starts at zero, so Activate and SetControls are needed as well.
 */
#include "camera/effects/CameraParticleSystem.h"

#include <xmmintrin.h>

#include <cmath>

#include "camera/cameras/FlybyCamera.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/TrackCamera.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/forest/KoRenderForest.h"
#include "foundation/VornHash.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/random/MTRandom.h"
#include "platform/gx/GX.h"
#include "framework/GameTime.h"
#include "resources/formats/ForestManager.h"

namespace {
// About 52 percent of the points drawn in a cube fall inside its sphere, so 30 misses in a row are
// very rare.
constexpr int kScatterTries = 30;

using Particle = CameraParticleSystemBase::Particle;

// Move and Wrap for `count` particles (a multiple of four), four at a time
// with the same operations in the same order, so to the same bits. Returns
// `count`.
uint32_t MoveFours(Particle* particles, uint32_t count, const KoVector3& d, float radius)
{
    const __m128 dx = _mm_set1_ps(d.x), dy = _mm_set1_ps(d.y), dz = _mm_set1_ps(d.z);
    const __m128 r = _mm_set1_ps(radius), twoR = _mm_set1_ps(2.0f * radius);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (uint32_t i = 0; i < count; i += 4) {
        float* at = particles[i].pos;
        // Four particles are sixteen consecutive floats, so this relies on a 16-byte Particle and
        // a 16-byte aligned buffer. The transpose gathers all x, y and z into a register each; w
        // holds each particle's fourth float, which is stored back unchanged.
        __m128 x = _mm_load_ps(at), y = _mm_load_ps(at + 4), z = _mm_load_ps(at + 8), w = _mm_load_ps(at + 12);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        x = _mm_add_ps(x, dx);
        y = _mm_add_ps(y, dy);
        z = _mm_add_ps(z, dz);
        const __m128 length =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        // Past the radius (or not a number, as Wrap's compare takes it).
        const __m128 outside = _mm_cmpnle_ps(length, r);
        // Worked out for all four lanes, the ones inside the sphere too. A particle exactly at the
        // centre divides by zero here, but pick masks that result out and keeps the unscaled
        // position.
        const __m128 scale = _mm_div_ps(_mm_xor_ps(_mm_sub_ps(twoR, length), sign), length);
        const auto pick = [outside](__m128 kept, __m128 wrapped) {
            return _mm_or_ps(_mm_andnot_ps(outside, kept), _mm_and_ps(outside, wrapped));
        };
        x = pick(x, _mm_mul_ps(x, scale));
        y = pick(y, _mm_mul_ps(y, scale));
        z = pick(z, _mm_mul_ps(z, scale));
        _MM_TRANSPOSE4_PS(x, y, z, w);
        _mm_store_ps(at, x);
        _mm_store_ps(at + 4, y);
        _mm_store_ps(at + 8, z);
        _mm_store_ps(at + 12, w);
    }
    return count;
}

} // namespace

CameraParticleSystem::~CameraParticleSystem() { Release(); }

void CameraParticleSystem::Release()
{
    delete m_pRenderer;
    m_pRenderer = nullptr;
    mem::free(m_pBuffer);
    m_pBuffer = nullptr;
}

void CameraParticleSystem::Init(const char* textureForest, unsigned int numParticles, const KoVector3& velocity,
                                float sphereRadius, float particleSize, float r, float g, float b, float a,
                                unsigned int view)
{
    // Cleared first, so that a return for a missing forest leaves a system that the drawing
    // methods skip. Releasing the old renderer and buffer allows Init to be called again.
    m_pTexture = nullptr;
    m_uNumParticles = 0;
    m_bInitialised = false;
    Release();
    const ForestHeader* header = g_forestManager.FindForest(Hash(textureForest), 0u);
    const KoRenderForest* forest = header != nullptr ? header->m_pForest.get() : nullptr;
    // The texture count is unsigned, so an empty forest has to be turned away before one is
    // subtracted from it below.
    if (forest == nullptr || forest->m_uNumTextures == 0)
        return;
    // Borrowed from the forest and not freed by Release, so the forest has to stay loaded while
    // the system draws.
    m_pTexture = forest->m_ppTextures.get()[forest->m_uNumTextures - 1].get();
    m_pBuffer = static_cast<Particle*>(mem::memalign(64, numParticles * static_cast<uint32_t>(sizeof(Particle))));
    m_uNumParticles = numParticles;
    m_vConstantVelocity = velocity;
    m_fSphereRad = sphereRadius;
    m_fR = r;
    m_fG = g;
    m_fB = b;
    m_fA = a;
    m_uView = view;
    m_fPartilceSize = particleSize;
    m_vOldCamPos = KoVector3(0.0f, 0.0f, 0.0f);
    m_pRenderer = new CameraParticleSystemRenderer;
    m_pRenderer->Init(this);
    m_bInitialised = true;
    // Comes last because it needs the buffer, the particle count and the radius.
    Scatter();
}

// Uniform in the sphere by rejection. The draws come from the presentation
// generator: snow must not move the race's sequence.
void CameraParticleSystem::Scatter()
{
    const float radius = m_fSphereRad;
    for (uint32_t i = 0; i < m_uNumParticles; ++i) {
        float p[3] = {};
        for (int tries = 0; tries < kScatterTries; ++tries) {
            // Maps a draw from 0..1 onto -radius..radius: with a radius of 10, a draw of 0.75
            // gives 5.
            for (float& c : p)
                c = (RandDraw.getRandMT_float() * 2.0f - 1.0f) * radius;
            if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] <= radius * radius)
                break;
        }
        // If all tries missed, the last point is kept even though it lies in a corner of the cube;
        // the wrap in the next unpaused Move brings it inside.
        m_pBuffer[i] = {{p[0], p[1], p[2]}, 0.0f};
    }
    // Makes the next Move take its camera as the old position, so the jump from the previous place
    // does not shift the fresh cloud.
    m_bCameraInvalid = true;
}

void CameraParticleSystem::ResetPositions()
{
    if (m_bInitialised)
        Scatter();
}

void CameraParticleSystem::SetControls(float globalAlpha, float minFadeOut, float maxFadeOut, float minFadeIn,
                                       float maxFadeIn)
{
    m_fGlobalAlpha = globalAlpha;
    m_fMinFadeOut = minFadeOut;
    m_fMaxFadeOut = maxFadeOut;
    m_fMinFadeIn = minFadeIn;
    m_fMaxFadeIn = maxFadeIn;
}

KoVector3 CameraParticleSystem::Wrap(const KoVector3& p, float radius)
{
    const float length = std::sqrt(p.GetLengthSquared().v);
    if (length <= radius)
        return p;
    // With a radius of 10, a particle at 12 along x is scaled by -8/12 and lands at -8, two units
    // inside the far side. MoveFours repeats this formula, so both have to change together.
    return p * (-(2.0f * radius - length) / length);
}

void CameraParticleSystem::Move(const KoVector3& camera, float frameTime, bool paused)
{
    if (m_bCameraInvalid) {
        m_vOldCamPos = camera;
        m_bCameraInvalid = false;
    }
    // Returns before m_vOldCamPos is updated, so the cloud stays where it was drawn last. Camera
    // movement during the pause enters the shift of the first step after it.
    if (paused)
        return;
    // A camera that moves 3 along x shifts the offsets by -3, which keeps the particles still in
    // the world apart from their own velocity.
    const KoVector3 d = m_vConstantVelocity * frameTime + (m_vOldCamPos - camera);
    m_vOldCamPos = camera;
    // With 203 particles, 200 go through here and the loop below handles the other three.
    const uint32_t moved = MoveFours(m_pBuffer, m_uNumParticles & ~3u, d, m_fSphereRad);
    for (uint32_t i = moved; i < m_uNumParticles; ++i) {
        Particle& particle = m_pBuffer[i];
        const KoVector3 p = Wrap(KoVector3(particle.pos[0], particle.pos[1], particle.pos[2]) + d, m_fSphereRad);
        particle.pos[0] = p.x;
        particle.pos[1] = p.y;
        particle.pos[2] = p.z;
    }
}

bool CameraParticleSystem::CameraPosition(uint32_t view, KoVector3& position)
{
    // The view is checked against the table's size before it is used as an index, and a slot
    // without a camera counts as no camera.
    KoCamera* camera = view < KoCameraManager::kMaxViews ? KoCameraManager::ms_Cameras[view] : nullptr;
    if (camera == nullptr)
        return false;
    // The moving cameras are drawn from between their last two poses.
    switch (camera->m_Type) {
    case Hash("RacerCamera"):
        position = static_cast<RacerCamera*>(camera)->m_vInterpolatedPosition;
        break;
    case Hash("FlybyCamera"):
        position = static_cast<FlybyCamera*>(camera)->m_vInterpolatedPosition;
        break;
    case Hash("TrackCamera"):
        position = static_cast<TrackCamera*>(camera)->m_vInterpolatedPosition;
        break;
    default:
        position = camera->GetPosition();
        break;
    }
    return true;
}

void CameraParticleSystem::PrepareForRendering(const KoFloatInVec&)
{
    // The particles only ever show: where nobody reads the drawing they stay.
    KoVector3 camera;
    // CameraPosition comes last because it fills in the position used below. After skipped frames
    // m_vOldCamPos is still the old one, so the next Move takes in the whole distance covered
    // meanwhile.
    if (!m_bInitialised || !m_bActive || !GXDrawsRead() || !CameraPosition(m_uView, camera))
        return;
    Move(camera, GameTime::ms_fActualLastFrameTime, GameTime::IsPaused());
}

void CameraParticleSystem::Render()
{
    if (!m_bInitialised || !m_bActive || m_pTexture == nullptr)
        return;
    KoMatrix44 world;
    // The buffer holds offsets, so the translation must use the camera position they were computed
    // for rather than a newer one, or the cloud would slide in the world.
    world.SetToTranslation(m_vOldCamPos);
    g_hwCamera.SetWorldMatrix(world);
    m_pRenderer->Render(m_fGlobalAlpha);
}
