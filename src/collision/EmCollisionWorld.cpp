#include "collision/EmCollisionWorld.h"

#include <initializer_list>

#include "collision/EmCollisionCache.h"
#include "collision/EmCollisionObject.h"
#include "collision/EmSAPObject.h"

EmCollisionWorld* g_pCollisionWorld = nullptr;

namespace {

uint32_t SAPType(const EmSAPObject* o)
{
    return o != nullptr ? o->m_uSAPType : 0;
}

} // namespace

void EmCollisionWorldSAPAddPairs::AddPair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    const uint32_t typeA = SAPType(a);
    const uint32_t typeB = SAPType(b);
    const bool rayA = (typeA & EmSAPObject::kSAPRayLike) != 0;
    const bool rayB = (typeB & EmSAPObject::kSAPRayLike) != 0;
    if (!rayA && !rayB) {
        const uint32_t both = typeA & typeB;
        if ((both & EmSAPObject::kSAPCollisionObject) != 0 && (both & EmSAPObject::kSAPNoPairWithSameKind) == 0)
            EmCollisionSAPPairAddInterface::AddPair(idA, idB, a, b);
    } else if (rayA != rayB) {
        EmSAPObject* ray = rayA ? a : b;
        ray->GetPairManager()->AddPair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), a, b, nullptr);
    }
}

void EmCollisionWorldSAPAddPairs::RemovePair(uint32_t idA, uint32_t idB, EmSAPObject* a, EmSAPObject* b)
{
    EmCollisionSAPPairAddInterface::RemovePair(idA, idB, a, b);
    for (EmSAPObject* o : {a, b})
        if ((SAPType(o) & EmSAPObject::kSAPRayLike) != 0)
            o->GetPairManager()->RemovePair(static_cast<uint16_t>(idA), static_cast<uint16_t>(idB), nullptr);
}

EmCollisionWorld::EmCollisionWorld()
{
    EmCollisionCache::CreateCache();
    m_pCollisionObjects.Reserve(kReservedObjects);
    m_pUserCollisionObjects.Reserve(kReservedUserObjects);
    m_pRayCastPairs.GrowTo(kReservedRayCastPairs);
    m_pSweepAndPrune = new EmCollisionSweepAndPrune(&m_pairInterface);
}

EmCollisionWorld::~EmCollisionWorld()
{
    for (uint32_t i = 0; i < m_pCollisionObjects.Size(); ++i) {
        m_pCollisionObjects[i]->m_pWorld = nullptr;
        m_pCollisionObjects[i]->m_uSAPHandle = EmCollisionObject::kNoSAPHandle;
    }
    delete m_pSweepAndPrune;
}

void EmCollisionWorld::Add(EmCollisionObject* o)
{
    m_pCollisionObjects.Push(o);
    o->m_pWorld = this;
    o->UpdateSAPVisibility(false);
}

void EmCollisionWorld::Remove(EmCollisionObject* o)
{
    const uint32_t i = m_pCollisionObjects.IndexOf(o);
    if (i == m_pCollisionObjects.Size())
        return;
    m_pCollisionObjects.RemoveAt(i);
    o->UpdateSAPVisibility(false);
    o->m_pWorld = nullptr;
}
