/*
 * Turns a track description and its centre line into a NavModel. The directives for presets,
 * points and lines are read and checked first, then the model is built from them: waypoints and
 * links, racing lines, markers, traffic routes with their spawns, and a triangle mesh whose
 * vertices give the bounds. The steps share one numbering, in which waypoint i is road point i and
 * link i is leg i, so a function can refer to another's records by index alone. The first error
 * stops the build and leaves the caller's model as it was.
 */
#include "NavBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/VornHash.h"

namespace {

// The marker kinds by name, in the order of their stored values.
constexpr const char* kMarkerTypes[] = {
    "NOT_SET", "START_LINE", "FINISH_LINE", "CHECKPOINT", "GRIDPOSITION", "DRIFT", "PINCH_RACING_LINE",
    "STICKY_TRACK", "AUDIO_REVERB", "RESPOTTING", "RESPOT_FORWARDS", "PODIUM", "JUMP_START", "JUMP_END", "TARGET",
    "STICKY_WEAK_TRACK", "EXTRA_GRID", "DRIFT_CANCEL", "BOOST_REQUIRED", "WEAPON_REQUIRED", "BOOST_FIRE",
    "WEAPON_FIRE", "DOUBLE_GRAVITY", "SPACE_WARP", "AUDIO_AMBIENCE_1", "AUDIO_AMBIENCE_2", "AUDIO_AMBIENCE_3",
    "SNOWING", "LIGHTING_FOG_1", "LIGHTING_FOG_2", "LIGHTING_FOG_3", "LIGHTING_FOG_4", "LIGHTING_BLOOM_1",
    "LIGHTING_BLOOM_2", "LIGHTING_BLOOM_3", "LIGHTING_BLOOM_4", "LIGHTING_EXPOSURE_1", "LIGHTING_EXPOSURE_2",
    "LIGHTING_EXPOSURE_3", "LIGHTING_EXPOSURE_4", "NO_CATCHUP", "NO_STUNTS", "NO_BOOST",
};
// A kind's position in the table is its stored value, so a name put in the middle would renumber
// those after it. The assertion catches a changed count but not a changed order.
static_assert(std::size(kMarkerTypes) == 43);

// Defaults of the description's values.
constexpr uint32_t kDefaultCrossSection = 5;
// Links in one group; the last group of a road may hold fewer.
constexpr uint32_t kDefaultGroupSize = 4;
constexpr float kDefaultLimits[2] = {0.1f, 0.9f};
constexpr float kDefaultBaseSpeed = 20.0f; // m/s, for a line's base time
constexpr float kDefaultMarkerRadius = 5.0f;

// NaN fails both comparisons and so counts as out of range.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// The post-effect kinds whose presets a waypoint blends, in the order of
// the presets directive's keys and the point's level keys.
constexpr const char* kPresetKinds[] = {"fog", "bloom", "exposure"};
constexpr size_t kNumPresetKinds = std::size(kPresetKinds);
// Has to match the four bytes a waypoint stores for each kind and the four settings the model
// holds for it.
constexpr size_t kPresetsPerKind = 4;

// The preset names of each kind, in the order their levels are given.
using PresetNames = std::array<std::vector<std::string>, kNumPresetKinds>;
using PresetLevels = std::array<std::array<uint8_t, kPresetsPerKind>, kNumPresetKinds>;

// What the "point" directives add for the navigation.
struct PointNav {
    // The unset value can't be 0, because 0 is itself a valid position across the road.
    float racing = -1.0f; // across of the first racing line here; -1 = the line's own
    float safe = -1.0f;
    uint32_t flags = 0;
    float limits[2] = {kDefaultLimits[0], kDefaultLimits[1]};
    PresetLevels levels{};
    float snow = 0.0f;
};

// Splits each kind's comma-separated list into names. A description without the directive is
// accepted and leaves all the lists empty, after which ReadLevels refuses any levels.
bool ReadPresetNames(const TrackSource& source, PresetNames* out, std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("presets", &d, error))
        return false;
    if (d == nullptr)
        return true;
    for (size_t kind = 0; kind < kNumPresetKinds; ++kind) {
        std::string list;
        d->Text(kPresetKinds[kind], &list, error);
        std::stringstream names(list);
        std::string name;
        // "a,,b" gives an empty second name, which is refused below. A comma at the very end adds
        // no name, since getline finds nothing after it.
        while (std::getline(names, name, ','))
            (*out)[kind].push_back(name);
        if ((*out)[kind].size() > kPresetsPerKind)
            return d->Fail(std::string(kPresetKinds[kind]) + "= names at most 4 presets", error);
        for (const std::string& n : (*out)[kind])
            if (n.empty())
                return d->Fail(std::string(kPresetKinds[kind]) + "= has an empty name", error);
    }
    return true;
}

