// Checks of a tree's lights, cameras, collision meshes, particle emitters
// with their fields and ramps, and curves.
#include "engine/forest/KoForestCheck.h"

#include <algorithm>
#include <cstddef>

#include "engine/animation/KoCurve.h"
#include "engine/light/KoLightData.h"
#include "engine/particles/KoEmitterData.h"
#include "engine/tree/KoRenderTree.h"

namespace {

// A curve's value is a sum of basis functions computed by a recursion that
// doubles with each degree; beyond this a single point would cost millions of
// steps.
constexpr uint32_t kMaxCurveDegree = 16;

// The emitter's runs of floats: speeds and lives, spread, direction, the
// factors, curviness, the volume's shape values, sizes and scrolls, the plane.
struct EmitterFloats {
    uint32_t offset;
    uint32_t count;
};
// Both named members are part of the run, so the count is their distance in floats plus one:
// members 12 bytes apart give 12 / 4 + 1 = 4. This holds only while everything between them is a
// 4-byte float.
#define EMITTER_FLOATS(first, last)                                                                   \
    EmitterFloats                                                                                     \
    {                                                                                                 \
        offsetof(KoEmitterData, first), (offsetof(KoEmitterData, last) - offsetof(KoEmitterData, first)) / 4 + 1 \
    }
// A run that starts and ends at the same member counts one float, so the three-part direction and
// the four-float plane state their counts by hand.
constexpr EmitterFloats kEmitterFloats[] = {
    EMITTER_FLOATS(m_speedMin, m_lifeMax),         EMITTER_FLOATS(m_spread, m_spread),
    {offsetof(KoEmitterData, m_direction), 3},     EMITTER_FLOATS(m_randomDirection, m_directionalSpeed),
    EMITTER_FLOATS(m_inheritFactor, m_convertorFactor), EMITTER_FLOATS(m_curviness, m_curviness),
    EMITTER_FLOATS(m_volumeSweep, m_rotateSpeed),  EMITTER_FLOATS(m_width, m_scrollSpeedV),
    {offsetof(KoEmitterData, m_fPlaneConst), 4}, // the constant and the normal's x, y, z
};
#undef EMITTER_FLOATS

} // namespace

// Reads the fields it needs first and claims the record only once type, falloff and branch have
// passed; the texture and the animated floats are followed after the claim.
bool KoForestChecker::Light(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t type = 0, falloff = 0, branch = 0, texture = 0;
    if (!RecordAt(at, sizeof(KoLightData)) || !Word(at, type) || !Word(at + 12, falloff) || !Word(at + 36, branch) ||
        !Word(at + 40, texture))
        return false;
    // Both words are unsigned, so a negative stored value reads as a huge one and fails the same
    // test.
    if (type >= eLightTypeCount || falloff > FT_CUBIC)
        return Fail("light type out of range", at);
    if (!BranchIndex(branch, counts, at))
        return false;
    const Claim claim = ClaimRecord(at, sizeof(KoLightData), Kind::Light, counts);
    if (claim == Claim::Refused)
        return false;
    // A light that is already done must not have its words swapped or its texture field relocated
    // a second time.
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    SwapWords(at, sizeof(KoLightData) / 4);
    if (!Finite(at + offsetof(KoLightData, m_innerConeAngle), 2, "a light's cone that is not finite") ||
        !Finite(at + offsetof(KoLightData, m_ShadowColour), 4, "a light's shadow colour that is not finite"))
        return false;
    // A zero offset means the light has no texture; the field then stays zero instead of being
    // relocated.
    if (texture != 0) {
        Relocate(at + 40);
        if (!Texture(texture, counts))
            return false;
    }
    return AnimatedFloats(at + 44, 5, counts);
}

// A camera leads to no further records, so there is no early return for a finished claim; the
// claim is handed to Planning instead.
bool KoForestChecker::Camera(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t branch = 0;
    if (!RecordAt(at, sizeof(KoCameraData)) || !Word(at, branch) || !BranchIndex(branch, counts, at))
        return false;
    const Claim claim = ClaimRecord(at, sizeof(KoCameraData), Kind::Camera, counts);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    SwapWords(at, sizeof(KoCameraData) / 4);
    return AnimatedFloats(at + 12, 2, counts);
}

