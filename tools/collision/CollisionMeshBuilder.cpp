/*
 * Turns a triangle mesh into the big-endian image of a collision mesh with an octree over its
 * triangles. BuildCollisionMeshPayload runs the whole path: BuildCollisionMeshImage checks the
 * source, computes bounds, normals and triangle boxes and has OctreeBuilder sort the triangles
 * into leaves, then WriteCollisionMeshImage lays the parts out. Triangle numbers tie the parts
 * together: triangle t has normal t and box t, and the octree's index list refers to it as t.
 * Errors come back as false with a reason, before the caller's image or payload is touched.
 */
#include "CollisionMeshBuilder.h"

#include <cmath>
#include <utility>

#include "BigEndianOut.h"
#include "ViffFileWriter.h"
#include "foundation/VornHash.h"

namespace {

constexpr uint32_t kMaxIndexed = 65536; // vertex and triangle indices are 16 bits
constexpr uint32_t kMaxNodes = 65535;   // child indices are 16 bits, 0 meaning none

using Vec = std::array<float, 3>;

struct Box {
    Vec lo, hi;
};

bool Overlap(const Box& a, const Box& b)
{
    // Boxes that merely touch overlap, so a triangle lying exactly on a dividing plane goes to the
    // octants on both sides.
    for (int i = 0; i < 3; ++i)
        if (a.lo[i] > b.hi[i] || b.lo[i] > a.hi[i])
            return false;
    return true;
}

// Octant k: the upper half of the axes whose bit is set (bit 0 x, 1 y, 2 z),
// halved about the centre as the game halves it.
Box Octant(const Box& box, uint32_t k)
{
    Box child;
    for (int i = 0; i < 3; ++i) {
        const float centre = (box.lo[i] + box.hi[i]) * 0.5f;
        // For a box from 0 to 8 on each axis, octant 5 (binary 101) spans x 4 to 8, y 0 to 4 and z
        // 4 to 8.
        const bool upper = (k >> i & 1) != 0;
        child.lo[i] = upper ? centre : box.lo[i];
        child.hi[i] = upper ? box.hi[i] : centre;
    }
    return child;
}

using Node = CollisionMeshImageParts::Node;

// Splits a box recursively into octants and collects nodes and leaf index lists in two flat
// vectors. It keeps references to the triangle boxes and the limits, which must outlive it, and
// Build is meant for one call per object, since it appends to the vectors and starts from node 0.
class OctreeBuilder {
public:
    OctreeBuilder(const std::vector<Box>& triangleBoxes, const OctreeLimits& limits)
        : m_boxes(triangleBoxes), m_limits(limits)
    {
    }

    bool Build(const Box& root, std::string* error)
    {
        std::vector<uint32_t> all(m_boxes.size());
        for (uint32_t i = 0; i < all.size(); ++i)
            all[i] = i;
        // The root takes index 0. No node has it as a child, which leaves 0 free to mean no child.
        m_nodes.emplace_back();
        return Split(0, root, all, 0, error);
    }

    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<uint16_t>& Indices() const { return m_indices; }

private:
    // Makes the node a leaf or gives it up to eight children. A triangle goes to every octant its
    // box overlaps, so it can appear in several leaves.
    bool Split(uint32_t node, const Box& box, const std::vector<uint32_t>& triangles, uint32_t depth,
               std::string* error)
    {
        std::array<std::vector<uint32_t>, 8> parts;
        std::array<Box, 8> boxes;
        // Set once some octant takes a part of the triangles but not all of them. If 20 triangles
        // all cross the centre, each octant gets the same 20 and splitting would only multiply
        // them, so the node becomes a leaf, even above leafTriangles.
        bool progress = false;
        if (triangles.size() > m_limits.leafTriangles && depth < m_limits.maxDepth) {
            for (uint32_t k = 0; k < 8; ++k) {
                boxes[k] = Octant(box, k);
                // Along an axis of no extent both halves are the same box:
                // the lower one stands for both.
                if (!Splits(box, k))
                    continue;
                for (const uint32_t t : triangles)
                    if (Overlap(m_boxes[t], boxes[k]))
                        parts[k].push_back(t);
                progress = progress || (!parts[k].empty() && parts[k].size() < triangles.size());
            }
        }
        if (!progress) {
            // A leaf; a node holding no triangle stays an inner node without children.
            m_nodes[node].numTriangles = static_cast<uint32_t>(triangles.size());
            // Read before the indices are appended: it marks where this leaf's run starts in the
            // shared list.
            m_nodes[node].base = static_cast<uint32_t>(m_indices.size());
            for (const uint32_t t : triangles)
                m_indices.push_back(static_cast<uint16_t>(t));
            return true;
        }
        // All children are numbered before any of them is split, so siblings lie next to each
        // other in m_nodes.
        for (uint32_t k = 0; k < 8; ++k) {
            if (parts[k].empty())
                continue;
            if (m_nodes.size() >= kMaxNodes) {
                *error = "the octree needs more than 65535 nodes";
                return false;
            }
            // The node is looked up by index each time because emplace_back may move the vector; a
            // reference kept across it would dangle.
            m_nodes[node].children[k] = static_cast<uint16_t>(m_nodes.size());
            m_nodes.emplace_back();
        }
        for (uint32_t k = 0; k < 8; ++k)
            if (!parts[k].empty() && !Split(m_nodes[node].children[k], boxes[k], parts[k], depth + 1, error))
                return false;
        return true;
    }