// A point's levels of each kind, one for each named preset, 0 to 1; a kind
// the point leaves out keeps the point before's levels.
bool ReadLevels(const TrackDirective& d, const PresetNames& names, PresetLevels* levels, std::string* error)
{
    for (size_t kind = 0; kind < kNumPresetKinds; ++kind) {
        const size_t count = names[kind].size();
        float values[kPresetsPerKind] = {};
        bool given = false;
        // The key is looked for by name because values of zero would look the same as a missing
        // key, and storing them would wipe the levels carried from the point before.
        for (const std::string& key : d.KeyNames())
            given = given || key == kPresetKinds[kind];
        if (!given)
            continue;
        if (count == 0)
            return d.Fail(std::string(kPresetKinds[kind]) + "= needs presets of that kind named first", error);
        if (!d.Floats(kPresetKinds[kind], values, count, error))
            return false;
        // The range check comes before the conversion, so the result fits in a byte. A level of 1
        // becomes 255, and 0.5 gives 127.5, which lround takes up to 128.
        for (size_t i = 0; i < count; ++i) {
            if (!InUnitRange(values[i]))
                return d.Fail(std::string(kPresetKinds[kind]) + "= levels must lie in [0, 1]", error);
            (*levels)[kind][i] = static_cast<uint8_t>(std::lround(values[i] * 255.0f));
        }
    }
    return true;
}

// What one "line" directive asks for. The defaults also describe the single line a road gets when
// the description has none.
struct LineSpec {
    float across = 0.5f;
    float safe = 0.5f;
    uint32_t permissions = 7;
    uint32_t loop = 1;
    float baseSpeed = kDefaultBaseSpeed;
};

// Appends one PointNav for each road point, in road order, since the functions that build the
// model index this list by point. The preset names must have been read before, as they set how
// many levels a point gives.
bool ReadPoints(const CentreLine& road, const PresetNames& presets, std::vector<PointNav>* out, std::string* error)
{
    PresetLevels levels{};
    float snow = 0.0f; // like the preset levels, carried from the point before
    for (const CentrePoint& p : road.Points()) {
        // Made afresh for each point, so racing, safe, flags and limits go back to their defaults,
        // unlike the levels and the snow.
        PointNav nav;
        const TrackDirective& d = *p.directive;
        if (!d.Float("racing", &nav.racing, error) || !d.Float("safe", &nav.safe, error) ||
            !d.UInt("flags", &nav.flags, error) || !d.Floats("limits", nav.limits, 2, error) ||
            !ReadLevels(d, presets, &levels, error) || !d.Float("snow", &snow, error))
            return false;
        if (!InUnitRange(snow))
            return d.Fail("snow= must lie in [0, 1]", error);
        nav.levels = levels;
        nav.snow = snow;
        // -1 gets past the range check because it stands for "not given"; other values outside 0
        // to 1 are refused.
        if ((nav.racing != -1.0f && !InUnitRange(nav.racing)) || (nav.safe != -1.0f && !InUnitRange(nav.safe)))
            return d.Fail("racing= and safe= must lie in [0, 1]", error);
        if (!InUnitRange(nav.limits[0]) || !InUnitRange(nav.limits[1]) || nav.limits[0] > nav.limits[1])
            return d.Fail("limits= must be two across values in order", error);
        out->push_back(nav);
    }
    return true;
}

