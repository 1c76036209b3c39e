/*
 * Works out which trees and item volumes can be seen from each stretch of road, packs the result
 * as a big-endian chunk, and prints such a chunk as text. WriteTrackVisibility puts the forest's
 * trees into one instance order, boxes the road of each navigation group, and has BlockFor test
 * trees and item volumes against each camera box. WriteVisibilityChunk then lays out the finished
 * model. The counts, hashes, records and flags all depend on that same instance order, so a change
 * to it has to reach all of them. DescribeVisibility reads the layout back, using the same block
 * numbering.
 */
#include "TrackVisibility.h"

#include <algorithm>
#include <cmath>

#include "BigEndianOut.h"
#include "ModelImage.h"
#include "NavBuilder.h"
#include "NavModel.h"
#include "TrackFile.h"
#include "foundation/ByteOrder.h"
#include "foundation/VornHash.h"
#include "resources/formats/ChunkHeader.h"
#include "track/vis/VisData.h"

namespace {

// Ends an instance or primitive list. It shares the 16-bit space of the deltas, where it would
// read as -32768, so no real step may have that value.
constexpr uint16_t kListEnd = 0x8000;
constexpr uint16_t kMostHidden = VisList::kRunsEnd - 1; // a hidden count may not read as the end mark
constexpr uint16_t kMostVisible = 0xFFFF;

// Writes twenty floats, and the offsets in WriteVisibilityChunk count on them filling exactly one
// Volume_t. The axes go out transposed: the first row holds the x of all three axes, the next
// their y, then their z, each padded with 0. Centre and extents follow, padded with 1 and 0.
void PutBox(std::vector<uint8_t>& out, const VisBox& box)
{
    for (float Vec3::*c : {&Vec3::x, &Vec3::y, &Vec3::z}) {
        for (const Vec3& axis : box.axes)
            PutBEFloat(out, axis.*c);
        PutBEFloat(out, 0.0f);
    }
    for (const float c : {box.centre.x, box.centre.y, box.centre.z, 1.0f})
        PutBEFloat(out, c);
    for (const float e : {box.extents[0], box.extents[1], box.extents[2], 0.0f})
        PutBEFloat(out, e);
}

void PutDelta(std::vector<uint8_t>& out, int64_t delta)
{
    // The cast keeps the low 16 bits, so the step has to fit a signed 16-bit number.
    PutBE16(out, static_cast<uint16_t>(static_cast<int16_t>(delta)));
}

// Stores differences instead of numbers. With first 0, instances 3 and 7 are written as 3 and 4,
// each followed by its branch lists. Primitives 0, 2 and 5 become 0, 2, 3 and the end mark. No
// branch count is stored, so a record needs one list for each mesh branch of its tree; an empty
// one is just an end mark.
void PutInstanceList(std::vector<uint8_t>& out, const std::vector<VisRecord>& records, uint32_t first)
{
    int64_t instance = first;
    for (const VisRecord& r : records) {
        PutDelta(out, int64_t{r.instance} - instance);
        instance = r.instance;
        for (const std::vector<uint32_t>& branch : r.primitives) {
            // Each branch counts its primitives from 0 again, while the instance number carries on
            // from record to record.
            int64_t primitive = 0;
            for (const uint32_t p : branch) {
                PutDelta(out, int64_t{p} - primitive);
                primitive = p;
            }
            PutBE16(out, kListEnd);
        }
    }
    PutBE16(out, kListEnd);
}

// Writes pairs of a hidden count and a visible count, then the end mark. Two hidden, three visible
// and one hidden item give (2, 3) and (1, 0). A run too long for its count continues in the next
// pair with a zero between: 70000 visible items give (0, 65535) and (0, 4465). Each pass uses up
// at least one item, so the loop ends without a step of its own.
void PutRuns(std::vector<uint8_t>& out, const std::vector<bool>& visible)
{
    for (size_t i = 0; i < visible.size();) {
        uint16_t hidden = 0, shown = 0;
        for (; i < visible.size() && !visible[i] && hidden < kMostHidden; ++i)
            ++hidden;
        for (; i < visible.size() && visible[i] && shown < kMostVisible; ++i)
            ++shown;
        PutBE16(out, hidden);
        PutBE16(out, shown);
    }
    PutBE16(out, VisList::kRunsEnd);
}

struct Sphere {
    Vec3 centre;
    float radius = 0.0f;
};

// A tree as the visibility needs it: its name hash and, per mesh branch in
// branch order, a sphere round each primitive in world space.
struct TreeBounds {
    uint32_t hash = 0;
    std::vector<std::vector<Sphere>> branches;
};

TreeBounds BoundsOf(const model::Tree& tree)
{
    TreeBounds t;
    // The first branch's name stands for the whole tree; a tree without branches gets hash 0.
    t.hash = tree.branches.empty() ? 0 : Hash(tree.branches[0].name.c_str());
    for (size_t b = 0; b < tree.branches.size(); ++b) {
        const model::Branch& branch = tree.branches[b];
        // Branches without a mesh get no entry, so an index into t.branches counts mesh branches,
        // not the tree's own branch numbers.
        if (branch.mesh < 0)
            continue;
        // The branch's origin from the translations above it. Below the
        // root a branch may turn, so its primitives are bounded round its
        // origin whichever way it points.
        Vec3 origin;
        float scale = 1.0f;
        // Climbs from the branch itself to the root, whose parent is negative. A sphere can't
        // stretch unevenly, so each level contributes its largest scale: (1, 2, 1) under (3, 1, 1)
        // gives a factor of 6.
        for (int p = static_cast<int>(b); p >= 0; p = tree.branches[static_cast<size_t>(p)].parent) {
            const model::Branch& up = tree.branches[static_cast<size_t>(p)];
            origin = origin + Vec3{up.translation[0], up.translation[1], up.translation[2]};
            scale *= std::max({up.scale[0], up.scale[1], up.scale[2]});
        }
        const bool root = branch.parent < 0;
        std::vector<Sphere> spheres;
        for (const model::Primitive& p : tree.meshes[static_cast<size_t>(branch.mesh)].primitives) {
            const Vec3 c{p.cullSphere[0] * scale, p.cullSphere[1] * scale, p.cullSphere[2] * scale};
            // Below the root the radius grows by the centre's distance from the origin. A cull
            // sphere at (3, 4, 0) with radius 2 becomes one of radius 7 round the origin, which
            // covers it at any turn.
            spheres.push_back(root ? Sphere{origin + c, p.cullSphere[3] * scale}
                                   : Sphere{origin, Length(c) + p.cullSphere[3] * scale});
        }
        t.branches.push_back(std::move(spheres));
    }
    return t;
}

// Gives 0 for a point inside the box. Outside, it combines the excess along each axis: with
// half-lengths of 1, a point offset by (4, 5, 0) along the axes exceeds them by 3, 4 and nothing,
// so it is 5 away. This needs the axes to be unit length and at right angles.
float Distance(const Vec3& point, const VisBox& box)
{
    const Vec3 d = point - box.centre;
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float out = std::fabs(Dot(d, box.axes[k])) - box.extents[k];
        if (out > 0.0f)
            sum += out * out;
    }
    return std::sqrt(sum);
}

