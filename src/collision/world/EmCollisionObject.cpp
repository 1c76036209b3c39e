/*
 * Keeps a collision volume's shape, transform, cached bounds and broad-phase entry in step. The
 * bounds live in the collision cache, in the slot named by the effective shape; SetWorldTransform
 * refreshes them, and UpdateSAPVisibility registers that same box with the broad phase. Unique ids
 * come from one pool shared by all objects, taken on construction and given back on destruction.
 */
#include "collision/world/EmCollisionObject.h"

#include <bitset>

#include "collision/world/CollisionAabb.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/world/EmCollisionSweepAndPrune.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/Assert.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// Contact results are keyed by object ids, so two live objects must never
// share one. Ids are handed out in counter order, skipping those still in
// use once the counter has wrapped.
class UniqueIds {
public:
    uint16_t Take()
    {
        // The search below ends only if some id is free; with all 65536 taken it would spin
        // forever.
        const bool idLeft = m_uLive < kIds;
        KART_ASSERT(idLeft);
        if (!idLeft)
            return m_uNext++;
        // The 16-bit counter wraps from 65535 to 0, so ids of long-lived objects come round again:
        // with 0 and 1 still live, the next id is 2.
        while (m_inUse.test(m_uNext))
            ++m_uNext;
        const uint16_t id = m_uNext++;
        m_inUse.set(id);
        ++m_uLive;
        return id;
    }
    void Give(uint16_t id)
    {
        // Only an id still marked lowers the count, so giving one back twice cannot make it wrap
        // below zero.
        if (m_inUse.test(id)) {
            m_inUse.reset(id);
            --m_uLive;
        }
    }

private:
    static constexpr uint32_t kIds = 65536;
    std::bitset<kIds> m_inUse;
    uint32_t m_uLive = 0;
    uint16_t m_uNext = 0;
};

UniqueIds& Ids()
{
    // Built on first use, so objects constructed during static initialisation can already take
    // ids.
    static UniqueIds ids;
    return ids;
}

} // namespace

EmCollisionObject::EmCollisionObject(EmCollisionObjSetup* setup)
    : EmSAPObject(kSAPCollisionObject), m_uUniqueId(Ids().Take()), m_pSetupObj(setup), m_uiObjFlags(0)
{
    for (bool& active : m_bIsActivePerRacer)
        active = true;
    SetDebugRender(true);
    SetActiveState(kDefaultActiveState);
}

EmCollisionObject::~EmCollisionObject()
{
    // The world must not keep a pointer to a freed object.
    if (m_pWorld != nullptr)
        m_pWorld->Remove(this);
    delete m_pShape;
    // The id is given back after the world has let go, so no new object can receive it while this
    // one is still registered.
    Ids().Give(m_uUniqueId);
}

EmAABB* EmCollisionObject::GetCachedBox() const
{
    const EmCollShape* shape = GetEffectiveShape();
    if (shape == nullptr || !shape->HasAABBSlot())
        return nullptr;
    return &EmCollisionCache::ms_pInstance->GetAABB(shape->GetAABBIndex());
}

void EmCollisionObject::SetShape(EmCollShape* shape)
{
    delete m_pShape;
    m_pShape = shape;
    if (shape == nullptr)
        return;
    shape->m_pOwner = this;
    // Passing the stored transform again fills the new shape's cached box and moves any
    // broad-phase box, so OnSetShape runs with current bounds.
    SetWorldTransform(m_mWorldTransform, true);
    OnSetShape();
}

void EmCollisionObject::DeleteShape()
{
    delete m_pShape;
    m_pShape = nullptr;
}

void EmCollisionObject::SetWorldTransform(const KoMatrix44& m, bool update)
{
    // Stored even without a shape, so that a shape set later is placed here.
    m_mWorldTransform = m;
    EmAABB* box = GetCachedBox();
    if (box == nullptr)
        return;
    const EmCollShape* shape = GetEffectiveShape();
    shape->UpdateAABB(m_mWorldTransform, *box);
    if (!update)
        return;
    if (m_pWorld != nullptr && m_uSAPHandle != kNoSAPHandle)
        m_pWorld->GetSweepAndPrune().UpdateObject(*box, m_uSAPHandle);
    // Places the shape's local centre of mass in the world. The early returns above leave the
    // previous centre-of-mass transform standing.
    KoMatrix44 localCOM;
    localCOM.SetToTranslation(shape->m_vLocalCOM);
    m_mCOMTransform.SetMul(localCOM, m_mWorldTransform);
}

void EmCollisionObject::UpdateSAPVisibility(bool visible)
{
    if (m_pWorld == nullptr)
        return;
    // The handle doubles as the membership flag, so it must go back to kNoSAPHandle on removal, or
    // the object could not enter again.
    if (visible && m_uSAPHandle == kNoSAPHandle) {
        m_uSAPHandle = m_pWorld->GetSweepAndPrune().AddObject(GetCachedBox(), this);
    } else if (!visible && m_uSAPHandle != kNoSAPHandle) {
        m_pWorld->GetSweepAndPrune().RemoveObject(m_uSAPHandle);
        m_uSAPHandle = kNoSAPHandle;
    }
}

void EmCollisionObject::SetIsActivePerRacer(bool active, uint32_t racerIndex)
{
    if (racerIndex < kMaxRacers)
        m_bIsActivePerRacer[racerIndex] = active;
}

bool EmCollisionObject::GetIsActivePerRacer(uint32_t racerIndex) const
{
    return racerIndex < kMaxRacers && m_bIsActivePerRacer[racerIndex];
}

uint32_t EmCollisionObject::GetPhysObjectType() const
{
    return m_pSetupObj != nullptr ? m_pSetupObj->m_uPhysObjectType : 0;
}

uint32_t EmCollisionObject::GetPhysCollideTypes() const
{
    return m_pSetupObj != nullptr ? m_pSetupObj->m_uPhysCollideTypesFlag : 0;
}

uint32_t EmCollisionObject::GetPairObjectType() const
{
    // Without a record every bit is set, where GetPhysObjectType gives 0, so a bit test against
    // any non-zero mask succeeds.
    return m_pSetupObj != nullptr ? m_pSetupObj->m_uPhysObjectType : 0xFFFFFFFFu;
}

uint32_t EmCollisionObject::GetPairCollideTypes() const
{
    return m_pSetupObj != nullptr ? m_pSetupObj->m_uPhysCollideTypesFlag : 0xFFFFFFFFu;
}