// The triangle count is held to what the image could contain before it is multiplied by the
// triangle size. The offset at 108 is tested with a length of zero, so only its place and
// alignment are checked, not what it leads to.
bool KoForestChecker::Collision(uint32_t at, const KoTreeCounts& counts)
{
    uint16_t branch = 0;
    uint32_t triangles = 0, blind = 0, array = 0;
    if (!RecordAt(at, sizeof(KoCollisionMesh)) || !Half(at + 102, branch) || !Word(at + 104, triangles) ||
        !BranchIndex(branch, counts, at))
        return false;
    // The triangles stay as stored; their offset is checked, not relocated.
    if (triangles > m_image.dataSize / sizeof(KoCollisionTriangle) ||
        !Target(at + 112, triangles * sizeof(KoCollisionTriangle), 4, array) || !Target(at + 108, 0, 4, blind))
        return Fail("collision mesh outside the image", at);
    const Claim claim = ClaimRecord(at, sizeof(KoCollisionMesh), Kind::Collision, counts);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    // The runs place the fields read by number: 25 words end at byte 100, where the type and the
    // branch (102) follow as halves, then the triangle count (104) and the offset at 108. The last
    // 8 bytes, from the triangles' offset at 112, are listed as single bytes so that the swap
    // leaves them as stored.
    static constexpr KoFieldRun kLayout[] = {{4, 25}, {2, 2}, {4, 2}, {1, 8}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoCollisionMesh));
    SwapLayout(at, kLayout);
    Relocate(at + 108);
    // The box, extents and sphere (24 floats from the record's start); a
    // sphere's radius and a box's half extents, the sizes of the shapes
    // bodies are made of, are not negative.
    uint16_t type = 0;
    if (!Finite(at, 24, "a collision mesh's bounds that are not finite") || !Half(at + 100, type))
        return false;
    // A NaN would pass both of these comparisons, so the Finite check has to come first.
    if ((type == KoCollisionMesh::kSphere && Float(at + 92) < 0.0f) ||
        (type == KoCollisionMesh::kBox && std::min({Float(at + 64), Float(at + 68), Float(at + 72)}) < 0.0f))
        return Fail("a collision volume of negative size", at);
    // The triangles are claimed under their own kind although nothing here swaps them; only a
    // refusal fails the mesh.
    return ClaimRecord(array, triangles * sizeof(KoCollisionTriangle), Kind::Triangles) != Claim::Refused;
}

// The seven offsets from byte 200 are, in order, the fields, three ramps, a curve, a material and
// a texture. They are read up front, then each one that is not zero is checked and relocated.
bool KoForestChecker::Emitter(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t branch = 0, particleBranch = 0, randomColour = 0, fieldCount = 0, offsets[7] = {};
    if (!RecordAt(at, sizeof(KoEmitterData)) || !Word(at, branch) || !Word(at + 80, particleBranch) ||
        !Word(at + 140, randomColour) || !Word(at + 196, fieldCount))
        return false;
    for (uint32_t i = 0; i < 7; ++i)
        if (!Word(at + 200 + 4 * i, offsets[i]))
            return false;
    // Minus one stands for no particle branch; any other value has to be a valid branch index.
    const auto particleFrame = static_cast<int32_t>(particleBranch);
    if (!BranchIndex(branch, counts, at) || (particleFrame != -1 && !BranchIndex(particleBranch, counts, at)))
        return false;
    const auto fields = static_cast<int32_t>(fieldCount);
    // A positive field count needs an array to go with it, because the block that checks the
    // fields is skipped when their offset is zero. An offset with a count of zero is accepted.
    if (randomColour > KoEmitterData::kRandomColourLists || fields < 0 || (fields > 0 && offsets[0] == 0))
        return Fail("emitter settings out of range", at);
    const Claim claim = ClaimRecord(at, sizeof(KoEmitterData), Kind::Emitter, counts);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    SwapWords(at, sizeof(KoEmitterData) / 4);
    for (const EmitterFloats& run : kEmitterFloats)
        if (!Finite(at + run.offset, run.count, "an emitter value that is not finite"))
            return false;
    if (!AnimatedFloats(at + 228, 2, counts))
        return false;

    if (offsets[0] != 0) {
        uint32_t array = 0;
        // Dividing the image size first bounds the count, so the byte length in the next test
        // cannot exceed the image.
        if (static_cast<uint32_t>(fields) > m_image.dataSize / sizeof(KoField) ||
            !Target(at + 200, fields * sizeof(KoField), 4, array))
            return Fail("fields outside the image", at);
        Relocate(at + 200);
        const Claim fieldClaim = ClaimRecord(array, fields * sizeof(KoField), Kind::Fields, counts);
        if (fieldClaim == Claim::Refused)
            return false;
        // The fields have their own claim, and this object lives only to the end of the block, so
        // the ramps and children below come under the emitter's planning again.
        const Planning fieldPlanning(*this, fieldClaim);
        SwapWords(array, fields * sizeof(KoField) / 4);
        for (int32_t i = 0; i < fields; ++i) {
            const uint32_t field = array + i * sizeof(KoField);
            uint32_t fieldBranch = 0;
            if (!Word(field, fieldBranch) || !BranchIndex(fieldBranch, counts, field))
                return false;
            AddSetUp(SetUpKind::Field, field);
        }
    }
    // Ramp is given the address of the offset field (204, 208 and 212), not the offset itself,
    // because it relocates the field.
    for (uint32_t ramp = 1; ramp <= 3; ++ramp)
        if (offsets[ramp] != 0 && !Ramp(at + 200 + 4 * ramp, ramp != 1)) // 1: the colours
            return false;
    // Each record is fixed up once however it is reached: a texture that the
    // material also holds is the material's, one it lacks is the emitter's.
    const auto child = [&](uint32_t index, auto check) {
        if (offsets[index] == 0)
            return true;
        Relocate(at + 200 + 4 * index);
        return check(offsets[index]);
    };
    uint32_t textures = 0;
    // The chain stops at the first failure, and its order puts the material's textures before the
    // emitter's own.
    return child(4, [&](uint32_t c) { return Curve(c, counts); }) &&
           child(5, [&](uint32_t m) { return Material(m, counts, textures); }) &&
           child(6, [&](uint32_t t) { return Texture(t, counts); });
}

