#pragma once

#include <string>
#include <vector>

#include "CollisionMeshBuilder.h"

// One mesh of a collision-mesh text, with its octree limits.
struct CollisionMeshText {
    CollisionMeshSource mesh;
    OctreeLimits limits;
};

// Reads a collision-mesh text (COLLISION_FORMAT.md) into its meshes. False,
// with "line N: ..." in `error`, on a line that does not parse.
bool ParseCollisionMeshText(const std::string& text, std::vector<CollisionMeshText>* meshes, std::string* error);
