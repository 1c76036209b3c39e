#include "TrackCollision.h"

#include <cmath>

#include "RoadCollisionMesh.h"
#include "ViffFileWriter.h"
#include "resources/ChunkHeader.h"

bool WriteTrackCollision(const TrackSource& source, const CentreLine& road, ViffFileWriter* file, std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("collision", &d, error))
        return false;
    if (d == nullptr)
        return true;
    RoadCollisionStyle style;
    float reset[2] = {1.0f, 0.0f};
    if (!d->ArgText(0, &style.name, error) || !d->Float("verge", &style.vergeWidth, error) ||
        !d->Float("wall", &style.wallHeight, error) || !d->Floats("reset", reset, 2, error) ||
        !d->UInt("leaf", &style.limits.leafTriangles, error) || !d->UInt("depth", &style.limits.maxDepth, error))
        return false;
    for (const float leg : reset)
        if (!(leg >= 0.0f) || leg != std::floor(leg))
            return d->Fail("reset= needs two leg numbers", error);
    style.resetFirst = static_cast<size_t>(reset[0]);
    style.resetLast = static_cast<size_t>(reset[1]);

    std::vector<RoadSection> sections;
    for (const CentrePoint& p : road.Points())
        sections.push_back({{p.left.x, p.left.y, p.left.z}, {p.right.x, p.right.y, p.right.z}});
    CollisionMeshSource mesh;
    ViffPayload payload;
    if (!BuildRoadCollisionMesh(sections, road.Looping(), style, &mesh, error) ||
        !BuildCollisionMeshPayload(mesh, style.limits, &payload, error))
        return d->Fail(*error, error);
    file->AddChunk(ChunkId("COLI"), payload);
    return true;
}
