#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "CentreLine.h"
#include "TrackSource.h"

struct TrackFileOut;

// The light of a track, from the "lighting" directive (TRACK_FORMAT.md): a
// constant ambient light, a sun of one colour from one direction, and per
// point the share of the sun that is shaded.
struct TrackLight {
    uint32_t samples = 3;  // per waypoint, evenly across the road
    float height = 1.0f;   // metres over the road
    Vec3 ambient{0.35f, 0.35f, 0.4f};
    Vec3 sun{0.6f, 0.58f, 0.5f};
    Vec3 sunDirection{0.3f, 1.0f, 0.2f}; // toward the sun
};

// One stored sample (src/track/nav/NavWaypointSHSample.h): nine coefficients of
// red, green and blue, the two brightnesses and the position.
struct LightingSample {
    std::array<std::array<float, 3>, 9> coeffs{};
    float particleBrightness = 0.0f;
    float plantBrightness = 0.0f;
    Vec3 pos;
};

// The SH01 payload of one set of samples per waypoint (set i for waypoint
// i), big-endian, offsets from the payload's start.
std::vector<uint8_t> WriteLightingChunk(const std::vector<std::vector<LightingSample>>& sets);

// The track file's lighting samples (chunk SH01) at the points of the road;
// a description without "lighting" has none.
bool WriteTrackLighting(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error);
