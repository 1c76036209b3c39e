#pragma once

#include <string>

#include "CentreLine.h"
#include "TrackSource.h"

class ViffFileWriter;

// The track file's collision mesh (chunk COLI), from the "collision"
// directive and the road of the centre line: the road, its verges, walls
// and reset strips (tools/collision/RoadCollisionMesh.h). A description
// without the directive has no collision mesh.
bool WriteTrackCollision(const TrackSource& source, const CentreLine& road, ViffFileWriter* file, std::string* error);
