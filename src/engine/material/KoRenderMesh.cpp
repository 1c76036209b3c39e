/*
 * Walks a mesh's primitives to visit, release or draw them. The visitors share one template that
 * keeps the mesh in ms_pCurrentMesh while the callback runs, and the two draw paths set the same
 * pointer around their own loops. Drawing also puts the branch matrix on the shared hardware
 * camera before the first primitive is reached.
 */
#include "engine/material/KoRenderMesh.h"

#include "engine/camera/KoHWCamera.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoCallBacks.h"
#include "engine/tree/KoIntersection.h"
#include "engine/tree/KoPrimCollector.h"
#include "platform/gx/GX.h"

KoRenderMesh* KoRenderMesh::ms_pCurrentMesh = nullptr;

namespace {

// Offers every primitive of `mesh` to `visit` with the mesh current; a
// refusal ends the walk.
template <typename Visit>
bool VisitPrimitives(KoRenderMesh* mesh, Visit visit)
{
    KoRenderMesh::ms_pCurrentMesh = mesh;
    for (uint32_t i = 0; i < mesh->m_uNumPrimitives; ++i) {
        if (!visit(mesh->GetPrimitive(i))) {
            KoRenderMesh::ms_pCurrentMesh = nullptr;
            return false;
        }
    }
    // Cleared, not put back to an earlier value: a walk started inside another leaves no mesh
    // current for the rest of the outer one.
    KoRenderMesh::ms_pCurrentMesh = nullptr;
    return true;
}

} // namespace

bool KoRenderMesh::ForAllPrimitives(IPrimitiveCallBack& callback)
{
    return VisitPrimitives(this, [&](KoRenderPrimitive* p) { return callback.Apply(p); });
}

bool KoRenderMesh::ForAllMaterials(IMaterialCallBack& callback)
{
    return VisitPrimitives(this, [&](KoRenderPrimitive* p) { return callback.Apply(p->m_pMaterial); });
}

bool KoRenderMesh::ForAllTextures(ITextureCallBack& callback)
{
    return VisitPrimitives(
        this, [&](KoRenderPrimitive* p) { return !p->m_pMaterial || p->m_pMaterial->ForAllTextures(callback); });
}

void KoRenderMesh::Cleanup()
{
    for (uint32_t i = 0; i < m_uNumPrimitives; ++i)
        GetPrimitive(i)->Cleanup();
}

void KoRenderMesh::Render(const KoMatrix44* const, const KoMatrix44& branchMatrix)
{
    // Its matrices, culling and collected primitives serve only the drawing.
    if (!GXDrawsRead())
        return;
    ms_pCurrentMesh = this;
    // The world matrix goes in first, since UpdateClipPlanes is passed no matrix and the cull
    // spheres tested below are in object space.
    g_hwCamera.SetWorldMatrix(branchMatrix);
    // The planes in the mesh's object space.
    KoIntersection::UpdateClipPlanes(KoGlobalRenderState::ms_CurrentCameraClipPlanes);
    bool noCull = false;
    for (uint32_t i = 0; i < m_uNumPrimitives; ++i) {
        KoRenderPrimitive* p = GetPrimitive(i);
        if (!noCull && !KoIntersection::IntersectSphereFrustum(KoGlobalRenderState::ms_CurrentCameraClipPlanes,
                                                               p->m_CullSphere.Get()))
            continue;
        // Set only once a skinned primitive has passed its own test. With rigid, skinned, rigid,
        // the third is then drawn untested.
        noCull = noCull || p->m_HasSkin != 0;
        // Each collector is asked even after one has kept the primitive, because the call stands
        // before drawNow in the condition.
        bool drawNow = true;
        for (IPrimCollector* c = KoGlobalRenderState::ms_pCurrentPrimCollector; c != nullptr; c = c->m_pNext)
            drawNow = c->AcceptPrimitive(p, &g_hwCamera.m_matWorld) && drawNow;
        // What the collectors leave is drawn by the chip alone.
        if (drawNow)
            p->Render();
    }
    ms_pCurrentMesh = nullptr;
}

void KoRenderMesh::RenderShadow(const KoMatrix44* const, const KoMatrix44& branchMatrix)
{
    ms_pCurrentMesh = this;
    g_hwCamera.SetWorldMatrix(branchMatrix);
    // No frustum test and no collectors here: each primitive gets the call.
    for (uint32_t i = 0; i < m_uNumPrimitives; ++i)
        GetPrimitive(i)->RenderShadow();
    ms_pCurrentMesh = nullptr;
}
