#include "collision/shapes/EmCollShapeMesh.h"

#include <array>
#include <bit>

#include <emmintrin.h>

#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/shapes/EmTriangleCallBack.h"
#include "collision/body/SurfaceType.h"
#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "resources/formats/DataRegistries.h"

namespace {

namespace cd = Viff::CollisionData;

// Boxes overlap unless one lies wholly beyond the other on some axis;
// touching boxes overlap.
bool Overlap(const Aabb& a, const Aabb& b)
{
    return !(a.m_vMins.x > b.m_vMaxs.x || b.m_vMins.x > a.m_vMaxs.x || a.m_vMins.y > b.m_vMaxs.y ||
             b.m_vMins.y > a.m_vMaxs.y || a.m_vMins.z > b.m_vMaxs.z || b.m_vMins.z > a.m_vMaxs.z);
}

// Whether the span of a triangle's three values along an axis meets
// [lo, hi] (touching counts), its ends picked as the vector minimum and
// maximum of the vertices pick them. Inline: a ray's leaf asks it of every
// triangle facing the ray.
inline bool LeafSpanMeets(float a, float b, float c, float lo, float hi)
{
    using F = KoFloatInVec;
    return !(F::GetMax(F::GetMax(a, b), c).v < lo) && !(F::GetMin(F::GetMin(a, b), c).v > hi);
}

// Lanes set in octant k's mask take the upper half of their axis: bit 0 of
// k is x, bit 1 y, bit 2 z; the pad lane is never set.
constexpr std::array<std::array<uint32_t, 4>, 8> OctantMaskTable()
{
    std::array<std::array<uint32_t, 4>, 8> table{};
    for (uint32_t k = 0; k < 8; ++k)
        for (uint32_t axis = 0; axis < 3; ++axis)
            table[k][axis] = (k >> axis & 1u) != 0 ? 0xFFFFFFFFu : 0u;
    return table;
}
alignas(16) constexpr std::array<std::array<uint32_t, 4>, 8> kOctantMasks = OctantMaskTable();

// Takes the lanes of `upper` where `mask` is set, of `lower` elsewhere: a
// copy, so the child boxes hold exactly the parent's corners and centre.
inline __m128 Select(__m128 mask, __m128 upper, __m128 lower)
{
    return _mm_or_ps(_mm_and_ps(mask, upper), _mm_andnot_ps(mask, lower));
}

// The octants met when the halves flagged in `lowerApart` and `upperApart`
// (bit a for axis a) lie beyond the query, for every pair of flag sets
// (the lower set in bits 0 to 2, the upper in bits 3 to 5).
constexpr std::array<uint8_t, 64> OctantsMetTable()
{
    // The octants on the lower half of each axis: bit 0 of k is x, bit 1 y, bit 2 z.
    constexpr uint32_t kLowerOctants[3] = {0x55u, 0x33u, 0x0Fu};
    std::array<uint8_t, 64> table{};
    for (uint32_t flags = 0; flags < 64; ++flags) {
        uint32_t met = 0xFFu;
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const uint32_t lower = kLowerOctants[axis];
            met &= ((flags >> axis) & 1u ? 0u : lower) | ((flags >> (axis + 3)) & 1u ? 0u : ~lower & 0xFFu);
        }
        table[flags] = static_cast<uint8_t>(met);
    }
    return table;
}
constexpr std::array<uint8_t, 64> kOctantsMet = OctantsMetTable();

// The octants of a box split at `centre` that the query meets, as bit k for
// octant k, by the tests Overlap would make on each octant's box. An
// octant's side on one axis is either the lower or the upper half, so the
// tests are made once per half and axis (the three axes at once), and an
// octant's box is built only when the walk goes into it.
uint32_t OctantsMet(__m128 low, __m128 high, __m128 centre, __m128 queryLow, __m128 queryHigh)
{
    // Bit a set: on axis a that half lies wholly beyond the query (the
    // fourth lanes are pads).
    constexpr int kXYZ = 0x7;
    const int lowerApart = _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(low, queryHigh), _mm_cmpgt_ps(queryLow, centre)));
    const int upperApart = _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(centre, queryHigh), _mm_cmpgt_ps(queryLow, high)));
    return kOctantsMet[static_cast<uint32_t>((lowerApart & kXYZ) | (upperApart & kXYZ) << 3)];
}

bool IsBarrier(int32_t surfaceType)
{
    for (const uint32_t hash : EmCollShapeMesh::kBarrierHashes)
        if (static_cast<uint32_t>(surfaceType) == hash)
            return true;
    return false;
}

} // namespace

