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

std::string Decimal(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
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

// The lamps of the "lamp" directives: each a tree of its own standing at
// `at`, a post `height=` metres high (6 by default) with a glow at its top
// that turns toward the camera and swells and fades on its looping clip
// "Auto" (two seconds). A looping clip makes the tree one that the
// visibility data draws only from near by, and draws through its instance,
// which turns the glow. Their names go into `trees`.
bool LampsText(const std::vector<const TrackDirective*>& lamps, std::string* text, std::string* trees,
               std::string* error)
{
    for (const TrackDirective* d : lamps) {
        std::string name;
        float at[3] = {};
        float height = 6.0f;
        bool placed = false;
        for (const std::string& key : d->KeyNames())
            placed = placed || key == "at";
        if (!d->ArgText(0, &name, error) || !d->Floats("at", at, 3, error) || !d->Float("height", &height, error))
            return false;
        if (!placed || !(height >= 1.0f && height <= 50.0f))
            return d->Fail("lamp needs at=X,Y,Z and a height= from 1 to 50", error);
        const float postMin[3] = {-0.15f, 0, -0.15f}, postMax[3] = {0.15f, height, 0.15f};
        *text += "tree " + name + Format(" at %.9g %.9g %.9g\n", at[0], at[1], at[2]);
        *text += "branch glow " + name + Format(" at %.9g %.9g %.9g facing camera\n", 0.0, height, 0.0) + "mesh " +
                 name + "\n" + BoxText("lamp_post", postMin, postMax);
        // The glow: a diamond a metre and a half across, in the plane the
        // camera faces once turned.
        *text += "mesh glow\nprimitive lamp_glow\n"
                 "vertex 0 -0.75 0\nvertex 0.75 0 0\nvertex -0.75 0 0\nvertex 0 0.75 0\nstrip 0 1 2 3\n"
                 "clip Auto 120 4\nkey glow 0 scale 1 1 1\nkey glow 60 scale 1.3 1.3 1.3\nkey glow 120 scale 1 1 1\n";
        *trees += " " + name;
    }
    return true;
}

// The spray of the "spray" directives: each a tree of its own round
// `centre=`, a breakwater of stones along the arc of radius `radius=` from
// angle `from=` to `to=` (degrees from the x axis toward z), and a curve
// emitter that throws spray up along it, `rate=` drops a second (30 by
// default). The curve is the arc in quadratic pieces of at most 30 degrees
// (control points on the arc and where its tangents meet, knots doubled
// between the pieces), on a branch that rises and falls with the swell on
// the looping clip "Auto" (four seconds). Their names go into `trees`.
bool SprayText(const std::vector<const TrackDirective*>& sprays, std::string* text, std::string* trees,
               std::string* error)
{
    constexpr double kPi = 3.14159265358979;
    for (const TrackDirective* d : sprays) {
        std::string name;
        float centre[3] = {}, radius = 0.0f, from = 0.0f, to = 0.0f, rate = 30.0f;
        int given = 0;
        for (const std::string& key : d->KeyNames())
            given += key == "centre" || key == "radius" || key == "from" || key == "to" ? 1 : 0;
        if (!d->ArgText(0, &name, error) || !d->Floats("centre", centre, 3, error) ||
            !d->Float("radius", &radius, error) || !d->Float("from", &from, error) || !d->Float("to", &to, error) ||
            !d->Float("rate", &rate, error))
            return false;
        if (given != 4 || !(radius >= 1.0f && radius <= 1000.0f) || !(to > from && to - from <= 360.0f) ||
            !(rate > 0.0f && rate <= 200.0f))
            return d->Fail("spray needs centre=X,Y,Z, a radius= from 1 to 1000, from= and to= degrees (to beyond "
                           "from, at most a full turn) and a rate= above 0 and at most 200",
                           error);
        const int pieces = static_cast<int>(std::ceil((to - from) / 30.0f));
        const double step = (to - from) * kPi / 180.0 / pieces;
        const auto on = [](double a, double r) { return std::make_pair(r * std::cos(a), r * std::sin(a)); };
        std::string points, knots = "0 0 0", stones;
        for (int i = 0; i <= pieces; ++i) {
            const double a = from * kPi / 180.0 + i * step;
            const auto [x, z] = on(a, radius);
            points += Format(" %.9g %.9g %.9g", x, 0.0, z);
            if (i < pieces) {
                // Where the tangents at this point and the next meet.
                const auto [tx, tz] = on(a + step / 2, radius / std::cos(step / 2));
                points += Format(" %.9g %.9g %.9g", tx, 0.0, tz);
            }
            if (i > 0 && i < pieces)
                knots += " " + Decimal(static_cast<double>(i) / pieces) + " " + Decimal(static_cast<double>(i) / pieces);
            // The breakwater's top, a metre and a half wide, a little over
            // the sea.
            for (const double r : {radius - 0.75, radius + 0.75}) {
                const auto [sx, sz] = on(a, r);
                stones += Format("vertex %.9g %.9g %.9g\n", sx, 0.3, sz);
            }
        }
        knots += " 1 1 1";
        *text += "tree " + name + Format(" at %.9g %.9g %.9g\n", centre[0], centre[1], centre[2]);
        *text += "branch swell " + name + "\nmesh " + name + "\nprimitive breakwater\n" + stones + "strip";
        for (int v = 0; v < 2 * (pieces + 1); ++v)
            *text += " " + std::to_string(v);
        *text += "\ncurve along swell 1 points" + points + " knots " + knots + "\n";
        // Drops thrown up at 5 to 7 m/s fall back in 1.1 to 1.6 s: the
        // emitter holds up to 1.6 times its rate.
        *text += "emitter swell curve spray curve along rate " + Decimal(rate) + " life 1.1 1.6 speed 5 7 max " +
                 Decimal(std::ceil(rate * 1.6)) + " size 0.8 0.8 scale 0.4 direction 0 1 0 layer 50\n";
        *text += "field uniform 9 0 -1 0\nramp colour 13 f0f8ffc8 f0f8ff90 f0f8ff40 f0f8ff00\n";
        *text += "clip Auto 240 4\nkey swell 0 translate 0 0 0\nkey swell 120 translate 0 0.3 0\n"
                 "key swell 240 translate 0 0 0\n";
        *trees += " " + name;
    }
    return true;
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
    float seaGlow[3] = {};
    bool hasCrane = false, hasSea = false, hasSeaGlow = false;
    for (const std::string& key : d->KeyNames()) {
        hasCrane = hasCrane || key == "crane";
        hasSea = hasSea || key == "sea";
        hasSeaGlow = hasSeaGlow || key == "seaglow";
    }
    if (!d->ArgText(0, &name, error) || !d->Float("skydome", &skydome, error) ||
        !d->Floats("crane", crane, 3, error) || !d->Float("sea", &sea, error) ||
        !d->Floats("seaglow", seaGlow, 3, error))
        return false;
    if (skydome < 0.0f)
        return d->Fail("skydome= needs a radius", error);
    if (hasSea && !(skydome > 0.0f && sea > -0.05f * skydome && sea < 0.4f * skydome))
        return d->Fail("sea= needs a sky dome, and a level between its wall's foot and top", error);
    for (const float c : seaGlow)
        if (!(c >= 0.0f && c <= 255.0f && c == std::floor(c)))
            return d->Fail("seaglow= needs three whole values from 0 to 255", error);
    if (hasSeaGlow && !hasSea)
        return d->Fail("seaglow= needs a sea", error);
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
    std::string props, propTrees;
    const std::vector<const TrackDirective*> lamps = source.Take("lamp"), sprays = source.Take("spray");
    if (!LampsText(lamps, &props, &propTrees, error) || !SprayText(sprays, &props, &propTrees, error))
        return false;
    // The materials before the first tree.
    std::string materials;
    if (skydome > 0.0f || hasCrane)
        materials += "material sky colour 120 170 230 255 cull none\nmaterial sea colour 34 76 122 255 cull none" +
                     (hasSeaGlow ? Format(" glow %.9g %.9g %.9g", seaGlow[0], seaGlow[1], seaGlow[2]) : std::string()) +
                     "\nmaterial crane colour 220 170 40 255 cull back\n";
    if (!lamps.empty())
        materials += "material lamp_post colour 60 64 72 255 cull back\n"
                     "material lamp_glow colour 255 214 140 255 blend additive cull none glow 255 160 60\n";
    if (!sprays.empty())
        materials += "material breakwater colour 104 104 112 255 cull none\n"
                     "material spray colour 240 248 255 255 blend alpha cull none\n";
    text.insert(text.find("tree track\n"), materials);
    if (skydome > 0.0f)
        text += SkydomeText(skydome, hasSea ? &sea : nullptr);
    if (hasCrane)
        text += CraneText(crane);
    text += props;
    // One group of every tree, which instances them all without visibility data.
    text += std::string("group track track") + (skydome > 0.0f ? " skydome" : "") + (hasCrane ? " crane" : "") +
            propTrees + "\n";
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
