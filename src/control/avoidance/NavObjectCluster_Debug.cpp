/*
 * Draws one planning pass as debug lines and triangles: the chain of gathered instances, the
 * slices, and the route laid through them. It only reads the cluster's lists. The order of calls
 * matters because instances and slices last only for a pass: PlotRoute draws the slices before it
 * frees them, and OnUpdate draws the instances before it releases them. The route outlives the
 * pass.
 */
#include "control/avoidance/NavObjectCluster.h"
#include "control/avoidance/NavObjectInstance.h"
#include "control/avoidance/NavObjectSearchSlice.h"
#include "engine/debug/KoDebugPrims.h"

namespace {

constexpr uint32_t kInstanceLinkColour = 0xFF0000FF;
constexpr uint32_t kGoalLineColour = 0xFF7F00FF;
constexpr float kPostHeight = 3.0f;
constexpr float kRibbonHalfWidth = 0.5f;

// Colours are packed as red, green, blue, alpha: green for positive, red for negative, magenta for
// racing-line slices.
uint32_t SliceColour(eSliceType type)
{
    switch (type) {
    case POSTIVE:
        return 0x00FF00FF;
    case NEGATIVE:
        return 0xFF0000FF;
    default:
        return 0xFF00FFFF;
    }
}

} // namespace

void NavObjectCluster::RenderInstances() const
{
    for (const NavObjectInstance* i = m_pInstances; i != nullptr; i = i->m_pClusterNext) {
        i->OnRenderDebug();
        if (const NavObjectInstance* next = i->m_pClusterNext)
            Debug_DrawLine3D(i->m_locCurrent.m_vWorldPos, next->m_locCurrent.m_vWorldPos, kInstanceLinkColour,
                             kInstanceLinkColour);
    }
}

void NavObjectCluster::OnRenderDebug() const
{
    for (const NavObjectSearchSlice* s = m_pSlicesStart; s != nullptr; s = s->m_pNext) {
        const uint32_t colour = SliceColour(s->m_eSliceType);
        const KoVector3 post = s->m_vUp * KoFloatInVec(kPostHeight);
        const struct {
            uint32_t flag;
            const KoVector3& point;
        } posts[] = {{NavObjectSearchSlice::kLeftUsable, s->m_vLeft},
                     {NavObjectSearchSlice::kMiddleUsable, s->m_vMiddle},
                     {NavObjectSearchSlice::kRightUsable, s->m_vRight}};
        // Only usable points get a post, so a negative obstacle shows two; BuildSlices gives it no
        // middle point.
        for (const auto& p : posts)
            if ((s->m_uiFlags & p.flag) != 0)
                Debug_DrawLine3D(p.point, p.point + post, colour, colour);
        constexpr uint32_t kBothSides = NavObjectSearchSlice::kLeftUsable | NavObjectSearchSlice::kRightUsable;
        // Racing-line slices have only their middle usable, so just obstacles get this panel, a
        // quad split into two triangles.
        if ((s->m_uiFlags & kBothSides) == kBothSides) {
            Debug_DrawTri3D(s->m_vLeft, s->m_vRight, s->m_vRight + post, colour);
            Debug_DrawTri3D(s->m_vLeft, s->m_vRight + post, s->m_vLeft + post, colour);
        }
        if (s->m_pNext != nullptr)
            Debug_DrawLine3D(s->GetGoalPoint(), s->m_pNext->GetGoalPoint(), kGoalLineColour, kGoalLineColour);
    }
    const uint32_t colour = m_Route.m_bSuccess ? 0x80FF80FFu : 0xFF8080FFu;
    // Each node is paired with its successor, so a route of one node draws nothing.
    for (const NavObjectRouteNode* n = m_Route.m_pStart; n != nullptr && n->m_pNext != nullptr; n = n->m_pNext) {
        const NavObjectRouteNode& m = *n->m_pNext;
        const KoVector3 a = n->m_vSide * KoFloatInVec(kRibbonHalfWidth);
        const KoVector3 b = m.m_vSide * KoFloatInVec(kRibbonHalfWidth);
        Debug_DrawTri3D(n->m_vPos - a, n->m_vPos + a, m.m_vPos + b, colour);
        Debug_DrawTri3D(n->m_vPos - a, m.m_vPos + b, m.m_vPos - b, colour);
    }
}