// A box round the road at the points: along the chord from the first to
// the last, level, `margin` beyond the edges, from 2 m under the road to
// `height` over it.
VisBox BoxRound(const CentreLine& road, const std::vector<int>& points, float margin, float height)
{
    const std::vector<CentrePoint>& p = road.Points();
    // The list of points must not be empty, because both its ends are read here; the caller skips
    // groups without links.
    Vec3 along = p[static_cast<size_t>(points.back())].pos - p[static_cast<size_t>(points.front())].pos;
    along.y = 0.0f;
    // A group that ends where it began, or straight above it, has no level chord. The road's
    // direction at the first point then stands in, since Unit would leave a zero vector as a zero
    // axis.
    if (Length(along) == 0.0f)
        along = {p[static_cast<size_t>(points.front())].tangent.x, 0.0f, p[static_cast<size_t>(points.front())].tangent.z};
    VisBox box;
    box.axes[0] = Unit(along);
    box.axes[1] = {0.0f, 1.0f, 0.0f};
    box.axes[2] = Cross(box.axes[0], box.axes[1]);
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const int i : points)
        for (const Vec3& q : {p[static_cast<size_t>(i)].left, p[static_cast<size_t>(i)].right})
            for (int k = 0; k < 3; ++k) {
                // The limits are projections measured from the world's origin, which is why the
                // centre can be rebuilt below as a sum of axis times midpoint.
                low[k] = std::min(low[k], Dot(q, box.axes[k]));
                high[k] = std::max(high[k], Dot(q, box.axes[k]));
            }
    // Rows are the axes, columns the growth at the low and high end. Road edges between y 10 and
    // 12 with a height of 25 reach from 8 to 37, giving a half-length of 14.5 and a centre at
    // 22.5.
    const float grow[3][2] = {{margin, margin}, {2.0f, height}, {margin, margin}};
    box.centre = {};
    for (int k = 0; k < 3; ++k) {
        low[k] -= grow[k][0];
        high[k] += grow[k][1];
        box.extents[k] = (high[k] - low[k]) / 2.0f;
        box.centre = box.centre + box.axes[k] * ((high[k] + low[k]) / 2.0f);
    }
    return box;
}

