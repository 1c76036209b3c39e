#pragma once

#include <string>
#include <vector>

#include "TrackSource.h"
#include "TrackVector.h"

// The road of a track description: its centre line through the "point"
// directives, each point's frame and edges, and the track distance along
// the line. Every chunk writer builds on it, so the navigation and the
// collision mesh of a track describe the same road.
//
// At each point: the tangent is the mean of the directions of the legs in
// and out (the leg's direction at the ends of an open line), the leftward
// side is up x tangent kept horizontal, the up vector is tangent x side,
// and the edges lie half the width either side in the plane through the
// point normal to the tangent.
struct CentrePoint {
    Vec3 pos;
    Vec3 tangent;
    Vec3 side; // unit, toward the left edge
    Vec3 up;
    Vec3 left; // road edges
    Vec3 right;
    float width = 0.0f;
    float trackDist = 0.0f; // along the line from the first point
    const TrackDirective* directive = nullptr;
};

class CentreLine {
public:
    // Reads "track", "open" and "point" (with width=). False, with
    // "line N: ..." in `error`, for a line of too few points, two points at
    // one place, a reversal, a vertical tangent or a width that is not
    // positive.
    bool Build(const TrackSource& source, std::string* error);

    const std::string& Name() const { return m_name; }
    bool Looping() const { return m_looping; }
    const std::vector<CentrePoint>& Points() const { return m_points; }
    // The legs: point i to Next(i); a looping line closes from the last
    // point to the first.
    size_t Legs() const { return m_looping ? m_points.size() : m_points.size() - 1; }
    size_t Next(size_t i) const { return (i + 1) % m_points.size(); }
    // The length of the whole line (a lap when it loops).
    float TotalLength() const { return m_length; }
    // The point `across` of the way from the left edge (0) to the right (1).
    Vec3 Across(size_t i, float across) const { return Lerp(m_points[i].left, m_points[i].right, across); }

private:
    std::string m_name;
    bool m_looping = true;
    std::vector<CentrePoint> m_points;
    float m_length = 0.0f;
};