bool ReadLines(const TrackSource& source, std::vector<LineSpec>* out, std::string* error)
{
    for (const TrackDirective* d : source.Take("line")) {
        LineSpec line;
        if (!d->Float("across", &line.across, error) || !d->Float("safe", &line.safe, error) ||
            !d->UInt("permissions", &line.permissions, error) || !d->UInt("loop", &line.loop, error) ||
            !d->Float("basespeed", &line.baseSpeed, error))
            return false;
        if (!InUnitRange(line.across) || !InUnitRange(line.safe))
            return d->Fail("across= and safe= must lie in [0, 1]", error);
        // Written as a negation so that NaN is refused along with zero and negative speeds.
        // AddLines divides by this value.
        if (!(line.baseSpeed > 0.0f))
            return d->Fail("basespeed= must be positive", error);
        out->push_back(line);
    }
    // A road has at least one line, so racing= and safe= on the points, which affect just the
    // first line, have something to act on.
    if (out->empty())
        out->push_back(LineSpec());
    return true;
}

// Adds one waypoint for each point and one link for each leg. `points` must have an entry for each
// road point, and groupSize must not be 0, as it is a divisor here.
void AddRoad(const CentreLine& road, const std::vector<PointNav>& points, uint32_t crossSection, uint32_t groupSize,
             NavModel* m)
{
    const std::vector<CentrePoint>& p = road.Points();
    for (size_t i = 0; i < p.size(); ++i) {
        NavModel::Waypoint wp;
        wp.pos = p[i].pos;
        wp.dir = p[i].tangent;
        wp.up = p[i].up;
        wp.name = "waypoint_0_" + std::to_string(i);
        // Keeps the distance below the total length: a point that lies exactly at the end is
        // stored as 0.
        wp.trackDist = p[i].trackDist < road.TotalLength() ? p[i].trackDist : 0.0f;
        wp.flags = points[i].flags;
        wp.fog = points[i].levels[0];
        wp.bloom = points[i].levels[1];
        wp.exposure = points[i].levels[2];
        wp.snowLevel = points[i].snow;
        m->waypoints.push_back(wp);
    }
    for (size_t i = 0; i < road.Legs(); ++i) {
        const size_t next = road.Next(i);
        NavModel::Link link;
        link.from = static_cast<int>(i);
        link.to = static_cast<int>(next);
        link.fromToNormal = Unit(p[next].pos - p[i].pos);
        link.left = p[i].left;
        link.right = p[i].right;
        link.limitLeft = points[i].limits[0];
        link.limitRight = points[i].limits[1];
        link.limitLeftPoint = road.Across(i, link.limitLeft);
        link.limitRightPoint = road.Across(i, link.limitRight);
        link.planeNormal = p[i].tangent;
        // A position x lies on the plane through this point when Dot(planeNormal, x) equals this
        // constant. With tangent (0, 0, 1) and position (5, 0, 30) it is 30.
        link.planeConst = Dot(p[i].tangent, p[i].pos);
        // The straight distance between the two points, not the length of a curve through them.
        link.length = Length(p[next].pos - p[i].pos);
        link.width = p[i].width;
        // Spreads the samples evenly from 0 to 1: five give 0, 0.25, 0.5, 0.75 and 1. A single
        // sample is placed at 0.5, because the division would be 0 / 0, and a count of 0 leaves
        // the list empty.
        for (uint32_t k = 0; k < crossSection; ++k)
            link.crossSection.push_back(
                road.Across(i, crossSection == 1 ? 0.5f : static_cast<float>(k) / static_cast<float>(crossSection - 1)));
        link.group = static_cast<int>(i / groupSize);
        m->links.push_back(link);
    }
    // Rounds up, so that a partly filled last group counts too. Ten legs in groups of 4 give (10 +
    // 3) / 4 = 3 groups, with links 0 to 3, 4 to 7, and 8 and 9.
    m->groups = static_cast<int>((road.Legs() + groupSize - 1) / groupSize);
}

