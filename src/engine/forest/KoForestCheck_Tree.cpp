// Checks of the tree records: trees, branches and levels of detail, meshes,
// blind data, groups, animations, properties and the skinning palette.
#include "engine/forest/KoForestCheck.h"

#include <cstddef>

#include <algorithm>

#include "engine/material/KoRenderMesh.h"
#include "engine/tree/KoRenderTree.h"

namespace {

// The deepest stack a walk of a tree may need (the walks keep their pending
// branches in a fixed stack of this size).
constexpr uint32_t kWalkStack = 128;
// Where a level-of-detail branch's box (its transform and extents) lies:
// after the branch head and the level count, table and padding.
constexpr uint32_t kLodBoxOffset = sizeof(KoBranch) + 12;

} // namespace

// Branch fills the entry for its own index, and BranchShape reads them all once the whole table
// has been visited. Levels that name kNoBranch are left out of the vector, so each number in it is
// a real branch.
struct KoForestChecker::BranchLinks {
    uint16_t child = kNoBranch;
    uint16_t sibling = kNoBranch;
    std::vector<uint16_t> levels; // the subtrees of a LOD branch's levels
};

// Reads the record's words, claims it, plans its swaps and then follows its offsets. A tree
// reached again is Done and passes at once, since its counts come from its own words.
bool KoForestChecker::Tree(uint32_t at)
{
    if (!RecordAt(at, sizeof(KoRenderTree)))
        return false;
    uint32_t w[29];
    for (uint32_t i = 0; i < 29; ++i)
        if (!Word(at + 4 * i, w[i]))
            return false;
    const Claim claim = ClaimRecord(at, sizeof(KoRenderTree), Kind::Tree);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    // The claim goes to Planning because a record's swaps and relocations must enter the plan one
    // time only: a second swap would turn the bytes back, and a second relocation would add the
    // base address twice.
    const Planning planning(*this, claim);
    static constexpr KoFieldRun kLayout[] = {{4, 29}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoRenderTree));
    SwapLayout(at, kLayout);

    // The checks below hold indices to these counts, so they are complete before the first check
    // runs. The last count is not in the record itself: the word at 112 is an offset, followed
    // here to the word it names. That works because the image keeps its stored offsets until
    // KoForestFixup::Apply.
    KoTreeCounts counts{w[2], w[21], w[7], w[25], 0};
    uint32_t info = 0;
    if (!Target(at + 112, 4, 4, info) || !Word(info, counts.blendBuffer))
        return false;

    if (!Branches(at + 12, counts))
        return false;
    // Zero stands for no blind data. The field is then not relocated, so it stays zero and does
    // not become the address of the image's first byte.
    if (w[0] != 0) {
        Relocate(at);
        if (!BlindData(w[0]))
            return false;
    }
    // The branches' translations, rotations and scales, the default
    // animated floats and texture transforms are the tree's pose: each a
    // finite number.
    return FloatArray(at + 16, counts.branches, Kind::Words, 4) && FloatArray(at + 20, counts.branches, Kind::Words, 4) &&
           FloatArray(at + 24, counts.branches, Kind::Words, 4) &&
           OffsetArray(at + 36, w[8], [&](uint32_t r) { return Collision(r, counts); }) &&
           OffsetArray(at + 44, w[10], [&](uint32_t r) { return Light(r, counts); }) &&
           OffsetArray(at + 52, w[12], [&](uint32_t r) { return Camera(r, counts); }) &&
           OffsetArray(at + 60, w[14], [&](uint32_t r) { return Emitter(r, counts); }) &&
           OffsetArray(at + 68, w[16], [&](uint32_t r) { return Curve(r, counts); }) &&
           FloatArray(at + 72, counts.textureMatrices, Kind::TextureTransforms, 5) &&
           Animations(at + 80, w[19], counts) && FloatArray(at + 88, counts.floats, Kind::Words) &&
           Overrides(at + 96, w[23], counts) &&
           Weights(at, w[25], counts) && WordArray(at + 112, 1, Kind::InstanceInfo);
}

