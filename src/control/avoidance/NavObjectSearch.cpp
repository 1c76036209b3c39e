#include "control/avoidance/NavObjectSearch.h"

#include <cmath>

#include "control/avoidance/NavObjectInstance.h"
#include "control/avoidance/NavObjectRoute.h"
#include "control/avoidance/NavObjectSearchSlice.h"
#include "track/nav/NavData.h"

using Viff::NavData::Navigation;
using Choice = NavObjectSearchNode::NavChoice;

namespace {

// The goal is looked for only from slices less than this far behind it (m).
constexpr float kGoalRange = 50.0f;
// From an obstacle the path returns to the racing line no nearer than this (m).
constexpr float kRejoinDistance = 100.0f;
// Once on the racing line only obstacles nearer than this are considered (m).
constexpr float kObstacleRange = 125.0f;
// Penalties, in metres of path.
constexpr float kSqueezePenalty = 50.0f;   // passing an edge squeezed against the road's edge
constexpr float kSwervePenalty = 150.0f;   // times the cube of the sideways share of a step
constexpr float kTurnBackPenalty = 100.0f; // a step that turns back
constexpr float kRoundEdgePenalty = 50.0f; // going on round an obstacle edge
constexpr float kCutEdgePenalty = 150.0f;  // turning in behind it

float StepLength(const KoVector3& a, const KoVector3& b) { return (b - a).GetLength().v; }

KoVector3 UnitOrXAxis(const KoVector3& v)
{
    return v.GetLengthSquared().v == 0.0f ? KoVector3(1.0f, 0.0f, 0.0f) : v.GetNormalised();
}

} // namespace

void NavObjectSearch::GenerateRoute(NavObjectRoute* route, NavObjectSearchSlice* first, NavObjectSearchSlice* last,
                                    int objectSlices)
{
    route->Clear();
    m_bOutOfNodes = false;
    if (objectSlices == 0) {
        // Nothing to avoid: the racing line.
        for (const NavObjectSearchSlice* s = first; s != nullptr; s = s->m_pNext)
            route->Append(NavObjectRouteNode::RACING_LINE, s->m_vMiddle, s->m_vLeftToRightNormal, s->m_fTrackDist);
        route->m_bSuccess = true;
        NavObjectSearchNode::FreeAll();
        return;
    }

    AddStartingSearchNodes(first);
    const NavObjectSearchNode* found = nullptr;
    while (found == nullptr && !m_bOutOfNodes && !m_Open.Empty()) {
        NavObjectSearchNode* node = m_Open.Pop();
        if (IsGoalVisible(node, last))
            found = node;
        else
            AddSucessorNodes(node);
    }
    if (found != nullptr) {
        route->Add(NavObjectRouteNode::RACING_LINE, m_vGoal, last->m_vLeftToRightNormal, last->m_fTrackDist);
        for (const NavObjectSearchNode* n = found; n != nullptr; n = n->m_pParent)
            route->Add(n->GetRouteNodeType(), n->GetPosition(), n->m_pSlice->m_vLeftToRightNormal,
                       n->m_pSlice->m_fTrackDist);
        route->m_bSuccess = true;
    } else {
        // No way through: the racer keeps to its racing line.
        for (const NavObjectSearchSlice* s = first; s != nullptr; s = s->m_pNext)
            if (s->m_eSliceType == RACINGLINE)
                route->Append(NavObjectRouteNode::RACING_LINE, s->m_vMiddle, s->m_vLeftToRightNormal,
                              s->m_fTrackDist);
        route->m_bSuccess = false;
    }
    m_Open = NavObjectSearchOpenQueue{};
    m_Closed = NavObjectSearchClosedList{};
    NavObjectSearchNode::FreeAll();
}

bool NavObjectSearch::Open(NavObjectSearchNode* node, NavObjectSearchNode* parent, NavObjectSearchSlice* slice,
                           Choice choice, const KoVector3& pos, float costToHere)
{
    if (node == nullptr)
        node = NavObjectSearchNode::Allocate();
    if (node == nullptr) {
        m_bOutOfNodes = true;
        return false;
    }
    node->m_fEstimateToGoal = StepLength(pos, m_vGoal);
    node->m_fCostToHere = costToHere;
    node->m_fTotalCost = costToHere + node->m_fEstimateToGoal;
    node->m_pParent = parent;
    node->m_pSlice = slice;
    node->m_eChoice = choice;
    m_Open.Push(node);
    return true;
}

void NavObjectSearch::AddStartingSearchNodes(NavObjectSearchSlice* first)
{
    auto start = [this, first](Choice choice, const KoVector3& pos) {
        Open(nullptr, nullptr, first, choice, pos, StepLength(m_vStart, pos));
    };
    switch (first->m_eSliceType) {
    case POSTIVE:
    case RACINGLINE:
        start(NavObjectSearchNode::CHOICE_MIDDLE, first->m_vMiddle);
        break;
    case NEGATIVE:
        start(NavObjectSearchNode::CHOICE_LEFT, first->m_vLeft);
        start(NavObjectSearchNode::CHOICE_RIGHT, first->m_vRight);
        break;
    default:
        break;
    }
}

