/*
 * Checks a big-endian navigation blob as a whole and then swaps it to host byte order in place.
 * PrepareNavigationImage handles short blobs and other versions itself and gives the rest to
 * NavImageCheck, which claims the header and each array, follows the refs between records, and
 * last tests floats and geometry. Each claimed array becomes a Span that points to a RecordLayout;
 * the same spans drive the float check and, once the check has passed, the swap. Refs remain
 * offsets from the start of the blob throughout.
 */
#include "track/nav/NavigationImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "foundation/ByteOrder.h"
#include "foundation/maths/KoVector3.h"
#include "resources/formats/WordMarks.h"
#include "track/nav/NavData.h"

namespace Viff::NavData {

namespace {

// Bytes of a record that stay as stored (text and byte arrays); every other
// word of it is swapped.
struct KeptBytes {
    // Both count from the start of the record. An unused entry is 0 and 0, an empty range that
    // matches no word.
    uint32_t offset;
    uint32_t bytes;
};

// Consecutive floats of a record from the file (a vector is its x, y and z:
// its fourth float is padding); the game computes the others.
struct FloatRun {
    // Counts from the start of the record; an unused entry has a count of 0 and so tests nothing.
    uint32_t offset;
    uint32_t count;
};

// One record type, as the claim, the float check and the swap see it. The size is the step between
// records and must be a multiple of 4, because the swap goes word by word. The message may be null
// only when there are no float runs. A layout is recognised by its address, so use these constants
// themselves, not copies.
struct RecordLayout {
    uint32_t size;
    KeptBytes kept[2];
    FloatRun floats[10];
    const char* nonFinite; // why a record whose float is not a finite number is refused
};

#define NAV_VECTOR(type, field) FloatRun{offsetof(type, field), 3}
// The run may go on past the named field into the ones declared after it: 6 floats from
// m_fTotalTrackDist cover the 24 bytes from there. Moving or inserting fields in such a stretch
// means changing the count here.
#define NAV_FLOATS(type, field, n) FloatRun{offsetof(type, field), n}

// Lists of refs, one word each: a waypoint's incoming links and markers, and a spatial group's
// links.
constexpr RecordLayout kWords4{4, {}, {}, nullptr};
// The fourth word is swapped like the others but not tested.
constexpr RecordLayout kVector{16, {}, {{0, 3}}, "a vertex or normal is not a finite number"};
constexpr RecordLayout kHeader{sizeof(Navigation),
                               {},
                               {NAV_FLOATS(Navigation, m_fTotalTrackDist, 6), NAV_FLOATS(Navigation, m_fHighestPoint, 1)}, "a header value is not a finite number"};
constexpr RecordLayout kTri{sizeof(NavTri), {}, {NAV_VECTOR(NavTri, m_vCentre)}, "a triangle centre is not a finite number"};
// The 64 bytes of the name must agree with the length CheckWaypoints searches for the terminator.
constexpr RecordLayout kWaypoint{sizeof(NavWaypoint),
                                 {{offsetof(NavWaypoint, m_szName), 64}, {offsetof(NavWaypoint, m_aucFogBlend), 12}},
                                 {NAV_VECTOR(NavWaypoint, m_vPos), NAV_VECTOR(NavWaypoint, m_vDir),
                                  NAV_VECTOR(NavWaypoint, m_vUp), NAV_FLOATS(NavWaypoint, m_fTrackDist, 1),
                                  NAV_FLOATS(NavWaypoint, m_fSnowLevel, 1)}, "a waypoint value is not a finite number"};
// The plane is listed as its normal and, separately, its constant at Plane3's own offset, so that
// whatever lies between the two is not tested as a float.
constexpr RecordLayout kLink{sizeof(NavWaypointLink),
                             {},
                             {NAV_VECTOR(NavWaypointLink, m_vFromToNormal), NAV_VECTOR(NavWaypointLink, m_vRight),
                              NAV_VECTOR(NavWaypointLink, m_vLeft), NAV_VECTOR(NavWaypointLink, m_vRacingLineLimitLeft),
                              NAV_VECTOR(NavWaypointLink, m_vRacingLineLimitRight),
                              NAV_FLOATS(NavWaypointLink, m_Plane, 3),
                              FloatRun{offsetof(NavWaypointLink, m_Plane) + offsetof(Plane3, m_fConst), 1},
                              NAV_FLOATS(NavWaypointLink, m_fRacingLineLimitLeft, 2),
                              NAV_FLOATS(NavWaypointLink, m_fLength, 2)}, "a link value is not a finite number"};
constexpr RecordLayout kLineRef{sizeof(NavRacingLineRef), {}, {}, nullptr};
constexpr RecordLayout kLine{sizeof(NavRacingLine), {}, {NAV_FLOATS(NavRacingLine, m_fTotalLength, 2)}, "a racing line value is not a finite number"};
constexpr RecordLayout kSeg{sizeof(NavRacingLineSeg),
                            {},
                            {NAV_VECTOR(NavRacingLineSeg, m_vRacingLine), NAV_VECTOR(NavRacingLineSeg, m_vSafeRacingLine),
                             NAV_FLOATS(NavRacingLineSeg, m_fRacingLine, 2),
                             NAV_FLOATS(NavRacingLineSeg, m_fRacingLineLength, 1),
                             NAV_FLOATS(NavRacingLineSeg, m_fSmoothSideLeft, 2)}, "a racing-line segment value is not a finite number"};
constexpr RecordLayout kMarker{sizeof(NavTrackMarker),
                               {{offsetof(NavTrackMarker, m_szText), 16}, {}},
                               {NAV_VECTOR(NavTrackMarker, m_vPos), NAV_VECTOR(NavTrackMarker, m_vDir),
                                NAV_VECTOR(NavTrackMarker, m_vUp), NAV_FLOATS(NavTrackMarker, m_fRadius, 1),
                                NAV_FLOATS(NavTrackMarker, m_fTrackDist, 1),
                                NAV_FLOATS(NavTrackMarker, m_fJumpSpeedPercentage, 1)}, "a marker value is not a finite number"};
constexpr RecordLayout kRoute{sizeof(NavTrafficRoute), {}, {NAV_FLOATS(NavTrafficRoute, m_fTotalLength, 1)}, "a traffic route length is not a finite number"};
constexpr RecordLayout kNode{sizeof(NavTrafficRouteNode),
                             {},
                             {NAV_VECTOR(NavTrafficRouteNode, m_vPos), NAV_FLOATS(NavTrafficRouteNode, m_fLength, 1)}, "a traffic route node value is not a finite number"};
constexpr RecordLayout kSpawn{sizeof(NavTrafficSpawn),
                              {},
                              {NAV_VECTOR(NavTrafficSpawn, m_vPos), NAV_VECTOR(NavTrafficSpawn, m_vDir),
                               NAV_VECTOR(NavTrafficSpawn, m_vUp)}, "a traffic spawn point value is not a finite number"};
constexpr RecordLayout kBlocker{sizeof(NavBlockerMesh), {}, {}, nullptr};
// Three corners, 16 bytes apart; the word after each corner's z is swapped but not tested.
constexpr RecordLayout kBlockerTri{sizeof(NavBlockerTri), {}, {{0, 3}, {16, 3}, {32, 3}}, "a blocker triangle corner is not a finite number"};
constexpr RecordLayout kError{sizeof(NavError), {}, {NAV_VECTOR(NavError, m_vCentrePos)}, "a build error position is not a finite number"};
constexpr RecordLayout kGroup{sizeof(NavSpatialGroup), {}, {}, nullptr};

#undef NAV_VECTOR
#undef NAV_FLOATS

// How far a stored unit vector's squared length may stray from 1.
constexpr float kUnitTolerance = 0.01f;
// A direction and an up vector that turn a kart: their cross product's
// squared length at least this (about 6 degrees apart).
constexpr float kSquareEnough = 0.01f;
// The race sets a kart down by a ground ray this far along its up vector
// either way.
constexpr float kPlacementReach = 5.0f;
// Slack of the point-in-triangle test (a weight), and the horizontal area
// under which a triangle holds nothing.
constexpr float kEdgeSlack = 1e-3f;
// Compared with the cross product of two edges, which is twice the triangle's area.
constexpr float kDegenerateArea = 1e-6f;
// How far the mesh may reach past the header's extent: the racers' fall-out
// test allows 200 m round it, and a mesh well inside that never has a racer
// on the road taken for fallen.
constexpr float kEdgeOfExtent = 100.0f;

// Where a record that places a car keeps its position, direction and up
// vector, and why one that does not is refused.
struct Placement {
    // Offsets from the start of the record, each to the x of an x, y, z triple.
    uint32_t pos, dir, up;
    const char* turned; // direction and up vector not unit or parallel
    const char* off;    // not over the navigation mesh
};

// An array inside the blob: where, how many, of what.
struct Span {
    // The offset counts from the start of the blob. The layout is null until Array fills the span
    // in.
    uint32_t offset = 0;
    uint32_t count = 0;
    const RecordLayout* layout = nullptr;

