/*
 * Builds and tears down the setting the particle tests run in: temporary memory, lights, particle
 * storage, a camera and a loaded forest, made anew for each test. The random generator and the
 * frame counter restart from fixed values, so that results can be repeated. Instances made from
 * the forest must be gone before TearDown releases it.
 */
#include "ParticleFixture.h"

#include "engine/camera/KoCameraHooks.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoTempAlloc.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

// Static so that the camera hook, a lambda without captures, can reach it.
std::unique_ptr<KoFreeCam> ParticleTest::s_camera;

void ParticleTest::SetUp()
{
    RenderStateTest::SetUp();
    KoTempAllocInit(64 * 1024, 64 * 1024);
    KoLightManager::Initialise();
    ASSERT_TRUE(KoEmitterInstance::Init(3000));
    KoParticleRandom::Seed(KoParticleRandom::kInitialState);
    KoGlobalRenderState::ms_iParticleUpdateFrame = 0;
    s_camera = std::make_unique<KoFreeCam>();
    s_camera->Update(0);
    s_camera->SetHardwareCamera();
    KoCameraHooks hooks;
    hooks.getCurrentCamera = [] { return static_cast<KoCamera*>(s_camera.get()); };
    SetCameraHooks(hooks);
    m_forest = std::make_unique<LoadedForest>(model::BuildForest(ParticleForest()));
    ASSERT_NE(m_forest->forest, nullptr);
}

void ParticleTest::TearDown()
{
    m_forest.reset();
    // The hook is removed before the camera it returns.
    SetCameraHooks({});
    s_camera.reset();
}

KoRenderTree* ParticleTest::Tree() const { return m_forest->forest->GetTree(Hash("fx")); }

// The data belongs to the forest and is shared by the instances made from it; edits end with the
// test, as SetUp loads a new forest.
KoEmitterData& ParticleTest::Data() const { return *Tree()->m_ppEmitters.get()[0]; }

InstancePtr ParticleTest::MakeFx() const { return InstancePtr(Tree()->CreateInstance(0, false)); }

void ParticleTest::Step(KoRenderInstance& instance, float dt)
{
    instance.StaticUpdate(dt);
    ++KoGlobalRenderState::ms_iParticleUpdateFrame;
}

std::vector<KoParticle*> ParticleTest::Particles(const KoEmitterInstance& emitter)
{
    std::vector<KoParticle*> particles;
    // The particles may run over the end of the ring: with 3000 slots, offset 2998 and four
    // particles, the slots are 2998, 2999, 0 and 1.
    for (uint32_t i = 0; i < emitter.m_uNumParticles; ++i)
        particles.push_back(&KoEmitterInstance::Slot(
            (static_cast<uint32_t>(emitter.m_myBufferOffset) + i) % static_cast<uint32_t>(KoEmitterInstance::ms_ringBufferSize)));
    return particles;
}
