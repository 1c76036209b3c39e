// The collision mesh as the developer sees it: its triangles filled or as
// wire, coloured plainly, by how drivable their surfaces are or by the way
// they face, with their normals, as the collision debug switches ask.
#include <algorithm>
#include <cmath>
#include <functional>

#include "collision/CollisionDebugSwitches.h"
#include "collision/shapes/BktCollShapeMeshNode.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/maths/KoMatrix44.h"

namespace mesh_debug {

namespace cd = Viff::CollisionData;
using Switches = CollisionDebugSwitches;

constexpr float kPi = 3.14159265f;
// Filled triangles stand a little off the road they cover and let it show
// through; wire and normals are opaque.
constexpr float kFillLift = 0.05f;
constexpr uint32_t kFillAlpha = 0x70;
constexpr float kNormalLength = 0.75f;
constexpr uint32_t kNormalColour = 0xFFFF00FF;

uint32_t Rgb(float r, float g, float b)
{
    const auto byte = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | 0xFF;
}

// Hue 0 to 1 round the colour wheel, full saturation and value.
uint32_t Hue(float h)
{
    const float k = 6.0f * (h - std::floor(h));
    const auto channel = [k](float offset) {
        const float d = std::fmod(k + offset, 6.0f);
        return std::clamp(std::min(d, 4.0f - d), 0.0f, 1.0f);
    };
    return Rgb(channel(5.0f), channel(3.0f), channel(1.0f));
}

// The colour a triangle is drawn in, opaque.
uint32_t TriangleColour(uint16_t flags, const KoVector3& normal, uint32_t plain)
{
    if (Switches::g_bShowCollisionDrivable) {
        if ((flags & cd::kTriangleFlag_Reset) != 0)
            return 0xFF00FFFF;
        if ((flags & cd::kTriangleFlag_Water) != 0)
            return 0x2060FFFF;
        if ((flags & cd::kTriangleFlag_Barrier) != 0)
            return 0xFF3030FF;
        return 0x30FF30FF;
    }
    if (Switches::g_bShowCollisionColourByAngle) {
        // Level ground green, through yellow at 45 degrees to red walls;
        // faces that look down are blue.
        if (normal.y < 0.0f)
            return 0x3050FFFF;
        const float slope = std::acos(std::min(normal.y, 1.0f)) / (0.5f * kPi);
        return slope < 0.5f ? Rgb(2.0f * slope, 1.0f, 0.0f) : Rgb(1.0f, 2.0f - 2.0f * slope, 0.0f);
    }
    if (Switches::g_bShowCollisionColourByHorizAngle) {
        // The compass direction the face looks to, round the colour wheel.
        if (normal.x == 0.0f && normal.z == 0.0f)
            return 0xFFFFFFFF;
        return Hue(std::atan2(normal.x, normal.z) / (2.0f * kPi) + 0.5f);
    }
    return plain | 0xFF;
}

// Hands each listed triangle to the mesh's drawing.
class DrawTriangles final : public EmTriangleCallBack {
public:
    explicit DrawTriangles(const std::function<void(uint32_t)>& draw) : m_draw(draw) {}
    void ProcessTriangle(EmCollShapeTriangle&) override {}
    void ProcessTriangleArray(int count, EmCollShapeTriangle*, const uint16_t* indices, uint16_t) override
    {
        for (int i = 0; i < count; ++i)
            m_draw(indices[i]);
    }
    void ProcessTriangleArray(int count, EmCollShapeTriangle*, const int32_t* indices, uint16_t) override
    {
        for (int i = 0; i < count; ++i)
            m_draw(static_cast<uint32_t>(indices[i]));
    }

private:
    const std::function<void(uint32_t)>& m_draw;
};

} // namespace mesh_debug

using namespace mesh_debug;

uint32_t EmCollShapeMesh::ms_uDebugRenderPass = 0;

void EmCollShapeMesh::DebugRender(uint32_t colour, const KoMatrix44& transform) const
{
    // A track's mesh is drawn through the node shapes that stand for it.
    if (m_pCollisionMesh == nullptr || m_bDisableMeshCollisions || m_pCollisionMesh->m_numOctreeNodes == 0)
        return;
    DebugRenderNode(GetRootNode(), m_meshBounds, colour, transform);
}

void EmCollShapeMesh::DebugRenderNode(const OctreeNode* node, const Aabb& nodeBox, uint32_t colour,
                                      const KoMatrix44& transform) const
{
    if (m_pCollisionMesh == nullptr)
        return;
    const uint32_t count = m_pCollisionMesh->m_numTriangles;
    if (m_pDebugDrawn == nullptr)
        m_pDebugDrawn = new uint32_t[count]();
    const std::function<void(uint32_t)> draw = [&](uint32_t index) {
        // Leaves share triangles: each is drawn once a pass.
        if (index >= count || m_pDebugDrawn[index] == ms_uDebugRenderPass)
            return;
        m_pDebugDrawn[index] = ms_uDebugRenderPass;
        DebugRenderTriangle(index, colour, transform);
    };
    DrawTriangles callback(draw);
    EmAABB everything;
    everything.m_Min = nodeBox.m_vMins;
    everything.m_Max = nodeBox.m_vMaxs;
    ProcessTrianglesStartingAtNode(node, nodeBox, everything, callback);
}

void EmCollShapeMesh::DebugRenderTriangle(uint32_t index, uint32_t colour, const KoMatrix44& transform) const
{
    const TriangleRecord& t = GetTriangle(index);
    const uint32_t vertices = m_pCollisionMesh->m_numVertices;
    if (t.v[0] >= vertices || t.v[1] >= vertices || t.v[2] >= vertices)
        return;
    const KoVector3 a = GetVertex(t.v[0]).MatrixMultiply(transform);
    const KoVector3 b = GetVertex(t.v[1]).MatrixMultiply(transform);
    const KoVector3 c = GetVertex(t.v[2]).MatrixMultiply(transform);
    const KoVector3 normal = GetNormal(index).MatrixMultiply33(transform);
    const uint32_t opaque = TriangleColour(t.flags, normal, colour);
    if (Switches::g_bShowCollisionAsWire) {
        Debug_DrawLine3D(a, b, opaque, opaque);
        Debug_DrawLine3D(b, c, opaque, opaque);
        Debug_DrawLine3D(c, a, opaque, opaque);
    } else {
        const KoVector3 lift = normal * KoFloatInVec(kFillLift);
        Debug_DrawTri3D(a + lift, b + lift, c + lift, (opaque & 0xFFFFFF00u) | kFillAlpha);
    }
    if (Switches::g_bShowCollisionNormals) {
        const KoVector3 centre = (a + b + c) * KoFloatInVec(1.0f / 3.0f);
        Debug_DrawLine3D(centre, centre + normal * KoFloatInVec(kNormalLength), kNormalColour, kNormalColour);
    }
}

void BktCollShapeMeshNode::DebugRender(uint32_t colour, const KoMatrix44& transform) const
{
    m_mesh->DebugRenderNode(m_node, m_nodeAabb, colour, transform);
}
