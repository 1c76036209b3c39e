/*
 * Keeps the light groups in a singly linked list and tracks which one is current. AddLightGroup
 * looks a name up before it creates a group, so asking twice gives the same one. RemoveLightGroup
 * deletes what it unlinks, so pointers to such a group held elsewhere dangle afterwards. The
 * current group may be null, which GetAmbientColour allows for.
 */
#include "engine/light/KoLightManager.h"

#include <new>

#include "engine/light/KoLightData.h"

KoLightGroup* KoLightManager::ms_pGroupList = nullptr;
KoLightGroup* KoLightManager::ms_pCurrentLightGroup = nullptr;
KoSHSample* KoLightManager::ms_pPCRT_SHSample = nullptr;
float KoLightManager::ms_fPCRT_ParticleBrightness = 1.0f;
bool KoLightManager::ms_bPCRT_SH_Enabled = false;
const KoVector4 KoLightManager::ms_dark(0.2f, 0.2f, 0.2f, 1.0f);
const KoVector4 KoLightManager::ms_noShadowDown(0.0f, 0.996f, 0.087f, 0.0f);
const KoVector4 KoLightManager::ms_noShadowUp(0.996f, 0.0f, 0.087f, 0.0f);

void KoLightManager::Initialise()
{
    // If there is no memory for the default group, the current group is left null.
    ms_pCurrentLightGroup = AddLightGroup(kDefaultGroup);
    ms_fPCRT_ParticleBrightness = 1.0f;
}

KoLightGroup* KoLightManager::AddLightGroup(unsigned int uHashedName)
{
    if (KoLightGroup* group = GetLightGroup(uHashedName); group != nullptr)
        return group;
    auto* group = new (std::nothrow) KoLightGroup(uHashedName);
    if (group == nullptr)
        return nullptr;
    group->m_pNext = ms_pGroupList;
    ms_pGroupList = group;
    return group;
}

KoLightGroup* KoLightManager::GetLightGroup(unsigned int uHashedName)
{
    for (KoLightGroup* group = ms_pGroupList; group != nullptr; group = group->m_pNext)
        if (group->m_uHashedName == uHashedName)
            return group;
    return nullptr;
}

void KoLightManager::RemoveLightGroup(unsigned int uHashedName)
{
    bool currentRemoved = false;
    // link points at the pointer that leads to the group, either the list head or a predecessor's
    // m_pNext, so removing the first group needs no special case.
    for (KoLightGroup** link = &ms_pGroupList; *link != nullptr;) {
        KoLightGroup* group = *link;
        if (group->m_uHashedName != uHashedName) {
            link = &group->m_pNext;
            continue;
        }
        // The group is still linked and whole here, so the callback can read it.
        if (ms_pOnGroupRemoved != nullptr)
            ms_pOnGroupRemoved(group);
        *link = group->m_pNext;
        currentRemoved = currentRemoved || group == ms_pCurrentLightGroup;
        delete group;
    }
    // Chosen only after the loop, since the head seen during it could itself be a group about to
    // be deleted.
    if (currentRemoved)
        ms_pCurrentLightGroup = ms_pGroupList;
}

void KoLightManager::RemoveMyLights(const KoRenderInstance* pRemove)
{
    // Groups hold raw pointers to the instance and its matrices, so this has to happen before an
    // instance is freed.
    for (KoLightGroup* group = ms_pGroupList; group != nullptr; group = group->m_pNext)
        group->RemoveLights(pRemove);
}

const KoVector4& KoLightManager::GetAmbientColour()
{
    static KoVector4 s_colour;
    const KoLightGroup* group = ms_pCurrentLightGroup;
    if (group == nullptr || group->m_AmbientLight.m_pLight == nullptr) {
        s_colour = KoVector4(0.0f, 0.0f, 0.0f, 1.0f);
        return s_colour;
    }
    const KoRenderLightInstance& ambient = group->m_AmbientLight;
    // The product is not clamped: red 0.5 at intensity 3 gives 1.5. For an untextured light w
    // comes out as 0, because GetColour sets it so, unlike the 1 returned without an ambient
    // light.
    s_colour = ambient.m_pLight->GetColour(ambient.m_pInstance) *
               KoVector4(ambient.m_pLight->GetIntensity(ambient.m_pInstance));
    return s_colour;
}
