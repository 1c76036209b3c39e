/*
 * Turns a search node into its point and route type, and keeps the lists that the search sorts its
 * nodes into. The links sit inside the node, so it must be unlinked from one list before it is
 * pushed onto another. The search relies on this when it finds a dearer node, removes it, rewrites
 * its costs and queues it again.
 */
#include "control/avoidance/NavObjectSearchNode.h"

#include "control/avoidance/NavObjectSearchSlice.h"

NavObjectPool<NavObjectSearchNode, NavObjectSearchNode::kPoolSize> NavObjectSearchNode::ms_Pool;

KoVector3 NavObjectSearchNode::GetPosition() const
{
    switch (m_eChoice) {
    case CHOICE_LEFT:
        return m_pSlice->m_vLeft;
    case CHOICE_MIDDLE:
        return m_pSlice->m_vMiddle;
    case CHOICE_RIGHT:
        return m_pSlice->m_vRight;
    default:
        return KoVector3(0.0f, 0.0f, 0.0f);
    }
}

NavObjectRouteNode::eRouteNodeType NavObjectSearchNode::GetRouteNodeType() const
{
    switch (m_pSlice->m_eSliceType) {
    case POSTIVE:
        return NavObjectRouteNode::POSTIVE;
    case RACINGLINE:
        return NavObjectRouteNode::RACING_LINE;
    // An obstacle node with neither side chosen counts as a racing-line point.
    case NEGATIVE:
        if (m_eChoice == CHOICE_LEFT)
            return NavObjectRouteNode::NEGATIVE_LEFT;
        return m_eChoice == CHOICE_RIGHT ? NavObjectRouteNode::NEGATIVE_RIGHT : NavObjectRouteNode::RACING_LINE;
    default:
        return NavObjectRouteNode::NOT_SET;
    }
}

// Both keys are needed, since an obstacle slice can have a left and a right node. The scan is
// linear.
NavObjectSearchNode* NavObjectSearchNodeList::Find(const NavObjectSearchSlice* slice,
                                                   NavObjectSearchNode::NavChoice choice) const
{
    for (NavObjectSearchNode* node = m_pHead; node != nullptr; node = node->m_pNext)
        if (node->m_pSlice == slice && node->m_eChoice == choice)
            return node;
    return nullptr;
}

void NavObjectSearchNodeList::RemoveNoDelete(NavObjectSearchNode* node)
{
    // A node without a predecessor is taken for the head, so a node from outside this list would
    // overwrite m_pHead.
    if (node->m_pPrev != nullptr)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        m_pHead = node->m_pNext;
    if (node->m_pNext != nullptr)
        node->m_pNext->m_pPrev = node->m_pPrev;
    node->m_pPrev = node->m_pNext = nullptr;
}

void NavObjectSearchNodeList::LinkBetween(NavObjectSearchNode* prev, NavObjectSearchNode* node,
                                          NavObjectSearchNode* next)
{
    node->m_pPrev = prev;
    node->m_pNext = next;
    if (prev != nullptr)
        prev->m_pNext = node;
    else
        m_pHead = node;
    if (next != nullptr)
        next->m_pPrev = node;
}

void NavObjectSearchOpenQueue::Push(NavObjectSearchNode* node)
{
    NavObjectSearchNode* prev = nullptr;
    NavObjectSearchNode* next = m_pHead;
    // The order holds only while queued costs stay unchanged. Into 10, 20, 30 a new 20 goes just
    // before the 30.
    while (next != nullptr && next->m_fTotalCost <= node->m_fTotalCost) {
        prev = next;
        next = next->m_pNext;
    }
    LinkBetween(prev, node, next);
}

NavObjectSearchNode* NavObjectSearchOpenQueue::Pop()
{
    NavObjectSearchNode* node = m_pHead;
    if (node != nullptr)
        RemoveNoDelete(node);
    return node;
}
