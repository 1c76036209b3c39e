/*
 * Offers a mesh's primitives, their materials or their textures to a callback until one is
 * refused. The three ForAll methods differ only in what they pass to VisitPrimitives, which names
 * the mesh in ms_pCurrentMesh during the walk.
 */
#include "engine/KoRenderMesh.h"

#include "engine/KoCallBacks.h"
#include "engine/KoRenderMaterial.h"
#include "engine/KoRenderPrimitive.h"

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
            // Cleared on the early exit too, so the static doesn't go on naming a mesh after its
            // walk.
            KoRenderMesh::ms_pCurrentMesh = nullptr;
            return false;
        }
    }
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
    // A material shared by several primitives is offered once for each of them.
    return VisitPrimitives(this, [&](KoRenderPrimitive* p) { return callback.Apply(p->m_pMaterial); });
}

bool KoRenderMesh::ForAllTextures(ITextureCallBack& callback)
{
    // A primitive without a material counts as accepted, so the walk goes on.
    return VisitPrimitives(
        this, [&](KoRenderPrimitive* p) { return !p->m_pMaterial || p->m_pMaterial->ForAllTextures(callback); });
}

void KoRenderMesh::Cleanup()
{
    for (uint32_t i = 0; i < m_uNumPrimitives; ++i)
        GetPrimitive(i)->Cleanup();
}
