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
    bool Add(T* object)
    {
        if (headNode == nullptr)
            return false;
        Node* node = XoAL0_NewArray<Node>(1, XoAllocationPool_A, 4);
        if (node == nullptr)
            return false;
        node->object = object;
        Node* tail = headNode;
        while (tail->nextNode != nullptr)
            tail = tail->nextNode;
        tail->nextNode = node;
        ++size;
        return true;
    }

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