EmCollShapeMesh::EmCollShapeMesh(CollisionHeader* header)
    : m_meshBounds(KoVector3Constants::g_ALLFLOATMIN, KoVector3Constants::g_ALLFLOATMAX)
{
    SetCollisionMeshData(header);
}

EmCollShapeMesh::~EmCollShapeMesh()
{
    delete[] m_pTriangles;
    delete[] m_pDebugDrawn;
}

void EmCollShapeMesh::SetCollisionMeshData(CollisionHeader* header)
{
    if (header == nullptr)
        return;
    if (header->m_collisionVersion != cd::kCollisionMeshVersion) {
        DebugTTYPrint(tty::kGame,
                      "Collision mesh 0x%08X has layout version 0x%08X, not 0x%08X: the mesh stays empty\n",
                      header->m_nameHash, header->m_collisionVersion, cd::kCollisionMeshVersion);
        return;
    }
    auto* image = reinterpret_cast<MeshHeader*>(header);
    delete[] m_pTriangles;
    m_pTriangles = nullptr;
    delete[] m_pDebugDrawn;
    m_pDebugDrawn = nullptr;
    m_pCollisionMesh = image;

    const KoVector3 a(image->minx, image->miny, image->minz);
    const KoVector3 b(image->maxx, image->maxy, image->maxz);
    m_vLocalAABB.m_Min = KoVector3::GetMin(a, b);
    m_vLocalAABB.m_Max = KoVector3::GetMax(a, b);
    m_vLocalAABB.CopyLocalToWorld();

    const uint32_t count = image->m_numTriangles;
    if (count != 0) {
        m_pTriangles = new EmCollShapeTriangle[count];
        TriangleRecord* records = image->m_pTriangles;
        for (uint32_t i = 0; i < count; ++i) {
            m_pTriangles[i].m_triangleIndex = i;
            m_pTriangles[i].m_pMyMesh = this;
            TriangleRecord& record = records[i];
            SurfaceType* surface = LookupSurface(static_cast<uint32_t>(record.surfaceType));
            if (surface == nullptr)
                continue;
            if (surface->bReset)
                record.flags |= cd::kTriangleFlag_Reset;
            else if (surface->bWater)
                record.flags |= cd::kTriangleFlag_Water;
            else if ((record.flags & cd::kTriangleFlag_Data) == 0)
                record.flags |= cd::kTriangleFlag_Surface;
            if (IsBarrier(record.surfaceType))
                record.flags |= cd::kTriangleFlag_Barrier;
            surface->mbUsed = true;
        }
    }
    m_meshBounds = Aabb(a, b);
}

void EmCollShapeMesh::UpdateAABB(const KoMatrix44& transform, EmAABB& box) const
{
    box.SetFromTransformedBox(transform, m_vLocalAABB);
}

void EmCollShapeMesh::GetLocalInertia(float, KoVector3& inertia) const { inertia = KoVector3(0.0f, 0.0f, 0.0f); }

void EmCollShapeMesh::ProcessTriangles(const EmAABB& queryBox, EmTriangleCallBack& callback) const
{
    if (!HandsOutNothing())
        ProcessTrianglesStartingAtNode(GetRootNode(), m_meshBounds, queryBox, callback);
}

void EmCollShapeMesh::RayCast(const EmAABB& queryBox, EmRayCastTriangleCallBack& callback) const
{
    if (!m_bDisableMeshCollisions && m_pCollisionMesh != nullptr)
        RayCastStartingAtNode(GetRootNode(), m_meshBounds, queryBox, callback);
}

