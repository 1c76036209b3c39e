#pragma once

#include <cstdint>

// A stack of 32-bit values in one 32-byte aligned block from the high end of
// the main heap. Storage is taken on the first push (32 entries) and doubled
// when full; used entries are copied over.
class EmCollisionSimpleStack {
public:
    EmCollisionSimpleStack() = default;
    ~EmCollisionSimpleStack();
    EmCollisionSimpleStack(const EmCollisionSimpleStack&) = delete;
    EmCollisionSimpleStack& operator=(const EmCollisionSimpleStack&) = delete;

    void Push(uint32_t value);
    // The top value, removed. The stack must not be empty.
    uint32_t Pop();
    // Raises the capacity to `capacity` entries; entries and size stay.
    void Reserve(uint32_t capacity);

    bool IsEmpty() const { return m_uSize == 0; }
    uint32_t Size() const { return m_uSize; }
    uint32_t Capacity() const { return m_uAllocatedItems; }

private:
    uint32_t* m_pArray = nullptr;
    uint32_t m_uSize = 0;
    uint32_t m_uAllocatedItems = 0;
};
