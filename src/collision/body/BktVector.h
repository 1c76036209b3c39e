#pragma once

#include <cstdint>

#include "foundation/Assert.h"

// A growable array of constructed elements: capacity `m_arraySize`, count
// `m_numEntries`, storage `m_array`. A full array grows by half its capacity,
// at least to 4 (0 -> 4 -> 6 -> 9 -> 13), which moves every element: keep
// indices, never addresses.
template <typename T>
class BktVector {
public:
    BktVector() = default;
    ~BktVector() { delete[] m_array; }
    BktVector(const BktVector&) = delete;
    BktVector& operator=(const BktVector&) = delete;

    // Raises the capacity to `capacity` exactly; a smaller request keeps it.
    void Reserve(uint32_t capacity)
    {
        if (capacity <= m_arraySize)
            return;
        T* grown = new T[capacity];
        for (uint32_t i = 0; i < m_numEntries; ++i)
            grown[i] = m_array[i];
        delete[] m_array;
        m_array = grown;
        m_arraySize = capacity;
    }

    // Appends, growing a full array first. Returns the new element's index.
    uint32_t PushBack(const T& value)
    {
        if (m_numEntries == m_arraySize) {
            const uint32_t grown = m_arraySize + m_arraySize / 2;
            Reserve(grown < 4 ? 4 : grown);
        }
        m_array[m_numEntries] = value;
        return m_numEntries++;
    }

    // Drops the last element.
    void PopBack()
    {
        KART_ASSERT(m_numEntries != 0);
        if (m_numEntries != 0)
            --m_numEntries;
    }

    // Forgets the elements and frees the storage.
    void Clear()
    {
        delete[] m_array;
        m_array = nullptr;
        m_arraySize = 0;
        m_numEntries = 0;
    }

    uint32_t Size() const { return m_numEntries; }
    uint32_t Capacity() const { return m_arraySize; }

    T& operator[](uint32_t i)
    {
        KART_ASSERT(i < m_numEntries);
        return m_array[i];
    }
    const T& operator[](uint32_t i) const
    {
        KART_ASSERT(i < m_numEntries);
        return m_array[i];
    }
    T* begin() { return m_array; }
    T* end() { return m_array + m_numEntries; }
    const T* begin() const { return m_array; }
    const T* end() const { return m_array + m_numEntries; }

private:
    uint32_t m_arraySize = 0;
    uint32_t m_numEntries = 0;
    T* m_array = nullptr;
};