void AddLines(const CentreLine& road, const std::vector<PointNav>& points, const std::vector<LineSpec>& specs,
              NavModel* m)
{
    for (size_t l = 0; l < specs.size(); ++l) {
        const LineSpec& spec = specs[l];
        // Gives the position across the road at point i. A value set on the point wins, but only
        // for the first line; the other lines use the value of their own directive everywhere.
        auto across = [&](size_t i, bool safe) {
            const float own = safe ? points[i].safe : points[i].racing;
            return l == 0 && own >= 0.0f ? own : (safe ? spec.safe : spec.across);
        };
        NavModel::Line line;
        // A line can loop only on a looping road. With loop=0 it still gets a segment for each
        // leg, and just the flag differs.
        line.looping = road.Looping() && spec.loop != 0;
        line.permissions = spec.permissions;
        for (size_t i = 0; i < road.Legs(); ++i) {
            NavModel::Segment seg;
            seg.link = static_cast<int>(i);
            seg.racingAcross = across(i, false);
            seg.safeAcross = across(i, true);
            seg.racing = road.Across(i, seg.racingAcross);
            seg.safe = road.Across(i, seg.safeAcross);
            const size_t next = road.Next(i);
            // Measured between the racing positions at both ends, so a line that changes sides
            // comes out longer than the leg. The far end uses the next point's own override, if it
            // has one.
            seg.length = Length(road.Across(next, across(next, false)) - seg.racing);
            seg.smoothLeft = points[i].limits[0];
            seg.smoothRight = points[i].limits[1];
            line.totalLength += seg.length;
            line.segments.push_back(seg);
        }
        // Metres divided by metres per second: a line of 2000 m at the default 20 m/s takes 100
        // seconds.
        line.totalBaseTime = line.totalLength / spec.baseSpeed;
        m->lines.push_back(line);
    }
}

bool AddMarkers(const TrackSource& source, const CentreLine& road, NavModel* m, std::string* error)
{
    // All markers are taken before the first is read, so link= can be checked against the full
    // count and may name a marker further down. Each directive adds one marker or fails, which
    // keeps a marker's index equal to its position in the description.
    const std::vector<const TrackDirective*> markers = source.Take("marker");
    for (const TrackDirective* d : markers) {
        std::string typeName;
        if (!d->ArgText(0, &typeName, error))
            return false;
        const auto* type = std::find(std::begin(kMarkerTypes), std::end(kMarkerTypes), typeName);
        if (type == std::end(kMarkerTypes))
            return d->Fail("unknown marker kind " + typeName, error);
        NavModel::Marker mk;
        // The index in the table is the stored value, so CHECKPOINT gives 3.
        mk.type = static_cast<uint32_t>(type - std::begin(kMarkerTypes));
        // Starting at -1 makes the range check below refuse a marker without at=.
        int32_t at = -1;
        float across = 0.5f, ahead = 0.0f;
        mk.radius = kDefaultMarkerRadius;
        if (!d->Int("at", &at, error) || !d->Float("across", &across, error) || !d->Float("ahead", &ahead, error) ||
            !d->Int("value", &mk.value, error) || !d->Float("radius", &mk.radius, error) ||
            !d->Int("link", &mk.linked, error) || !d->Float("jumpspeed", &mk.jumpSpeed, error) ||
            !d->UInt("flags", &mk.flags, error) || !d->Text("text", &mk.text, error))
            return false;
        if (at < 0 || static_cast<size_t>(at) >= road.Points().size())
            return d->Fail("at= must name a point (0 to " + std::to_string(road.Points().size() - 1) + ")", error);
        // -1 is accepted and means no link; WriteNavBlob stores it as offset 0.
        if (mk.linked < -1 || mk.linked >= static_cast<int>(markers.size()))
            return d->Fail("link= must name another marker by its position in the description", error);
        // WriteNavBlob gives the text 16 bytes, the last of them for the terminator. Refusing a
        // longer text here keeps it from being cut there.
        if (mk.text.size() > 15)
            return d->Fail("text= holds at most 15 characters", error);
        const CentrePoint& p = road.Points()[static_cast<size_t>(at)];
        // `ahead` moves the marker straight along the point's tangent, so on a bend a large value
        // takes it away from the road.
        mk.pos = road.Across(static_cast<size_t>(at), across) + p.tangent * ahead;
        mk.dir = p.tangent;
        mk.up = p.up;
        mk.waypoint = at;
        // One length is added first because fmod keeps the sign of a negative value. With a point
        // at 10, ahead -30 and a total of 1000, the result is 980.
        mk.trackDist = std::fmod(p.trackDist + ahead + road.TotalLength(), road.TotalLength());
        m->markers.push_back(mk);
    }
    return true;
}