// The primitives of `tree` within `sight` of `box` (all of them for no
// box), as a record; false when none is.
bool Listed(const TreeBounds& tree, uint32_t instance, const VisBox* box, float sight, VisRecord* record)
{
    record->instance = instance;
    // Every mesh branch gets a list, even if it stays empty, because PutInstanceList writes one
    // end mark for each. Assigning also clears whatever the record held.
    record->primitives.assign(tree.branches.size(), {});
    bool any = false;
    for (size_t b = 0; b < tree.branches.size(); ++b)
        for (size_t i = 0; i < tree.branches[b].size(); ++i) {
            const Sphere& s = tree.branches[b][i];
            // Measures to the sphere's near side: a centre 50 m off with radius 12 is 38 m away
            // and is listed for a sight of 40.
            if (box == nullptr || Distance(s.centre, *box) - s.radius <= sight) {
                record->primitives[b].push_back(static_cast<uint32_t>(i));
                any = true;
            }
        }
    return any;
}

// Builds the lists for one camera box, or for the place outside all boxes when box is null. trees
// must be in instance order and match the counts in m, and m.itemVolumes must be complete.
VisBlock BlockFor(const std::vector<TreeBounds>& trees, const VisibilityModel& m, const VisBox* box, float sight)
{
    VisBlock block;
    const uint32_t firstAnimated = m.staticTrees + m.skydomeTrees;
    for (uint32_t t = 0; t < firstAnimated; ++t) {
        VisRecord record;
        // Static and sky-dome trees appear only if something of them is in sight, so each record
        // carries its instance number.
        if (Listed(trees[t], t, box, sight, &record))
            (t < m.staticTrees ? block.statics : block.skydome).push_back(std::move(record));
    }
    for (uint32_t t = firstAnimated; t < firstAnimated + m.animatedTrees; ++t) {
        VisRecord record;
        // Animated trees get a flag whether seen or not, since a flag's position is what
        // identifies its tree. The record is filled only to get the answer and is then dropped.
        block.animated.push_back(Listed(trees[t], t, box, sight, &record));
    }
    for (const VisBox& item : m.itemVolumes) {
        // Half the diagonal of the item volume, which is tested as a sphere round its centre.
        // Half-lengths of 3, 4 and 12 give a reach of 13. The sphere encloses the box, so the test
        // leans towards visible.
        const float reach = std::sqrt(item.extents[0] * item.extents[0] + item.extents[1] * item.extents[1] +
                                      item.extents[2] * item.extents[2]);
        block.items.push_back(box == nullptr || Distance(item.centre, *box) <= sight + reach);
    }
    return block;
}

std::string VectorText(const BEFloat* v)
{
    return FormatLine("(%.2f, %.2f, %.2f)", static_cast<double>(v[0].Get()), static_cast<double>(v[1].Get()),
                      static_cast<double>(v[2].Get()));
}

// Counts the visible items in what PutRuns writes. Items after the last pair count as visible, and
// runs beyond the item count add nothing. For 10 items, the pairs (2, 3) and (1, 0) cover 6 and
// show 3; the remaining 4 make it 7.
uint32_t CountVisible(const uint8_t* runs, uint32_t items)
{
    uint32_t seen = 0;
    uint64_t at = 0;
    for (; LoadBE16(runs) != VisList::kRunsEnd; runs += 4) {
        at += LoadBE16(runs);
        const uint64_t end = at + LoadBE16(runs + 2);
        for (; at < end; ++at)
            seen += at < items ? 1 : 0;
    }
    return seen + static_cast<uint32_t>(at < items ? items - at : 0);
}

} // namespace

