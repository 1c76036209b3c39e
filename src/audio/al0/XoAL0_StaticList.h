#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_HeapManager.h"
#include "audio/al0/XoAL0_Output.h"

// A registry of fixed capacity: `m_MaxItems` slots holding `m_NumItems`
// items at the front, in order. It never allocates after Create. A walk runs
// the cursor from -1 upward; removing the item under the cursor steps the
// cursor back, so the walk goes on with the next item.
template <typename T>
class XoAL0_StaticList {
public:
    XoAL0_StaticList() = default;
    ~XoAL0_StaticList() { XoAL0_Release(m_List); }
    XoAL0_StaticList(const XoAL0_StaticList&) = delete;
    XoAL0_StaticList& operator=(const XoAL0_StaticList&) = delete;

    // Makes the slots; a capacity of 0 or slots that cannot be had leave a
    // list that holds nothing. 1 then, else 0.
    uint32_t Create(int32_t maxItems)
    {
        XoAL0_Release(m_List);
        m_List = maxItems > 0 ? XoAL0_NewArray<T*>(static_cast<uint32_t>(maxItems), XoAllocationPool_A, 4) : nullptr;
        m_MaxItems = m_List != nullptr ? maxItems : 0;
        m_NumItems = 0;
        m_IterateIndex = -1;
        return m_List != nullptr ? 0 : 1;
    }
    bool IsCreated() const { return m_List != nullptr; }

    // Into the first empty slot; 1 (with the full-list line) when there is none.
    uint32_t add_bottom(T* item)
    {
        for (int32_t i = 0; i < m_MaxItems; ++i) {
            if (m_List[i] == nullptr) {
                m_List[i] = item;
                ++m_NumItems;
                return 0;
            }
        }
        XoOutput("XoAL0_List::add_bottom - Failed to add item - list is full (num_items:%i max_items:%i)\n",
                 m_NumItems + 1, m_MaxItems);
        return 1;
    }

    // At `index` (clamped to the items), moving the later items up one slot.
    uint32_t insert_at(int32_t index, T* item)
    {
        if (m_NumItems >= m_MaxItems) {
            XoOutput("XoAL0_List::insert_at - Failed to add item - list is full (num_items:%i max_items:%i)\n",
                     m_NumItems + 1, m_MaxItems);
            return 1;
        }
        index = index < 0 ? 0 : (index > m_NumItems ? m_NumItems : index);
        for (int32_t i = m_NumItems; i > index; --i)
            m_List[i] = m_List[i - 1];
        m_List[index] = item;
        ++m_NumItems;
        return 0;
    }

    // Removes the item at `index`, moving the later ones down.
    void remove_at(int32_t index)
    {
        if (index < 0 || index >= m_NumItems)
            return;
        for (int32_t i = index; i + 1 < m_NumItems; ++i)
            m_List[i] = m_List[i + 1];
        m_List[--m_NumItems] = nullptr;
    }

    // Removes `item` when listed; false when it is not.
    bool remove(const T* item)
    {
        for (int32_t i = 0; i < m_NumItems; ++i) {
            if (m_List[i] == item) {
                remove_at(i);
                if (m_IterateIndex >= i)
                    --m_IterateIndex;
                return true;
            }
        }
        return false;
    }

    void remove_current()
    {
        if (m_IterateIndex < 0 || m_IterateIndex >= m_NumItems)
            return;
        remove_at(m_IterateIndex);
        --m_IterateIndex;
    }

    // Removes (keeping the others' order) every item `doomed` picks; calls
    // `removed` on each one once it is off the list. The count removed.
    template <typename Pick, typename Removed>
    int32_t remove_if(Pick doomed, Removed removed)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < m_NumItems;) {
            T* item = m_List[i];
            if (!doomed(item)) {
                ++i;
                continue;
            }
            remove_at(i);
            if (m_IterateIndex >= i)
                --m_IterateIndex;
            removed(item);
            ++count;
        }
        return count;
    }

    void clear()
    {
        for (int32_t i = 0; i < m_MaxItems; ++i)
            m_List[i] = nullptr;
        m_NumItems = 0;
        m_IterateIndex = -1;
    }

    // Walk: reset, then next until null.
    void reset_iterate() { m_IterateIndex = -1; }
    T* next()
    {
        if (m_IterateIndex < m_MaxItems)
            ++m_IterateIndex;
        return get(m_IterateIndex);
    }

    // The place of the first item from `index` (0 or more) on that `pick`
    // takes, or the count when none does.
    template <typename Pick>
    int32_t find_from(int32_t index, Pick pick) const
    {
        while (index < m_NumItems && !pick(m_List[index]))
            ++index;
        return index;
    }

    T* get(int32_t index) const { return index >= 0 && index < m_MaxItems ? m_List[index] : nullptr; }
    int32_t GetNumItems() const { return m_NumItems; }
    int32_t GetMaxItems() const { return m_MaxItems; }

private:
    T** m_List = nullptr;
    int32_t m_NumItems = 0;
    int32_t m_MaxItems = 0;
    int32_t m_IterateIndex = -1;
};