// Routes are built before spawns because a spawn takes its position from a node of its route.
bool AddTraffic(const TrackSource& source, const CentreLine& road, NavModel* m, std::string* error)
{
    for (const TrackDirective* d : source.Take("traffic")) {
        float across = 0.5f;
        if (!d->Float("across", &across, error))
            return false;
        if (!InUnitRange(across))
            return d->Fail("across= must lie in [0, 1]", error);
        NavModel::Route route;
        const size_t n = road.Points().size();
        // One node for each point, even on an open road, so a node's index is also its point's
        // index. The spawns below rely on that.
        for (size_t i = 0; i < n; ++i) {
            NavModel::Node node;
            node.pos = road.Across(i, across);
            // The final point of an open road has no node after it, so its length is 0 and
            // road.Next isn't asked for one.
            const bool last = !road.Looping() && i == n - 1;
            node.length = last ? 0.0f : Length(road.Across(road.Next(i), across) - node.pos);
            route.totalLength += node.length;
            route.nodes.push_back(node);
        }
        m->routes.push_back(route);
    }
    for (const TrackDirective* d : source.Take("spawn")) {
        // A spawn without route= uses the first route, and is refused if there is no traffic at
        // all.
        int32_t at = -1, route = 0;
        if (!d->Int("at", &at, error) || !d->Int("route", &route, error))
            return false;
        if (route < 0 || static_cast<size_t>(route) >= m->routes.size())
            return d->Fail("route= must name a traffic route", error);
        if (at < 0 || static_cast<size_t>(at) >= road.Points().size())
            return d->Fail("at= must name a point", error);
        const CentrePoint& p = road.Points()[static_cast<size_t>(at)];
        m->spawns.push_back({m->routes[static_cast<size_t>(route)].nodes[static_cast<size_t>(at)].pos, p.tangent, p.up,
                             route});
    }
    return true;
}

// Two triangles per leg over the edge points: (left i, right i, right j) and
// (left i, right j, left j). Each has its face normal (up) and the outward
// normal of each edge; the road's sides are open edges.
void AddMesh(const CentreLine& road, NavModel* m)
{
    const std::vector<CentrePoint>& p = road.Points();
    // Left and right edge points alternate, so point i owns vertices 2i and 2i + 1. The two
    // lambdas below count on this, and on the vertex list being empty at the start.
    for (const CentrePoint& point : p) {
        m->verts.push_back(point.left);
        m->verts.push_back(point.right);
    }
    const int legs = static_cast<int>(road.Legs());
    auto left = [](size_t i) { return static_cast<int>(2 * i); };
    auto right = [](size_t i) { return static_cast<int>(2 * i + 1); };
    for (int leg = 0; leg < legs; ++leg) {
        const size_t i = static_cast<size_t>(leg), j = road.Next(i);
        // For leg 0, with point 1 as the next, the triangles are (0, 1, 3) and (0, 3, 2). On a
        // looping road the last leg uses the vertices of point 0 again.
        const int corners[2][3] = {{left(i), right(i), right(j)}, {left(i), right(j), left(j)}};
        for (int half = 0; half < 2; ++half) {
            NavModel::Tri tri;
            Vec3 v[3];
            for (int c = 0; c < 3; ++c) {
                tri.verts[c] = corners[half][c];
                v[c] = m->verts[static_cast<size_t>(corners[half][c])];
            }
            tri.centre = (v[0] + v[1] + v[2]) * (1.0f / 3.0f);
            Vec3 face = Unit(Cross(v[1] - v[0], v[2] - v[0]));
            // Only the normal is turned upwards; the order of the corners stays as it is.
            if (face.y < 0.0f)
                face = face * -1.0f;
            tri.faceNormal = static_cast<int>(m->normals.size());
            m->normals.push_back(face);
            for (int c = 0; c < 3; ++c) {
                const Vec3 a = v[c], b = v[(c + 1) % 3];
                // Lies in the triangle's plane at right angles to the edge. Which side it points
                // to depends on the corner order, so it is compared with the direction from the
                // centre to the middle of the edge and flipped if it points inwards.
                Vec3 out = Unit(Cross(b - a, face));
                if (Dot(out, (a + b) * 0.5f - tri.centre) < 0.0f)
                    out = out * -1.0f;
                tri.edgeNormals[c] = static_cast<int>(m->normals.size());
                m->normals.push_back(out);
            }
            // Two triangles are added for each leg, the first half before the second, so the index
            // of a neighbour can be worked out before that triangle exists.
            const int self = 2 * leg + half;
            const bool hasPrev = road.Looping() || leg > 0;
            const bool hasNext = road.Looping() || leg < legs - 1;
            if (half == 0) {
                // Edge 0 runs along the leg's start and meets the second half of the leg before.
                // On a looping road with 10 legs, leg 0 gets 2 * 9 + 1 = 19; an open road has no
                // neighbour there.
                tri.links[0] = hasPrev ? (2 * ((leg + legs - 1) % legs) + 1) : -1; // across the start edge
                // Edge 2 is the diagonal shared by both halves, which is edge 0 of the other one.
                tri.links[2] = self + 1;
            } else {
                tri.links[0] = self - 1;
                // Meets the first half of the leg after, which has an even index; the last leg of
                // a looping road leads back to triangle 0.
                tri.links[1] = hasNext ? 2 * ((leg + 1) % legs) : -1; // across the end edge
            }
            m->tris.push_back(tri);
        }
    }
}

} // namespace

