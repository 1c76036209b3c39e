#include "resources/formats/CollisionMeshImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/maths/KoVector3.h"
#include "resources/formats/ChunkPayload.h"
#include "resources/formats/PayloadTables.h"

namespace Viff::CollisionData {

namespace {

constexpr uint32_t kHeaderSize = sizeof(CollisionMeshHeader_V1_1);
constexpr uint32_t kHeaderScalarWords = 12; // six counts, six box floats
constexpr uint32_t kVerticesField = 48;
constexpr uint32_t kTrianglesField = 52;
constexpr uint32_t kNormalsField = 56;
constexpr uint32_t kNodesField = 60;
constexpr uint32_t kIndicesField = 64;
constexpr uint32_t kNameField = 68;
// How far a stored normal's squared length may stray from 1.
constexpr float kUnitTolerance = 0.01f;
// A stored normal agrees with its triangle's winding ((v1 - v0) x (v2 - v0),
// the face the contacts push out of) when the cosine between them is at
// least this (about 8 degrees).
constexpr float kWindingAgreement = 0.99f;
// Below this squared length of the edges' cross product, relative to the
// edges', a triangle is a sliver whose winding says nothing.
constexpr float kSliver = 1e-10f;
// Slack of the box tests, relative to the box's size: the octree halves the
// box, and a vertex on a face must stay on it.
constexpr float kBoxSlack = 1e-4f;

// The image while it is checked: stored fields read big-endian, nothing
// written. Each table is claimed word by word, so no byte is swapped twice.
class MeshCheck {
public:
    explicit MeshCheck(const ChunkPayload& payload)
        : m_payload(payload), m_data(payload.At<char>(0)), m_tables(payload, kHeaderSize)
    {
        m_numVertices = Word(8);
        m_numTriangles = Word(12);
        m_numNodes = Word(16);
        m_numIndices = Word(20);
    }

    bool Run(const char** error)
    {
        if (!m_tables.Claim(kVerticesField, m_numVertices, sizeof(KoVector4Image), &m_vertices) ||
            !m_tables.Claim(kTrianglesField, m_numTriangles, sizeof(Triangle), &m_triangles) ||
            !m_tables.Claim(kNormalsField, m_numTriangles, sizeof(KoVector4Image), &m_normals) ||
            !m_tables.Claim(kNodesField, m_numNodes, sizeof(OctreeNode_V1_1), &m_nodes) ||
            !m_tables.Claim(kIndicesField, m_numIndices, sizeof(uint16_t), &m_indices))
            return Fail("a table does not fit the chunk or overlaps another", error);
        if (!Name())
            return Fail("the name is not a text of the chunk", error);
        for (uint32_t t = 0; t < m_numTriangles; ++t)
            for (uint32_t k = 0; k < 3; ++k)
                if (Half(m_triangles + t * sizeof(Triangle) + k * 2) >= m_numVertices)
                    return Fail("a triangle names a vertex out of range", error);
        for (uint32_t i = 0; i < m_numIndices; ++i)
            if (Half(m_indices + i * 2) >= m_numTriangles)
                return Fail("the octree names a triangle out of range", error);
        if (m_numNodes == 0)
            return Fail("the octree has no root", error);
        return Walk(error) && Values(error) && Covered(error);
    }

    void SwapToHost() const
    {
        for (uint32_t w = 0; w < kHeaderScalarWords; ++w)
            SwapBE32InPlace(m_data + w * 4);
        for (uint32_t i = 0; i < m_numVertices * 4; ++i)
            SwapBE32InPlace(m_data + m_vertices + i * 4);
        for (uint32_t i = 0; i < m_numTriangles * 4; ++i)
            SwapBE32InPlace(m_data + m_normals + i * 4);
        for (uint32_t t = 0; t < m_numTriangles; ++t) {
            char* record = m_data + m_triangles + t * sizeof(Triangle);
            for (uint32_t h = 0; h < 4; ++h)
                SwapBE16InPlace(record + h * 2);
            SwapBE32InPlace(record + 8);
        }
        for (uint32_t n = 0; n < m_numNodes; ++n) {
            char* node = m_data + m_nodes + n * sizeof(OctreeNode_V1_1);
            SwapBE32InPlace(node);
            SwapBE32InPlace(node + 4);
            for (uint32_t h = 0; h < 8; ++h)
                SwapBE16InPlace(node + 8 + h * 2);
        }
        for (uint32_t i = 0; i < m_numIndices; ++i)
            SwapBE16InPlace(m_data + m_indices + i * 2);
    }

private:
    uint32_t Word(uint32_t offset) const { return LoadBE32(m_data + offset); }
    uint32_t Half(uint32_t offset) const { return LoadBE16(m_data + offset); }
    static bool Fail(const char* reason, const char** error)
    {
        *error = reason;
        return false;
    }

