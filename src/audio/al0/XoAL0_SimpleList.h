#pragma once

#include <cstdint>

#include "audio/al0/XoAL0_HeapManager.h"

template <typename T>
struct XoAL0_SimpleListNode {
    T* object;
    XoAL0_SimpleListNode* nextNode;
};

// A singly linked list behind a sentinel head, which is allocated (pool A)
// when the list is built; new nodes go to the tail. Without a head (no
// memory) the list stays empty.
template <typename T>
class XoAL0_SimpleList {
    using Node = XoAL0_SimpleListNode<T>;

public:
    XoAL0_SimpleList() : headNode(XoAL0_NewArray<Node>(1, XoAllocationPool_A, 4)) {}
    ~XoAL0_SimpleList()
    {
        for (Node* node = headNode; node != nullptr;) {
            Node* next = node->nextNode;
            XoAL0_Release(node);
            node = next;
        }
    }
    XoAL0_SimpleList(const XoAL0_SimpleList&) = delete;
    XoAL0_SimpleList& operator=(const XoAL0_SimpleList&) = delete;

    // Appends `object`; false when no node can be had.
    bool Add(T* object) { return InsertAfter(size - 1, object); }

    // Puts `object` after the one at `index` (-1: at the front); false when
    // `index` lies outside -1 .. size - 1 or no node can be had.
    bool InsertAfter(int32_t index, T* object)
    {
        if (headNode == nullptr || index < -1 || index >= size)
            return false;
        Node* node = XoAL0_NewArray<Node>(1, XoAllocationPool_A, 4);
        if (node == nullptr)
            return false;
        Node* before = headNode;
        for (int32_t i = -1; i < index; ++i)
            before = before->nextNode;
        node->object = object;
        node->nextNode = before->nextNode;
        before->nextNode = node;
        ++size;
        return true;
    }

    // The object at `index`, or null outside the list.
    T* Get(int32_t index) const
    {
        if (index < 0 || index >= size)
            return nullptr;
        Node* node = headNode->nextNode;
        for (int32_t i = 0; i < index; ++i)
            node = node->nextNode;
        return node->object;
    }

    // A walk of its own, so that walks may nest and callers may walk the
    // list while another walk is under way.
    class Iterator {
    public:
        explicit Iterator(const Node* node) : m_Node(node) {}
        T* operator*() const { return m_Node->object; }
        Iterator& operator++()
        {
            m_Node = m_Node->nextNode;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Node != other.m_Node; }

    private:
        const Node* m_Node;
    };
    Iterator begin() const { return Iterator(headNode != nullptr ? headNode->nextNode : nullptr); }
    Iterator end() const { return Iterator(nullptr); }

    // Walk: the first object (null when empty), then the next until null.
    T* GetFirst()
    {
        currentNode = headNode != nullptr ? headNode->nextNode : nullptr;
        return currentNode != nullptr ? currentNode->object : nullptr;
    }
    T* GetNext()
    {
        if (currentNode == nullptr)
            return nullptr;
        currentNode = currentNode->nextNode;
        return currentNode != nullptr ? currentNode->object : nullptr;
    }

    int32_t GetSize() const { return size; }

    // Unlinks the first node holding `object` and gives the node back; false
    // when the list does not hold it. A walk under way must not stand on it.
    bool Remove(const T* object)
    {
        for (Node* before = headNode; before != nullptr && before->nextNode != nullptr; before = before->nextNode) {
            Node* node = before->nextNode;
            if (node->object != object)
                continue;
            before->nextNode = node->nextNode;
            if (currentNode == node)
                currentNode = before;
            XoAL0_Release(node);
            --size;
            return true;
        }
        return false;
    }

    // Gives back every node but the head; the objects are the caller's.
    void Clear()
    {
        Node* node = headNode != nullptr ? headNode->nextNode : nullptr;
        while (node != nullptr) {
            Node* next = node->nextNode;
            XoAL0_Release(node);
            node = next;
        }
        if (headNode != nullptr)
            headNode->nextNode = nullptr;
        currentNode = nullptr;
        size = 0;
    }

private:
    int32_t size = 0;
    Node* headNode = nullptr;
    Node* currentNode = nullptr;
};