    // There is no range check here: callers keep i below count.
    uint32_t At(uint32_t i) const { return offset + i * layout->size; }
    // Whether `ref` is the start of one of the records.
    bool Holds(uint32_t ref) const
    {
        // The first test keeps the subtraction from wrapping. With offset 256, size 16 and count
        // 4, ref 272 is the second record, 264 falls inside a record and 320 is past the end. An
        // empty span holds nothing, but its layout must be set; Array does that even for a count
        // of 0.
        return ref >= offset && ref - offset < count * layout->size && (ref - offset) % layout->size == 0;
    }
};

// Run-time words the game keeps its own values in: they start at 0 whatever
// the file holds.
struct RunTimeWord {
    // Matched against a record by the address of its layout; the word is 4 bytes long.
    const RecordLayout* layout;
    uint32_t offset;
};
constexpr RunTimeWord kRunTimeWords[] = {
    {&kHeader, offsetof(Navigation, m_p3DracingLines)},
    {&kTri, offsetof(NavTri, m_uiSearchMarker)},
    {&kWaypoint, offsetof(NavWaypoint, m_pSHSampleSet)},
    {&kLink, offsetof(NavWaypointLink, m_pTrackers)},
    {&kGroup, offsetof(NavSpatialGroup, m_pTrackers)},
    {&kGroup, offsetof(NavSpatialGroup, m_uiLastSearchID)},
};

// Reads the blob without changing it and stops at the first failure, whose reason it keeps. Meant
// for one Run: the claims and spans build up and are not cleared. The spans describe the whole
// blob only after Run has returned true.
class NavImageCheck {
public:
    NavImageCheck(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) { m_marks.Reset(size); }

