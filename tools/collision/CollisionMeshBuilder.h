#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ViffPayload;

// A collision mesh as its author gives it: a triangle soup with a surface
// name and data flags per triangle (COLLISION_FORMAT.md).
struct CollisionMeshSource {
    struct Triangle {
        std::array<uint32_t, 3> v; // vertex indices
        std::string surface;       // a surface name of Resource/surfacetypes.def
        uint16_t flags = 0;        // data flags, e.g. 0x0001; the game adds its own at load
    };

    std::string name; // the registry's name, e.g. "track.CollisionData"
    std::vector<std::array<float, 3>> vertices;
    std::vector<Triangle> triangles;
};

// How far the octree splits: a node with more triangles than `leafTriangles`
// is split into octants until `maxDepth` (at most kMaxOctreeDepth, which the
// game's 64-entry query stack can always walk).
struct OctreeLimits {
    static constexpr uint32_t kMaxOctreeDepth = 8;
    uint32_t leafTriangles = 16;
    uint32_t maxDepth = 6;
};

// The tables of a collision-mesh image as they will be stored; tests build
// malformed images from these.
struct CollisionMeshImageParts {
    struct Triangle {
        std::array<uint16_t, 3> v;
        uint16_t flags;
        uint32_t surfaceHash;
    };
    struct Node {
        uint32_t numTriangles = 0; // non-zero: a leaf
        uint32_t base = 0;         // a leaf's first entry in `indices`
        std::array<uint16_t, 8> children{};
    };

    std::string name;
    uint32_t version = 0x00010002u;
    std::array<float, 3> lo{}, hi{}; // the root box
    std::vector<std::array<float, 4>> vertices;
    std::vector<Triangle> triangles;
    std::vector<std::array<float, 4>> normals;
    std::vector<Node> nodes;
    std::vector<uint16_t> indices;
};

// The image as a COLI chunk payload: the header with the counts of the
// tables given, the tables in the order of the layout, then the name; the
// six table pointers are listed for relocation.
ViffPayload WriteCollisionMeshImage(const CollisionMeshImageParts& parts);

// The image of one mesh (layout version 0x00010002): face
// normals, the bounding box, an octree split by `limits` with each triangle
// in every leaf its box touches, the six table pointers listed for
// relocation. False, with the reason in `error`, for a mesh the layout
// cannot hold (more than 65536 vertices or triangles, an index out of range,
// a triangle without area, limits out of range). `version` stamps another
// layout word on it, for images the game must refuse.
bool BuildCollisionMeshPayload(const CollisionMeshSource& mesh, const OctreeLimits& limits, ViffPayload* payload,
                               std::string* error, uint32_t version = CollisionMeshImageParts{}.version);
