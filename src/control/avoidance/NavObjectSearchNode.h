#pragma once

#include <cstdint>

#include "control/avoidance/NavObjectPool.h"
#include "control/avoidance/NavObjectRoute.h"
#include "foundation/maths/KoVector3.h"

struct NavObjectSearchSlice;

// One candidate position of the route search: a slice and which of its
// points. Nodes come from one pool of 256 that each search releases at its
// end.
struct NavObjectSearchNode {
    static constexpr uint32_t kPoolSize = 256;

    enum NavChoice : uint32_t {
        CHOICE_NOT_SET = 0,
        CHOICE_LEFT = 1,
        CHOICE_MIDDLE = 2,
        CHOICE_RIGHT = 3,
        CHOICE_IGNORE = 4, // never produced
    };

    // A cleared node, or null when all are in use.
    static NavObjectSearchNode* Allocate() { return ms_Pool.Allocate(); }
    static void FreeAll() { ms_Pool.FreeAll(); }
    static uint32_t InUse() { return ms_Pool.InUse(); }

    // The slice's point the choice names; the origin for no choice.
    KoVector3 GetPosition() const;
    // How a route through this node passes its slice.
    NavObjectRouteNode::eRouteNodeType GetRouteNodeType() const;

    float m_fEstimateToGoal = 0.0f; // straight-line distance to the goal
    float m_fCostToHere = 0.0f;     // of the best path known from the start
    float m_fTotalCost = 0.0f;      // the two summed: the open queue's order
    NavObjectSearchNode* m_pParent = nullptr;
    NavObjectSearchSlice* m_pSlice = nullptr;
    NavChoice m_eChoice = CHOICE_NOT_SET;
    NavObjectSearchNode* m_pPrev = nullptr; // in the open queue or the closed list
    NavObjectSearchNode* m_pNext = nullptr;

private:
    static NavObjectPool<NavObjectSearchNode, kPoolSize> ms_Pool;
};

// A doubly linked list of search nodes; a node is in at most one.
class NavObjectSearchNodeList {
public:
    // The first node of that slice and choice, or null.
    NavObjectSearchNode* Find(const NavObjectSearchSlice* slice, NavObjectSearchNode::NavChoice choice) const;
    // Unlinks `node` (which is in this list) without releasing it.
    void RemoveNoDelete(NavObjectSearchNode* node);
    bool Empty() const { return m_pHead == nullptr; }

protected:
    // Links `node` in between `prev` and `next` (null: that end of the list).
    void LinkBetween(NavObjectSearchNode* prev, NavObjectSearchNode* node, NavObjectSearchNode* next);

    NavObjectSearchNode* m_pHead = nullptr;
};

// The nodes still to expand, cheapest total cost first.
class NavObjectSearchOpenQueue : public NavObjectSearchNodeList {
public:
    // After every node whose total cost is lower or equal, so nodes of equal
    // cost leave in the order they came.
    void Push(NavObjectSearchNode* node);
    // The cheapest node, unlinked; null when empty.
    NavObjectSearchNode* Pop();
};

// The nodes expanded, in no order.
class NavObjectSearchClosedList : public NavObjectSearchNodeList {
public:
    void Push(NavObjectSearchNode* node) { LinkBetween(nullptr, node, m_pHead); }
};
