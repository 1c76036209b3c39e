#pragma once

#include <algorithm>
#include <vector>

#include "engine/light/KoLightGroup.h"
#include "engine/light/KoLightManager.h"

// The light manager as a test found it: the groups added while the scope
// lived are removed and the current group is put back.
class LightGroupsScope {
public:
    LightGroupsScope() : m_current(KoLightManager::GetCurrentLightGroup())
    {
        for (KoLightGroup* group = KoLightManager::ms_pGroupList; group != nullptr; group = group->m_pNext)
            m_before.push_back(group);
    }
    ~LightGroupsScope()
    {
        for (KoLightGroup* added = FirstAdded(); added != nullptr; added = FirstAdded())
            KoLightManager::RemoveLightGroup(added->m_uHashedName);
        KoLightManager::SetCurrentLightGroup(m_current);
    }
    LightGroupsScope(const LightGroupsScope&) = delete;
    LightGroupsScope& operator=(const LightGroupsScope&) = delete;

private:
    KoLightGroup* FirstAdded() const
    {
        for (KoLightGroup* group = KoLightManager::ms_pGroupList; group != nullptr; group = group->m_pNext)
            if (std::find(m_before.begin(), m_before.end(), group) == m_before.end())
                return group;
        return nullptr;
    }

    KoLightGroup* m_current;
    std::vector<KoLightGroup*> m_before;
};
