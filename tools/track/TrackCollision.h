#pragma once

#include <string>

#include "CentreLine.h"
#include "RoadCollisionMesh.h"
#include "TrackSource.h"

struct TrackFileOut;

// The road's shape beyond its edges (verges, walls, reset strips) from the
// "collision" directive, the defaults without it; *directive is the
// directive or null.
bool ReadRoadStyle(const TrackSource& source, RoadCollisionStyle* style, const TrackDirective** directive,
                   std::string* error);

// The road of the centre line in that style as a triangle soup: the road,
// its verges, walls and reset strips (tools/collision/RoadCollisionMesh.h).
bool BuildRoadSoup(const CentreLine& road, const RoadCollisionStyle& style, CollisionMeshSource* mesh,
                   std::string* error);

// The track file's collision mesh (chunk COLI), from the "collision"
// directive and the road. A description without the directive has no
// collision mesh.
bool WriteTrackCollision(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);
