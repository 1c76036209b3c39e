#pragma once

#include <cstdint>

#include "ui/objects/CKeyedObject.h"

class UiParticleEmitter;
class WiiTextureEntry;

namespace Viff::Object {

struct ParticleObject {
    BEU32 texture_hash; // the particles' texture
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 scissor_hash;
    BEArenaPtr<WiiTextureEntry> texture_ptr; // run time
    BEU32 keyframe_ptr;                      // run time
    BEU32 pointerarea_ptr;
    BEArenaPtr<CScissorObject> scissor_ptr; // run time
    BEI32 max_particles;                    // the emitter's capacity
    BEI32 blend_type;
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
static_assert(sizeof(ParticleObject) == 52);

} // namespace Viff::Object

// A particle system ("PART"): its key frames carry emission settings for an
// emitter that game code may attach, which it then owns, steps each logic
// step and draws in its layer with its texture, blend and scissor. It stays
// on the active list from its creation to its destruction; the UI runtime
// attaches no emitter, and without one it draws nothing.
class CParticleSystemObject : public CKeyedObject<Viff::KeyFrame::ParticleKeyFrameData> {
public:
    explicit CParticleSystemObject(const Viff::Object::TableEntry* entry);
    ~CParticleSystemObject() override;
    CParticleSystemObject(const CParticleSystemObject&) = delete;
    CParticleSystemObject& operator=(const CParticleSystemObject&) = delete;

    void Update() override;
    bool Render() override;
    void RemoveFromActiveList() override {}
    const void* GetData() const override { return m_pParticleObjectData; }
    int GetLayer() const override { return m_pParticleObjectData->layer; }
    void StoreLayer(int layer) override { m_pParticleObjectData->layer = layer; }
    uint32_t GetObjectSize() override { return ObjectBufferSize<CParticleSystemObject>(); }
    void FixupPointers() override;

    Viff::KeyFrame::ParticleKeyFrameData m_ParticleKeyFrameState{};
    Viff::Object::ParticleObject* m_pParticleObjectData;
    float m_fAngularVelocity = 0.0f;
    UiParticleEmitter* m_pEmitter = nullptr; // owned once attached

protected:
    Viff::KeyFrame::ParticleKeyFrameData& KeyState() override { return m_ParticleKeyFrameState; }
};
