#pragma once

#include <cstdint>

// Intrusive doubly linked list: the hook lives in the element, so linking and
// unlinking never allocate. An element is on at most one list per hook.
template <typename T>
struct VornSortListHook {
    T* m_pNext = nullptr;
    T* m_pPrev = nullptr;
};

template <typename T, VornSortListHook<T> T::*Hook>
class VornSortList {
public:
    T* GetFirst() const { return m_pFirst; }
    T* GetLast() const { return m_pLast; }
    uint32_t GetCount() const { return m_count; }
    static T* GetNext(const T* element) { return (element->*Hook).m_pNext; }

    void AddTail(T* element)
    {
        VornSortListHook<T>& hook = element->*Hook;
        hook.m_pNext = nullptr;
        hook.m_pPrev = m_pLast;
        if (m_pLast != nullptr)
            (m_pLast->*Hook).m_pNext = element;
        else
            m_pFirst = element;
        m_pLast = element;
        ++m_count;
    }

    // `element` must be on this list.
    void Remove(T* element)
    {
        VornSortListHook<T>& hook = element->*Hook;
        if (hook.m_pPrev != nullptr)
            (hook.m_pPrev->*Hook).m_pNext = hook.m_pNext;
        else
            m_pFirst = hook.m_pNext;
        if (hook.m_pNext != nullptr)
            (hook.m_pNext->*Hook).m_pPrev = hook.m_pPrev;
        else
            m_pLast = hook.m_pPrev;
        hook.m_pNext = hook.m_pPrev = nullptr;
        --m_count;
    }

private:
    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    uint32_t m_count = 0;
};
