/*
 * Decides whether a ray cast again would give the result it already holds, by comparing its
 * inputs, its broad-phase state and the pairs near it with a snapshot of the last cast. Remember
 * takes that snapshot after a cast, and Repeats describes the current pairs afresh and compares
 * them field by field. Both go through Describe, so what is stored and what is compared stay
 * alike. An entry belongs to the ray whose address it holds, so a slot number proves nothing until
 * the owner is checked.
 */
#include "items/ItemRayMemo.h"

#include <bit>

#include "collision/body/BktSuspensionRay.h"
#include "collision/shapes/EmCollShape.h"
#include "collision/world/EmCollisionObject.h"
#include "collision/world/EmCollisionPairManager.h"
#include "collision/world/EmSAPObject.h"

namespace {

// Bit for bit: a zero's sign or a NaN's payload may change what a cast makes.
bool Same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool Same(const KoVector3& a, const KoVector3& b)
{
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

bool Same(const ItemRayMemo::Cast& a, const ItemRayMemo::Cast& b)
{
    return Same(a.start, b.start) && Same(a.dir, b.dir) && Same(a.length, b.length) && a.mask == b.mask;
}

// The casts the ray makes between its full ones re-test only the triangle
// hit last: a ray set up so would not cast the same way twice.
bool CastsInFull(const BktSuspensionRay& ray)
{
    return ray.m_uFullTestInterval == 1 && ray.m_uSAPTestInterval == 1 && ray.m_pTestCallBack == nullptr;
}

} // namespace

// Writes both pair pointers before it can fail, so near is partly filled when this returns false.
// The ray may be on either side of the pair. The type tests must come before the downcasts that
// rely on them.
bool ItemRayMemo::Describe(const BktSuspensionRay& ray, const EmCollisionPair& pair, Near* near)
{
    near->one = pair.m_pObj1;
    near->other = pair.m_pObj2;
    const auto* first = static_cast<const EmSAPObject*>(pair.m_pObj1);
    const EmSAPObject* object = first == &ray ? static_cast<const EmSAPObject*>(pair.m_pObj2) : first;
    if (object == nullptr || !object->HasSAPType(EmSAPObject::kSAPCollisionObject))
        return false;
    const auto* collision = static_cast<const EmCollisionObject*>(object);
    const EmCollShape* shape = collision->GetEffectiveShape();
    if (shape == nullptr || shape->GetType() != eMESH_TYPE)
        return false;
    near->shape = shape;
    near->handsOutNothing = static_cast<const EmCollShapeConcave*>(shape)->HandsOutNothing();
    near->objectType = collision->GetPhysObjectType();
    near->collideTypes = collision->GetPhysCollideTypes();
    return true;
}

bool ItemRayMemo::Repeats(const BktSuspensionRay& ray, uint8_t slot, const Cast& cast) const
{
    if (slot >= kSlots)
        return false;
    const Entry& kept = m_entries[slot];
    // Equal pair counts are required before the loop, which keeps GetPair(i) inside the ray's
    // current list.
    if (kept.owner != &ray || !Same(kept.cast, cast) || !ray.IsInBroadPhase() || ray.m_uSAPHandle != kept.handle ||
        ray.m_pWorld != kept.world || !CastsInFull(ray) || ray.m_pairs.GetNumPairs() != kept.numNear)
        return false;
    // Pairs are matched by index: the same objects in another order count as a miss, which costs
    // no more than a fresh cast.
    for (uint32_t i = 0; i < kept.numNear; ++i) {
        Near now;
        const Near& then = kept.near[i];
        if (!Describe(ray, ray.m_pairs.GetPair(i), &now) || now.one != then.one || now.other != then.other ||
            now.shape != then.shape || now.handsOutNothing != then.handsOutNothing ||
            now.objectType != then.objectType || now.collideTypes != then.collideTypes)
            return false;
    }
    return true;
}

void ItemRayMemo::Remember(const BktSuspensionRay& ray, uint8_t& slot, const Cast& cast)
{
    const bool mine = slot < kSlots && m_entries[slot].owner == &ray;
    Entry& entry = m_entries[mine ? slot : m_next];
    const uint32_t numNear = ray.m_pairs.GetNumPairs();
    // The limit on numNear also keeps the loop below inside the near array.
    bool keep = ray.IsInBroadPhase() && CastsInFull(ray) && numNear <= kMaxNear;
    for (uint32_t i = 0; keep && i < numNear; ++i)
        keep = Describe(ray, ray.m_pairs.GetPair(i), &entry.near[i]);
    if (!keep) {
        // The entry is the ray's, or the next to be taken and partly written
        // over: either way no one's now.
        entry.owner = nullptr;
        return;
    }
    if (!mine) {
        slot = static_cast<uint8_t>(m_next);
        // Slots are handed out in a ring, 63 being followed by 0, and the previous owner is not
        // told. A cast that is not kept leaves m_next where it was.
        m_next = (m_next + 1) % kSlots;
    }
    entry.owner = &ray;
    entry.world = ray.m_pWorld;
    entry.handle = ray.m_uSAPHandle;
    entry.numNear = numNear;
    entry.cast = cast;
}

void ItemRayMemo::Forget(const BktSuspensionRay& ray, uint8_t slot)
{
    // Without the owner test, a stale slot number would wipe another ray's entry.
    if (slot < kSlots && m_entries[slot].owner == &ray)
        m_entries[slot].owner = nullptr;
}
