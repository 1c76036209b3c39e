#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ForestFixtures.h"
#include "RenderStateFixture.h"
#include "engine/camera/KoFreeCam.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/particles/KoEmitterInstance.h"

// A reset chip, a ring of 3000 records, the particle generator from its
// start, particle frame 0, a free camera at the origin looking down -z as
// the current camera, and the particle forest loaded.
class ParticleTest : public RenderStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    KoRenderTree* Tree() const;
    // The tree's emitter record, fixed up: tests set what they need on it
    // before they make instances.
    KoEmitterData& Data() const;
    InstancePtr MakeFx() const;
    static KoEmitterInstance& EmitterOf(const KoRenderInstance& instance) { return *instance.m_ppEmitterInstances[0]; }
    // One update of the instance's emitters, then the next particle frame.
    static void Step(KoRenderInstance& instance, float dt);
    // The emitter's particles in ring order.
    static std::vector<KoParticle*> Particles(const KoEmitterInstance& emitter);

    static std::unique_ptr<KoFreeCam> s_camera;
    std::unique_ptr<LoadedForest> m_forest;
};