bool KoForestChecker::Ramp(uint32_t field, bool floats)
{
    uint32_t ramp = 0, shift = 0;
    if (!Target(field, 4, 4, ramp) || !Word(ramp, shift))
        return false;
    const uint32_t loaded = KoRamp::LoadedShift(shift);
    // Ages are indexed by a right shift of a 32-bit value.
    if (loaded >= 32)
        return Fail("ramp shift past 31", ramp);
    // One word for the shift and one for each entry: 64 entries take 4 + 4 * 64 = 260 bytes.
    const uint32_t bytes = 4 + 4 * KoRamp::Entries(loaded);
    // Target has already placed the first word inside the image, so this subtraction cannot wrap,
    // whereas adding the length to the offset could.
    if (bytes > m_image.dataSize - ramp)
        return Fail("ramp table outside the image", ramp);
    // Every field that leads to a ramp needs its own relocation, while the table itself is swapped
    // and set up only on a fresh claim.
    Relocate(field);
    const Claim claim = ClaimRecord(ramp, bytes, Kind::Ramp);
    if (claim == Claim::Fresh) {
        SwapWords(ramp, bytes / 4);
        AddSetUp(SetUpKind::Ramp, ramp);
    }
    // The values are tested even when the claim is not fresh, since a table first reached as
    // colours had no such test. The count leaves out the shift word.
    return claim != Claim::Refused &&
           (!floats || Finite(ramp + 4, bytes / 4 - 1, "a size ramp value that is not finite"));
}

// The header is checked first, because the record's full length follows from its counts. With 8
// points and degree 3 the highest knot read is 8 + 3 + 1 = 12, so 13 knots are required.
bool KoForestChecker::Curve(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t branch = 0, degree = 0, points = 0, knots = 0;
    if (!RecordAt(at, sizeof(KoCurve)) || !Word(at, branch) || !Word(at + 4, degree) || !Word(at + 8, points) ||
        !Word(at + 12, knots) || !BranchIndex(branch, counts, at))
        return false;
    // A point takes 16 bytes and a knot 4, so neither count may exceed what the image could hold;
    // this comes before the length is computed from them.
    if (degree > kMaxCurveDegree || points > m_image.dataSize / 16 || knots > m_image.dataSize / 4)
        return Fail("curve too large", at);
    // The evaluation reads knots up to index points + degree + 1.
    if (uint64_t{knots} < uint64_t{points} + degree + 2)
        return Fail("curve with too few knots", at);
    const uint32_t bytes = KoCurve::Bytes(points, knots);
    // The first RecordAt covered only the fixed header; this one covers the points and knots
    // behind it as well.
    if (!RecordAt(at, bytes))
        return false;
    const Claim claim = ClaimRecord(at, bytes, Kind::Curve, counts);
    if (claim == Claim::Fresh)
        SwapWords(at, bytes / 4);
    // Control points and knots.
    return claim != Claim::Refused && Finite(at + sizeof(KoCurve), (bytes - sizeof(KoCurve)) / 4,
                                             "a curve point or knot that is not finite");
}
