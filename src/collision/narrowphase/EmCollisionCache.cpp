/*
 * Hands out indices of bounding-box slots, reusing freed ones from a stack before growing the
 * arrays. CreateCache must run before Preallocate, which works through the instance pointer.
 */
#include "collision/narrowphase/EmCollisionCache.h"

#include "foundation/Assert.h"

EmCollisionCache* EmCollisionCache::ms_pInstance = nullptr;

void EmCollisionCache::CreateCache()
{
    if (ms_pInstance != nullptr)
        return;
    static EmCollisionCache instance;
    ms_pInstance = &instance;
}

void EmCollisionCache::Preallocate()
{
    KART_ASSERT(ms_pInstance != nullptr);
    ms_pInstance->Reserve(kPreallocatedSlots);
}

void EmCollisionCache::Reserve(uint32_t slots)
{
    m_aabbs.Reserve(slots);
    m_slotIsFree.Reserve(slots);
    m_freeAABBs.Reserve(slots);
}

uint32_t EmCollisionCache::AddAABB()
{
    if (!m_freeAABBs.IsEmpty()) {
        const uint32_t index = m_freeAABBs.Pop();
        m_slotIsFree[index] = 0;
        return index;
    }
    // Flags and boxes grow together, so one index serves both arrays.
    m_slotIsFree.PushBack(0);
    return m_aabbs.PushBack(EmAABB());
}

void EmCollisionCache::RemoveAABB(uint32_t index)
{
    // The flag stops a second removal from stacking an index twice, which would give two owners
    // one box.
    const bool handedOut = index < m_aabbs.Size() && m_slotIsFree[index] == 0;
    KART_ASSERT(handedOut);
    if (!handedOut)
        return;
    m_slotIsFree[index] = 1;
    m_freeAABBs.Push(index);
}