// Works in two passes: Branch looks at each record and notes its links, then BranchShape judges
// the links together. BranchShape uses the links as indices without testing them, so it must not
// run unless the first pass succeeded.
bool KoForestChecker::Branches(uint32_t field, const KoTreeCounts& counts)
{
    // A count equal to kNoBranch is still allowed: the last index is then kNoBranch - 1, so no
    // branch shares its number with the marker for no link.
    if (counts.branches > kNoBranch)
        return Fail("more branches than 16-bit indices name", field);
    std::vector<BranchLinks> links(counts.branches);
    uint32_t index = 0;
    return OffsetArray(field, counts.branches, [&](uint32_t r) { return Branch(r, index++, counts, links); }) &&
           BranchShape(links, field);
}

bool KoForestChecker::Branch(uint32_t at, uint32_t index, const KoTreeCounts& counts, std::vector<BranchLinks>& links)
{
    // The record's size depends on its flags, so the common head is checked and read first.
    // RecordAt runs again below with the full size once the kind is known.
    uint16_t parent = 0, child = 0, sibling = 0, flags = 0;
    uint32_t blind = 0;
    if (!RecordAt(at, sizeof(KoBranch)) || !Half(at, parent) || !Half(at + 2, child) || !Half(at + 4, sibling) ||
        !Half(at + 6, flags) || !Word(at + 16, blind))
        return false;
    const bool mesh = (flags & KoBranch::kMeshBranch) != 0;
    const bool lod = (flags & KoBranch::kLodBranch) != 0;
    if (mesh && lod)
        return Fail("branch both mesh and level of detail", at);
    // Parents come first; children and siblings after their branch.
    const bool parentOk = index == 0 ? parent == kNoBranch : parent < index;
    // Links that only lead forward cannot form a loop. In a tree of five branches, branch 2 may
    // link to 3, 4 or kNoBranch. Because index stays below kNoBranch, the parent test also refuses
    // a second branch without a parent.
    const auto later = [&](uint16_t b) { return b == kNoBranch || (b > index && b < counts.branches); };
    if (!parentOk || !later(child) || !later(sibling))
        return Fail("branch links out of order", at);
    BranchLinks& mine = links[index];
    mine.child = child;
    mine.sibling = sibling;

    const uint32_t bytes = mesh ? sizeof(KoMeshBranch) : lod ? sizeof(KoLodBranch) : sizeof(KoBranch);
    const Kind kind = mesh ? Kind::MeshBranch : lod ? Kind::LodBranch : Kind::Branch;
    if (!RecordAt(at, bytes))
        return false;
    // Unlike in Tree and Mesh, a Done claim does not end the check. The claim knows the record's
    // place, kind and counts but not index, and the levels must still be tested against this index
    // and added to this branch's links.
    const Claim claim = ClaimRecord(at, bytes, kind, counts);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    static constexpr KoFieldRun kHead[] = {{2, 4}, {4, 3}};
    static_assert(LayoutBytes(kHead) == sizeof(KoBranch));
    SwapLayout(at, kHead);
    SwapWords(at + sizeof(KoBranch), (bytes - sizeof(KoBranch)) / 4);
    if (!Text(at + 12))
        return false;
    if (blind != 0) {
        Relocate(at + 16);
        if (!BlindData(blind))
            return false;
    }
    if (mesh) {
        uint32_t meshAt = 0;
        if (!Word(at + 20, meshAt))
            return false;
        Relocate(at + 20);
        return Mesh(meshAt, counts);
    }
    if (!lod)
        return true;

    // Dividing the image size first keeps levels * sizeof(KoLodThreshold) from wrapping, so Target
    // is given the true size.
    uint32_t levels = 0, thresholds = 0;
    if (!Word(at + 20, levels) || levels > m_image.dataSize / sizeof(KoLodThreshold) ||
        !Target(at + 24, levels * sizeof(KoLodThreshold), 4, thresholds))
        return Fail("levels outside the image", at);
    Relocate(at + 24);
    // The table has a claim of its own because two branches may name the same one. The second
    // branch is then new while its table is not, and the table must still be swapped just once.
    const Claim levelClaim = ClaimRecord(thresholds, levels * sizeof(KoLodThreshold), Kind::Thresholds, counts);
    if (levelClaim == Claim::Refused)
        return false;
    const Planning levelPlanning(*this, levelClaim);
    static constexpr KoFieldRun kThreshold[] = {{4, 2}, {2, 2}};
    static_assert(LayoutBytes(kThreshold) == sizeof(KoLodThreshold));
    SwapLayout(thresholds, kThreshold, levels);
    // The box the distance is measured to, and each level's distance.
    if (!Finite(at + kLodBoxOffset, 20, "a level-of-detail box that is not finite"))
        return false;
    for (uint32_t i = 0; i < levels; ++i) {
        const uint32_t level = thresholds + i * sizeof(KoLodThreshold);
        uint32_t levelMesh = 0;
        uint16_t subtree = 0;
        if (!Finite(level, 1, "a level-of-detail distance that is not finite") || !Word(level + 4, levelMesh) ||
            !Half(level + 8, subtree))
            return false;
        if (!later(subtree))
            return Fail("level names a branch out of order", level);
        // A level may bring a subtree, a mesh, both or neither; kNoBranch and a zero offset mark
        // what is absent.
        if (subtree != kNoBranch)
            mine.levels.push_back(subtree);
        if (levelMesh != 0) {
            Relocate(level + 4);
            if (!Mesh(levelMesh, counts))
                return false;
        }
    }
    return true;
}

