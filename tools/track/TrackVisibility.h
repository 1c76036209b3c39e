#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "TrackSource.h"
#include "TrackVector.h"

struct TrackFileOut;

// Everything a "PVD4" chunk holds, by index (src/track/vis/VisData.h documents
// the stored format).
struct VisBox {
    Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // unit and at right angles
    Vec3 centre;
    float extents[3] = {1, 1, 1}; // half-lengths along the axes
};

// A static or sky-dome instance listed for a camera volume: per mesh branch
// of its tree, in branch order, the primitives to draw (rising).
struct VisRecord {
    uint32_t instance = 0;
    std::vector<std::vector<uint32_t>> primitives;
};

struct VisBlock {
    std::vector<VisRecord> statics, skydome; // rising instances
    std::vector<bool> animated;              // per animated tree; missing ones are visible
    std::vector<bool> items;                 // per item volume; likewise
};

struct VisibilityModel {
    uint32_t staticTrees = 0, skydomeTrees = 0, animatedTrees = 0;
    std::vector<uint32_t> treeHashes; // in instance order; the rest of T are drawn always
    std::vector<VisBox> cameraVolumes, itemVolumes;
    std::vector<VisBlock> blocks; // block 0 outside every camera volume, then one per volume
};

// The chunk's payload: the header, the tree hashes, the camera and item
// volumes, the list table and the lists, big-endian, offsets from the
// payload's start. A model with no trees gives a header of zeros.
std::vector<uint8_t> WriteVisibilityChunk(const VisibilityModel& model);

// The track file's visibility data (chunk PVD4), from the "visibility"
// directive (TRACK_FORMAT.md): camera and item volumes round the spatial
// groups of the navigation, and per camera volume what lies within sight
// of it. Needs the forest; a description without the directive has none.
bool WriteTrackVisibility(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);

// Lines for `kartnav -d`: the counts, and each volume with what its camera
// volume's runs show. False, with the game's reason, for a chunk it refuses.
bool DescribeVisibility(const uint8_t* payload, uint32_t size, std::string* out, std::string* why);
