#pragma once

#include <cstdint>

// A fixed pool for the objects of one planning pass: handed out by counting
// up and all released together, so a pass allocates nothing from the heaps.
// Passes run one at a time on the main thread.
template <class T, uint32_t N>
class NavObjectPool {
public:
    static constexpr uint32_t kSize = N;

    // A fresh object, or null when all N are in use.
    T* Allocate()
    {
        if (m_uiUsed == N)
            return nullptr;
        T* object = &m_aObjects[m_uiUsed++];
        *object = T{};
        return object;
    }
    void FreeAll() { m_uiUsed = 0; }
    uint32_t InUse() const { return m_uiUsed; }

private:
    T m_aObjects[N];
    uint32_t m_uiUsed = 0;
};