    bool Name()
    {
        uint32_t offset = 0;
        if (!m_payload.PointsAtText(kNameField) || !m_payload.PointerTarget(kNameField, 0, kHeaderSize, false, &offset))
            return false;
        const auto length = static_cast<uint32_t>(std::strlen(m_data + offset));
        return m_tables.ClaimBytes(offset, length + 1);
    }

    float Float(uint32_t offset) const { return LoadBEFloat(m_data + offset); }

    KoVector3 Vertex(uint32_t v) const
    {
        const uint32_t at = m_vertices + v * static_cast<uint32_t>(sizeof(KoVector4Image));
        return KoVector3(Float(at), Float(at + 4), Float(at + 8));
    }
    KoVector3 Corner(uint32_t t, uint32_t k) const
    {
        return Vertex(Half(m_triangles + t * static_cast<uint32_t>(sizeof(Triangle)) + k * 2));
    }

    // The box, the vertices and the normals are finite numbers; each vertex
    // lies in the box, which the octree's node boxes are halves of; each
    // normal has unit length and faces the way its triangle winds: the
    // contact solver pushes along it as it is.
    bool Values(const char** error)
    {
        for (uint32_t w = 6; w < kHeaderScalarWords; ++w)
            if (!std::isfinite(Float(w * 4)))
                return Fail("the bounding box is not finite", error);
        m_box = Box{KoVector3(Float(24), Float(28), Float(32)), KoVector3(Float(36), Float(40), Float(44))};
        for (uint32_t v = 0; v < m_numVertices; ++v)
            for (uint32_t k = 0; k < 3; ++k)
                if (!std::isfinite(Float(m_vertices + v * sizeof(KoVector4Image) + k * 4)))
                    return Fail("a vertex is not a finite number", error);
        // The shape orders the corners for its own box whichever way they
        // are stored; the octree's boxes keep them as stored (Covered).
        const Box ordered{KoVector3(std::min(m_box.min.x, m_box.max.x), std::min(m_box.min.y, m_box.max.y),
                                    std::min(m_box.min.z, m_box.max.z)),
                          KoVector3(std::max(m_box.min.x, m_box.max.x), std::max(m_box.min.y, m_box.max.y),
                                    std::max(m_box.min.z, m_box.max.z))};
        const Box slack = Grown(ordered);
        for (uint32_t v = 0; v < m_numVertices; ++v)
            if (!slack.Holds(Vertex(v)))
                return Fail("a vertex lies outside the mesh's bounding box", error);
        for (uint32_t t = 0; t < m_numTriangles; ++t) {
            const uint32_t at = m_normals + t * static_cast<uint32_t>(sizeof(KoVector4Image));
            const KoVector3 normal(Float(at), Float(at + 4), Float(at + 8));
            const float length2 = normal.GetLengthSquared().v;
            if (!(length2 > 1.0f - kUnitTolerance && length2 < 1.0f + kUnitTolerance))
                return Fail("a triangle's normal is not a unit vector", error);
            const KoVector3 e1 = Corner(t, 1) - Corner(t, 0), e2 = Corner(t, 2) - Corner(t, 0);
            const KoVector3 face = e1.CrossProduct(e2);
            const float face2 = face.GetLengthSquared().v;
            if (face2 <= kSliver * e1.GetLengthSquared().v * e2.GetLengthSquared().v)
                continue;
            const float along = normal.DotProduct(face).v;
            if (!(along > 0.0f && along * along >= kWindingAgreement * kWindingAgreement * face2 * length2))
                return Fail("a triangle's normal does not face the way the triangle winds", error);
        }
        return true;
    }

    struct Box {
        KoVector3 min, max;
        bool Holds(const KoVector3& p) const
        {
            return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
        }
        bool Overlaps(const Box& b) const
        {
            return !(min.x > b.max.x || b.min.x > max.x || min.y > b.max.y || b.min.y > max.y || min.z > b.max.z ||
                     b.min.z > max.z);
        }
    };
    // `box` with the slack of the mesh's size taken off its minimum and
    // added to its maximum, which makes it meet more for the overlap test
    // whether or not its corners are swapped.
    Box Grown(const Box& box) const
    {
        const KoVector3 size = m_box.max - m_box.min;
        const float slack = kBoxSlack * std::max({std::fabs(size.x), std::fabs(size.y), std::fabs(size.z), 1.0f});
        const KoVector3 grow(slack, slack, slack);
        return Box{box.min - grow, box.max + grow};
    }
    // Child `k`'s box of a node's box, as the queries halve it.
    static Box Octant(const Box& box, uint32_t k)
    {
        const KoVector3 c = (box.min + box.max) * 0.5f;
        Box child = box;
        (k & 1 ? child.min.x : child.max.x) = c.x;
        (k & 2 ? child.min.y : child.max.y) = c.y;
        (k & 4 ? child.min.z : child.max.z) = c.z;
        return child;
    }
    // Each triangle a leaf names meets the leaf's box, so the queries that
    // reach the box find it.
    bool LeafHolds(uint32_t leaf, const Box& box) const
    {
        const Box slack = Grown(box);
        const uint32_t base = Word(NodeOffset(leaf) + 4);
        for (uint32_t i = 0; i < NodeTriangles(leaf); ++i) {
            const uint32_t t = Half(m_indices + (base + i) * 2);
            Box bounds{Corner(t, 0), Corner(t, 0)};
            for (uint32_t k = 1; k < 3; ++k) {
                const KoVector3 p = Corner(t, k);
                bounds.min = KoVector3(std::min(bounds.min.x, p.x), std::min(bounds.min.y, p.y), std::min(bounds.min.z, p.z));
                bounds.max = KoVector3(std::max(bounds.max.x, p.x), std::max(bounds.max.y, p.y), std::max(bounds.max.z, p.z));
            }
            if (!bounds.Overlaps(slack))
                return false;
        }
        return true;
    }

