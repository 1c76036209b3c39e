/*
 * Measures a model as it is posed in the world. ForAllMeshes hands each mesh to MeshCollector,
 * which runs a fresh PrimCollector over the mesh's primitives and merges the result into its own
 * bounds.
 */
#include "objects/MeshCollector.h"

#include <cfloat>

#include "engine/material/KoRenderMesh.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"

PrimCollector::PrimCollector(const KoMatrix44* worldMatrix)
    : m_vMin(FLT_MAX, FLT_MAX, FLT_MAX), m_vMax(-FLT_MAX, -FLT_MAX, -FLT_MAX), m_pWorldMatrix(worldMatrix)
{
}

bool PrimCollector::Apply(KoRenderPrimitive* primitive)
{
    const KoMatrix44 box = primitive->m_ObbTransform.Get();
    const KoVector4 e = primitive->m_Extents.Get();
    for (uint32_t i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (+x, -y, +z).
        const KoVector3 local((i & 1) != 0 ? e.x : -e.x, (i & 2) != 0 ? e.y : -e.y, (i & 4) != 0 ? e.z : -e.z);
        const KoVector3 corner = local.MatrixMultiply(box).MatrixMultiply(*m_pWorldMatrix);
        m_vMin = KoVector3::GetMin(m_vMin, corner);
        m_vMax = KoVector3::GetMax(m_vMax, corner);
    }
    return true;
}

MeshCollector::MeshCollector(const KoRenderInstance* instance)
    : mMin(FLT_MAX, FLT_MAX, FLT_MAX), mMax(-FLT_MAX, -FLT_MAX, -FLT_MAX), m_pInst(instance)
{
}

bool MeshCollector::Apply(KoRenderMesh* mesh)
{
    const uint32_t branch = KoRenderTree::ms_uCurrentBranchIndex;
    // Such a branch would index past the matrices.
    if (branch >= m_pInst->m_pTree->m_uNumBranches)
        return true;
    PrimCollector primitives(&m_pInst->m_pWorldMatrices[branch]);
    mesh->ForAllPrimitives(primitives);
    // A mesh without primitives merges as empty bounds, which change nothing.
    mMin = KoVector3::GetMin(mMin, primitives.m_vMin);
    mMax = KoVector3::GetMax(mMax, primitives.m_vMax);
    return true;
}
