#pragma once

#include <string>

#include "CentreLine.h"
#include "TrackSource.h"

struct TrackFileOut;

// The track's render forest (chunk FORE, with its graphics in the file's
// companion), from the "forest" directive: one tree, named "track", whose
// mesh is the road, its verges, walls and reset strips in the shape the
// "collision" directive gives them, one flat-coloured primitive per
// surface; with skydome=R a sky-dome tree, "skydome", of radius R round the
// origin; with crane=X,Y,Z a crane tree, "crane", whose jib slews on its
// "Auto" clip. The "carrier" directives add a second forest,
// "item_attach_locators.Forest", of the animated locators items ride. The
// forest must be the file's first chunk; the forests'
// descriptions stay in `out` for the writers after it. A description
// without the directive has no forest.
bool WriteTrackForest(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);