    uint32_t NodeOffset(uint32_t index) const
    {
        return m_nodes + index * static_cast<uint32_t>(sizeof(OctreeNode_V1_1));
    }
    uint32_t NodeTriangles(uint32_t index) const { return Word(NodeOffset(index)); }

    // A leaf's run lies inside the index table.
    bool LeafRunFits(uint32_t index) const
    {
        const uint32_t count = NodeTriangles(index);
        const uint32_t base = Word(NodeOffset(index) + 4);
        return count <= m_numIndices && base <= m_numIndices - count;
    }

    // The walk of a query whose box covers everything, which pushes every
    // inner node any query could push, in the same order: each node is
    // reached once, and the stack never holds more than the query's. The
    // tree is whole: every node is reached and every triangle is named by a
    // leaf reached, so no query misses a part of the mesh (a road the karts
    // fall through).
    bool Walk(const char** error) const
    {
        std::vector<bool> reached(m_numNodes, false);
        std::vector<bool> named(m_numTriangles, false);
        reached[0] = true;
        std::vector<uint32_t> stack;
        if (NodeTriangles(0) == 0)
            stack.push_back(0);
        else if (!Leaf(0, named, error))
            return false;
        while (!stack.empty()) {
            const uint32_t node = stack.back();
            stack.pop_back();
            for (uint32_t k = 0; k < 8; ++k) {
                const uint32_t child = Half(NodeOffset(node) + 8 + k * 2);
                if (child == 0)
                    continue;
                if (child >= m_numNodes)
                    return Fail("the octree names a node out of range", error);
                if (reached[child])
                    return Fail("the octree reaches a node twice", error);
                reached[child] = true;
                if (NodeTriangles(child) != 0) {
                    if (!Leaf(child, named, error))
                        return false;
                } else if (stack.size() == kOctreeNodeStack) {
                    return Fail("the octree is too deep for the query's node stack", error);
                } else {
                    stack.push_back(child);
                }
            }
        }
        if (std::find(reached.begin(), reached.end(), false) != reached.end())
            return Fail("the octree has a node that no query reaches", error);
        if (std::find(named.begin(), named.end(), false) != named.end())
            return Fail("a triangle is in no octree leaf", error);
        return true;
    }

    // A leaf reached by the walk: its run fits, and its triangles are named.
    bool Leaf(uint32_t index, std::vector<bool>& named, const char** error) const
    {
        if (!LeafRunFits(index))
            return Fail("a leaf's run leaves the index table", error);
        const uint32_t base = Word(NodeOffset(index) + 4);
        for (uint32_t i = 0; i < NodeTriangles(index); ++i)
            named[Half(m_indices + (base + i) * 2)] = true;
        return true;
    }

    // The walk again, once its shape is known to be sound, with each node's
    // box: every leaf meets the triangles it names.
    bool Covered(const char** error) const
    {
        constexpr const char* kUncovered = "an octree leaf's box misses a triangle it names";
        if (NodeTriangles(0) != 0)
            return LeafHolds(0, m_box) || Fail(kUncovered, error);
        std::vector<std::pair<uint32_t, Box>> stack{{0, m_box}};
        while (!stack.empty()) {
            const auto [node, box] = stack.back();
            stack.pop_back();
            for (uint32_t k = 0; k < 8; ++k) {
                const uint32_t child = Half(NodeOffset(node) + 8 + k * 2);
                if (child == 0)
                    continue;
                if (NodeTriangles(child) == 0)
                    stack.emplace_back(child, Octant(box, k));
                else if (!LeafHolds(child, Octant(box, k)))
                    return Fail(kUncovered, error);
            }
        }
        return true;
    }

    const ChunkPayload& m_payload;
    char* m_data;
    PayloadTables m_tables;
    uint32_t m_numVertices, m_numTriangles, m_numNodes, m_numIndices;
    uint32_t m_vertices = 0, m_triangles = 0, m_normals = 0, m_nodes = 0, m_indices = 0;
    Box m_box{};
};

} // namespace

bool CheckAndSwapCollisionMesh(const ChunkPayload& payload, const char** error)
{
    return CheckThenSwap<MeshCheck>(payload, kHeaderSize, error);
}

} // namespace Viff::CollisionData
