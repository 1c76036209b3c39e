#pragma once

#include <cstdint>

class CObjectEntry;

// A node of an object's membership in one list (a render queue or the active
// list). Unlinked, both links are null.
struct CObjectListNode {
    CObjectEntry* m_pObject = nullptr;
    CObjectListNode* m_pNext = nullptr;
    CObjectListNode* m_pPrev = nullptr;
};

// An intrusive doubly linked list of object nodes; it allocates nothing.
class CObjectList {
public:
    CObjectListNode* m_pStart = nullptr;
    CObjectListNode* m_pEnd = nullptr;
    uint32_t m_size = 0;

    // A node with no links that is not the start is on no list.
    bool Holds(const CObjectListNode* node) const
    {
        return node->m_pNext != nullptr || node->m_pPrev != nullptr || node == m_pStart;
    }

    void AddTail(CObjectListNode* node) { InsertBefore(node, nullptr); }

    // Links `node` in front of `before` (a node of this list), or at the end.
    void InsertBefore(CObjectListNode* node, CObjectListNode* before)
    {
        node->m_pNext = before;
        node->m_pPrev = before != nullptr ? before->m_pPrev : m_pEnd;
        if (node->m_pPrev != nullptr)
            node->m_pPrev->m_pNext = node;
        else
            m_pStart = node;
        if (before != nullptr)
            before->m_pPrev = node;
        else
            m_pEnd = node;
        ++m_size;
    }

    // Unlinks `node`; false, changing nothing, when it is not linked.
    bool Remove(CObjectListNode* node)
    {
        if (!Holds(node))
            return false;
        if (node->m_pPrev != nullptr)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            m_pStart = node->m_pNext;
        if (node->m_pNext != nullptr)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            m_pEnd = node->m_pPrev;
        node->m_pNext = node->m_pPrev = nullptr;
        --m_size;
        return true;
    }
};
