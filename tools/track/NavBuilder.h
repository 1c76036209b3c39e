#pragma once

#include <string>

#include "CentreLine.h"
#include "NavModel.h"
#include "TrackSource.h"

// The navigation of a track description (TRACK_FORMAT.md): a waypoint at
// each point of the centre line (named "waypoint_0_<index>"), a link along
// each leg with its cross-section and spatial group, the racing lines, the
// markers, the traffic route and its spawn points, and the road's
// triangles. Reads "navdata", "crosssection", "groups", "line", "marker",
// "traffic", "spawn" and the navigation keys of "point". False, with
// "line N: ..." in `error`, on a value out of range.
bool BuildNavModel(const TrackSource& source, const CentreLine& road, NavModel* out, std::string* error);
