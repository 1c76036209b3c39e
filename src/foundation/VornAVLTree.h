#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

// Intrusive height-balanced (AVL) tree with unique keys. The tree allocates
// nothing: every element embeds a hook derived from VornAVLTree_TreeHook<T>,
// and the tree itself is only the root pointer.
//
// The hook type H names how to reach an element's hook and key:
//   struct MyHook : VornAVLTree_TreeHook<My> {
//       static VornAVLTree_TreeHook<My>& Hook(My* e);
//       static uint32_t Key(const My* e);
//   };
// Keys compare with `<`.

template <typename T>
struct VornAVLTree_TreeHook {
    int32_t m_depth = 0; // subtree height: 0 for a leaf
    T* m_pLeft = nullptr;
    T* m_pRight = nullptr;
    T* m_pParent = nullptr;

    void Clear() { *this = VornAVLTree_TreeHook(); }
};

template <typename K, typename T, typename H>
class VornAVLTree {
public:
    T* m_pHead = nullptr;

    bool IsEmpty() const { return m_pHead == nullptr; }

    // Links `e` (hook cleared by the caller) by its key. Returns false, with
    // the tree and `e` unchanged, when the key is already present.
    bool Insert(T* e)
    {
        if (m_pHead == nullptr) {
            m_pHead = e;
            return true;
        }
        const K key = H::Key(e);
        T* node = m_pHead;
        for (;;) {
            const K nodeKey = H::Key(node);
            T** next;
            if (nodeKey < key)
                next = &Hook(node).m_pRight;
            else if (key < nodeKey)
                next = &Hook(node).m_pLeft;
            else
                return false;
            if (*next == nullptr) {
                *next = e;
                Hook(e).m_pParent = node;
                BalanceNodes(node);
                return true;
            }
            node = *next;
        }
    }

    // Unlinks `e` and rebalances. False (nothing changed) for null or for an
    // element that is not in a tree.
    bool Remove(T* e)
    {
        if (e == nullptr)
            return false;
        T** link = LinkTo(e);
        if (link == nullptr)
            return false;

        auto& x = Hook(e);
        T* start;
        if (x.m_pLeft != nullptr && x.m_pRight != nullptr) {
            // Replace by the in-order predecessor P.
            T* p = x.m_pLeft;
            while (Hook(p).m_pRight != nullptr)
                p = Hook(p).m_pRight;
            auto& ph = Hook(p);
            if (p == x.m_pLeft) {
                start = p;
            } else {
                start = ph.m_pParent;
                Hook(start).m_pRight = ph.m_pLeft;
                if (ph.m_pLeft != nullptr)
                    Hook(ph.m_pLeft).m_pParent = start;
                ph.m_pLeft = x.m_pLeft;
                Hook(ph.m_pLeft).m_pParent = p;
            }
            ph.m_pRight = x.m_pRight;
            Hook(ph.m_pRight).m_pParent = p;
            ph.m_pParent = x.m_pParent;
            *link = p;
        } else {
            T* child = x.m_pLeft != nullptr ? x.m_pLeft : x.m_pRight;
            if (child != nullptr)
                Hook(child).m_pParent = x.m_pParent;
            *link = child;
            start = x.m_pParent;
        }
        if (start != nullptr)
            BalanceNodes(start);
        x.Clear();
        return true;
    }

    T* Find(const K& key) const
    {
        T* node = m_pHead;
        while (node != nullptr) {
            const K nodeKey = H::Key(node);
            if (nodeKey < key)
                node = Hook(node).m_pRight;
            else if (key < nodeKey)
                node = Hook(node).m_pLeft;
            else
                return node;
        }
        return nullptr;
    }

    // The element with the smallest key, or null when empty.
    T* First() const { return m_pHead != nullptr ? Leftmost(m_pHead) : nullptr; }

    // The element with the next larger key, or null after the largest.
    static T* Next(T* e)
    {
        if (Hook(e).m_pRight != nullptr)
            return Leftmost(Hook(e).m_pRight);
        T* child = e;
        T* parent = Hook(e).m_pParent;
        while (parent != nullptr && Hook(parent).m_pRight == child) {
            child = parent;
            parent = Hook(parent).m_pParent;
        }
        return parent;
    }

    static uint32_t GetBranchSize(const T* e)
    {
        if (e == nullptr)
            return 0;
        auto& h = Hook(const_cast<T*>(e));
        return 1 + GetBranchSize(h.m_pLeft) + GetBranchSize(h.m_pRight);
    }

