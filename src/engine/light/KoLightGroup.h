#pragma once

#include <cstdint>

#include "engine/light/KoPlatformLightGroupData.h"

class KoMatrix44;
class KoRenderInstance;
struct KoLightData;

// One light of a placed instance: the light, the world matrix of its branch
// in the instance, and the instance.
struct KoRenderLightInstance {
    KoLightData* m_pLight = nullptr;
    KoMatrix44* m_pLightMatrix = nullptr;
    KoRenderInstance* m_pInstance = nullptr;
};

// The lights rendering uses while the group is current: an ambient light and
// up to 64 others, a shadow light (if any) always first.
class KoLightGroup {
public:
    static constexpr uint32_t kMaxLights = 64;

    explicit KoLightGroup(uint32_t hashedName) : m_uHashedName(hashedName) {}

    // The lights of the instance's tree, in table order.
    void AddLights(KoRenderInstance* pAdd);
    // The other group's ambient light and lights, their matrices taken anew
    // from their instances.
    void AddLightsFromGroup(KoLightGroup* pAdd);
    // Everything `instance` added; the rest keep their order.
    void RemoveLights(const KoRenderInstance* instance);

    bool HasShadowLight() const { return m_bHasShadowLight; }
    // Meaningful only with HasShadowLight.
    const KoRenderLightInstance* GetShadowLight() const { return &m_Lights[0]; }

    uint32_t m_uHashedName;
    uint32_t m_uNumLights = 0;
    KoRenderLightInstance m_AmbientLight; // no matrix
    KoRenderLightInstance m_Lights[kMaxLights];
    KoLightGroup* m_pNext = nullptr;
    KoPlatformLightGroupData m_platformData;
    bool m_bHasShadowLight = false;

private:
    // An ambient light replaces the group's; others beyond 64 are dropped; a
    // shadow light goes first, moving the others up.
    void Add(KoLightData* light, KoRenderInstance* instance);
};