    bool Run();
    const char* Reason() const { return m_reason; }
    const std::vector<Span>& Spans() const { return m_spans; }

private:
    // The three loaders take stored big-endian bytes and do no bounds check, so the offset must
    // lie in the header or in an array already claimed. They would misread a blob that has been
    // swapped.
    uint32_t U32(uint32_t at) const { return LoadBE32(m_data + at); }
    int32_t I32(uint32_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(uint32_t at) const { return LoadBEFloat(m_data + at); }

    // Returns false so that a check can return it directly or put it behind ||. The pointer is
    // kept as it is and is handed out after the check object is gone, so pass string literals.
    bool Fail(const char* reason)
    {
        m_reason = reason;
        return false;
    }
    // Claims `count` records at the ref stored at `field`; a count of 0
    // claims nothing. Every nonzero ref must lie in the blob, 4-aligned.
    bool Array(uint32_t field, uint32_t count, const RecordLayout& layout, Span* span, const char* what);
    // The ref at `field`: 0 (when nullable) or a record of `span`.
    bool Ref(uint32_t field, const Span& span, bool nullable, const char* what);
    // The ref at `field`: a record of one of the waypoints' link arrays.
    bool LinkRef(uint32_t field);
    // The field must lie inside a claimed record, as the search covers all its bytes.
    bool Terminated(uint32_t at, uint32_t bytes) const { return std::memchr(m_data + at, 0, bytes) != nullptr; }

    // Every float the file gives is a finite number.
    bool CheckFloats();
    // What places or turns a kart: unit vectors, and the grid slots and
    // traffic spawn points over the navigation mesh.
    bool CheckPlacements();
    // The header's extent, which the fall-out test reads, holds the mesh.
    bool CheckExtent();
    bool CheckTris();
    bool CheckWaypoints();
    bool CheckLink(uint32_t link);
    bool CheckLines();
    bool CheckMarkers();
    bool CheckTraffic();
    bool CheckGroups();

    KoVector3 Vector(uint32_t at) const { return KoVector3(F32(at), F32(at + 4), F32(at + 8)); }
    bool Unit(uint32_t at) const;
    // A car set down at `at` with the up vector at `up` stands on the
    // navigation mesh, within the reach of the placement's ground ray.
    bool OverMesh(const KoVector3& at) const;
    bool Places(uint32_t record, const Placement& placement);

    const uint8_t* m_data;
    uint32_t m_size;
    const char* m_reason = nullptr;
    WordMarks m_marks;
    std::vector<Span> m_spans;       // everything claimed, to be swapped
    std::vector<Span> m_linkArrays;  // the waypoints' link records, sorted by offset
    // Filled in by Run from the header before any of the checks below it start.
    Span m_verts, m_normals, m_tris, m_waypoints, m_lines, m_markers, m_routes, m_spawns, m_blockers, m_errors,
        m_groups;
};

bool NavImageCheck::Array(uint32_t field, uint32_t count, const RecordLayout& layout, Span* span, const char* what)
{
    const uint32_t ref = U32(field);
    // This holds for an empty array too. A ref equal to the blob's size passes here, but only a
    // count of 0 gets further with it.
    if (ref % 4 != 0 || ref > m_size)
        return Fail(what);
    *span = Span{ref, 0, &layout};
    // The span already has its offset and layout, so Holds and loops over it work and find no
    // records.
    if (count == 0)
        return true;
    // Dividing the room left avoids an overflow in the product: 800 bytes left and records of 16
    // allow 50, while a count of 0x10000001 times 16 would wrap to 16. The product is formed only
    // after that test. Ref 0 is the header, so it cannot be the start of a counted array.
    if (ref == 0 || count > (m_size - ref) / layout.size || !m_marks.Claim(ref, count * layout.size))
        return Fail(what);
    span->count = count;
    // A word listed in two spans would be swapped twice and end up as stored, which is why an
    // array is claimed before it joins the list.
    m_spans.push_back(*span);
    return true;
}

bool NavImageCheck::Ref(uint32_t field, const Span& span, bool nullable, const char* what)
{
    const uint32_t ref = U32(field);
    if (ref == 0 ? !nullable : !span.Holds(ref))
        return Fail(what);
    return true;
}

// Works only once CheckWaypoints has collected the link arrays and sorted them by offset.
bool NavImageCheck::LinkRef(uint32_t field)
{
    const uint32_t ref = U32(field);
    if (ref == 0)
        return Fail("a link ref is null");
    // The last link array that starts at or before the ref.
    auto it = std::upper_bound(m_linkArrays.begin(), m_linkArrays.end(), ref,
                               [](uint32_t r, const Span& s) { return r < s.offset; });
    // With arrays at 400 and 900, ref 880 picks the one at 400 and Holds decides whether it is a
    // record there; ref 300 lies before both and gives begin().
    if (it == m_linkArrays.begin() || !std::prev(it)->Holds(ref))
        return Fail("a link ref is not at a link record");
    return true;
}

// The checks build on one another, so their order matters; each assumes that the ones before it
// passed.
bool NavImageCheck::Run()
{
    // The header fields can be read only after this.
    if (m_size < sizeof(Navigation))
        return Fail("the blob is shorter than its header");
    // The header is claimed ahead of the arrays, and it joins the spans as an array of one record
    // so that it is float-checked and swapped like the rest.
    m_marks.Claim(0, sizeof(Navigation));
    m_spans.push_back(Span{0, 1, &kHeader});
    // Refs are read as offsets here, so a blob whose flag says the fix-up has run is turned away.
    if (U32(offsetof(Navigation, m_bRemapped)) != 0)
        return Fail("the blob is marked as fixed up already");
    const float lap = F32(offsetof(Navigation, m_fTotalTrackDist));
    // Written as a negated comparison so that NaN fails as well; the second test catches infinity.
    if (!(lap > 0.0f) || !std::isfinite(lap))
        return Fail("the lap length is not a positive number");

    // The two fields are offsets into the header. The pointer to member names the span to fill,
    // which lets one loop serve all the arrays.
    struct HeaderArray {
        uint32_t countField;
        uint32_t refField;
        const RecordLayout* layout;
        Span NavImageCheck::*span;
        const char* what;
    };
    static constexpr HeaderArray kArrays[] = {
        {offsetof(Navigation, m_uiVerts), offsetof(Navigation, m_avVerts), &kVector, &NavImageCheck::m_verts,
         "the vertex pool does not fit"},
        {offsetof(Navigation, m_uiNormals), offsetof(Navigation, m_avNormals), &kVector, &NavImageCheck::m_normals,
         "the normal pool does not fit"},
        {offsetof(Navigation, m_uiTris), offsetof(Navigation, m_aTris), &kTri, &NavImageCheck::m_tris,
         "the triangles do not fit"},
        {offsetof(Navigation, m_uiWaypoints), offsetof(Navigation, m_aWaypoints), &kWaypoint,
         &NavImageCheck::m_waypoints, "the waypoints do not fit"},
        {offsetof(Navigation, m_uiRacingLines), offsetof(Navigation, m_aRacingLines), &kLine, &NavImageCheck::m_lines,
         "the racing lines do not fit"},
        {offsetof(Navigation, m_uiTrackMarkers), offsetof(Navigation, m_aTrackMarkers), &kMarker,
         &NavImageCheck::m_markers, "the track markers do not fit"},
        {offsetof(Navigation, m_uiTrafficRoutes), offsetof(Navigation, m_aTrafficRoutes), &kRoute,
         &NavImageCheck::m_routes, "the traffic routes do not fit"},
        {offsetof(Navigation, m_uiTrafficSpawn), offsetof(Navigation, m_aTrafficSpawn), &kSpawn,
         &NavImageCheck::m_spawns, "the traffic spawn points do not fit"},
        {offsetof(Navigation, m_uiBlockers), offsetof(Navigation, m_aBlockers), &kBlocker, &NavImageCheck::m_blockers,
         "the blocker meshes do not fit"},
        {offsetof(Navigation, m_uiErrors), offsetof(Navigation, m_aErrors), &kError, &NavImageCheck::m_errors,
         "the build errors do not fit"},
        {offsetof(Navigation, m_uiSpatialGroups), offsetof(Navigation, m_aSpatialGroups), &kGroup,
         &NavImageCheck::m_groups, "the spatial groups do not fit"},
    };
    // All header arrays are claimed before any record is followed, because records refer across
    // them: a link names waypoints, a group and racing lines.
    for (const HeaderArray& a : kArrays)
        if (!Array(a.refField, U32(a.countField), *a.layout, &(this->*a.span), a.what))
            return false;

    // CheckWaypoints comes first because it builds the link table that LinkRef searches for the
    // lines and groups. CheckFloats has to follow everything that claims an array, or it would
    // miss that array's floats. The two geometry checks come last: they follow vertex refs that
    // CheckTris has passed and calculate with numbers known to be finite.
    return CheckWaypoints() && CheckTris() && CheckLines() && CheckMarkers() && CheckTraffic() && CheckGroups() &&
           CheckFloats() && CheckPlacements() && CheckExtent();
}

bool NavImageCheck::CheckFloats()
{
    // For a vector array at 1000, the y of record 2 is read at 1000 + 2 * 16 + 0 + 4 = 1036.
    for (const Span& span : m_spans)
        for (uint32_t i = 0; i < span.count; ++i)
            for (const FloatRun& run : span.layout->floats)
                for (uint32_t k = 0; k < run.count; ++k)
                    if (!std::isfinite(F32(span.At(i) + run.offset + 4 * k)))
                        return Fail(span.layout->nonFinite);
    return true;
}

// Compares the squared length, which saves the root: the tolerance of 0.01 lets lengths from about
// 0.995 to 1.005 through.
bool NavImageCheck::Unit(uint32_t at) const
{
    const float length2 = Vector(at).GetLengthSquared().v;
    return length2 > 1.0f - kUnitTolerance && length2 < 1.0f + kUnitTolerance;
}

// Looks for a triangle that has the point inside it seen from above and its surface close enough
// in height. Corner refs are used as offsets without a test, so CheckTris must have passed.
bool NavImageCheck::OverMesh(const KoVector3& at) const
{
    if (m_tris.count == 0)
        return true; // nothing to stand it on: the ground ray alone decides
    for (uint32_t i = 0; i < m_tris.count; ++i) {
        KoVector3 c[3];
        // CheckTris allows a null corner; a triangle with one has no surface and is skipped.
        bool whole = true;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t ref = U32(m_tris.At(i) + offsetof(NavTri, m_apVerts) + 4 * k);
            whole = whole && ref != 0;
            // Offset 0 would read the header as a vertex.
            if (ref != 0)
                c[k] = Vector(ref);
        }
        // Barycentric weights in the horizontal plane; edges count as inside.
        const float area = (c[1].x - c[0].x) * (c[2].z - c[0].z) - (c[2].x - c[0].x) * (c[1].z - c[0].z);
        // Skips before the divisions below. The area is signed by the winding, hence the absolute
        // value here.
        if (!whole || std::fabs(area) < kDegenerateArea)
            continue;
        // Dividing by the signed area makes the weights come out the same for either winding. With
        // corners at x, z of (0, 0), (4, 0) and (0, 4) the area is 16, and the point (1, 1) gets
        // w1 = 4 / 16 = 0.25, w2 = 0.25 and w0 = 0.5.
        const float w1 = ((at.x - c[0].x) * (c[2].z - c[0].z) - (c[2].x - c[0].x) * (at.z - c[0].z)) / area;
        const float w2 = ((c[1].x - c[0].x) * (at.z - c[0].z) - (at.x - c[0].x) * (c[1].z - c[0].z)) / area;
        const float w0 = 1.0f - w1 - w2;
        // In that triangle the point (5, 1) gets w1 = 1.25, w2 = 0.25 and w0 = -0.5, so it is
        // outside.
        if (w0 < -kEdgeSlack || w1 < -kEdgeSlack || w2 < -kEdgeSlack)
            continue;
        // The surface height under the point. Corner heights of 10, 12 and 14 with weights 0.5,
        // 0.25 and 0.25 give 11.5, so a y from 6.5 to 16.5 is accepted.
        const float ground = w0 * c[0].y + w1 * c[1].y + w2 * c[2].y;
        // A triangle at the wrong height does not end the search: where one road runs above
        // another, a later triangle may fit.
        if (std::fabs(at.y - ground) <= kPlacementReach)
            return true;
    }
    return false;
}

// The offsets in the placement are added to the record's, so one routine serves grid markers and
// traffic spawn points.
bool NavImageCheck::Places(uint32_t record, const Placement& p)
{
    const KoVector3 dir = Vector(record + p.dir), up = Vector(record + p.up);
    // For unit vectors the squared length of the cross product is the squared sine of the angle
    // between them, so opposite vectors are refused just as parallel ones are.
    if (!Unit(record + p.dir) || !Unit(record + p.up) || dir.CrossProduct(up).GetLengthSquared().v < kSquareEnough)
        return Fail(p.turned);
    // Fail returns false, so the right-hand side both stores the reason and gives the result.
    return OverMesh(Vector(record + p.pos)) || Fail(p.off);
}

bool NavImageCheck::CheckPlacements()
{
    // Waypoints need only unit vectors; they are not tested against each other or against the
    // mesh.
    for (uint32_t i = 0; i < m_waypoints.count; ++i) {
        const uint32_t wp = m_waypoints.At(i);
        if (!Unit(wp + offsetof(NavWaypoint, m_vDir)) || !Unit(wp + offsetof(NavWaypoint, m_vUp)))
            return Fail("a waypoint's direction or up vector is not a unit vector");
    }
    // A link's direction and plane normal (a link of no length has no
    // direction).
    for (const Span& links : m_linkArrays)
        for (uint32_t k = 0; k < links.count; ++k) {
            // The plane normal is tested whatever the length, the direction only where the length
            // is above 0. CheckLink has already refused negative lengths.
            const uint32_t link = links.At(k);
            if (!Unit(link + offsetof(NavWaypointLink, m_Plane)) ||
                (F32(link + offsetof(NavWaypointLink, m_fLength)) > 0.0f &&
                 !Unit(link + offsetof(NavWaypointLink, m_vFromToNormal))))
                return Fail("a link's direction or plane normal is not a unit vector");
        }
    static constexpr Placement kGrid{offsetof(NavTrackMarker, m_vPos), offsetof(NavTrackMarker, m_vDir),
                                     offsetof(NavTrackMarker, m_vUp),
                                     "a grid marker's direction and up vector do not turn a kart",
                                     "a grid marker does not stand on the navigation mesh"};
    for (uint32_t i = 0; i < m_markers.count; ++i) {
        const uint32_t marker = m_markers.At(i);
        // Markers of other types are passed over, so their vectors need only be finite.
        const uint32_t type = U32(marker + offsetof(NavTrackMarker, m_eType));
        if ((type == NavTrackMarker::GRIDPOSITION || type == NavTrackMarker::EXTRA_GRID) && !Places(marker, kGrid))
            return false;
    }
    // Inside this function the name hides the record layout kSpawn declared above.
    static constexpr Placement kSpawn{offsetof(NavTrafficSpawn, m_vPos), offsetof(NavTrafficSpawn, m_vDir),
                                      offsetof(NavTrafficSpawn, m_vUp),
                                      "a traffic spawn point's direction and up vector do not turn a car",
                                      "a traffic spawn point does not stand on the navigation mesh"};
    for (uint32_t i = 0; i < m_spawns.count; ++i)
        if (!Places(m_spawns.At(i), kSpawn))
            return false;
    return true;
}

// Goes through the whole vertex pool, including vertices no triangle uses. An empty pool passes.
bool NavImageCheck::CheckExtent()
{
    const auto header = [this](auto field) { return F32(static_cast<uint32_t>(field)); };
    // A left edge of -500 lets vertices reach down to x = -600; the other bounds widen outwards in
    // the same way.
    const float lowX = header(offsetof(Navigation, m_fTrackBottomLeftX)) - kEdgeOfExtent;
    const float highX = header(offsetof(Navigation, m_fTrackTopRightX)) + kEdgeOfExtent;
    const float lowZ = header(offsetof(Navigation, m_fTrackBottomLeftZ)) - kEdgeOfExtent;
    const float highZ = header(offsetof(Navigation, m_fTrackTopRightZ)) + kEdgeOfExtent;
    const float lowY = header(offsetof(Navigation, m_fLowestPoint)) - kEdgeOfExtent;
    // A highest point of 0 is none (the fix-up makes it 10000).
    const float top = header(offsetof(Navigation, m_fHighestPoint));
    // Against infinity the upper test passes for every finite height, so a track without a highest
    // point has no ceiling here.
    const float highY = top == 0.0f ? INFINITY : top + kEdgeOfExtent;
    for (uint32_t i = 0; i < m_verts.count; ++i) {
        const KoVector3 v = Vector(m_verts.At(i));
        if (!(v.x >= lowX && v.x <= highX && v.y >= lowY && v.y <= highY && v.z >= lowZ && v.z <= highZ))
            return Fail("the track's extent does not hold its navigation mesh");
    }
    return true;
}

bool NavImageCheck::CheckTris()
{
    for (uint32_t i = 0; i < m_tris.count; ++i) {
        const uint32_t tri = m_tris.At(i);
        // Three lists run side by side with one ref of 4 bytes per corner. Each entry may be null;
        // m_apLinks names other triangles, not waypoint links.
        for (uint32_t c = 0; c < 3; ++c) {
            if (!Ref(tri + offsetof(NavTri, m_apVerts) + 4 * c, m_verts, true, "a triangle corner is not a vertex") ||
                !Ref(tri + offsetof(NavTri, m_apLinks) + 4 * c, m_tris, true, "a triangle link is not a triangle") ||
                !Ref(tri + offsetof(NavTri, m_apEdgeNormals) + 4 * c, m_normals, true,
                     "a triangle edge normal is not a normal"))
                return false;
        }
        if (!Ref(tri + offsetof(NavTri, m_pvFaceNormal), m_normals, true, "a triangle face normal is not a normal"))
            return false;
    }
    return true;
}

// First every waypoint's link records, so that link refs anywhere can be
// checked against them; then the waypoints' own arrays and the links.
bool NavImageCheck::CheckWaypoints()
{
    for (uint32_t i = 0; i < m_waypoints.count; ++i) {
        const uint32_t wp = m_waypoints.At(i);
        if (!Terminated(wp + offsetof(NavWaypoint, m_szName), 64))
            return Fail("a waypoint name is not terminated");
        Span links;
        if (!Array(wp + offsetof(NavWaypoint, m_pFromLinks), U32(wp + offsetof(NavWaypoint, m_uiFromLinks)), kLink,
                   &links, "a waypoint's links do not fit"))
            return false;
        // Empty arrays stay out of the table. One that shared its offset with a real array could
        // be the entry LinkRef picks, and a good ref would then be refused.
        if (links.count > 0)
            m_linkArrays.push_back(links);
    }
    // LinkRef's binary search needs this order, and CheckGroups relies on it when it compares its
    // two lists.
    std::sort(m_linkArrays.begin(), m_linkArrays.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });

