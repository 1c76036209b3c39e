/*
 * Serialises a NavModel into one big-endian block of bytes, in which records refer to each other
 * by byte offset from the block's start. The work runs in two passes: space for every array is
 * reserved first, which fixes its offset, and the records are filled in afterwards, so a record
 * can refer to one that lies later. Between the passes the model's references are turned round to
 * give the back references the block also stores, such as the links that end at a waypoint. An
 * offset of 0 means none. Offsets of many records are also collected in a layout for the caller.
 */
#include <bit>
#include <cstring>

#include "NavModel.h"
#include "foundation/VornHash.h"

namespace {

// The header fills the first 212 bytes, and the sizes below are the strides of the arrays. The
// field offsets used in WriteNavBlob must stay inside them: a marker's text, for example, starts
// at 0x50 and takes 16 bytes, which ends exactly at 96.
constexpr uint32_t kHeader = 212;
constexpr uint32_t kVector = 16, kTri = 64, kWaypoint = 176, kLink = 160, kLineRef = 16, kLine = 32, kSeg = 64,
                   kMarker = 96, kRoute = 16, kNode = 32, kSpawn = 64, kBlocker = 16, kBlockerTri = 48, kError = 32,
                   kGroup = 16, kRef = 4;

// A growing byte buffer addressed by offset rather than by pointer, because Reserve may move the
// storage. The writing methods do not grow it, so the range they write must have been reserved
// before.
class Blob {
public:
    // Reserves `count` records of `size` bytes; 0 for none.
    uint32_t Reserve(size_t count, uint32_t size)
    {
        // Returning 0 without growing lets an empty array be stored as count 0, offset 0. This is
        // unambiguous because the header is reserved first, so no other array can start at 0.
        if (count == 0)
            return 0;
        const auto at = static_cast<uint32_t>(m_bytes.size());
        // resize sets the new bytes to zero. Gaps between fields, unused record tails and the ends
        // of short texts depend on it, as nothing writes them later.
        m_bytes.resize(m_bytes.size() + count * size);
        return at;
    }
    void U32(uint32_t at, uint32_t v)
    {
        // Most significant byte first, whatever the host's own order: 0x01020304 is stored as 01
        // 02 03 04.
        m_bytes[at] = static_cast<uint8_t>(v >> 24);
        m_bytes[at + 1] = static_cast<uint8_t>(v >> 16);
        m_bytes[at + 2] = static_cast<uint8_t>(v >> 8);
        m_bytes[at + 3] = static_cast<uint8_t>(v);
    }
    // Stores the bit pattern and not a converted number, so 1.0f becomes 3F 80 00 00.
    void F32(uint32_t at, float v) { U32(at, std::bit_cast<uint32_t>(v)); }
    void Vec(uint32_t at, Vec3 v)
    {
        F32(at, v.x);
        F32(at + 4, v.y);
        F32(at + 8, v.z);
        // The fourth float fills the vector up to the 16-byte stride in kVector.
        F32(at + 12, 0.0f);
    }
    void Text(uint32_t at, const std::string& text, size_t room)
    {
        // At most room - 1 bytes are copied, so a zero from Reserve is left as the terminator:
        // with room 16, a text of 20 bytes is cut to 15.
        std::memcpy(&m_bytes[at], text.data(), text.size() < room ? text.size() : room - 1);
    }
    void Bytes(uint32_t at, const std::array<uint8_t, 4>& b) { std::memcpy(&m_bytes[at], b.data(), 4); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The offset of record `i` of an array at `base`, or 0 for index -1.
uint32_t RefTo(uint32_t base, int i, uint32_t size) { return i < 0 ? 0 : base + static_cast<uint32_t>(i) * size; }

} // namespace

std::vector<uint8_t> WriteNavBlob(const NavModel& m, NavBlobLayout* layoutOut)
{
    NavBlobLayout layout;
    Blob blob;
    // This has to be the first reservation. It puts the header at offset 0 and the first array
    // that isn't empty at 212.
    blob.Reserve(1, kHeader);
    const uint32_t verts = blob.Reserve(m.verts.size(), kVector);
    const uint32_t normals = blob.Reserve(m.normals.size(), kVector);
    const uint32_t tris = blob.Reserve(m.tris.size(), kTri);
    const uint32_t waypoints = blob.Reserve(m.waypoints.size(), kWaypoint);

    // Each waypoint's link records lie together, in model order.
    std::vector<uint32_t> fromLinks(m.waypoints.size(), 0), fromCount(m.waypoints.size(), 0);
    // Indexed by the model's link index, although the records are stored grouped by their `from`
    // waypoint. With `from` values 1, 0, 1 the block holds link 1 first, then links 0 and 2. Each
    // `from` must be a waypoint index, or the link gets no record of its own.
    layout.links.assign(m.links.size(), 0);
    for (size_t w = 0; w < m.waypoints.size(); ++w)
        for (size_t l = 0; l < m.links.size(); ++l)
            if (m.links[l].from == static_cast<int>(w)) {
                layout.links[l] = blob.Reserve(1, kLink);
                // True just for the waypoint's first link, whose offset is where its run of
                // records starts. The count goes on rising to give the length of the run.
                if (fromCount[w]++ == 0)
                    fromLinks[w] = layout.links[l];
            }
    const uint32_t lines = blob.Reserve(m.lines.size(), kLine);
    // For now each inner list holds a single entry, the offset of that line's whole segment array.
    // The loop that writes the lines reads it and then replaces it with one offset for each
    // segment.
    for (const NavModel::Line& line : m.lines)
        layout.segments.push_back({blob.Reserve(line.segments.size(), kSeg)});
    const uint32_t markers = blob.Reserve(m.markers.size(), kMarker);
    const uint32_t routes = blob.Reserve(m.routes.size(), kRoute);
    std::vector<uint32_t> nodes;
    for (const NavModel::Route& route : m.routes)
        nodes.push_back(blob.Reserve(route.nodes.size(), kNode));
    const uint32_t spawns = blob.Reserve(m.spawns.size(), kSpawn);
    const uint32_t blockers = blob.Reserve(m.blockers.size(), kBlocker);
    std::vector<uint32_t> blockerTris;
    for (const auto& mesh : m.blockers)
        blockerTris.push_back(blob.Reserve(mesh.size(), kBlockerTri));
    const uint32_t errors = blob.Reserve(m.errors.size(), kError);
    const uint32_t groups = blob.Reserve(static_cast<size_t>(m.groups), kGroup);

    // What the blob repeats, derived from the model.
    std::vector<std::vector<int>> toLinks(m.waypoints.size()), waypointMarkers(m.waypoints.size()),
        groupLinks(static_cast<size_t>(m.groups));
    // For each link, the (line, segment) index pairs that run over it, ordered by line and then by
    // segment.
    std::vector<std::vector<std::pair<int, int>>> lineRefs(m.links.size());
    // `to` picks the list directly, so it must be a valid waypoint index. A negative group means
    // the link belongs to none and is left out.
    for (size_t l = 0; l < m.links.size(); ++l) {
        toLinks[static_cast<size_t>(m.links[l].to)].push_back(static_cast<int>(l));
        if (m.links[l].group >= 0)
            groupLinks[static_cast<size_t>(m.links[l].group)].push_back(static_cast<int>(l));
    }
    for (size_t k = 0; k < m.markers.size(); ++k)
        if (m.markers[k].waypoint >= 0)
            waypointMarkers[static_cast<size_t>(m.markers[k].waypoint)].push_back(static_cast<int>(k));
    for (size_t i = 0; i < m.lines.size(); ++i)
        for (size_t s = 0; s < m.lines[i].segments.size(); ++s)
            lineRefs[static_cast<size_t>(m.lines[i].segments[s].link)].push_back({static_cast<int>(i), static_cast<int>(s)});

    // The arrays from here on can be sized only once the back references have been gathered. They
    // still have to be reserved before the records that store their offsets are written.
    std::vector<uint32_t> groupArrays;
    for (const auto& links : groupLinks)
        groupArrays.push_back(blob.Reserve(links.size(), kRef));
    std::vector<uint32_t> markerArrays;
    for (size_t w = 0; w < m.waypoints.size(); ++w) {
        layout.toLinks.push_back(blob.Reserve(toLinks[w].size(), kRef));
        markerArrays.push_back(blob.Reserve(waypointMarkers[w].size(), kRef));
    }
    for (size_t l = 0; l < m.links.size(); ++l) {
        layout.crossSections.push_back(blob.Reserve(m.links[l].crossSection.size(), kVector));
        layout.lineRefs.push_back(blob.Reserve(lineRefs[l].size(), kLineRef));
    }
    // Links can't go through RefTo, since their records don't lie in model order; the offset is
    // looked up instead. The lambda reads `layout` by reference, so it must not be called after
    // the move at the end.
    auto linkRef = [&layout](int l) { return l < 0 ? 0u : layout.links[static_cast<size_t>(l)]; };

    // Header.
    blob.U32(0x00, Hash(m.name.c_str()));
    blob.U32(0x04, m.version);
    // Entry i here and entry i of `arrays` describe the same array, so both lists must keep one
    // order. Links have no entry: they are reached through the waypoints, groups and segments that
    // refer to them.
    const uint32_t counts[] = {static_cast<uint32_t>(m.verts.size()),     static_cast<uint32_t>(m.normals.size()),
                               static_cast<uint32_t>(m.tris.size()),      static_cast<uint32_t>(m.waypoints.size()),
                               static_cast<uint32_t>(m.lines.size()),     static_cast<uint32_t>(m.markers.size()),
                               static_cast<uint32_t>(m.routes.size()),    static_cast<uint32_t>(m.spawns.size()),
                               static_cast<uint32_t>(m.blockers.size()),  static_cast<uint32_t>(m.errors.size()),
                               static_cast<uint32_t>(m.groups)};
    const uint32_t arrays[] = {verts, normals, tris, waypoints, lines, markers, routes, spawns, blockers, errors, groups};
    // Eleven counts take 0x0C to 0x37 and eleven offsets 0x38 to 0x63, so the next field falls at
    // 0x64. A twelfth array would run into it.
    for (int i = 0; i < 11; ++i) {
        blob.U32(0x0C + 4 * i, counts[i]);
        blob.U32(0x38 + 4 * i, arrays[i]);
    }
    blob.F32(0x64, m.lap);
    blob.F32(0x68, m.lowest);
    blob.F32(0x6C, m.minX);
    blob.F32(0x70, m.minZ);
    blob.F32(0x74, m.maxX);
    blob.F32(0x78, m.maxZ);
    blob.F32(0x80, m.highest);
    for (int i = 0; i < 4; ++i) {
        blob.U32(0x84 + 4 * i, m.fogSettings[i]);
        blob.U32(0x94 + 4 * i, m.bloomSettings[i]);
        blob.U32(0xA4 + 4 * i, m.exposureSettings[i]);
    }

    for (size_t i = 0; i < m.verts.size(); ++i)
        blob.Vec(verts + static_cast<uint32_t>(i) * kVector, m.verts[i]);
    for (size_t i = 0; i < m.normals.size(); ++i)
        blob.Vec(normals + static_cast<uint32_t>(i) * kVector, m.normals[i]);
    for (size_t i = 0; i < m.tris.size(); ++i) {
        const NavModel::Tri& t = m.tris[i];
        const uint32_t at = tris + static_cast<uint32_t>(i) * kTri;
        blob.Vec(at, t.centre);
        // An index of -1, as on an edge with no neighbour, becomes offset 0. The three slots of
        // each field are 4 bytes apart, so the fields follow on at 0x10, 0x1C and 0x28.
        for (int c = 0; c < 3; ++c) {
            blob.U32(at + 0x10 + 4 * c, RefTo(verts, t.verts[c], kVector));
            blob.U32(at + 0x1C + 4 * c, RefTo(tris, t.links[c], kTri));
            blob.U32(at + 0x28 + 4 * c, RefTo(normals, t.edgeNormals[c], kVector));
        }
        blob.U32(at + 0x34, t.flags);
        blob.U32(at + 0x38, RefTo(normals, t.faceNormal, kVector));
    }

    for (size_t w = 0; w < m.waypoints.size(); ++w) {
        const NavModel::Waypoint& wp = m.waypoints[w];
        const uint32_t at = waypoints + static_cast<uint32_t>(w) * kWaypoint;
        layout.waypoints.push_back(at);
        blob.Vec(at, wp.pos);
        blob.Vec(at + 0x10, wp.dir);
        blob.Vec(at + 0x20, wp.up);
        blob.Text(at + 0x30, wp.name, 64);
        blob.F32(at + 0x70, wp.trackDist);
        blob.U32(at + 0x74, wp.flags);
        // Incoming links are stored as an array of offsets, but outgoing ones as the offset of the
        // first record and a count. That works because each waypoint's outgoing records were
        // reserved next to each other.
        blob.U32(at + 0x78, static_cast<uint32_t>(toLinks[w].size()));
        blob.U32(at + 0x7C, fromCount[w]);
        blob.U32(at + 0x80, layout.toLinks[w]);
        blob.U32(at + 0x84, fromLinks[w]);
        blob.F32(at + 0x88, 1.0f);
        blob.U32(at + 0x90, markerArrays[w]);
        blob.U32(at + 0x94, static_cast<uint32_t>(waypointMarkers[w].size()));
        blob.F32(at + 0x98, wp.snowLevel);
        blob.Bytes(at + 0x9C, wp.fog);
        blob.Bytes(at + 0xA0, wp.bloom);
        blob.Bytes(at + 0xA4, wp.exposure);
        for (size_t k = 0; k < toLinks[w].size(); ++k)
            blob.U32(layout.toLinks[w] + static_cast<uint32_t>(k) * kRef, linkRef(toLinks[w][k]));
        for (size_t k = 0; k < waypointMarkers[w].size(); ++k)
            blob.U32(markerArrays[w] + static_cast<uint32_t>(k) * kRef, RefTo(markers, waypointMarkers[w][k], kMarker));
    }

    for (size_t l = 0; l < m.links.size(); ++l) {
        const NavModel::Link& link = m.links[l];
        const uint32_t at = layout.links[l];
        blob.Vec(at, link.fromToNormal);
        blob.Vec(at + 0x10, link.right);
        blob.Vec(at + 0x20, link.left);
        blob.Vec(at + 0x30, link.limitLeftPoint);
        blob.Vec(at + 0x40, link.limitRightPoint);
        blob.Vec(at + 0x50, link.planeNormal);
        blob.F32(at + 0x60, link.planeConst);
        blob.F32(at + 0x70, link.limitLeft);
        blob.F32(at + 0x74, link.limitRight);
        blob.U32(at + 0x78, RefTo(waypoints, link.from, kWaypoint));
        blob.U32(at + 0x7C, RefTo(waypoints, link.to, kWaypoint));
        blob.F32(at + 0x80, link.length);
        blob.F32(at + 0x84, link.width);
        blob.U32(at + 0x88, static_cast<uint32_t>(link.crossSection.size()));
        blob.U32(at + 0x8C, layout.crossSections[l]);
        blob.U32(at + 0x94, layout.lineRefs[l]);
        blob.U32(at + 0x98, static_cast<uint32_t>(lineRefs[l].size()));
        blob.U32(at + 0x9C, RefTo(groups, link.group, kGroup));
        for (size_t k = 0; k < link.crossSection.size(); ++k)
            blob.Vec(layout.crossSections[l] + static_cast<uint32_t>(k) * kVector, link.crossSection[k]);
        // A reference holds the line as an offset but the segment as a plain index, so a reader
        // finds the segment through the line's own segment array.
        for (size_t k = 0; k < lineRefs[l].size(); ++k) {
            const uint32_t ref = layout.lineRefs[l] + static_cast<uint32_t>(k) * kLineRef;
            blob.U32(ref, RefTo(lines, lineRefs[l][k].first, kLine));
            blob.U32(ref + 4, static_cast<uint32_t>(lineRefs[l][k].second));
        }
    }

    for (size_t i = 0; i < m.lines.size(); ++i) {
        const NavModel::Line& line = m.lines[i];
        const uint32_t at = lines + static_cast<uint32_t>(i) * kLine;
        layout.lines.push_back(at);
        // Has to be read before the list is cleared below. For a line without segments it is 0.
        const uint32_t segs = layout.segments[i][0];
        blob.U32(at, static_cast<uint32_t>(line.segments.size()));
        blob.U32(at + 0x04, segs);
        blob.U32(at + 0x08, line.looping ? 1u : 0u);
        blob.U32(at + 0x0C, line.permissions);
        blob.F32(at + 0x10, line.totalLength);
        blob.F32(at + 0x14, line.totalBaseTime);
        layout.segments[i].clear();
        for (size_t s = 0; s < line.segments.size(); ++s) {
            const NavModel::Segment& seg = line.segments[s];
            const uint32_t sat = segs + static_cast<uint32_t>(s) * kSeg;
            layout.segments[i].push_back(sat);
            blob.Vec(sat, seg.racing);
            blob.Vec(sat + 0x10, seg.safe);
            blob.F32(sat + 0x20, seg.racingAcross);
            blob.F32(sat + 0x24, seg.safeAcross);
            blob.U32(sat + 0x28, linkRef(seg.link));
            blob.F32(sat + 0x2C, seg.length);
            blob.U32(sat + 0x30, seg.turnType);
            blob.F32(sat + 0x34, seg.smoothLeft);
            blob.F32(sat + 0x38, seg.smoothRight);
        }
    }

    for (size_t i = 0; i < m.markers.size(); ++i) {
        const NavModel::Marker& mk = m.markers[i];
        const uint32_t at = markers + static_cast<uint32_t>(i) * kMarker;
        layout.markers.push_back(at);
        blob.Vec(at, mk.pos);
        blob.Vec(at + 0x10, mk.dir);
        blob.Vec(at + 0x20, mk.up);
        blob.U32(at + 0x30, mk.type);
        blob.F32(at + 0x34, mk.radius);
        blob.U32(at + 0x38, RefTo(waypoints, mk.waypoint, kWaypoint));
        // The cast keeps the bits of a negative value, so -1 is stored as FFFFFFFF.
        blob.U32(at + 0x3C, static_cast<uint32_t>(mk.value));
        blob.F32(at + 0x40, mk.trackDist);
        blob.U32(at + 0x44, RefTo(markers, mk.linked, kMarker));
        blob.F32(at + 0x48, mk.jumpSpeed);
        blob.U32(at + 0x4C, mk.flags);
        blob.Text(at + 0x50, mk.text, 16);
    }

    for (size_t i = 0; i < m.routes.size(); ++i) {
        const NavModel::Route& route = m.routes[i];
        const uint32_t at = routes + static_cast<uint32_t>(i) * kRoute;
        layout.routes.push_back(at);
        blob.U32(at, static_cast<uint32_t>(route.nodes.size()));
        blob.U32(at + 4, nodes[i]);
        blob.F32(at + 8, route.totalLength);
        for (size_t k = 0; k < route.nodes.size(); ++k) {
            const uint32_t nat = nodes[i] + static_cast<uint32_t>(k) * kNode;
            blob.Vec(nat, route.nodes[k].pos);
            blob.F32(nat + 0x10, route.nodes[k].length);
        }
    }
    for (size_t i = 0; i < m.spawns.size(); ++i) {
        const NavModel::Spawn& spawn = m.spawns[i];
        const uint32_t at = spawns + static_cast<uint32_t>(i) * kSpawn;
        layout.spawns.push_back(at);
        blob.Vec(at, spawn.pos);
        blob.Vec(at + 0x10, spawn.dir);
        blob.Vec(at + 0x20, spawn.up);
        blob.U32(at + 0x30, RefTo(routes, spawn.route, kRoute));
    }
    for (size_t i = 0; i < m.blockers.size(); ++i) {
        const uint32_t at = blockers + static_cast<uint32_t>(i) * kBlocker;
        blob.U32(at, static_cast<uint32_t>(m.blockers[i].size()));
        blob.U32(at + 4, blockerTris[i]);
        // Corner c lies 16 * c bytes into its triangle: corner 1 of triangle 2 is 2 * 48 + 16 =
        // 112 bytes from the start of the mesh's array.
        for (size_t k = 0; k < m.blockers[i].size(); ++k)
            for (int c = 0; c < 3; ++c)
                blob.Vec(blockerTris[i] + static_cast<uint32_t>(k) * kBlockerTri + 16 * c, m.blockers[i][k][c]);
    }
    for (size_t i = 0; i < m.errors.size(); ++i) {
        const uint32_t at = errors + static_cast<uint32_t>(i) * kError;
        blob.Vec(at, m.errors[i].pos);
        blob.U32(at + 0x10, m.errors[i].type);
    }
    // groupLinks has one list for each group, even an empty one, which is stored as count 0 and
    // offset 0.
    for (size_t g = 0; g < groupLinks.size(); ++g) {
        const uint32_t at = groups + static_cast<uint32_t>(g) * kGroup;
        layout.groups.push_back(at);
        blob.U32(at, static_cast<uint32_t>(groupLinks[g].size()));
        blob.U32(at + 4, groupArrays[g]);
        for (size_t k = 0; k < groupLinks[g].size(); ++k)
            blob.U32(groupArrays[g] + static_cast<uint32_t>(k) * kRef, linkRef(groupLinks[g][k]));
    }

    if (layoutOut != nullptr)
        *layoutOut = std::move(layout);
    // Bytes() returns a reference to the member, so without std::move the whole block would be
    // copied. The blob is local and not used again.
    return std::move(blob.Bytes());
}
