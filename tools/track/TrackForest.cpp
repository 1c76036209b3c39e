#include "TrackForest.h"

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "ModelImage.h"
#include "ModelText.h"
#include "TrackCollision.h"
#include "TrackFile.h"
#include "resources/ChunkHeader.h"

namespace {

// The colour each surface of the road is drawn in (RGBA, 0-255).
struct SurfaceColour {
    const char* surface;
    int r, g, b;
};
constexpr SurfaceColour kSurfaceColours[] = {
    {RoadCollisionStyle::kRoad, 96, 96, 104},
    {RoadCollisionStyle::kVerge, 72, 120, 52},
    {RoadCollisionStyle::kWall, 150, 140, 120},
    {RoadCollisionStyle::kReset, 40, 84, 140}, // the water off the quay
};

std::string Format(const char* format, double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The soup in the model text form (tools/model/MODEL_FORMAT.md): a
// material and a primitive per surface, each triangle a strip of three.
std::string ModelTextOf(const std::string& forestName, const CollisionMeshSource& mesh)
{
    std::string text = "forest " + forestName + "\n";
    for (const SurfaceColour& c : kSurfaceColours)
        text += std::string("material ") + c.surface + " cull none colour " + std::to_string(c.r) + " " +
                std::to_string(c.g) + " " + std::to_string(c.b) + " 255\n";
    text += "tree track\nmesh track\n";
    for (const SurfaceColour& c : kSurfaceColours) {
        std::map<uint32_t, int> local; // the soup's vertex -> the primitive's
        std::string vertices, strips;
        for (const CollisionMeshSource::Triangle& t : mesh.triangles) {
            if (t.surface != c.surface)
                continue;
            strips += "strip";
            for (const uint32_t v : t.v) {
                auto [at, fresh] = local.emplace(v, static_cast<int>(local.size()));
                if (fresh) {
                    const auto& p = mesh.vertices[v];
                    vertices += Format("vertex %.9g %.9g %.9g\n", p[0], p[1], p[2]);
                }
                strips += " " + std::to_string(at->second);
            }
            strips += "\n";
        }
        if (!strips.empty())
            text += std::string("primitive ") + c.surface + "\n" + vertices + strips;
    }
    return text;
}

} // namespace

bool WriteTrackForest(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("forest", &d, error))
        return false;
    if (d == nullptr)
        return true;
    std::string name;
    if (!d->ArgText(0, &name, error))
        return false;
    if (!out->file.Bytes().empty())
        return d->Fail("the forest must be the file's first chunk", error);
    RoadCollisionStyle style;
    const TrackDirective* collision = nullptr;
    CollisionMeshSource mesh;
    if (!ReadRoadStyle(source, &style, &collision, error))
        return false;
    if (!BuildRoadSoup(road, style, &mesh, error))
        return d->Fail(*error, error);
    for (const CollisionMeshSource::Triangle& t : mesh.triangles) {
        bool known = false;
        for (const SurfaceColour& c : kSurfaceColours)
            known = known || t.surface == c.surface;
        if (!known)
            return d->Fail("no colour for the surface " + t.surface, error);
    }
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string why;
    if (!model::ParseModelText(ModelTextOf(name, mesh), forests, why))
        return d->Fail("the forest's model: " + why, error);
    out->file.AddChunk(ChunkId("FORE"), model::BuildForestLibrary(forests, &out->graphics));
    return true;
}
