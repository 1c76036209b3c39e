/*
 * Grows, fills and frees the storage of a last-in, first-out stack of 32-bit values. Push leaves
 * growth to Reserve, which changes the array pointer and the capacity only once it has the larger
 * block, so a failed allocation leaves the old entries usable.
 */
#include "collision/EmCollisionSimpleStack.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/memory/AppFunctions.h"

namespace {

constexpr uint32_t kAlignment = 32;
constexpr uint32_t kFirstCapacity = 32;

} // namespace

EmCollisionSimpleStack::~EmCollisionSimpleStack()
{
    if (m_pArray != nullptr)
        AppFunctions::Aligned_Free(m_pArray);
}

void EmCollisionSimpleStack::Reserve(uint32_t capacity)
{
    if (capacity <= m_uAllocatedItems)
        return;
    auto* grown = static_cast<uint32_t*>(AppFunctions::Aligned_AllocateHigh(kAlignment, capacity * 4));
    // The main heap has run its out-of-memory path by the time it returns null.
    KART_ASSERT(grown != nullptr);
    if (grown == nullptr)
        return;
    if (m_pArray != nullptr) {
        std::memcpy(grown, m_pArray, m_uSize * sizeof(uint32_t));
        AppFunctions::Aligned_Free(m_pArray);
    }
    m_pArray = grown;
    m_uAllocatedItems = capacity;
}

void EmCollisionSimpleStack::Push(uint32_t value)
{
    if (m_uSize == m_uAllocatedItems)
        Reserve(m_uAllocatedItems == 0 ? kFirstCapacity : m_uAllocatedItems * 2);
    // Still full here means Reserve got no memory. The value is dropped, as storing it would write
    // past the block.
    if (m_uSize == m_uAllocatedItems)
        return;
    m_pArray[m_uSize++] = value;
}

uint32_t EmCollisionSimpleStack::Pop()
{
    KART_ASSERT(m_uSize != 0);
    return m_uSize == 0 ? 0 : m_pArray[--m_uSize];
}
