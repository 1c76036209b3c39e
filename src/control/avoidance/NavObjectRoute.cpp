/*
 * Manages the shared pool of route points and the routes built from them, and turns a finished
 * route into a steering target. Append and Add both take a point from the pool through NewPoint,
 * link it at one end and add the new leg to the total length, while Clear hands every point back.
 * The free list and its counters are static and unlocked, so calls on different routes must not
 * overlap. GetSteeringTarget only reads the list, walking it from the front.
 */
#include "control/avoidance/NavObjectRoute.h"

#include "track/nav/NavData.h"

using Viff::NavData::Navigation;

uint32_t NavObjectRouteNode::ms_uiInUse = 0;
uint32_t NavObjectRouteNode::ms_uiHighWaterMark = 0;

namespace {

NavObjectRouteNode g_aRouteNodes[NavObjectRouteNode::kPoolSize];
NavObjectRouteNode* g_pFreeRouteNodes = nullptr;
bool g_bRouteNodesThreaded = false;

// The corner clamp's target lies this far from the racer (metres).
constexpr float kCornerReach = 20.0f;
// The corner window starts wider than any across measure.
constexpr float kOpenWindow = 1000000.0f;

float Distance(const KoVector3& a, const KoVector3& b) { return (b - a).GetLength().v; }

// The across measure of `point` as seen from `from`: larger is further right.
float Across(const KoVector3& side, const KoVector3& from, const KoVector3& point)
{
    return side.DotProduct((point - from).SafeGetNormalised()).v;
}

} // namespace

NavObjectRouteNode* NavObjectRouteNode::Allocate()
{
    // The free list is threaded on the first call. The loop stops one short, so the last node
    // keeps its null m_pAllocNext, which ends the list.
    if (!g_bRouteNodesThreaded) {
        for (uint32_t i = 0; i + 1 < kPoolSize; ++i)
            g_aRouteNodes[i].m_pAllocNext = &g_aRouteNodes[i + 1];
        g_pFreeRouteNodes = &g_aRouteNodes[0];
        g_bRouteNodesThreaded = true;
    }
    NavObjectRouteNode* node = g_pFreeRouteNodes;
    if (node == nullptr)
        return nullptr;
    // The head must move on before the node is reset, because the reset wipes m_pAllocNext.
    g_pFreeRouteNodes = node->m_pAllocNext;
    *node = NavObjectRouteNode{};
    if (++ms_uiInUse > ms_uiHighWaterMark)
        ms_uiHighWaterMark = ms_uiInUse;
    return node;
}

// The node must come from Allocate and be in use; freeing it twice would link the free list into a
// loop and count it off twice.
void NavObjectRouteNode::Free(NavObjectRouteNode* node)
{
    node->m_pNext = nullptr;
    node->m_pAllocNext = g_pFreeRouteNodes;
    g_pFreeRouteNodes = node;
    --ms_uiInUse;
}

void NavObjectRoute::Clear()
{
    for (NavObjectRouteNode* node = m_pStart; node != nullptr;) {
        // Read before Free, which clears m_pNext.
        NavObjectRouteNode* next = node->m_pNext;
        NavObjectRouteNode::Free(node);
        node = next;
    }
    m_pStart = m_pEnd = nullptr;
    m_iNodeCount = 0;
    m_fTotalLength = 0.0f;
}

namespace {

NavObjectRouteNode* NewPoint(NavObjectRouteNode::eRouteNodeType type, const KoVector3& pos, const KoVector3& side,
                             float trackDist)
{
    NavObjectRouteNode* node = NavObjectRouteNode::Allocate();
    if (node != nullptr) {
        node->m_eRouteNodeType = type;
        node->m_vPos = pos;
        node->m_vSide = side;
        node->m_fTrackDist = trackDist;
    }
    return node;
}

} // namespace

