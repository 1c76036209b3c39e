#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/Assert.h"

// Storage of the collision library's plain arrays: one 32-byte aligned block
// from the high end of the main heap. Null when the heap cannot serve it
// (the main heap has run its out-of-memory path by then).
void* EmCollisionAllocateHigh(uint32_t bytes);
void EmCollisionFree(void* block);

// A growable array of plain values (indices, pointers) in one aligned block.
// Storage is taken on the first append (32 entries) and doubled when full;
// used entries are copied over. Used as a stack of free indices and as the
// world's unordered object lists.
template <typename T>
class EmCollisionSimpleArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr uint32_t kFirstCapacity = 32;

    EmCollisionSimpleArray() = default;
    ~EmCollisionSimpleArray() { EmCollisionFree(m_pArray); }
    EmCollisionSimpleArray(const EmCollisionSimpleArray&) = delete;
    EmCollisionSimpleArray& operator=(const EmCollisionSimpleArray&) = delete;

    void Push(T value)
    {
        if (m_uSize == m_uAllocatedItems)
            Reserve(m_uAllocatedItems == 0 ? kFirstCapacity : m_uAllocatedItems * 2);
        if (m_uSize == m_uAllocatedItems)
            return;
        m_pArray[m_uSize++] = value;
    }
    // The top value, removed. The array must not be empty.
    T Pop()
    {
        KART_ASSERT(m_uSize != 0);
        return m_uSize == 0 ? T{} : m_pArray[--m_uSize];
    }
    // Removes entry `i` by moving the last entry into its place.
    void RemoveAt(uint32_t i)
    {
        KART_ASSERT(i < m_uSize);
        if (i >= m_uSize)
            return;
        m_pArray[i] = m_pArray[--m_uSize];
    }
    // The index of the first entry equal to `value`, or the size.
    uint32_t IndexOf(T value) const
    {
        uint32_t i = 0;
        while (i < m_uSize && !(m_pArray[i] == value))
            ++i;
        return i;
    }
    // Raises the capacity to `capacity` entries; entries and size stay.
    void Reserve(uint32_t capacity)
    {
        if (capacity <= m_uAllocatedItems)
            return;
        auto* grown = capacity > 0xFFFFFFFFu / sizeof(T)
                          ? nullptr
                          : static_cast<T*>(EmCollisionAllocateHigh(capacity * sizeof(T)));
        KART_ASSERT(grown != nullptr);
        if (grown == nullptr)
            return;
        for (uint32_t i = 0; i < m_uSize; ++i)
            grown[i] = m_pArray[i];
        EmCollisionFree(m_pArray);
        m_pArray = grown;
        m_uAllocatedItems = capacity;
    }

    bool IsEmpty() const { return m_uSize == 0; }
    uint32_t Size() const { return m_uSize; }
    uint32_t Capacity() const { return m_uAllocatedItems; }
    T operator[](uint32_t i) const
    {
        KART_ASSERT(i < m_uSize);
        return m_pArray[i];
    }

private:
    T* m_pArray = nullptr;
    uint32_t m_uSize = 0;
    uint32_t m_uAllocatedItems = 0;
};

using EmCollisionSimpleStack = EmCollisionSimpleArray<uint32_t>;