// Every branch is reached by at most one link, so the walks visit each once,
// and no walk needs more pending branches than its stack holds.
bool KoForestChecker::BranchShape(const std::vector<BranchLinks>& links, uint32_t at)
{
    // Branch let through only kNoBranch or numbers below the branch count, so the targets can
    // index this vector. Level subtrees count as links too. If branch 0 has child 2 and branch 1
    // has sibling 2, incoming[2] becomes 2 and the tree is refused.
    std::vector<uint32_t> incoming(links.size(), 0);
    for (const BranchLinks& b : links) {
        for (uint16_t target : {b.child, b.sibling})
            if (target != kNoBranch)
                ++incoming[target];
        for (uint16_t target : b.levels)
            ++incoming[target];
    }
    for (uint32_t count : incoming)
        if (count > 1)
            return Fail("branch reached by two links", at);
    // The walks below start at branch 0, which an empty tree does not have.
    if (links.empty())
        return true;

    // The visitor walks push a branch's first child (every level's subtree)
    // and its next sibling; the draw walk pushes a whole sibling chain (here
    // every level's, where it pushes one).
    size_t deepest = 0;
    // Plays both kinds of walk and keeps the largest number of pending branches. If branch 0 has
    // child 1, and 2 and 3 follow as siblings, the visitor walk holds one pending branch at a
    // time, while the draw walk pushes 1, 2 and 3 together and reaches three.
    for (const bool drawWalk : {false, true}) {
        std::vector<uint16_t> stack = {0};
        while (!stack.empty()) {
            const BranchLinks& b = links[stack.back()];
            stack.pop_back();
            stack.insert(stack.end(), b.levels.begin(), b.levels.end());
            if (!drawWalk && b.child != kNoBranch)
                stack.push_back(b.child);
            for (uint16_t c = drawWalk ? b.child : kNoBranch; c != kNoBranch; c = links[c].sibling)
                stack.push_back(c);
            if (!drawWalk && b.sibling != kNoBranch)
                stack.push_back(b.sibling);
            deepest = std::max(deepest, stack.size());
        }
    }
    return deepest <= kWalkStack || Fail("tree too deep for the walks", at);
}

// A mesh may be shared. Reached again with the same counts it is Done; with other counts it is
// checked once more, because its primitives are checked against the counts of the tree that uses
// it.
bool KoForestChecker::Mesh(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t primitives = 0, bones = 0;
    if (!RecordAt(at, sizeof(KoRenderMesh)) || !Word(at + 16, primitives) || !Word(at + 24, bones))
        return false;
    const Claim claim = ClaimRecord(at, sizeof(KoRenderMesh), Kind::Mesh, counts);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    static constexpr KoFieldRun kLayout[] = {{4, 10}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoRenderMesh));
    SwapLayout(at, kLayout);
    // The bone count sizes two arrays, one word and sixteen floats for each bone, so three bones
    // need 12 bytes at the first offset and 192 at the second.
    return Finite(at, 4, "a bounding sphere that is not finite") &&
           OffsetArray(at + 20, primitives, [&](uint32_t p) { return Primitive(p, counts); }) &&
           WordArray(at + 28, bones, Kind::Words) && FloatArray(at + 32, bones, Kind::Words, 16) && Text(at + 36);
}

