#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TrackVector.h"

// Everything a navigation blob holds, by index instead of by offset. The
// writer lays it out and derives what the blob repeats: each waypoint's
// incoming links and attached markers, each link's racing-line refs and each
// spatial group's links. An index of -1 is "none". src/track/nav/NavData.h
// documents the stored format.
struct NavModel {
    struct Tri {
        Vec3 centre;
        int verts[3] = {-1, -1, -1};
        int links[3] = {-1, -1, -1}; // neighbouring triangles
        int edgeNormals[3] = {-1, -1, -1};
        int faceNormal = -1;
        uint32_t flags = 0;
    };
    struct Waypoint {
        Vec3 pos, dir, up;
        std::string name; // at most 63 characters
        float trackDist = 0.0f;
        uint32_t flags = 0;
        float snowLevel = 0.0f;
        std::array<uint8_t, 4> fog{}, bloom{}, exposure{};
    };
    struct Link {
        int from = -1, to = -1; // waypoints; the record is stored with `from`
        Vec3 fromToNormal, right, left, limitLeftPoint, limitRightPoint;
        Vec3 planeNormal;
        float planeConst = 0.0f;
        float limitLeft = 0.0f, limitRight = 1.0f;
        float length = 0.0f, width = 0.0f;
        std::vector<Vec3> crossSection; // left edge to right edge
        int group = -1;
    };
    struct Segment {
        int link = -1;
        Vec3 racing, safe;
        float racingAcross = 0.5f, safeAcross = 0.5f;
        float length = 0.0f; // to the next segment's racing point
        uint32_t turnType = 2;
        float smoothLeft = 0.0f, smoothRight = 1.0f;
    };
    struct Line {
        std::vector<Segment> segments;
        bool looping = true;
        uint32_t permissions = 7;
        float totalLength = 0.0f, totalBaseTime = 0.0f;
    };
    struct Marker {
        uint32_t type = 0;
        Vec3 pos, dir, up;
        float radius = 0.0f;
        int waypoint = -1;
        int32_t value = 0;
        float trackDist = 0.0f;
        int linked = -1; // another marker
        float jumpSpeed = 0.0f;
        uint32_t flags = 0;
        std::string text; // at most 15 characters
    };
    struct Node {
        Vec3 pos;
        float length = 0.0f; // to the next node
    };
    struct Route {
        std::vector<Node> nodes;
        float totalLength = 0.0f;
    };
    struct Spawn {
        Vec3 pos, dir, up;
        int route = -1;
    };
    struct Error {
        Vec3 pos;
        uint32_t type = 0;
    };

    std::string name = "track.NavData";
    uint32_t version = 8;
    float lap = 0.0f;
    float lowest = 0.0f, highest = 0.0f;
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
    std::array<uint32_t, 4> fogSettings{}, bloomSettings{}, exposureSettings{};

    std::vector<Vec3> verts, normals;
    std::vector<Tri> tris;
    std::vector<Waypoint> waypoints;
    std::vector<Link> links;
    std::vector<Line> lines;
    std::vector<Marker> markers;
    std::vector<Route> routes;
    std::vector<Spawn> spawns;
    std::vector<std::vector<std::array<Vec3, 3>>> blockers;
    std::vector<Error> errors;
    int groups = 0;
};

// Where the writer put each record, as byte offsets into the blob, for tests
// that change single fields.
struct NavBlobLayout {
    std::vector<uint32_t> waypoints, links, lines, markers, routes, spawns, groups;
    std::vector<std::vector<uint32_t>> segments; // per line
    std::vector<uint32_t> crossSections;         // per link; 0 for none
    std::vector<uint32_t> lineRefs;              // per link; 0 for none
    std::vector<uint32_t> toLinks;               // per waypoint; 0 for none
};

// The blob, big-endian, as the "TRAK" chunk's payload.
std::vector<uint8_t> WriteNavBlob(const NavModel& model, NavBlobLayout* layout = nullptr);
