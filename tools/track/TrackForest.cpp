#include "TrackForest.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "ModelImage.h"
#include "ModelText.h"
#include "TrackCollision.h"
#include "TrackFile.h"
#include "resources/formats/ChunkHeader.h"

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

// A closed box over min..max as one primitive's vertices and strips.
std::string BoxText(const std::string& material, const float min[3], const float max[3])
{
    std::string text = "primitive " + material + "\n";
    for (int c = 0; c < 8; ++c)
        text += Format("vertex %.9g %.9g %.9g\n", (c & 1) != 0 ? max[0] : min[0], (c & 2) != 0 ? max[1] : min[1],
                       (c & 4) != 0 ? max[2] : min[2]);
    return text + "strip 0 4 1 5 3 7 2 6 0 4\nstrip 2 3 6 7\nstrip 0 1 4 5\n";
}

// The sky: a twelve-sided wall of radius R round the origin, from a little
// under the ground to 0.4 R, capped by a cone to 0.6 R and closed below by
// one to -0.2 R, seen from inside: wherever a camera looks it sees sky.
// With a sea, a flat sea at height `seaLevel` out to the wall, drawn after
// the sky so that it is the ground up to the horizon.
std::string SkydomeText(float radius, const float* seaLevel)
{
    constexpr int kSides = 12;
    std::string text = "tree skydome\nmesh skydome\nprimitive sky\n";
    std::string sea;
    for (int i = 0; i <= kSides; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / kSides;
        const double x = radius * std::cos(a), z = radius * std::sin(a);
        text += Format("vertex %.9g %.9g %.9g\n", x, -0.05 * radius, z);
        text += Format("vertex %.9g %.9g %.9g\n", x, 0.4 * radius, z);
        if (seaLevel != nullptr && i < kSides)
            sea += Format("vertex %.9g %.9g %.9g\n", x, *seaLevel, z);
    }
    const int top = 2 * (kSides + 1), bottom = top + 1;
    text += Format("vertex %.9g %.9g %.9g\n", 0.0, 0.6 * radius, 0.0);
    text += Format("vertex %.9g %.9g %.9g\n", 0.0, -0.2 * radius, 0.0);
    text += "strip";
    for (int v = 0; v < top; ++v)
        text += " " + std::to_string(v);
    text += "\n";
    for (int i = 0; i < kSides; ++i) {
        text += "strip " + std::to_string(2 * i + 1) + " " + std::to_string(2 * i + 3) + " " + std::to_string(top) +
                "\n";
        text += "strip " + std::to_string(2 * i) + " " + std::to_string(2 * i + 2) + " " + std::to_string(bottom) +
                "\n";
    }
    if (seaLevel == nullptr)
        return text;
    // The sea's twelve corners as one strip, zigzagging from side to side.
    text += "primitive sea\n" + sea + "strip";
    for (int k = 0; k < kSides; ++k)
        text += " " + std::to_string(k % 2 == 0 ? k / 2 : kSides - 1 - k / 2);
    return text + "\n";
}

// A harbour crane standing at `at`: a mast and a jib that slews to and fro
// on its "Auto" clip, ten seconds a swing.
std::string CraneText(const float at[3])
{
    const float mastMin[3] = {-1, 0, -1}, mastMax[3] = {1, 24, 1};
    const float jibMin[3] = {-6, 0, -0.75f}, jibMax[3] = {18, 1.5f, 0.75f};
    std::string text = Format("tree crane at %.9g %.9g %.9g\n", at[0], at[1], at[2]);
    text += "branch jib crane at 0 24 0\nmesh crane\n" + BoxText("crane", mastMin, mastMax);
    text += "mesh jib\n" + BoxText("crane", jibMin, jibMax);
    return text + "clip Auto 600 6\n"
                  "key jib 0 rotate 0 1 0 0\nkey jib 150 rotate 0 1 0 45\nkey jib 300 rotate 0 1 0 90\n"
                  "key jib 450 rotate 0 1 0 45\nkey jib 600 rotate 0 1 0 0\n";
}

// The forest of the animated locators items ride, from the "carrier"
// directives: each a tree standing at `at`, its branch "carrier" moving in a
// straight line to `to` on its one-shot "Auto" clip. Empty without any.
bool CarriersText(const std::vector<const TrackDirective*>& carriers, std::string* text, std::string* error)
{
    for (const TrackDirective* d : carriers) {
        std::string name;
        float at[3] = {}, to[3] = {};
        float seconds = 10.0f;
        int ends = 0;
        for (const std::string& key : d->KeyNames())
            ends += key == "at" || key == "to" ? 1 : 0;
        if (!d->ArgText(0, &name, error) || !d->Floats("at", at, 3, error) || !d->Floats("to", to, 3, error) ||
            !d->Float("seconds", &seconds, error))
            return false;
        if (ends != 2)
            return d->Fail("carrier needs at=X,Y,Z and to=X,Y,Z", error);
        // A clip of whole frames, its last key on its last frame.
        const float frames = std::round(seconds * 60.0f);
        if (!(frames >= 2.0f && frames <= 65535.0f))
            return d->Fail("seconds= from 1/30 to 1092", error);
        const std::string last = std::to_string(static_cast<int>(frames) - 1);
        *text += "tree " + name + Format(" at %.9g %.9g %.9g\n", at[0], at[1], at[2]);
        *text += "branch carrier " + name + "\nclip Auto " + std::to_string(static_cast<int>(frames)) + " 4\n";
        *text += "key carrier 0 translate 0 0 0\nkey carrier " + last +
                 Format(" translate %.9g %.9g %.9g\n", to[0] - at[0], to[1] - at[1], to[2] - at[2]);
    }
    if (!text->empty())
        text->insert(0, "forest item_attach_locators.Forest\n");
    return true;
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
    float skydome = 0.0f;
    float crane[3] = {};
    float sea = 0.0f;
    bool hasCrane = false, hasSea = false;
    for (const std::string& key : d->KeyNames()) {
        hasCrane = hasCrane || key == "crane";
        hasSea = hasSea || key == "sea";
    }
    if (!d->ArgText(0, &name, error) || !d->Float("skydome", &skydome, error) ||
        !d->Floats("crane", crane, 3, error) || !d->Float("sea", &sea, error))
        return false;
    if (skydome < 0.0f)
        return d->Fail("skydome= needs a radius", error);
    if (hasSea && !(skydome > 0.0f && sea > -0.05f * skydome && sea < 0.4f * skydome))
        return d->Fail("sea= needs a sky dome, and a level between its wall's foot and top", error);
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
    std::string text = ModelTextOf(name, mesh);
    if (skydome > 0.0f || hasCrane) // the materials before the first tree
        text.insert(text.find("tree track\n"),
                    "material sky colour 120 170 230 255 cull none\nmaterial sea colour 34 76 122 255 cull none\n"
                    "material crane colour 220 170 40 255 cull back\n");
    if (skydome > 0.0f)
        text += SkydomeText(skydome, hasSea ? &sea : nullptr);
    if (hasCrane)
        text += CraneText(crane);
    // One group of every tree, which instances them all without visibility data.
    text += std::string("group track track") + (skydome > 0.0f ? " skydome" : "") + (hasCrane ? " crane" : "") + "\n";
    std::string carriers;
    if (!CarriersText(source.Take("carrier"), &carriers, error))
        return false;
    text += carriers;
    if (!model::ParseModelText(text, forests, why))
        return d->Fail("the forest's model: " + why, error);
    out->file.AddChunk(ChunkId("FORE"), model::BuildForestLibrary(forests, &out->graphics));
    out->forests = std::move(forests);
    return true;
}