// The data is a count followed by elements of three words: name, type and payload offset. Two
// elements take 4 + 24 = 28 bytes, swapped as 7 words.
bool KoForestChecker::BlindData(uint32_t at)
{
    uint32_t count = 0;
    if (!RecordAt(at, 4) || !Word(at, count) || count > m_image.dataSize / 12 || !RecordAt(at, 4 + 12 * count))
        return Fail("blind data outside the image", at);
    const Claim claim = ClaimRecord(at, 4 + 12 * count, Kind::BlindData);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    SwapWords(at, 1 + 3 * count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t element = at + 4 + 12 * i;
        uint32_t name = 0, type = 0, data = 0;
        // A size of 0 only asks that the offset lie within the image or at its end. How many bytes
        // must follow depends on the type, which BlindPayload looks at.
        if (!Word(element, name) || !Word(element + 4, type) || !Target(element + 8, 0, 1, data))
            return false;
        // Look-ups by name search in order.
        if (i > 0 && name < previous)
            return Fail("blind data out of order", element);
        // Only a smaller name is refused above, so neighbouring elements may have equal names.
        previous = name;
        Relocate(element + 8);
        if (!BlindPayload(type, data, element))
            return false;
        // The handler is only noted here. Apply calls it after the swaps and relocations are done.
        KoBlindData::TypeHandler handler = nullptr;
        if (KoBlindData::FindTypeHandler(type, &handler) && handler != nullptr)
            AddSetUp(SetUpKind::BlindHandler, data, handler);
    }
    return true;
}

// The payloads whose layout is known are checked; they stay big-endian.
bool KoForestChecker::BlindPayload(uint32_t type, uint32_t data, uint32_t at)
{
    // Types not handled below leave this at 0, for which ClaimRecord records no range. The known
    // payloads are claimed with their size, so that a record due to be swapped cannot overlap
    // them.
    uint32_t bytes = 0;
    if (type == kBlindTypeNameFloatPairs || type == kBlindTypeNameUint32Pairs) {
        uint32_t count = 0;
        if (!RecordAt(data, 4) || !Word(data, count) || count > m_image.dataSize / 8 || !RecordAt(data, 4 + 8 * count))
            return Fail("name/value table outside the image", at);
        for (uint32_t i = 1; i < count; ++i) {
            uint32_t before = 0, hash = 0;
            if (!Word(data + 4 + 8 * (i - 1), before) || !Word(data + 4 + 8 * i, hash))
                return false;
            if (hash < before)
                return Fail("name/value table out of order", at);
        }
        bytes = 4 + 8 * count;
    } else if (type == kBlindTypeMaximalCollisionBox) {
        // The box bounds the bodies made of the tree's collision volumes.
        if (!RecordAt(data, kMaximalCollisionBoxBytes))
            return Fail("collision box outside the image", at);
        if (!Finite(data, kMaximalCollisionBoxBytes / 4, "a collision box that is not finite"))
            return false;
        // This must follow the Finite test: comparisons with NaN are false, so a NaN could
        // otherwise get past it.
        if (std::min({Float(data + 64), Float(data + 68), Float(data + 72)}) < 0.0f)
            return Fail("a collision box of negative size", at);
        bytes = kMaximalCollisionBoxBytes;
    }
    return ClaimRecord(data, bytes, Kind::Payload) != Claim::Refused;
}