std::vector<uint8_t> WriteVisibilityChunk(const VisibilityModel& m)
{
    std::vector<uint8_t> out;
    const auto total = static_cast<uint32_t>(m.treeHashes.size());
    const auto cameras = static_cast<uint32_t>(m.cameraVolumes.size());
    const auto items = static_cast<uint32_t>(m.itemVolumes.size());
    if (total == 0)
        return std::vector<uint8_t>(sizeof(VisData_t), 0);
    // All offsets are worked out before anything is written, so the writes below must keep this
    // order and these sizes: ten header words, one word per tree hash, the camera volumes, then
    // the item volumes.
    const uint32_t hashes = sizeof(VisData_t);
    const uint32_t cameraAt = hashes + 4 * total;
    const uint32_t itemAt = cameraAt + sizeof(Volume_t) * cameras;
    const uint32_t tableAt = itemAt + sizeof(Volume_t) * items;
    for (const uint32_t word : {m.staticTrees, m.skydomeTrees, m.animatedTrees, total, tableAt, hashes, cameras,
                                cameraAt, items, itemAt})
        PutBE32(out, word);
    for (const uint32_t h : m.treeHashes)
        PutBE32(out, h);
    for (const VisBox& box : m.cameraVolumes)
        PutBox(out, box);
    for (const VisBox& box : m.itemVolumes)
        PutBox(out, box);
    // Reserves the table, four 32-bit offsets for each block, and so puts the end of out where the
    // first list begins. The entries are filled in as the lists are added.
    out.resize(tableAt + 16 * (cameras + 1));
    for (uint32_t b = 0; b <= cameras; ++b) {
        const VisBlock empty;
        // A block the model lacks is written as empty, which lists no static or sky-dome trees but
        // leaves animated trees and items visible.
        const VisBlock& block = b < m.blocks.size() ? m.blocks[b] : empty;
        for (uint32_t entry = 0; entry < VisList::kPerBlock; ++entry) {
            // The size before the list is added is the list's offset. The address is taken afresh
            // each time because the lists make out grow, which can move its storage.
            StoreBE32(out.data() + tableAt + 16 * b + 4 * entry, static_cast<uint32_t>(out.size()));
            switch (entry) {
            case VisList::kStatic:
                PutInstanceList(out, block.statics, 0);
                break;
            case VisList::kSkydome:
                // Sky-dome instances follow the static ones, so counting starts there: with 5
                // static trees, instance 5 is written as 0.
                PutInstanceList(out, block.skydome, m.staticTrees);
                break;
            case VisList::kAnimatedRuns:
                PutRuns(out, block.animated);
                break;
            default:
                PutRuns(out, block.items);
                break;
            }
        }
    }
    return out;
}

bool WriteTrackVisibility(const TrackSource& source, const CentreLine& road, TrackFileOut* out, std::string* error)
{
    const TrackDirective* d = nullptr;
    if (!source.TakeOne("visibility", &d, error))
        return false;
    if (d == nullptr)
        return true;
    float margin = 8.0f, height = 25.0f, itemHeight = 8.0f, sight = 40.0f;
    if (!d->Float("margin", &margin, error))
        return false;
    // Set only after margin= has been read, so that cameramargin= defaults to the value given
    // there and not to 8.
    float cameraMargin = margin;
    if (!d->Float("cameramargin", &cameraMargin, error) || !d->Float("height", &height, error) ||
        !d->Float("itemheight", &itemHeight, error) || !d->Float("sight", &sight, error))
        return false;
    if (!(margin >= 0.0f && cameraMargin >= 0.0f && height > 0.0f && itemHeight > 0.0f && sight >= 0.0f))
        return d->Fail("margin=, cameramargin= and sight= may not be negative, the heights must be positive", error);
    if (out->forests.empty())
        return d->Fail("the visibility needs the forest", error);
    NavModel nav;
    if (!BuildNavModel(source, road, &nav, error))
        return false;

    // Instance order: static trees, the sky dome, then the animated trees
    // (those with an "Auto" clip), each in forest order.
    VisibilityModel m;
    std::vector<TreeBounds> statics, skies, animated;
    for (const model::Tree& tree : out->forests.front().second.trees) {
        const bool animates = std::any_of(tree.animations.begin(), tree.animations.end(),
                                          [](const model::Animation& a) { return a.name == "Auto"; });
        // The sky test wins: a tree whose first branch is "skydome" goes with the skies even if it
        // has an "Auto" clip.
        const bool sky = !tree.branches.empty() && tree.branches[0].name == "skydome";
        (sky ? skies : animates ? animated : statics).push_back(BoundsOf(tree));
    }
    m.staticTrees = static_cast<uint32_t>(statics.size());
    m.skydomeTrees = static_cast<uint32_t>(skies.size());
    m.animatedTrees = static_cast<uint32_t>(animated.size());
    // Joined in the order of the three counts, so a tree's index here is its instance number in
    // the hashes and blocks.
    std::vector<TreeBounds> trees = statics;
    trees.insert(trees.end(), skies.begin(), skies.end());
    trees.insert(trees.end(), animated.begin(), animated.end());
    for (const TreeBounds& t : trees)
        m.treeHashes.push_back(t.hash);

    // One camera and one item volume round each spatial group's links.
    for (int g = 0; g < nav.groups; ++g) {
        std::vector<int> points;
        for (const NavModel::Link& link : nav.links)
            if (link.group == g) {
                points.push_back(link.from);
                points.push_back(link.to);
            }
        // A group without links gets neither volume, so volume numbers can fall behind group
        // numbers. Both volumes are added together and keep matching indices.
        if (points.empty())
            continue;
        m.cameraVolumes.push_back(BoxRound(road, points, cameraMargin, height));
        m.itemVolumes.push_back(BoxRound(road, points, margin, itemHeight));
    }
    // Block 0 has no box and so lists everything that has a primitive. This has to wait until the
    // loop above is done, because each block holds a flag for every item volume.
    m.blocks.push_back(BlockFor(trees, m, nullptr, sight));
    for (const VisBox& box : m.cameraVolumes)
        m.blocks.push_back(BlockFor(trees, m, &box, sight));
    out->file.AddChunk(ChunkId("PVD4"), WriteVisibilityChunk(m), {});
    return true;
}

