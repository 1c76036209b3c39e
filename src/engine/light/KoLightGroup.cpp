/*
 * Collects the lights of placed instances into a group. Additions all pass through Add, which puts
 * a light in the ambient slot, at the front or at the end of the array. The array stays packed,
 * with its first m_uNumLights entries in use. Entries point at the instance and its matrices, so
 * RemoveLights has to run before the instance is freed.
 */
#include "engine/light/KoLightGroup.h"

#include "engine/light/KoLightData.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

void KoLightGroup::Add(KoLightData* light, KoRenderInstance* instance)
{
    if (light->m_type == SLT_Ambient) {
        m_AmbientLight.m_pLight = light;
        m_AmbientLight.m_pInstance = instance;
        return;
    }
    if (m_uNumLights == kMaxLights)
        return;
    uint32_t at = m_uNumLights;
    if (light->m_uIsShadowLight != 0) {
        // Copies from the top down so that no entry is overwritten before it has moved. The check
        // for a full group above keeps the highest index written at 63.
        for (uint32_t i = m_uNumLights; i > 0; --i)
            m_Lights[i] = m_Lights[i - 1];
        m_bHasShadowLight = true;
        at = 0;
    }
    m_Lights[at] = {light, &instance->m_pWorldMatrices[light->m_uBranchIndex], instance};
    ++m_uNumLights;
}

void KoLightGroup::AddLights(KoRenderInstance* pAdd)
{
    const KoRenderTree& tree = *pAdd->m_pTree;
    for (uint32_t i = 0; i < tree.m_uNumLights; ++i)
        Add(tree.m_ppLights.get()[i], pAdd);
}

void KoLightGroup::AddLightsFromGroup(KoLightGroup* pAdd)
{
    if (pAdd->m_AmbientLight.m_pLight != nullptr)
        Add(pAdd->m_AmbientLight.m_pLight, pAdd->m_AmbientLight.m_pInstance);
    for (uint32_t i = 0; i < pAdd->m_uNumLights; ++i)
        Add(pAdd->m_Lights[i].m_pLight, pAdd->m_Lights[i].m_pInstance);
}

void KoLightGroup::RemoveLights(const KoRenderInstance* instance)
{
    if (m_AmbientLight.m_pInstance == instance)
        m_AmbientLight = {};
    for (uint32_t i = 0; i < m_uNumLights;) {
        if (m_Lights[i].m_pInstance != instance) {
            ++i;
            continue;
        }
        // Closes the gap in order. i is not advanced, because the next light now sits at the same
        // index and has yet to be checked.
        for (uint32_t j = i + 1; j < m_uNumLights; ++j)
            m_Lights[j - 1] = m_Lights[j];
        --m_uNumLights;
        m_Lights[m_uNumLights] = {};
        if (i == 0)
            m_bHasShadowLight = false;
    }
}