// The walk of both queries. Its stacks are locals, so a callback may start
// another query. The image was checked at link: child indices are in range
// and the octree fits the node stack.
template <typename OnLeaf>
void EmCollShapeMesh::ForEachLeaf(const OctreeNode* start, const Aabb& startBox, const EmAABB& queryBox,
                                  OnLeaf onLeaf) const
{
    const Aabb query(queryBox.m_Min, queryBox.m_Max);
    if (!Overlap(query, startBox))
        return;
    if (start->m_numTriangles != 0) {
        onLeaf(*start);
        return;
    }
    // A node's box stays in vector registers: each child box is selected
    // lane by lane from the corners and the centre.
    struct Pending {
        __m128 low;
        __m128 high;
        const OctreeNode* node;
    };
    Pending stack[cd::kOctreeNodeStack];
    uint32_t pending = 0;
    const OctreeNode* leaves[kLeafBatch];
    uint32_t numLeaves = 0;
    const OctreeNode* nodes = m_pCollisionMesh->m_pOctreeNodes;
    const __m128 queryLow = _mm_load_ps(&query.m_vMins.x);
    const __m128 queryHigh = _mm_load_ps(&query.m_vMaxs.x);
    const __m128 half = _mm_set1_ps(0.5f);

    // The last inner child met is walked next, as if pushed and popped: most
    // queries meet a single child on most levels, so it stays off the stack.
    Pending top{_mm_load_ps(&startBox.m_vMins.x), _mm_load_ps(&startBox.m_vMaxs.x), start};
    for (;;) {
        const __m128 centre = _mm_mul_ps(_mm_add_ps(top.low, top.high), half);
        const OctreeNode* next = nullptr;
        __m128 nextMask = _mm_setzero_ps();
        for (uint32_t met = OctantsMet(top.low, top.high, centre, queryLow, queryHigh); met != 0; met &= met - 1) {
            const auto k = static_cast<uint32_t>(std::countr_zero(met));
            const uint16_t index = top.node->m_childIndices[k];
            if (index == 0)
                continue;
            const OctreeNode& child = nodes[index];
            if (child.m_numTriangles == 0) {
                if (next != nullptr) {
                    KART_ASSERT(pending < cd::kOctreeNodeStack);
                    if (pending < cd::kOctreeNodeStack)
                        stack[pending++] = Pending{Select(nextMask, centre, top.low),
                                                   Select(nextMask, top.high, centre), next};
                }
                next = &child;
                nextMask = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(kOctantMasks[k].data())));
                continue;
            }
            if (numLeaves == kLeafBatch) {
                for (uint32_t i = 0; i < numLeaves; ++i)
                    onLeaf(*leaves[i]);
                numLeaves = 0;
            }
            leaves[numLeaves++] = &child;
        }
        if (next != nullptr)
            top = Pending{Select(nextMask, centre, top.low), Select(nextMask, top.high, centre), next};
        else if (pending > 0)
            top = stack[--pending];
        else
            break;
    }
    for (uint32_t i = 0; i < numLeaves; ++i)
        onLeaf(*leaves[i]);
}

void EmCollShapeMesh::ProcessTrianglesStartingAtNode(const OctreeNode* node, const Aabb& nodeBox,
                                                     const EmAABB& queryBox, EmTriangleCallBack& callback) const
{
    const uint16_t* indices = m_pCollisionMesh->m_pOctreeTriangleIndices;
    ForEachLeaf(node, nodeBox, queryBox, [&](const OctreeNode& leaf) {
        callback.ProcessTriangleArray(static_cast<int>(leaf.m_numTriangles), m_pTriangles,
                                      indices + leaf.m_triangleBaseIndex, callback.m_searchFlags);
    });
}

void EmCollShapeMesh::RayCastStartingAtNode(const OctreeNode* node, const Aabb& nodeBox, const EmAABB& queryBox,
                                            EmRayCastTriangleCallBack& callback) const
{
    const Aabb query(queryBox.m_Min, queryBox.m_Max);
    ForEachLeaf(node, nodeBox, queryBox, [&](const OctreeNode& leaf) { RayCastLeaf(leaf, query, callback); });
}

void EmCollShapeMesh::RayCastLeaf(const OctreeNode& leaf, const Aabb& query, EmRayCastTriangleCallBack& callback) const
{
    // The image's tables, resolved once for the leaf.
    const TriangleRecord* records = m_pCollisionMesh->m_pTriangles.get();
    const KoVector4Image* vertices = m_pCollisionMesh->m_pVertices.get();
    const KoVector4Image* normals = m_pCollisionMesh->m_pTriangleNormals.get();
    const uint16_t* run = m_pCollisionMesh->m_pOctreeTriangleIndices + leaf.m_triangleBaseIndex;
    for (uint32_t i = 0; i < leaf.m_numTriangles; ++i) {
        const uint32_t index = run[i];
        const TriangleRecord& record = records[index];
        if ((record.flags & callback.m_searchFlags) == 0)
            continue;
        const KoVector3 normal = AsVector(normals[index]);
        if (callback.m_bSingleSided && !(normal.DotProduct(callback.m_dir).v < 0.0f))
            continue;
        const KoVector4Image& a = vertices[record.v[0]];
        const KoVector4Image& b = vertices[record.v[1]];
        const KoVector4Image& c = vertices[record.v[2]];
        if (!LeafSpanMeets(a.x, b.x, c.x, query.m_vMins.x, query.m_vMaxs.x) ||
            !LeafSpanMeets(a.y, b.y, c.y, query.m_vMins.y, query.m_vMaxs.y) ||
            !LeafSpanMeets(a.z, b.z, c.z, query.m_vMins.z, query.m_vMaxs.z))
            continue;
        float t = 0.0f;
        if (EmRayCastTriangleCallBack::IntersectSegment(callback.m_start, callback.m_dir, AsVector(a), AsVector(b),
                                                        AsVector(c), &t))
            callback.TakeHit(t, m_pTriangles[index], normal);
    }
}
