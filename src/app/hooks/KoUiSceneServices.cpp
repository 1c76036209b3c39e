#include "app/hooks/KoUiSceneServices.h"

#include "resources/formats/ChunkHeader.h"
#include "ui/objects/CParticleSystemObject.h"
#include "ui/objects/UiParticleEmitter.h"
#include "ui/scenes/CSceneEntry.h"

void KoUiSceneServices::SceneCreated(CSceneEntry& scene)
{
    for (uint32_t i = 0; i < *scene.m_pNumObjects; ++i) {
        CObjectEntry* object = scene.m_prgObjects[i].pObject;
        if (object == nullptr || object->m_pobject_header->type != ChunkId("PART"))
            continue;
        auto* system = static_cast<CParticleSystemObject*>(object);
        if (system->m_pEmitter == nullptr) {
            const int32_t capacity = system->m_pParticleObjectData->max_particles;
            system->m_pEmitter = new UiParticleEmitter(capacity > 0 ? static_cast<uint32_t>(capacity) : 0u);
        }
    }
}
