#pragma once

#include <cstdint>
#include <vector>

class CParticleSystemObject;
class CSceneEntry;

// The particles of a UI particle system. Each logic step they are born in
// the object's key-frame box at the rate its particle key frame gives
// (particles a second), each with a velocity between the key's least and
// greatest (tool pixels a step, times its speed), then fall by its gravity,
// slow by its drag (the share of the velocity lost a step), grow from its
// start size to its end size (tool pixels) over their lifetime (steps),
// turn at the object's angular velocity from the key's start rotation and
// fade out over their last decay steps. The renderer draws them in the
// object's layer (ViffRenderer::RenderKeyframeParticles). The UI runtime
// attaches none: game code hands an emitter to the particle systems it
// wants to see, and the object steps and draws it from then on.
class UiParticleEmitter {
public:
    struct Particle {
        float x, y;   // tool pixels
        float vx, vy; // tool pixels a step
        float rotation;
        int32_t age, life; // steps
    };

    // At most `capacity` live particles (the object's `max_particles`).
    explicit UiParticleEmitter(uint32_t capacity);

    // Gives each particle system the scene lists that has no emitter one of
    // its own capacity: what game code that wants a scene's particles does.
    static void AttachToEach(CSceneEntry& scene);

    void Step(const CParticleSystemObject& object);
    const std::vector<Particle>& Particles() const { return m_particles; }

    // Capacities beyond this are held to it.
    static constexpr uint32_t kMaxCapacity = 512;

private:
    // The emitter's own sequence in [0, 1): the game's random numbers are
    // left alone, and a picture of the front end repeats exactly.
    float NextRandom();

    std::vector<Particle> m_particles;
    uint32_t m_uCapacity;
    float m_fOwed = 0.0f; // particles due but not yet born
    uint32_t m_uState = 0x2545F491u;
};
