/*
 * Reads a light's colour and intensity through Channel, which takes each value from the instance's
 * animated floats or from the light's own stored words.
 */
#include "engine/light/KoLightData.h"

#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

namespace {

float Channel(const KoLightData& light, uint32_t id, const KoRenderInstance* instance)
{
    if (instance == nullptr)
        return light.m_animatedData.GetValue(id, nullptr, 0);
    // With a mask of 2 only red is animated: if its word holds 5, the result is
    // m_pFloatAnimData[5], provided the tree has more than five float streams.
    return light.m_animatedData.GetValue(id, instance->m_pFloatAnimData, instance->m_pTree->m_uNoFloatStreams);
}

} // namespace

KoVector4 KoLightData::GetColour(const KoRenderInstance* instance) const
{
    if (m_pTexture)
        return KoVector4(1.0f);
    return KoVector4(Channel(*this, kRed, instance), Channel(*this, kGreen, instance), Channel(*this, kBlue, instance),
                     0.0f);
}

float KoLightData::GetIntensity(const KoRenderInstance* instance) const { return Channel(*this, kIntensity, instance); }

void KoLightData::SetShadowColour(const KoVector3& colour)
{
    m_ShadowColour.Set(KoVector4(colour.x, colour.y, colour.z, 0.0f));
}