    for (uint32_t i = 0; i < m_waypoints.count; ++i) {
        const uint32_t wp = m_waypoints.At(i);
        Span toLinks, markers;
        if (!Array(wp + offsetof(NavWaypoint, m_ppToLinks), U32(wp + offsetof(NavWaypoint, m_uiToLinks)), kWords4,
                   &toLinks, "a waypoint's incoming links do not fit") ||
            !Array(wp + offsetof(NavWaypoint, m_apTrackMarkers), U32(wp + offsetof(NavWaypoint, m_uiTrackMarkers)),
                   kWords4, &markers, "a waypoint's markers do not fit"))
            return false;
        // Every entry of a counted link list names a link: its users walk
        // the list without looking for holes.
        for (uint32_t k = 0; k < toLinks.count; ++k)
            if (!LinkRef(toLinks.At(k)))
                return false;
        // Unlike the link lists, a marker list may have null entries.
        for (uint32_t k = 0; k < markers.count; ++k)
            if (!Ref(markers.At(k), m_markers, true, "a waypoint's marker is not a marker"))
                return false;
    }
    // Goes through the arrays rather than the incoming lists, so each link is visited once,
    // however many lists name it. That matters because CheckLink claims the link's own arrays.
    for (const Span& links : m_linkArrays)
        for (uint32_t k = 0; k < links.count; ++k)
            if (!CheckLink(links.At(k)))
                return false;
    return true;
}

bool NavImageCheck::CheckLink(uint32_t link)
{
    const float length = F32(link + offsetof(NavWaypointLink, m_fLength));
    // NaN fails the first test. A length of 0 is allowed.
    if (!(length >= 0.0f) || !std::isfinite(length))
        return Fail("a link's length is not a finite, non-negative number");
    Span section, lineRefs;
    // Both ends are required; the spatial group is optional. The two arrays are claimed here so
    // that the float check and the swap reach them.
    if (!Ref(link + offsetof(NavWaypointLink, m_pFrom), m_waypoints, false, "a link's start is not a waypoint") ||
        !Ref(link + offsetof(NavWaypointLink, m_pTo), m_waypoints, false, "a link's end is not a waypoint") ||
        !Ref(link + offsetof(NavWaypointLink, m_pSpatialGroup), m_groups, true,
             "a link's spatial group is not a group") ||
        !Array(link + offsetof(NavWaypointLink, m_avCrossSection),
               U32(link + offsetof(NavWaypointLink, m_uiCrossSection)), kVector, &section,
               "a link's cross-section does not fit") ||
        !Array(link + offsetof(NavWaypointLink, m_aRacingLines),
               U32(link + offsetof(NavWaypointLink, m_uiRacingLines)), kLineRef, &lineRefs,
               "a link's racing-line refs do not fit"))
        return false;
    for (uint32_t k = 0; k < lineRefs.count; ++k) {
        const uint32_t ref = lineRefs.At(k);
        if (!Ref(ref + offsetof(NavRacingLineRef, m_pRacingLine), m_lines, false,
                 "a link's racing-line ref is not a racing line"))
            return false;
        // The inner read gives the line's offset and the outer one the first word of that line,
        // taken as its segment count. This depends on m_iSegments being the first member of
        // NavRacingLine.
        const int32_t segments = I32(U32(ref + offsetof(NavRacingLineRef, m_pRacingLine)));
        const int32_t seg = I32(ref + offsetof(NavRacingLineRef, m_iSegIndex));
        // With 12 segments the index may be 0 to 11. CheckLines has not yet looked at the count,
        // but a count of 0 or less leaves no index that passes.
        if (seg < 0 || seg >= segments)
            return Fail("a link's racing-line segment index is out of range");
    }
    return true;
}

bool NavImageCheck::CheckLines()
{
    for (uint32_t i = 0; i < m_lines.count; ++i) {
        const uint32_t line = m_lines.At(i);
        const int32_t segments = I32(line + offsetof(NavRacingLine, m_iSegments));
        // Tested while still signed: a count of -1 would become 4294967295 in the cast below.
        if (segments < 1)
            return Fail("a racing line has no segments");
        Span segs;
        if (!Array(line + offsetof(NavRacingLine, m_aSegments), static_cast<uint32_t>(segments), kSeg, &segs,
                   "a racing line's segments do not fit"))
            return false;
        // Walks along a line subtract its lengths until a distance is
        // used up: a line of no length would never use one up.
        float lineLength = 0.0f, linksLength = 0.0f;
        for (uint32_t s = 0; s < segs.count; ++s) {
            const uint32_t seg = segs.At(s);
            const float length = F32(seg + offsetof(NavRacingLineSeg, m_fRacingLineLength));
            // Must pass before the link's length is read through this ref further down.
            if (!LinkRef(seg + offsetof(NavRacingLineSeg, m_pLink)))
                return false;
            // A single segment may have length 0; it is the sum that may not.
            if (!(length >= 0.0f) || !std::isfinite(length))
                return Fail("a racing-line segment length is not a finite, non-negative number");
            lineLength += length;
            // CheckLink has already found this length finite and not negative, so the sum cannot
            // fall. A link shared by several segments is added each time, which does not change
            // whether the sum is above 0.
            linksLength += F32(U32(seg + offsetof(NavRacingLineSeg, m_pLink)) + offsetof(NavWaypointLink, m_fLength));
        }
        // Segment lengths of 0, 0 and 3.5 pass, three zeros do not. The links' lengths are summed
        // separately because they are stored apart from the segments' own.
        if (!(lineLength > 0.0f) || !(linksLength > 0.0f))
            return Fail("a racing line or its links have no length");
    }
    return true;
}

bool NavImageCheck::CheckMarkers()
{
    for (uint32_t i = 0; i < m_markers.count; ++i) {
        const uint32_t marker = m_markers.At(i);
        // The 16 bytes must agree with the kept range in the marker layout.
        if (!Terminated(marker + offsetof(NavTrackMarker, m_szText), 16))
            return Fail("a marker text is not terminated");
        // Both refs may be null.
        if (!Ref(marker + offsetof(NavTrackMarker, m_pWaypoint), m_waypoints, true,
                 "a marker's waypoint is not a waypoint") ||
            !Ref(marker + offsetof(NavTrackMarker, m_pLinkedTrackMarker), m_markers, true,
                 "a marker's linked marker is not a marker"))
            return false;
    }
    return true;
}

bool NavImageCheck::CheckTraffic()
{
    for (uint32_t i = 0; i < m_routes.count; ++i) {
        const uint32_t route = m_routes.At(i);
        const int32_t nodes = I32(route + offsetof(NavTrafficRoute, m_iNodes));
        Span span;
        // Has to come before the cast to unsigned. A route of 0 nodes is accepted and claims
        // nothing.
        if (nodes < 0)
            return Fail("a traffic route's node count is negative");
        if (!Array(route + offsetof(NavTrafficRoute, m_aNodes), static_cast<uint32_t>(nodes), kNode, &span,
                   "a traffic route's nodes do not fit"))
            return false;
    }
    // A spawn point may go without a route.
    for (uint32_t i = 0; i < m_spawns.count; ++i)
        if (!Ref(m_spawns.At(i) + offsetof(NavTrafficSpawn, m_pRoute), m_routes, true,
                 "a traffic spawn point's route is not a route"))
            return false;
    for (uint32_t i = 0; i < m_blockers.count; ++i) {
        const uint32_t blocker = m_blockers.At(i);
        Span tris;
        // The span is not used here; the claim is what counts, as it puts the triangles among the
        // spans to be float-checked and swapped.
        if (!Array(blocker + offsetof(NavBlockerMesh, m_aTris), U32(blocker + offsetof(NavBlockerMesh, m_uiTris)),
                   kBlockerTri, &tris, "a blocker mesh's triangles do not fit"))
            return false;
    }
    return true;
}

// Compares the two directions of the relation: the links the groups list, and the links whose own
// group ref is set.
bool NavImageCheck::CheckGroups()
{
    // Each group holds links that name it...
    std::vector<uint32_t> held;
    for (uint32_t i = 0; i < m_groups.count; ++i) {
        const uint32_t group = m_groups.At(i);
        Span links;
        if (!Array(group + offsetof(NavSpatialGroup, m_apWaypointLinks),
                   U32(group + offsetof(NavSpatialGroup, m_uiWaypointLinks)), kWords4, &links,
                   "a spatial group's links do not fit"))
            return false;
        for (uint32_t k = 0; k < links.count; ++k) {
            // Comes first because the next step reads the link record through this entry.
            if (!LinkRef(links.At(k)))
                return false;
            // The entry gives the link's offset, and the link's group ref must then lead back to
            // this group.
            if (U32(U32(links.At(k)) + offsetof(NavWaypointLink, m_pSpatialGroup)) != group)
                return Fail("a spatial group holds a link of another group");
            held.push_back(U32(links.At(k)));
        }
    }
    // ... and every link that names a group is held by it, once.
    std::vector<uint32_t> naming;
    for (const Span& links : m_linkArrays)
        for (uint32_t k = 0; k < links.count; ++k)
            if (U32(links.At(k) + offsetof(NavWaypointLink, m_pSpatialGroup)) != 0)
                naming.push_back(links.At(k));
    std::sort(held.begin(), held.end());
    // Groups listing 480 and 400 match links at 400 and 480 that name a group. A link listed twice
    // gives 400, 400 against 400 and fails, as does a link that no group lists.
    if (held != naming) // the link arrays are sorted by offset, so `naming` is too
        return Fail("a spatial group does not hold the links that name it");
    return true;
}

// Reads the word as big-endian and writes it back in the host's order, so on a big-endian host it
// stays as it is.
void SwapWord(char* data, uint32_t at)
{
    const uint32_t v = LoadBE32(data + at);
    std::memcpy(data + at, &v, sizeof v);
}

void SwapRecord(char* data, uint32_t at, const RecordLayout& layout)
{
    // A word is kept or swapped as a whole, judged by its first byte, so kept ranges should start
    // and end on multiples of 4.
    for (uint32_t word = 0; word < layout.size; word += 4) {
        bool kept = false;
        for (const KeptBytes& k : layout.kept)
            kept = kept || (word >= k.offset && word < k.offset + k.bytes);
        if (!kept)
            SwapWord(data, at + word);
    }
    // Comes after the swap and depends on the layout being the constant itself, which is what a
    // span points to.
    for (const RunTimeWord& w : kRunTimeWords)
        if (w.layout == &layout)
            std::memset(data + at + w.offset, 0, 4);
}

} // namespace

// The reason is written only when the blob is refused.
NavImageResult PrepareNavigationImage(char* data, uint32_t size, const char** reason)
{
    if (size < sizeof(Navigation)) {
        *reason = "the blob is shorter than its header";
        return NavImageResult::Refused;
    }
    // The version is the first thing read. For another version the record layouts here are not
    // applied: the header alone is swapped, without a check, and the arrays stay as stored.
    if (LoadBE32(data + offsetof(Navigation, m_uiVersion)) != Navigation::kVersion) {
        for (uint32_t at = 0; at < sizeof(Navigation); at += 4)
            SwapWord(data, at);
        return NavImageResult::HeaderOnly;
    }
    NavImageCheck check(reinterpret_cast<const uint8_t*>(data), size);
    // Runs to its end before the first word is swapped, because its loaders expect stored byte
    // order and a refused blob has to stay unchanged.
    if (!check.Run()) {
        *reason = check.Reason();
        return NavImageResult::Refused;
    }
    // The order of the spans does not matter: swapping one record reads nothing from another.
    for (const Span& span : check.Spans())
        for (uint32_t i = 0; i < span.count; ++i)
            SwapRecord(data, span.At(i), *span.layout);
    return NavImageResult::Swapped;
}

} // namespace Viff::NavData
