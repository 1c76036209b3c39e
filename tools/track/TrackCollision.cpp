/*
 * Turns the optional "collision" directive and the centre line into a COLI chunk: the style is
 * read, the road's edge points become a triangle soup, and the soup becomes the payload. The
 * forest writer calls the first two steps as well, so the drawn road and the collision mesh come
 * from the same shapes. Those steps therefore write nothing to the file themselves.
 */
#include "TrackCollision.h"

#include <cmath>

#include "TrackFile.h"
#include "ViffFileWriter.h"
#include "resources/formats/ChunkHeader.h"

bool ReadRoadStyle(const TrackSource& source, RoadCollisionStyle* style, const TrackDirective** directive,
                   std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("collision", &d, error))
        return false;
    *directive = d;
    // Success with a null directive: the style keeps its defaults, which the forest writer still
    // draws with, while WriteTrackCollision adds no chunk.
    if (d == nullptr)
        return true;
    float reset[2] = {1.0f, 0.0f};
    if (!d->ArgText(0, &style->name, error) || !d->Float("verge", &style->vergeWidth, error) ||
        !d->Float("wall", &style->wallHeight, error) || !d->Floats("reset", reset, 2, error) ||
        !d->UInt("leaf", &style->limits.leafTriangles, error) || !d->UInt("depth", &style->limits.maxDepth, error) ||
        !d->UInt("version", &style->version, error))
        return false;
    // The negated comparison refuses NaN as well as -1, and 2.5 fails the floor test. Without
    // reset= the pair stays 1 and 0, the first leg beyond the last.
    for (const float leg : reset)
        if (!(leg >= 0.0f) || leg != std::floor(leg))
            return d->Fail("reset= needs two leg numbers", error);
    style->resetFirst = static_cast<size_t>(reset[0]);
    style->resetLast = static_cast<size_t>(reset[1]);
    return true;
}

bool BuildRoadSoup(const CentreLine& road, const RoadCollisionStyle& style, CollisionMeshSource* mesh,
                   std::string* error)
{
    std::vector<RoadSection> sections;
    for (const CentrePoint& p : road.Points())
        sections.push_back({{p.left.x, p.left.y, p.left.z}, {p.right.x, p.right.y, p.right.z}});
    return BuildRoadCollisionMesh(sections, road.Looping(), style, mesh, error);
}

bool WriteTrackCollision(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error)
{
    RoadCollisionStyle style;
    const TrackDirective* d = nullptr;
    if (!ReadRoadStyle(source, &style, &d, error))
        return false;
    if (d == nullptr)
        return true;
    CollisionMeshSource mesh;
    ViffPayload payload;
    if (!BuildRoadSoup(road, style, &mesh, error) || !BuildCollisionMeshPayload(mesh, style.limits, &payload, error, style.version))
        return d->Fail(*error, error);
    out->file.AddChunk(ChunkId("COLI"), payload);
    return true;
}
