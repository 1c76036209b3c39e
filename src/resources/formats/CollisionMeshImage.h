#pragma once

#include <cstdint>

#include "foundation/maths/KoMathsImage.h"
#include "platform/ArenaPtr.h"

class ChunkPayload;

// The collision-mesh image carried by a COLI chunk, layout version
// 0x00010002. Stored big-endian; the six pointer fields hold byte offsets
// from the image's start until the chunk's relocation turns them into
// arena addresses. The COLI link step checks an image of this version whole
// and then swaps every field to host order, once.
//
//   header   72 bytes, below; its first two words are the generic CollisionHeader
//   vertices m_numVertices float4 (x, y, z, w)
//   triangles m_numTriangles Triangle (12 bytes)
//   normals  one float4 per triangle, in triangle order
//   octree   m_numOctreeNodes OctreeNode_V1_1 (24 bytes); node 0 is the root
//   indices  m_numOctreeTriangleIndices u16 triangle indices; each leaf owns a run
//   name     the mesh's name, zero-terminated
namespace Viff::CollisionData {

inline constexpr uint32_t kCollisionMeshVersion = 0x00010002u;

// Triangle flags: searches select triangles whose flags share a bit with
// their mask.
inline constexpr uint16_t kTriangleFlag_Data = 0x0001;      // set by the data; never given Surface
inline constexpr uint16_t kTriangleFlag_Surface = 0x0002;   // a known, ordinary surface
inline constexpr uint16_t kTriangleFlag_Reset = 0x0004;     // a reset surface
inline constexpr uint16_t kTriangleFlag_Water = 0x0008;     // a water surface
inline constexpr uint16_t kTriangleFlag_Barrier = 0x0010;   // a barrier, skipped by projected shadows

struct Triangle {
    uint16_t v[3];       // vertex indices
    uint16_t flags;
    int32_t surfaceType; // name hash of the surface type
};
static_assert(sizeof(Triangle) == 12);

// A node stores no box: child k of a node takes, per axis, the upper half of
// the node's box when the axis bit of k is set (bit 0 x, bit 1 y, bit 2 z),
// else the lower half, starting from the header's box at the root.
struct OctreeNode_V1_1 {
    uint32_t m_numTriangles;      // non-zero: a leaf, whose children are never visited
    uint32_t m_triangleBaseIndex; // first entry of its run in the index table
    uint16_t m_childIndices[8];   // 0: no child (the root is no one's child)
};
static_assert(sizeof(OctreeNode_V1_1) == 24);

struct CollisionMeshHeader_V1_1 {
    uint32_t m_nameHash;
    uint32_t m_collisionVersion;
    uint32_t m_numVertices;
    uint32_t m_numTriangles;
    uint32_t m_numOctreeNodes;
    uint32_t m_numOctreeTriangleIndices;
    float minx, miny, minz;
    float maxx, maxy, maxz;
    ArenaPtr<KoVector4Image> m_pVertices;
    ArenaPtr<Triangle> m_pTriangles;
    ArenaPtr<KoVector4Image> m_pTriangleNormals;
    ArenaPtr<OctreeNode_V1_1> m_pOctreeNodes;
    ArenaPtr<uint16_t> m_pOctreeTriangleIndices;
    ArenaPtr<const char> m_pName;
};
static_assert(sizeof(CollisionMeshHeader_V1_1) == 72);

// The deepest octree a query's 64-entry node stack can walk: every node's
// pending siblings along the deepest path must fit.
inline constexpr uint32_t kOctreeNodeStack = 64;

// Checks a relocated, still big-endian image of this version against its
// payload: every table inside the payload for its count and apart from the
// others, vertex indices, the leaves' index runs and the indices in them,
// child indices, the octree a tree that the query's node stack can walk,
// whole (every node reached, every triangle in a leaf reached),
// the name, a finite box and vertices inside it, unit normals that face the
// way their triangles wind, and leaves whose boxes meet the triangles they
// name. Then swaps it to host order. False, with the reason in
// `error` and nothing written, for an image that fails.
bool CheckAndSwapCollisionMesh(const ChunkPayload& payload, const char** error);

} // namespace Viff::CollisionData
