#include <cmath>
#include <limits>

#include "foundation/curves/SplineCatmullRom.h"
#include "track/nav/Line3.h"
#include "track/nav/NavData.h"

namespace Viff::NavData {

namespace {

// A node that follows pos within this squared distance keeps following it.
constexpr float kLostSq = 400.0f;

struct NearestLeg {
    int node = -1; // start node of the nearest leg, -1 for none
    float sq = std::numeric_limits<float>::infinity();
    float t = 0.0f;
};

// Measures the leg from node a to node b; keeps it when strictly nearer. A
// leg of no length has no closest point (NaN) and is never kept.
void TryLeg(const NavTrafficRouteNode* nodes, int a, int b, const KoVector3& pos, NearestLeg* best)
{
    const KoVector3 from = nodes[a].m_vPos.Get();
    const KoVector3 to = nodes[b].m_vPos.Get();
    const float t = Line3::GetClosestPointOnLineLimited(from, to, pos);
    const float sq = (pos - Line3::GetPointOnLine(from, to, t)).GetLengthSquared().v;
    if (sq < best->sq) {
        best->node = a;
        best->sq = sq;
        best->t = t;
    }
}

} // namespace

bool NavTrafficRoute::UpdatePosition(const KoVector3& pos, NavTrafficRouteNode** node, float* fraction) const
{
    const int n = m_iNodes;
    const NavTrafficRouteNode* nodes = m_aNodes.get();
    NearestLeg best;
    if (*node != nullptr && n > 0) {
        const int c = static_cast<int>(*node - nodes);
        const int i = c > 0 ? c - 1 : 0;
        const int j = i + 1 < n - 1 ? i + 1 : n - 1;
        TryLeg(nodes, i, j, pos, &best);
        TryLeg(nodes, j, (j + 1) % n, pos, &best);
        TryLeg(nodes, (j + 1) % n, (j + 2) % n, pos, &best);
        if (!(best.sq < kLostSq))
            best = NearestLeg();
    }
    if (best.node < 0) {
        for (int k = 0; k + 1 < n; ++k)
            TryLeg(nodes, k, k + 1, pos, &best);
        if (best.node < 0) {
            *fraction = 0.0f;
            *node = nullptr;
            return true;
        }
    }
    bool finished = best.node >= n - 2;
    *fraction = best.t;
    if (best.node == n - 1) {
        *fraction = 1.0f;
        finished = true;
    }
    *node = const_cast<NavTrafficRouteNode*>(&nodes[best.node]);
    return !finished;
}

// A distance beyond the whole route is first reduced by whole routes, and
// legs of no length are passed over, so the walk ends within one round.
KoVector3* NavTrafficRoute::GetPointDownRoute(const NavTrafficRouteNode* node, float fraction, float distance,
                                               KoVector3* pos) const
{
    const int n = m_iNodes;
    const NavTrafficRouteNode* nodes = m_aNodes.get();
    if (n <= 0 || node == nullptr) {
        *pos = KoVector3(0.0f, 0.0f, 0.0f);
        return pos;
    }
    int k = static_cast<int>(node - nodes);
    const float length = nodes[k].m_fLength;
    float t = 0.0f;
    if (length > 0.0f && distance <= (1.0f - fraction) * length) {
        t = fraction + distance / length;
    } else {
        float total = 0.0f;
        for (int h = 0; h < n; ++h)
            total += nodes[h].m_fLength;
        float rest = distance - (1.0f - fraction) * length;
        if (total > 0.0f && rest > total)
            rest = std::fmod(rest, total);
        for (int steps = 0; steps < n; ++steps) {
            k = (k + 1) % n;
            if (nodes[k].m_fLength > 0.0f && !(nodes[k].m_fLength < rest))
                break;
            rest -= nodes[k].m_fLength;
        }
        // With every leg of no length the walk comes back to the node.
        t = nodes[k].m_fLength > 0.0f ? rest / nodes[k].m_fLength : 0.0f;
    }
    auto at = [nodes, n](int i) { return nodes[i < 0 ? 0 : (i > n - 1 ? n - 1 : i)].m_vPos.Get(); };
    SplineCatmullRom(pos, at(k - 1), at(k), at(k + 1), at(k + 2), t);
    return pos;
}

NavTrafficSpawn* Navigation::GetFreeTrafficSpawnPoint() const
{
    for (uint32_t i = 0; i < m_uiTrafficSpawn; ++i)
        if (m_aTrafficSpawn.get()[i].m_iUsed == 0)
            return &m_aTrafficSpawn.get()[i];
    return nullptr;
}

int Navigation::CountFreeTrafficSpawnPoints() const
{
    int count = 0;
    for (uint32_t i = 0; i < m_uiTrafficSpawn; ++i)
        count += m_aTrafficSpawn.get()[i].m_iUsed == 0 ? 1 : 0;
    return count;
}

void Navigation::FreeAllTrafficSpawners() const
{
    for (uint32_t i = 0; i < m_uiTrafficSpawn; ++i)
        m_aTrafficSpawn.get()[i].m_iUsed = 0;
}

void Navigation::ResetTrafficSpawners() const { FreeAllTrafficSpawners(); }

} // namespace Viff::NavData
