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

    // Links `element` (on no list) in front of `before` (on this list).
    void InsertBefore(T* element, T* before)
    {
        VornSortListHook<T>& hook = element->*Hook;
        VornSortListHook<T>& after = before->*Hook;
        hook.m_pNext = before;
        hook.m_pPrev = after.m_pPrev;
        if (after.m_pPrev != nullptr)
            (after.m_pPrev->*Hook).m_pNext = element;
        else
            m_pFirst = element;
        after.m_pPrev = element;
        ++m_count;
    }

    // Stable sorts, in place: `less(a, b)` is true when a must come before b;
    // elements that are not less keep their order.

    // The whole list, each element from the second on moved back past every
    // earlier one it must precede. For short lists.
    template <typename Less>
    void insertionSort(Less less)
    {
        for (T* e = m_pFirst != nullptr ? GetNext(m_pFirst) : nullptr; e != nullptr;) {
            T* next = GetNext(e);
            T* before = e;
            while ((before->*Hook).m_pPrev != nullptr && less(e, (before->*Hook).m_pPrev))
                before = (before->*Hook).m_pPrev;
            if (before != e) {
                Remove(e);
                InsertBefore(e, before);
            }
            e = next;
        }
    }

    // The `count` elements from `first` by merge sort (recursion depth
    // log2 count); returns the section's new first element. The halves are
    // sorted, then each element of the second is moved in front of the
    // first-half element it must precede.
    template <typename Less>
    T* sortSection(T* first, uint32_t count, Less less)
    {
        if (count < 2)
            return first;
        if (count == 2) {
            T* second = GetNext(first);
            if (!less(second, first))
                return first;
            Remove(second);
            InsertBefore(second, first);
            return second;
        }
        const uint32_t half = count / 2;
        T* a = sortSection(first, half, less);
        T* b = a;
        for (uint32_t i = 0; i < half; ++i)
            b = GetNext(b);
        b = sortSection(b, count - half, less);
        T* result = a;
        for (uint32_t leftA = half, leftB = count - half; leftA > 0 && leftB > 0;) {
            if (less(b, a)) {
                T* next = GetNext(b);
                Remove(b);
                InsertBefore(b, a);
                if (a == result)
                    result = b;
                b = next;
                --leftB;
            } else {
                a = GetNext(a);
                --leftA;
            }
        }
        return result;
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
