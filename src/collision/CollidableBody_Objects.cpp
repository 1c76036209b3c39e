// The collision objects of a body.
#include "collision/CollidableBody.h"

// Compares addresses along the list, so an index holds only while the list keeps its order. An
// object not in the list, null included, gives -1.
int32_t CollidableBody::GetCollisionObjectIndex(const EmCollisionObject* o) const
{
    int32_t index = 0;
    for (const EmCollisionObject* it = m_EmCollisionObjectList.GetFirst(); it != nullptr;
         it = m_EmCollisionObjectList.GetNext(it), ++index)
        if (it == o)
            return index;
    return -1;
}

EmCollisionObject* CollidableBody::GetCollisionObjectFromIndex(int32_t index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_uEmCollisionObjectNum)
        return nullptr;
    EmCollisionObject* o = m_EmCollisionObjectList.GetFirst();
    // The null test ends the walk if the list runs out first.
    while (index-- > 0 && o != nullptr)
        o = m_EmCollisionObjectList.GetNext(o);
    return o;
}