// A group is three words: the second is the member count of the array that the third points to,
// and the first is swapped without being tested.
bool KoForestChecker::Groups(uint32_t field, uint32_t count)
{
    uint32_t groups = 0;
    if (count > m_image.dataSize / 12 || !Target(field, 12 * count, 4, groups))
        return Fail("groups outside the image", field);
    Relocate(field);
    const Claim claim = ClaimRecord(groups, 12 * count, Kind::Groups);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    SwapWords(groups, 3 * count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t members = 0;
        if (!Word(groups + 12 * i + 4, members) || !WordArray(groups + 12 * i + 8, members, Kind::Words))
            return false;
    }
    return true;
}

// The claim on the list carries no counts, so the loop also runs after a Done claim: a second tree
// that shares the list must have the animations checked against its own counts.
bool KoForestChecker::Animations(uint32_t field, uint32_t count, const KoTreeCounts& counts)
{
    uint32_t entries = 0;
    if (count > m_image.dataSize / 12 || !Target(field, 12 * count, 4, entries))
        return Fail("animations outside the image", field);
    Relocate(field);
    const Claim claim = ClaimRecord(entries, 12 * count, Kind::Animations);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    SwapWords(entries, 3 * count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t block = 0;
        if (!Text(entries + 12 * i + 4) || !Target(entries + 12 * i, 0, 4, block))
            return false;
        Relocate(entries + 12 * i);
        if (!Animation(block, counts))
            return false;
    }
    return true;
}

bool KoForestChecker::Overrides(uint32_t field, uint32_t count, const KoTreeCounts& counts)
{
    uint32_t entries = 0;
    if (count > m_image.dataSize / 8 || !Target(field, 8 * count, 4, entries))
        return Fail("properties outside the image", field);
    Relocate(field);
    const Claim claim = ClaimRecord(entries, 8 * count, Kind::Overrides, counts);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    SwapWords(entries, 2 * count);
    // The second word of each pair indexes the tree's animated floats, so with 10 floats the
    // largest index allowed is 9.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (!Word(entries + 8 * i + 4, index))
            return false;
        if (index >= counts.floats)
            return Fail("property index past the tree's floats", entries + 8 * i);
    }
    return true;
}

// The palette: a run of single-weight entries naming bones, each with an
// inverse bind matrix, then entries blending earlier entries.
bool KoForestChecker::Weights(uint32_t tree, uint32_t count, const KoTreeCounts& counts)
{
    uint32_t entries = 0;
    if (count > m_image.dataSize / sizeof(KoMatrixWeightInfo) ||
        !Target(tree + 104, count * sizeof(KoMatrixWeightInfo), 4, entries))
        return Fail("palette outside the image", tree + 104);
    Relocate(tree + 104);
    const Claim claim = ClaimRecord(entries, count * sizeof(KoMatrixWeightInfo), Kind::Weights, counts);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    static constexpr KoFieldRun kLayout[] = {{4, 1}, {2, 4}, {4, 4}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoMatrixWeightInfo));
    SwapLayout(entries, kLayout, count);
    uint32_t bones = 0;
    bool leading = true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = entries + i * sizeof(KoMatrixWeightInfo);
        uint32_t weights = 0;
        if (!Word(entry, weights))
            return false;
        if (weights < 1 || weights > 4)
            return Fail("palette entry with no or too many weights", entry);
        // Once a blended entry has been met, leading stays false even if single-weight entries
        // follow. With weight counts 1, 1, 2, 1, entries 0 and 1 name branches, entry 2 may name
        // entries 0 and 1, and entry 3 any of 0 to 2.
        leading = leading && weights == 1;
        for (uint32_t w = 0; w < weights; ++w) {
            uint16_t index = 0;
            if (!Half(entry + 4 + 2 * w, index))
                return false;
            if (leading ? index >= counts.branches : index >= i)
                return Fail("palette entry names what it cannot", entry);
        }
        // Only the weights in use are tested; the remaining slots of the four are swapped but not
        // looked at.
        if (!Finite(entry + offsetof(KoMatrixWeightInfo, m_Weights), weights, "a palette weight that is not finite"))
            return false;
        bones += leading ? 1 : 0;
    }
    // Only the leading run has matrices, so the four entries in the example above need 2 * 16
    // floats.
    return FloatArray(tree + 108, bones, Kind::Words, 16);
}