    // Restores depths and balance from `e` up to the root.
    void BalanceNodes(T* e)
    {
        while (e != nullptr) {
            T** link = LinkTo(e);
            UpdateDepth(e);
            for (int32_t balance = Balance(e); balance < -1 || balance > 1; balance = Balance(e)) {
                e = balance < -1 ? Rotate(e, link, &Hook_t::m_pLeft, &Hook_t::m_pRight, -1)
                                 : Rotate(e, link, &Hook_t::m_pRight, &Hook_t::m_pLeft, 1);
                UpdateDepth(e);
            }
            e = Hook(e).m_pParent;
        }
    }

    // Consistency check for debugging and tests: keys strictly increasing in
    // order, parent links agree with child links, every depth is its
    // subtree's height and every balance is -1, 0 or 1.
    bool Check() const
    {
        if (m_pHead != nullptr && Hook(m_pHead).m_pParent != nullptr)
            return false;
        return CheckBranch(m_pHead, nullptr, nullptr);
    }

private:
    using Hook_t = VornAVLTree_TreeHook<T>;

    static VornAVLTree_TreeHook<T>& Hook(T* e) { return H::Hook(e); }

    static int32_t Height(T* e) { return e == nullptr ? 0 : Hook(e).m_depth + 1; }

    static int32_t Balance(T* e) { return Height(Hook(e).m_pRight) - Height(Hook(e).m_pLeft); }

    static void UpdateDepth(T* e)
    {
        auto& h = Hook(e);
        h.m_depth = std::max(Height(h.m_pLeft), Height(h.m_pRight));
    }

    static T* Leftmost(T* e)
    {
        while (Hook(e).m_pLeft != nullptr)
            e = Hook(e).m_pLeft;
        return e;
    }

    // The link that points to `e`: its parent's child link or the root
    // pointer; null when `e` is not in this tree.
    T** LinkTo(T* e)
    {
        T* parent = Hook(e).m_pParent;
        if (parent == nullptr)
            return m_pHead == e ? &m_pHead : nullptr;
        auto& ph = Hook(parent);
        return ph.m_pLeft == e ? &ph.m_pLeft : &ph.m_pRight;
    }

    static void SetParent(T* child, T* parent)
    {
        if (child != nullptr)
            Hook(child).m_pParent = parent;
    }

    static bool CheckBranch(T* e, const T* lowest, const T* highest)
    {
        if (e == nullptr)
            return true;
        auto& h = Hook(e);
        const K key = H::Key(e);
        if ((lowest != nullptr && !(H::Key(lowest) < key)) || (highest != nullptr && !(key < H::Key(highest))))
            return false;
        for (T* child : {h.m_pLeft, h.m_pRight})
            if (child != nullptr && Hook(child).m_pParent != e)
                return false;
        const int32_t balance = Balance(e);
        if (h.m_depth != std::max(Height(h.m_pLeft), Height(h.m_pRight)) || balance < -1 || balance > 1)
            return false;
        return CheckBranch(h.m_pLeft, lowest, e) && CheckBranch(h.m_pRight, e, highest);
    }

    using Link = T* VornAVLTree_TreeHook<T>::*;

    // Rotates the subtree at `e`, heavy on its `near` side (sign -1 for left,
    // +1 for right), and returns the new subtree root, which now sits in
    // `link`. A child leaning the other way needs the double rotation through
    // its grandchild.
    static T* Rotate(T* e, T** link, Link near, Link far, int32_t sign)
    {
        auto& eh = Hook(e);
        T* c = eh.*near;
        auto& ch = Hook(c);
        T* parent = eh.m_pParent;
        if (Balance(c) * sign < 0) {
            T* g = ch.*far;
            auto& gh = Hook(g);
            ch.*far = gh.*near;
            SetParent(gh.*near, c);
            eh.*near = gh.*far;
            SetParent(gh.*far, e);
            gh.*near = c;
            gh.*far = e;
            ch.m_pParent = g;
            eh.m_pParent = g;
            gh.m_pParent = parent;
            *link = g;
            UpdateDepth(e);
            UpdateDepth(c);
            UpdateDepth(g);
            return g;
        }
        eh.*near = ch.*far;
        SetParent(ch.*far, e);
        ch.*far = e;
        eh.m_pParent = c;
        ch.m_pParent = parent;
        *link = c;
        UpdateDepth(e);
        UpdateDepth(c);
        return c;
    }
};