bool NavObjectRoute::Append(NavObjectRouteNode::eRouteNodeType type, const KoVector3& pos, const KoVector3& side,
                            float trackDist)
{
    NavObjectRouteNode* node = NewPoint(type, pos, side, trackDist);
    if (node == nullptr)
        return false;
    // Start and end are null together or set together. The first point adds no length;
    // straight-line points at 0, 30 and 70 m total 70.
    if (m_pEnd == nullptr) {
        m_pStart = node;
    } else {
        m_pEnd->m_pNext = node;
        m_fTotalLength += Distance(m_pEnd->m_vPos, pos);
    }
    m_pEnd = node;
    ++m_iNodeCount;
    return true;
}

// Front insertion suits GenerateRoute, which adds the goal first and then follows the parents
// back, leaving the points in driving order.
bool NavObjectRoute::Add(NavObjectRouteNode::eRouteNodeType type, const KoVector3& pos, const KoVector3& side,
                         float trackDist)
{
    NavObjectRouteNode* node = NewPoint(type, pos, side, trackDist);
    if (node == nullptr)
        return false;
    if (m_pStart == nullptr) {
        m_pEnd = node;
    } else {
        node->m_pNext = m_pStart;
        m_fTotalLength += Distance(pos, m_pStart->m_vPos);
    }
    m_pStart = node;
    ++m_iNodeCount;
    return true;
}

KoVector3 NavObjectRoute::GetSteeringTarget(const KoVector3& position, float trackDist, KoVector3* side) const
{
    // No route: the racer steers at itself, with no side to lean along
    // (the caller reads the side whatever the route).
    if (m_pStart == nullptr) {
        if (side != nullptr)
            *side = KoVector3(0.0f);
        return position;
    }
    // Across measures are taken in the first point's across direction.
    const KoVector3 across = m_pStart->m_vSide;
    float lo = -kOpenWindow, hi = kOpenWindow;
    const NavObjectRouteNode* corner = nullptr;
    KoVector3 target = m_pEnd->m_vPos;
    KoVector3 targetSide = m_pEnd->m_vSide;
    // Each pass handles the leg from n to m, so the last point never narrows the window. If no leg
    // holds the distance, the target stays the end point set above.
    for (const NavObjectRouteNode* n = m_pStart; n->m_pNext != nullptr; n = n->m_pNext) {
        const NavObjectRouteNode* m = n->m_pNext;
        // An obstacle edge passed on the way narrows the window the target
        // may lie in (as seen from the racer).
        if (n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_LEFT ||
            n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_RIGHT) {
            // Passing left of an obstacle caps the window at its left edge, passing right raises
            // the floor. With left edges at 0.2 and then 0.3, hi becomes 0.2 and the second is
            // ignored, so corner stays the edge that narrowed last.
            const float s = Across(across, position, n->m_vPos);
            if (lo < s && s < hi) {
                (n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_LEFT ? hi : lo) = s;
                corner = n;
            }
        }
        const float a = Navigation::GetTrackDistTo(n->m_fTrackDist, trackDist);
        // This return skips the corner clamp below.
        if (a < 0.0f) {
            if (side != nullptr)
                *side = n->m_vSide;
            return n->m_vPos;
        }
        // With n at 100, m at 140 and a wanted distance of 110, a is 10 and b is 30, so f is 0.25.
        const float b = Navigation::GetTrackDistTo(trackDist, m->m_fTrackDist);
        if (b >= 0.0f) {
            // Points and target at one track distance: the earlier point.
            const KoFloatInVec f = a + b > 0.0f ? a / (a + b) : 0.0f;
            target = n->m_vPos + (m->m_vPos - n->m_vPos) * f;
            targetSide = n->m_vSide + (m->m_vSide - n->m_vSide) * f;
            break;
        }
    }
    if (side != nullptr)
        *side = targetSide;
    // With hi at 0.2, a target measuring 0.5 would cut the corner, so the racer aims at the corner
    // instead. The side already written stays that of the unclamped target.
    if (corner != nullptr) {
        const float s = Across(across, position, target);
        if (s < lo || s > hi)
            return position + (corner->m_vPos - position).SafeGetNormalised() * KoFloatInVec(kCornerReach);
    }
    return target;
}
