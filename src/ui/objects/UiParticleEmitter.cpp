/*
 * Advances the particles of a UI particle system one logic step at a time. Step moves and ages the
 * live ones, removes the expired, then adds new ones at random points of the object's transformed
 * box. Births are carried as a fraction from step to step, and a private generator supplies the
 * randomness, so the same inputs repeat the same particles.
 */
#include "ui/objects/UiParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "framework/GameTime.h"
#include "resources/formats/ChunkHeader.h"
#include "ui/objects/CParticleSystemObject.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/viff/ViffRenderer.h"

UiParticleEmitter::UiParticleEmitter(uint32_t capacity) : m_uCapacity(std::min(capacity, kMaxCapacity))
{
    // Step never exceeds this capacity, so adding particles there does not reallocate.
    m_particles.reserve(m_uCapacity);
}

void UiParticleEmitter::AttachToEach(CSceneEntry& scene)
{
    for (uint32_t i = 0; i < *scene.m_pNumObjects; ++i) {
        CObjectEntry* object = scene.m_prgObjects[i].pObject;
        if (object == nullptr || object->m_pobject_header->type != ChunkId("PART"))
            continue;
        auto* system = static_cast<CParticleSystemObject*>(object);
        // An emitter already attached is kept, so calling this again replaces nothing.
        if (system->m_pEmitter == nullptr) {
            const int32_t capacity = system->m_pParticleObjectData->max_particles;
            // A negative maximum becomes 0 before the cast; unsigned, it would turn into a huge
            // number and be held to kMaxCapacity.
            system->m_pEmitter = new UiParticleEmitter(capacity > 0 ? static_cast<uint32_t>(capacity) : 0u);
        }
    }
}

float UiParticleEmitter::NextRandom()
{
    // xorshift32
    m_uState ^= m_uState << 13;
    m_uState ^= m_uState >> 17;
    m_uState ^= m_uState << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216, still
    // below 1.
    return static_cast<float>(m_uState >> 8) / 16777216.0f;
}

void UiParticleEmitter::Step(const CParticleSystemObject& object)
{
    const Viff::KeyFrame::ParticleKeyFrameData& key = object.m_ParticleKeyFrameState;
    const float drag = 1.0f - key.particle_drag;
    for (Particle& p : m_particles) {
        // Gravity goes in before drag: from rest, gravity 1 and drag 0.25 give a speed of 0.75,
        // and the particle moves by that in the same step.
        p.vy += key.particle_gravity;
        p.vx *= drag;
        p.vy *= drag;
        p.x += p.vx;
        p.y += p.vy;
        p.rotation += object.m_fAngularVelocity;
        ++p.age;
    }
    // Removing the expired before the births frees their room for this step's new particles.
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.life; });

    const int32_t life = key.particle_lifetime;
    // Live particles have already moved by now, so they finish their lives when births stop.
    // Clearing the debt prevents a leftover birth later.
    if (object.m_pScene == nullptr || life <= 0) {
        m_fOwed = 0.0f;
        return;
    }
    // At 45 a second and a step of 1/60 second, 0.75 is added each time, so four steps bear 0, 1,
    // 1 and 1 particles.
    m_fOwed += static_cast<float>(uint32_t{key.particle_per_sec}) * GameTime::GetBaseLogicTime().GetAsFloat();
    const float whole = std::floor(m_fOwed);
    m_fOwed -= whole;
    // Those due beyond the room left are dropped, not owed.
    const auto room = static_cast<float>(m_uCapacity - m_particles.size());
    const auto born = static_cast<uint32_t>(whole < room ? whole : room);
    VrnVector4 box[4];
    const Viff::Object::ParticleObject& data = *object.m_pParticleObjectData;
    ViffRenderer::TransformedBox(box, key, key.scale_x, key.scale_y, object.m_pKeyFrameEntry, data.anchor_x,
                                 data.anchor_y, *object.m_pScene, object.m_pParentPtr);
    for (uint32_t i = 0; i < born; ++i) {
        // A point of the box: along its top edge, then down its left one.
        const float u = NextRandom(), v = NextRandom();
        Particle p;
        // Corner 0 plus shares of the edges towards corners 1 and 3 stays inside the box even when
        // it is rotated.
        p.x = box[0].x + u * (box[1].x - box[0].x) + v * (box[3].x - box[0].x);
        p.y = box[0].y + u * (box[1].y - box[0].y) + v * (box[3].y - box[0].y);
        p.vx = (key.particle_minvel_x + NextRandom() * (key.particle_maxvel_x - key.particle_minvel_x)) *
               key.particle_speed;
        p.vy = (key.particle_minvel_y + NextRandom() * (key.particle_maxvel_y - key.particle_minvel_y)) *
               key.particle_speed;
        p.rotation = key.startrot;
        p.age = 0;
        p.life = life;
        m_particles.push_back(p);
    }
}
