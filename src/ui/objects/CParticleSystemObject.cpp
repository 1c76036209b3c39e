#include "ui/objects/CParticleSystemObject.h"

#include "ui/objects/CGroupObject.h"

CParticleSystemObject::CParticleSystemObject(const Viff::Object::TableEntry* entry)
    : CKeyedObject(entry), m_pParticleObjectData(reinterpret_cast<Viff::Object::ParticleObject*>(entry->index.get()))
{
    Viff::Object::ParticleObject& data = *m_pParticleObjectData;
    m_pLoadSet = DefinitionSet();
    BindKeyFrames(data.keyframe_hash, data.keyframe_ptr, sizeof(Viff::KeyFrame::ParticleKeyFrameData));
    BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
    ResetObject(true);
    AddToActiveList();
}

void CParticleSystemObject::FixupPointers()
{
    if (m_pParticleObjectData->pointerarea_hash != 0)
        BindPointerArea(m_pParticleObjectData->pointerarea_hash, m_pParticleObjectData->pointerarea_ptr);
}

void CParticleSystemObject::Update()
{
    if (m_pEmitter == nullptr)
        return;
    if (m_bIsPlayingAnimation)
        UpdateAnimation();
    const Viff::KeyFrame::ParticleKeyFrameData& k = m_ParticleKeyFrameState;
    m_fAngularVelocity = (k.endrot - k.startrot) / static_cast<float>(int32_t{k.particle_lifetime});
}

bool CParticleSystemObject::Render()
{
    return (m_pParentPtr == nullptr || m_pParentPtr->m_bIsVisible) && m_bIsVisible && m_bIsOn != 0;
}