bool BuildNavModel(const TrackSource& source, const CentreLine& road, NavModel* out, std::string* error)
{
    // Built in a local model and moved to `out` at the very end, so a failure on the way changes
    // nothing for the caller.
    NavModel m;
    const TrackDirective* navdata = nullptr;
    const TrackDirective* crossSection = nullptr;
    const TrackDirective* groups = nullptr;
    uint32_t points = kDefaultCrossSection, groupSize = kDefaultGroupSize;
    if (!source.TakeOne("navdata", &navdata, error) || !source.TakeOne("crosssection", &crossSection, error) ||
        !source.TakeOne("groups", &groups, error))
        return false;
    if (navdata != nullptr && !navdata->ArgText(0, &m.name, error))
        return false;
    if (crossSection != nullptr && !crossSection->ArgUInt(0, &points, error))
        return false;
    // A size of 0 is refused because AddRoad divides by it.
    if (groups != nullptr && (!groups->ArgUInt(0, &groupSize, error) || groupSize == 0))
        return groups->Fail("groups needs a positive number of links", error);
    // Only a directive can raise the count above the default of 5, so crossSection isn't null when
    // this fails.
    if (points > 64)
        return crossSection->Fail("at most 64 cross-section points", error);

    PresetNames presets;
    std::vector<PointNav> pointNav;
    std::vector<LineSpec> lines;
    // The presets must come first, because ReadPoints needs their names to check and count the
    // levels.
    if (!ReadPresetNames(source, &presets, error) || !ReadPoints(road, presets, &pointNav, error) ||
        !ReadLines(source, &lines, error))
        return false;
    // In the order of kPresetKinds, as the loop below pairs the two by index. Slots without a
    // named preset keep the model's initial value.
    std::array<uint32_t, 4>* settings[kNumPresetKinds] = {&m.fogSettings, &m.bloomSettings, &m.exposureSettings};
    for (size_t kind = 0; kind < kNumPresetKinds; ++kind)
        for (size_t i = 0; i < presets[kind].size(); ++i)
            (*settings[kind])[i] = Hash(presets[kind][i].c_str());
    AddRoad(road, pointNav, points, groupSize, &m);
    AddLines(road, pointNav, lines, &m);
    if (!AddMarkers(source, road, &m, error) || !AddTraffic(source, road, &m, error))
        return false;
    AddMesh(road, &m);

    m.lap = road.TotalLength();
    // Starting from the infinities lets the first vertex replace every bound. Only the road's edge
    // points are counted, so a marker placed beyond them doesn't widen the box.
    m.lowest = m.minX = m.minZ = INFINITY;
    m.highest = m.maxX = m.maxZ = -INFINITY;
    for (const Vec3& v : m.verts) {
        m.lowest = std::min(m.lowest, v.y);
        m.highest = std::max(m.highest, v.y);
        m.minX = std::min(m.minX, v.x);
        m.maxX = std::max(m.maxX, v.x);
        m.minZ = std::min(m.minZ, v.z);
        m.maxZ = std::max(m.maxZ, v.z);
    }
    *out = std::move(m);
    return true;
}
