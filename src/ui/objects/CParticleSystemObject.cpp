/*
 * Runs a key-framed particle object: the constructor binds its key frames and puts it on the
 * active list, and FixupPointers resolves its scissor and texture. Update advances the key state
 * before it steps the emitter, and Render hands that same state to the renderer. No emitter is
 * created here, but the destructor deletes the attached one.
 */
#include "ui/objects/CParticleSystemObject.h"

#include "ui/objects/CGroupObject.h"
#include "ui/objects/UiParticleEmitter.h"
#include "ui/scenes/CSceneEntry.h"
#include "ui/viff/ViffLoadSet.h"
#include "ui/viff/ViffRenderer.h"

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

CParticleSystemObject::~CParticleSystemObject() { delete m_pEmitter; }

void CParticleSystemObject::FixupPointers()
{
    Viff::Object::ParticleObject& data = *m_pParticleObjectData;
    if (data.pointerarea_hash != 0)
        BindPointerArea(data.pointerarea_hash, data.pointerarea_ptr);
    if (data.scissor_hash != 0)
        m_pScissorObject = BindScissor(data.scissor_hash, data.scissor_ptr);
    // Looked up afresh on each call; with no load set the pointer becomes null.
    data.texture_ptr = m_pLoadSet != nullptr ? m_pLoadSet->m_TextureManager.GetTexture(data.texture_hash) : nullptr;
}

void CParticleSystemObject::Update()
{
    if (m_pEmitter == nullptr)
        return;
    if (m_bIsPlayingAnimation)
        UpdateAnimation();
    const Viff::KeyFrame::ParticleKeyFrameData& k = m_ParticleKeyFrameState;
    // Rotation per unit of lifetime: from 0 to 90 over a lifetime of 30 gives 3.
    m_fAngularVelocity = (k.endrot - k.startrot) / static_cast<float>(int32_t{k.particle_lifetime});
    // A paused scene holds back the emitter alone; the key animation above has already advanced.
    if (m_pScene == nullptr || !m_pScene->m_bIsPaused)
        m_pEmitter->Step(*this);
}

bool CParticleSystemObject::Render()
{
    const bool shown = (m_pParentPtr == nullptr || m_pParentPtr->m_bIsVisible) && m_bIsVisible && m_bIsOn != 0;
    if (shown && m_pEmitter != nullptr)
        ViffRenderer::RenderKeyframeParticles(m_ParticleKeyFrameState, m_pParentPtr, this);
    // Reports visibility, so it is true even with no emitter to draw.
    return shown;
}
