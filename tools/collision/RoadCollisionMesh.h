#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "CollisionMeshBuilder.h"

// The collision mesh of a road given by its cross-sections: the road
// surface between the edges, a verge beyond each edge, and a wall at each
// verge's outer edge; along chosen legs the verges are reset strips (an
// open quay edge over the water) and have no wall. Road and verges carry
// data flag 0x0001 (the ground); walls and reset strips carry none, so the
// game flags them from their surfaces.
struct RoadSection {
    std::array<float, 3> left;  // the road's left edge
    std::array<float, 3> right; // the road's right edge
};

struct RoadCollisionStyle {
    std::string name;          // the mesh's registry name
    float vergeWidth = 4.0f;   // metres beyond each edge, across the road's slope
    float wallHeight = 1.5f;   // metres, straight up
    size_t resetFirst = 1;     // the legs resetFirst..resetLast (inclusive) have
    size_t resetLast = 0;      // reset strips for verges; none when first > last
    OctreeLimits limits;
    uint32_t version = CollisionMeshImageParts{}.version; // the image's layout word

    static constexpr const char* kRoad = "road";
    static constexpr const char* kVerge = "grass";
    static constexpr const char* kWall = "barrier_stone";
    static constexpr const char* kReset = "reset";
};

// Leg i runs from section i to section i + 1, and a looping road's last leg
// back to section 0. False, with the reason in `error`, for fewer than two
// sections, a reset range past the last leg, or edges that coincide.
bool BuildRoadCollisionMesh(const std::vector<RoadSection>& sections, bool looping, const RoadCollisionStyle& style,
                            CollisionMeshSource* mesh, std::string* error);
