#pragma once

#include <algorithm>
#include <cstdint>

// A ring of fixed capacity, addressed from its oldest entry. Pushing into a
// full ring drops the oldest entry. Head = tail with the empty flag clear
// means full.
template <typename T>
class FixedCircularBuffer {
public:
    FixedCircularBuffer() = default;
    ~FixedCircularBuffer() { delete[] m_pElements; }
    FixedCircularBuffer(const FixedCircularBuffer&) = delete;
    FixedCircularBuffer& operator=(const FixedCircularBuffer&) = delete;

    // Empty with `capacity` slots; the storage is kept when the capacity is
    // the same.
    void Reset(uint32_t capacity)
    {
        if (capacity != m_uCapacity) {
            delete[] m_pElements;
            m_pElements = capacity != 0 ? new T[capacity] : nullptr;
            m_uCapacity = capacity;
        }
        Clear();
    }
    void Clear()
    {
        m_uHead = m_uTail = 0;
        m_bEmpty = true;
    }

    uint32_t Capacity() const { return m_uCapacity; }
    uint32_t Size() const
    {
        if (m_bEmpty)
            return 0;
        return m_uHead < m_uTail ? m_uTail - m_uHead : m_uTail + m_uCapacity - m_uHead;
    }
    // Takes the next slot, dropping the oldest entry when full; nothing
    // without capacity.
    T* Push()
    {
        if (m_uCapacity == 0)
            return nullptr;
        if (!m_bEmpty && m_uHead == m_uTail)
            m_uHead = (m_uHead + 1) % m_uCapacity;
        T* slot = &m_pElements[m_uTail];
        m_uTail = (m_uTail + 1) % m_uCapacity;
        m_bEmpty = false;
        return slot;
    }
    // Entry k from the oldest; k below Size().
    T& operator[](uint32_t k) { return m_pElements[Slot(k)]; }
    const T& operator[](uint32_t k) const { return m_pElements[Slot(k)]; }
    T& Newest() { return (*this)[Size() - 1]; }
    // Copies the entries to `out`, oldest first, and returns their number.
    uint32_t CopyOut(T* out) const
    {
        const uint32_t n = Size();
        const uint32_t toEnd = std::min(n, m_uCapacity - m_uHead);
        std::copy_n(m_pElements + m_uHead, toEnd, out);
        std::copy_n(m_pElements, n - toEnd, out + toEnd);
        return n;
    }

private:
    // Head and k are both below the capacity, so one subtraction wraps the
    // sum: the renderer reads every entry every frame, and a division each
    // time was a measurable part of drawing the marks.
    uint32_t Slot(uint32_t k) const
    {
        const uint32_t slot = m_uHead + k;
        return slot >= m_uCapacity ? slot - m_uCapacity : slot;
    }

    uint32_t m_uCapacity = 0;
    uint32_t m_uHead = 0;
    uint32_t m_uTail = 0;
    bool m_bEmpty = true;
    T* m_pElements = nullptr;
};
