/*
 * Answers the narrow phase's questions about one triangle by looking it up in its mesh on each
 * call, so the mesh pointer and index must be set before anything but the inertia is asked.
 */
#include "collision/shapes/EmCollShapeTriangle.h"

#include "collision/shapes/EmCollShapeMesh.h"
#include "foundation/Assert.h"

void EmCollShapeTriangle::GetLocalInertia(float, KoVector3& inertia) const { inertia = KoVector3(0.0f, 0.0f, 0.0f); }

void EmCollShapeTriangle::GetLocalVertex(uint32_t index, KoVector3& vertex) const
{
    KART_ASSERT(index < 3);
    vertex = m_pMyMesh->GetVertex(m_pMyMesh->GetTriangle(m_triangleIndex).v[index]);
}

void EmCollShapeTriangle::GetLocalSupporVert(const KoVector3& direction, KoVector3& vertex) const
{
    const EmCollShapeMesh::TriangleRecord& record = m_pMyMesh->GetTriangle(m_triangleIndex);
    vertex = m_pMyMesh->GetVertex(record.v[0]);
    // Starting from vertex 0 rather than zero keeps negative projections right: with -5, -2 and
    // -9, vertex 1 wins.
    float best = direction.DotProduct(vertex).v;
    for (uint32_t i = 1; i < 3; ++i) {
        const KoVector3 candidate = m_pMyMesh->GetVertex(record.v[i]);
        const float along = direction.DotProduct(candidate).v;
        if (along > best) {
            best = along;
            vertex = candidate;
        }
    }
}

// Stays in mesh coordinates, as stored; CameFromBehind rotates and normalises it before measuring
// distances.
KoVector3 EmCollShapeTriangle::GetLocalNormal() const { return m_pMyMesh->GetNormal(m_triangleIndex); }

int32_t EmCollShapeTriangle::GetSurfaceType() const { return m_pMyMesh->GetTriangle(m_triangleIndex).surfaceType; }
