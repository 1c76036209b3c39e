#pragma once

#include <cstdint>

#include "ui/objects/CKeyedObject.h"

class KoEmitterInstance;

namespace Viff::Object {

struct ParticleObject {
    BEU32 texture_hash; // not read
    BEU32 keyframe_hash;
    BEU32 pointerarea_hash;
    BEU32 scissor_hash; // not read
    BEU32 texture_ptr;  // not written
    BEU32 keyframe_ptr; // run time
    BEU32 pointerarea_ptr;
    BEU32 scissor_ptr; // not written
    BEI32 max_particles;
    BEI32 blend_type;
    BEI32 layer;
    BEFloat anchor_x;
    BEFloat anchor_y;
};
static_assert(sizeof(ParticleObject) == 52);

} // namespace Viff::Object

// A particle system ("PART"): its key frames carry emission settings for an
// emitter that game code may attach. It stays on the active list from its
// creation to its destruction; the UI runtime attaches no emitter and draws
// nothing for it.
class CParticleSystemObject : public CKeyedObject<Viff::KeyFrame::ParticleKeyFrameData> {
public:
    explicit CParticleSystemObject(const Viff::Object::TableEntry* entry);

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
    KoEmitterInstance* m_pEmitter = nullptr;

protected:
    Viff::KeyFrame::ParticleKeyFrameData& KeyState() override { return m_ParticleKeyFrameState; }
};
