/*
 * Decides for each offered draw whether it is queued for a later pass and whether the caller still
 * draws it now. True leaves the draw to the caller; false means the collector has taken or dropped
 * it. Alpha and refraction collectors take what they queue, while the bloom collector queues a
 * primitive and still returns true, since its pass comes on top of the normal one.
 */
#include "engine/tree/KoPrimCollector.h"

#include "engine/material/KoRenderPrimitive.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/particles/KoEmitterInstance.h"

bool KoAlphaPrimCollector::AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world)
{
    // Layer 100 goes to the early list, 101 to the late one, and 180 stays with the caller.
    if ((primitive->m_uPrimFlags & KoRenderPrimitive::kFlagTransparent) == 0 ||
        primitive->m_layer >= kFirstUncollectedLayer)
        return true;
    (primitive->m_layer <= kLastEarlyLayer ? m_EarlyRenderList : m_RenderList).Add(primitive, world);
    return false;
}

bool KoAlphaPrimCollector::AcceptPrimitive(KoEmitterInstance* const emitter, const KoMatrix44* const world)
{
    const KoEmitterData& data = *emitter->m_pFileEmitter;
    // As an unsigned number a negative layer would be huge, and so left to the caller.
    const auto layer = static_cast<uint32_t>(data.m_layer);
    if (!data.m_pMaterial || (data.m_flags & KoEmitterInstance::kFlagRefraction) != 0 ||
        layer >= kFirstUncollectedLayer)
        return true;
    (layer <= kLastEarlyLayer ? m_EarlyRenderList : m_RenderList).Add(emitter, world);
    return false;
}

bool KoAlphaPrimCollector::AcceptCallback(KoRenderCallback& callback, const KoMatrix44* const world)
{
    // A callback without a function or an object is dropped: it is not queued, yet the answer is
    // still false.
    if (callback.m_pCallback != nullptr && callback.m_pCallbackObject != nullptr)
        AddCallback(callback, world);
    return false;
}

bool KoBloomPrimCollector::AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world)
{
    if (primitive->m_pBloomStrippedIndexedDisplayList)
        AddPrimitive(primitive, world);
    return true;
}

bool KoRefractionPrimCollector::AcceptPrimitive(KoRenderPrimitive* const primitive, const KoMatrix44* const world)
{
    if ((primitive->m_uPrimFlags & kRefractive) == 0)
        return true;
    AddPrimitive(primitive, world);
    return false;
}

bool KoRefractionPrimCollector::AcceptPrimitive(KoEmitterInstance* const emitter, const KoMatrix44* const world)
{
    if ((emitter->m_pFileEmitter->m_flags & KoEmitterInstance::kFlagRefraction) == 0)
        return true;
    AddPrimitive(emitter, world);
    return false;
}
