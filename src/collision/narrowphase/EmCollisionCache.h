#pragma once

#include <cstdint>

#include "collision/body/BktVector.h"
#include "collision/world/CollisionAabb.h"
#include "collision/world/EmCollisionSimpleStack.h"

// The one store of shape bounding boxes. A shape keeps only the index of its
// slot; whoever places the shape writes the slot, and the broad and narrow
// phases read it by index. Slots are recycled last in, first out, and a
// recycled slot keeps its old box until its new owner writes it. The array
// grows by half when full, which moves every box: reach a box by its index.
// Main thread only.
class EmCollisionCache {
public:
    static constexpr uint32_t kPreallocatedSlots = 1024;

    EmCollisionCache() = default;
    virtual ~EmCollisionCache() = default;
    EmCollisionCache(const EmCollisionCache&) = delete;
    EmCollisionCache& operator=(const EmCollisionCache&) = delete;

    // Makes the program's instance on the first call (it lives until exit);
    // later calls change nothing.
    static void CreateCache();
    // Room for 1024 boxes and 1024 freed indices, so that a race takes its
    // slots without allocating. Slots handed out already keep their boxes.
    static void Preallocate();

    // A free slot: the last one given back, else a new one holding an empty
    // box.
    uint32_t AddAABB();
    // Gives a slot back. An index never handed out, or one already free, is
    // refused through the assertion handler.
    void RemoveAABB(uint32_t index);
    // Raises the box and free-index capacities to `slots`.
    void Reserve(uint32_t slots);

    EmAABB& GetAABB(uint32_t index) { return m_aabbs[index]; }
    const EmAABB& GetAABB(uint32_t index) const { return m_aabbs[index]; }
    uint32_t GetNumSlots() const { return m_aabbs.Size(); }
    uint32_t GetCapacity() const { return m_aabbs.Capacity(); }
    uint32_t GetNumFree() const { return m_freeAABBs.Size(); }

    static EmCollisionCache* ms_pInstance;

private:
    BktVector<EmAABB> m_aabbs;
    EmCollisionSimpleStack m_freeAABBs;
    // One flag per slot: 1 while the slot is on the free stack.
    BktVector<uint8_t> m_slotIsFree;
};