    // False when octant k takes the upper half of an axis along which the
    // box has no extent.
    static bool Splits(const Box& box, uint32_t k)
    {
        // In a mesh flat in y, octants 2, 3, 6 and 7 are dropped, leaving 0, 1, 4 and 5; otherwise
        // every triangle would be stored twice.
        for (int i = 0; i < 3; ++i)
            if ((k >> i & 1) != 0 && !(box.hi[i] > box.lo[i]))
                return false;
        return true;
    }

    const std::vector<Box>& m_boxes;
    const OctreeLimits& m_limits;
    std::vector<Node> m_nodes;
    std::vector<uint16_t> m_indices;
};

Vec Difference(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Has to pass before anything is built: later steps use the vertex numbers as subscripts and
// narrow them to 16 bits without another test.
bool Check(const CollisionMeshSource& mesh, const OctreeLimits& limits, std::string* error)
{
    // Exactly 65536 is allowed, as the highest index is then 65535.
    if (mesh.vertices.size() > kMaxIndexed || mesh.triangles.size() > kMaxIndexed) {
        *error = "more than 65536 vertices or triangles";
        return false;
    }
    if (limits.maxDepth > OctreeLimits::kMaxOctreeDepth || limits.leafTriangles == 0) {
        *error = "octree depth above 8 or a leaf size of 0";
        return false;
    }
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        for (const uint32_t v : mesh.triangles[t].v) {
            if (v >= mesh.vertices.size()) {
                *error = "triangle " + std::to_string(t) + " names vertex " + std::to_string(v) + ", beyond the " +
                         std::to_string(mesh.vertices.size()) + " vertices";
                return false;
            }
        }
    }
    return true;
}

} // namespace

ViffPayload WriteCollisionMeshImage(const CollisionMeshImageParts& parts)
{
    ViffPayload p;
    p.U32(Hash(parts.name.c_str()));
    p.U32(parts.version);
    // The normals get no count of their own; the builder makes one per triangle.
    for (const size_t count : {parts.vertices.size(), parts.triangles.size(), parts.nodes.size(), parts.indices.size()})
        p.U32(static_cast<uint32_t>(count));
    for (const std::array<float, 3>* corner : {&parts.lo, &parts.hi})
        for (const float c : *corner)
            p.F32(c);
    // Places for the pointers, written as 0 and patched once each block's position is known:
    // vertices, triangles, normals, nodes, indices, name.
    uint32_t fields[6];
    for (uint32_t& field : fields)
        field = p.U32(0);

    // Patched before the block is appended, while the payload's size is still the block's start.
    // The same order holds for each block below.
    p.PatchPointer(fields[0], p.Size());
    for (const std::array<float, 4>& v : parts.vertices)
        for (const float c : v)
            p.F32(c);
    std::vector<uint8_t> bytes;
    for (const CollisionMeshImageParts::Triangle& t : parts.triangles) {
        for (const uint16_t v : t.v)
            PutBE16(bytes, v);
        PutBE16(bytes, t.flags);
        PutBE32(bytes, t.surfaceHash);
    }
    p.PatchPointer(fields[1], p.Size());
    p.Bytes(bytes);
    p.PatchPointer(fields[2], p.Size());
    for (const std::array<float, 4>& n : parts.normals)
        for (const float c : n)
            p.F32(c);
    // The buffer is reused for the next table; without clearing it the triangles would be written
    // again in front of the nodes.
    bytes.clear();
    for (const CollisionMeshImageParts::Node& node : parts.nodes) {
        PutBE32(bytes, node.numTriangles);
        PutBE32(bytes, node.base);
        for (const uint16_t child : node.children)
            PutBE16(bytes, child);
    }
    p.PatchPointer(fields[3], p.Size());
    p.Bytes(bytes);
    bytes.clear();
    for (const uint16_t index : parts.indices)
        PutBE16(bytes, index);
    p.PatchPointer(fields[4], p.Size());
    p.Bytes(bytes);
    p.PatchPointer(fields[5], p.Size());
    p.Text(parts.name);
    return p;
}