// From any node every obstacle is considered until a racing-line point has
// been taken, and after that only obstacles less than 125 m on; from an
// obstacle the path does not rejoin the racing line within 100 m; and the
// last slice is a successor only when nothing else was taken.
void NavObjectSearch::AddSucessorNodes(NavObjectSearchNode* node)
{
    const NavObjectSearchSlice* from = node->m_pSlice;
    bool tookRacingLine = false, tookAny = false;
    for (NavObjectSearchSlice* s = from->m_pNext; s != nullptr && !m_bOutOfNodes; s = s->m_pNext) {
        const float d = Navigation::GetTrackDistTo(from->m_fTrackDist, s->m_fTrackDist);
        const bool last = s->m_pNext == nullptr;
        if (last && tookAny)
            break;
        const bool objectInRange = !(tookRacingLine && d >= kObstacleRange);
        switch (s->m_eSliceType) {
        case RACINGLINE: {
            const bool offered =
                last || (!tookRacingLine && (!from->IsObject() || d > kRejoinDistance));
            if (offered && AddSucessor(node, s, NavObjectSearchNode::CHOICE_MIDDLE, s->m_vMiddle))
                tookRacingLine = tookAny = true;
            break;
        }
        case NEGATIVE:
            if (objectInRange) {
                tookAny |= AddSucessor(node, s, NavObjectSearchNode::CHOICE_LEFT, s->m_vLeft);
                tookAny |= AddSucessor(node, s, NavObjectSearchNode::CHOICE_RIGHT, s->m_vRight);
            }
            break;
        case POSTIVE:
            if (objectInRange)
                tookAny |= AddSucessor(node, s, NavObjectSearchNode::CHOICE_MIDDLE, s->m_vMiddle);
            break;
        default:
            break;
        }
    }
    m_Closed.Push(node);
}

bool NavObjectSearch::AddSucessor(NavObjectSearchNode* parent, NavObjectSearchSlice* slice, Choice choice,
                                  const KoVector3& target)
{
    if (!IsVisible(parent, slice, target))
        return false;
    const KoVector3 here = parent->GetPosition();
    const NavObjectSearchSlice& at = *parent->m_pSlice;
    float penalty = 0.0f;
    if (const NavObjectSearchNode* before = parent->m_pParent) {
        const KoVector3 u = UnitOrXAxis(here - before->GetPosition());
        const KoVector3 v = UnitOrXAxis(target - here);
        const float lateral = before->m_pSlice->m_vLeftToRightNormal.DotProduct(v).v;
        // An obstacle's left edge is left leftwards no further, its right
        // edge no further rightwards: the path goes round, not back across.
        if (parent->m_eChoice == NavObjectSearchNode::CHOICE_LEFT) {
            if (lateral < 0.0f)
                return false;
            if ((at.m_uiFlags & NavObjectSearchSlice::kLeftSqueezed) != 0)
                penalty += kSqueezePenalty;
        } else if (parent->m_eChoice == NavObjectSearchNode::CHOICE_RIGHT) {
            if (lateral > 0.0f)
                return false;
            if ((at.m_uiFlags & NavObjectSearchSlice::kRightSqueezed) != 0)
                penalty += kSqueezePenalty;
        }
        if (!(at.m_eSliceType == RACINGLINE && slice->m_eSliceType == RACINGLINE)) {
            penalty += kSwervePenalty * std::fabs(lateral * lateral * lateral);
            if (u.DotProduct(v).v < 0.0f)
                penalty += kTurnBackPenalty;
        }
        if (at.m_eSliceType == NEGATIVE) {
            const float a = u.DotProduct(at.m_vLeftToRightNormal).v;
            const float b = v.DotProduct(at.m_vLeftToRightNormal).v;
            if (parent->m_eChoice == NavObjectSearchNode::CHOICE_LEFT)
                penalty += b >= a ? kRoundEdgePenalty : kCutEdgePenalty;
            else if (parent->m_eChoice == NavObjectSearchNode::CHOICE_RIGHT)
                penalty += b <= a ? kRoundEdgePenalty : kCutEdgePenalty;
        }
    }
    float cost = parent->m_fCostToHere + penalty + StepLength(here, target);
    if (slice->m_pObject != nullptr)
        cost += slice->m_pObject->m_fSearchBias;

    // A known node as cheap or cheaper stands; a dearer one is reused.
    NavObjectSearchNode* closed = m_Closed.Find(slice, choice);
    if (closed != nullptr && closed->m_fCostToHere <= cost)
        return true;
    NavObjectSearchNode* open = m_Open.Find(slice, choice);
    if (open != nullptr && open->m_fCostToHere <= cost)
        return true;
    NavObjectSearchNode* reused = open != nullptr ? open : closed;
    if (open != nullptr)
        m_Open.RemoveNoDelete(open);
    else if (closed != nullptr)
        m_Closed.RemoveNoDelete(closed); // to be searched again
    return Open(reused, parent, slice, choice, target, cost);
}

bool NavObjectSearch::IsVisible(NavObjectSearchNode* node, NavObjectSearchSlice* slice, const KoVector3& target) const
{
    // Directions from the node measured across the track: larger is further
    // right.
    const KoVector3 from = node->GetPosition();
    const KoVector3& across = node->m_pSlice->m_vLeftToRightNormal;
    auto measure = [&from, &across](const KoVector3& q) {
        return across.DotProduct((q - from).SafeGetNormalised()).v;
    };
    const float t = measure(target);
    for (const NavObjectSearchSlice* s = node->m_pSlice->m_pNext; s != nullptr && s != slice; s = s->m_pNext) {
        if (s->m_eSliceType == NEGATIVE && measure(s->m_vLeft) < t && t < measure(s->m_vRight))
            return false;
        if (s->m_eSliceType == RACINGLINE && (t < measure(s->m_vLimitLeft) || t > measure(s->m_vLimitRight)))
            return false;
    }
    return true;
}

bool NavObjectSearch::IsGoalVisible(NavObjectSearchNode* node, NavObjectSearchSlice* goal) const
{
    if (Navigation::GetTrackDistTo(node->m_pSlice->m_fTrackDist, goal->m_fTrackDist) >= kGoalRange)
        return false;
    return IsVisible(node, goal, goal->GetGoalPoint());
}