bool DescribeVisibility(const uint8_t* p, uint32_t size, std::string* out, std::string* why)
{
    // The check comes before any field is read, since the code below follows the stored offsets
    // without testing them against size. A refused chunk adds nothing to *out.
    if (const char* refused = CheckVisData(reinterpret_cast<const char*>(p), size)) {
        *why = std::string("visibility data refused by the game: ") + refused;
        return false;
    }
    const auto& h = *reinterpret_cast<const VisData_t*>(p);
    const uint32_t total = h.m_totalTreeQty;
    if (total == 0) {
        *out += "visibility: none\n";
        return true;
    }
    const uint32_t cameras = h.m_cameraVolumes.m_volumeQty, items = h.m_itemVolumes.m_volumeQty;
    const uint32_t animatedTrees = h.m_animatedTreeQty;
    *out += FormatLine("visibility: %u static, %u sky-dome, %u animated of %u trees; %u camera volumes, %u item "
                       "volumes\n",
                       uint32_t{h.m_staticTreeQty}, uint32_t{h.m_skydomeTreeQty}, animatedTrees, total, cameras,
                       items);
    const auto* hashes = reinterpret_cast<const BEU32*>(p + h.m_pTreeHashes);
    for (uint32_t t = 0; t < total; ++t)
        *out += FormatLine("  tree %u: 0x%08x\n", t, hashes[t].Get());
    const auto* table = reinterpret_cast<const BEU32*>(p + h.m_pVolumeVisDataPtrs);
    // Each block owns four table entries, so block 2 starts at entry 8. Block 0 is the outside,
    // which is why camera volume v asks for block v + 1.
    const auto sees = [&](uint32_t block) {
        return FormatLine("sees %u of %u animated trees, %u of %u item volumes",
                          CountVisible(p + table[4 * block + VisList::kAnimatedRuns], animatedTrees), animatedTrees,
                          CountVisible(p + table[4 * block + VisList::kItemRuns], items), items);
    };
    *out += "  outside every volume: " + sees(0) + "\n";
    const auto* cameraVolumes = reinterpret_cast<const Volume_t*>(p + h.m_cameraVolumes.m_pVolumes);
    for (uint32_t v = 0; v < cameras; ++v)
        *out += FormatLine("  camera volume %u: centre %s, half extents %s; ", v,
                           VectorText(cameraVolumes[v].m_center).c_str(),
                           VectorText(cameraVolumes[v].m_extents).c_str()) +
                sees(v + 1) + "\n";
    const auto* itemVolumes = reinterpret_cast<const Volume_t*>(p + h.m_itemVolumes.m_pVolumes);
    for (uint32_t v = 0; v < items; ++v)
        *out += FormatLine("  item volume %u: centre %s, half extents %s\n", v,
                           VectorText(itemVolumes[v].m_center).c_str(), VectorText(itemVolumes[v].m_extents).c_str());
    return true;
}