bool BuildCollisionMeshImage(const CollisionMeshSource& mesh, const OctreeLimits& limits,
                             CollisionMeshImageParts* image, std::string* error)
{
    if (!Check(mesh, limits, error))
        return false;

    CollisionMeshImageParts parts;
    parts.name = mesh.name;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec& v = mesh.vertices[i];
        for (int a = 0; a < 3; ++a) {
            // The first vertex sets both corners, so the bounds do not depend on what they held
            // before.
            parts.lo[a] = i == 0 || v[a] < parts.lo[a] ? v[a] : parts.lo[a];
            parts.hi[a] = i == 0 || v[a] > parts.hi[a] ? v[a] : parts.hi[a];
        }
        parts.vertices.push_back({v[0], v[1], v[2], 0.0f});
    }

    std::vector<Box> triangleBoxes;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const CollisionMeshSource::Triangle& triangle = mesh.triangles[t];
        const Vec& p0 = mesh.vertices[triangle.v[0]];
        const Vec& p1 = mesh.vertices[triangle.v[1]];
        const Vec& p2 = mesh.vertices[triangle.v[2]];
        // The normal is the cross product of two edges, so the vertex order decides its side:
        // (0,0,0), (1,0,0), (0,0,1) gives (0,-1,0), and swapping the last two turns it round.
        const Vec e1 = Difference(p1, p0);
        const Vec e2 = Difference(p2, p0);
        const Vec n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Written as a negation so that a NaN length is refused as well; the division below needs
        // a positive length.
        if (!(length > 0.0f)) {
            *error = "triangle " + std::to_string(t) + " has no area";
            return false;
        }
        parts.normals.push_back({n[0] / length, n[1] / length, n[2] / length, 0.0f});
        parts.triangles.push_back({{static_cast<uint16_t>(triangle.v[0]), static_cast<uint16_t>(triangle.v[1]),
                                    static_cast<uint16_t>(triangle.v[2])},
                                   triangle.flags,
                                   Hash(triangle.surface.c_str())});
        // Starts as the single point p0 and grows to take in the other two corners.
        Box box{p0, p0};
        for (const Vec* p : {&p1, &p2}) {
            for (int a = 0; a < 3; ++a) {
                box.lo[a] = (*p)[a] < box.lo[a] ? (*p)[a] : box.lo[a];
                box.hi[a] = (*p)[a] > box.hi[a] ? (*p)[a] : box.hi[a];
            }
        }
        triangleBoxes.push_back(box);
    }

    OctreeBuilder octree(triangleBoxes, limits);
    // The mesh's own bounds serve as the root box, so every triangle lies inside it.
    if (!octree.Build(Box{parts.lo, parts.hi}, error))
        return false;
    parts.nodes = octree.Nodes();
    parts.indices = octree.Indices();
    *image = std::move(parts);
    return true;
}

bool BuildCollisionMeshPayload(const CollisionMeshSource& mesh, const OctreeLimits& limits, ViffPayload* payload,
                               std::string* error, uint32_t version)
{
    CollisionMeshImageParts image;
    if (!BuildCollisionMeshImage(mesh, limits, &image, error))
        return false;
    // Set here because BuildCollisionMeshImage does not fill in the version.
    image.version = version;
    *payload = WriteCollisionMeshImage(image);
    return true;
}
