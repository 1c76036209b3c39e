#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "TrackSource.h"

struct TrackFileOut;

// A track's sun for the lens flare, from the "sun" directive
// (TRACK_FORMAT.md).
struct TrackSun {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    uint32_t flares = 1; // non-zero: the glow's extra sprites are drawn
    float ratio = 1.0f;  // of the full sun
};

// The "LF 2" payload, big-endian: sun x, y, z, w, the flag and the ratio
// (24 bytes).
std::vector<uint8_t> WriteLensFlareChunk(const TrackSun& sun);

// The track file's lens-flare chunk; a description without "sun" has none.
bool WriteTrackLensFlare(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);
