#pragma once

#include "control/avoidance/NavObjectSearchNode.h"
#include "foundation/maths/KoVector3.h"

class NavObjectRoute;
struct NavObjectSearchSlice;

// A best-first (A*) search for a path through the slices ahead of an AI
// racer, from its position to a goal on its racing line, passing each
// obstacle on its left or right and never steering through a road edge.
// Costs are distances plus turning and squeeze penalties; the estimate is
// the straight distance to the goal. A search lives for one GenerateRoute.
class NavObjectSearch {
public:
    // Replaces `route` with the path through the slices from `first` to
    // `last` (objectSlices of them object slices): with none, every slice's
    // middle; when no path is found (or the search runs out of nodes), the
    // racing-line slices alone with m_bSuccess cleared. m_vStart and m_vGoal
    // are set before.
    void GenerateRoute(NavObjectRoute* route, NavObjectSearchSlice* first, NavObjectSearchSlice* last,
                       int objectSlices);

    // The search's steps.
    void AddStartingSearchNodes(NavObjectSearchSlice* first);
    void AddSucessorNodes(NavObjectSearchNode* node);
    // Offers the point `target` (choice `choice` of `slice`) as the next
    // step after `parent`; false when it is hidden or turns the wrong way
    // round an obstacle edge.
    bool AddSucessor(NavObjectSearchNode* parent, NavObjectSearchSlice* slice, NavObjectSearchNode::NavChoice choice,
                     const KoVector3& target);
    // Whether the straight line from the node to `target` on `slice` stays
    // clear of the obstacles and within the road edges of the slices between.
    bool IsVisible(NavObjectSearchNode* node, NavObjectSearchSlice* slice, const KoVector3& target) const;
    // Whether the goal slice lies less than 50 m ahead of the node's slice
    // and its goal point is visible.
    bool IsGoalVisible(NavObjectSearchNode* node, NavObjectSearchSlice* goal) const;

    NavObjectSearchOpenQueue m_Open;
    NavObjectSearchClosedList m_Closed;
    KoVector3 m_vStart{0.0f, 0.0f, 0.0f}; // the racer's position
    KoVector3 m_vGoal{0.0f, 0.0f, 0.0f};
    bool m_bOutOfNodes = false; // the node pool ran dry: the search has failed

private:
    // A node for the choice with these costs, pushed into the open queue;
    // false when the pool is used up.
    bool Open(NavObjectSearchNode* node, NavObjectSearchNode* parent, NavObjectSearchSlice* slice,
              NavObjectSearchNode::NavChoice choice, const KoVector3& pos, float costToHere);
};
