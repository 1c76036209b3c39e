/*
 * Checks that the forest fix-up refuses damaged images outside the animation clips: trees,
 * textures, branches, primitives, display lists, materials, lights, collision, emitters, curves
 * and palettes. Small helpers walk from the first tree to a record by reading the stored offsets,
 * and the table's lambdas overwrite a field there. The shared harness then expects the named
 * reason and unchanged bytes. Blended positions need a different forest and have their own short
 * table. The undamaged forest must load, or the refusals would prove nothing about the edits.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <functional>
#include <vector>

#include "CorruptionCheck.h"
#include "ForestFixtures.h"
#include "engine/forest/KoBlindData.h"
#include "engine/forest/KoForestFixup.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "foundation/VornHash.h"

namespace {

// Offsets of fields inside the stored records.
constexpr uint32_t kBranchParent = 0, kBranchSibling = 4, kBranchFlags = 6;
// Byte offsets from the start of a primitive record. The pass array's field holds another offset,
// so cases read it with Word before they index into the passes, while the texture matrix indices
// lie in the record itself and are written directly.
constexpr uint32_t kPrimFormat = 4, kPrimPasses = 164, kPrimPassArray = 168, kPrimTexMatrices = 152;
// The list's field also holds an offset. In the skinned primitive's list a matrix load starts at
// 0: a command byte, a 16-bit index, then a byte whose high four bits hold the length less one, so
// OR with 0xF0 asks for 16 words. The strip's command is at 10, its vertex count at 11 and its
// first vertex at 13. That vertex opens with a one-byte matrix index, which puts its first 16-bit
// index at 10 + 3 + 1 = 14.
constexpr uint32_t kPrimListSize = 248, kPrimList = 252, kPrimGainMap = 304, kPrimBlendWeights = 324,
                   kPrimBlendVertices = 328, kPrimBlendOffset = 332;

// Writes the high byte first, as the image stores its numbers: 0x1000 becomes the bytes 10 00.
// There is no range check, so both bytes must lie inside the image.
void SetHalf(std::vector<uint8_t>& d, uint32_t at, uint16_t v)
{
    d[at] = static_cast<uint8_t>(v >> 8);
    d[at + 1] = static_cast<uint8_t>(v);
}

// The kart has five branches, 0 to 4, so a light on branch 5 is the first index out of range. The
// word at 104 locates palette entries of 28 bytes: a count, four 16-bit indices from 4 and four
// float weights from 12. Five weights therefore exceed an entry, and 2 * 28 + 6 is the second
// index of the third entry.
uint32_t Kart(const StoredForest& s) { return s.Tree(0); }
// A branch record starts with 16-bit links: parent at 0, child at 2, sibling at 4, then the flags
// at 6. The flag value 0x18 sets two bits at once, 0x10 and 0x08, which the fix-up refuses as a
// branch of both kinds.
uint32_t Body(const StoredForest& s) { return s.Branch(Kart(s), 1); }
// The first primitive of the body's mesh, on which the vertex format, pass, display list and
// attribute cases work. Its blend block leaves no room in the instance's buffer: moving the
// block's offset to 1 is enough to run past the end.
uint32_t Skinned(const StoredForest& s) { return s.Primitive(s.MeshOf(Body(s)), 0); }
// The material opens with a mask word that says which floats are animated, and the floats follow
// from offset 4, so float 16 lies at 4 + 4 * 16 = 68. For an animated float that word is an index
// into the tree's floats, otherwise it is the value itself. This is why two cases write the same
// word and expect different reasons.
uint32_t PaintMat(const StoredForest& s) { return s.MaterialOf(Skinned(s)); }
// The float at 40 is the highest mip level and levels count from 0, so 11.0 asks for twelve. For
// the texel offset at 72, 0x100000 is a multiple of 32 and fails on range alone, while 4 lies
// inside the graphics image and fails on alignment alone.
uint32_t PaintRes(const StoredForest& s) { return s.Resource(0); }
// The kart's maximal collision box: the payload of its blind data's one
// element (count, then name, type and offset).
uint32_t MaximalBox(const StoredForest& s) { return s.Word(s.Word(Kart(s)) + 12); }

// One case per check: each corrupts one field of a well-formed image.
const std::vector<Corruption>& ForestCorruptions()
{
    // Where two checks could refuse a value, the number is picked to reach the one named. The tree
    // offset 0x7FFFFFF0 is aligned, so it fails on range. A tree count of 0x40000000 times four
    // bytes wraps to 0 in 32 bits and must still be refused. A ramp shift loses 16 on loading, so
    // 48 would leave 32, one past the limit of 31. Among the float patterns 0x7FC00000 and
    // 0xFFC00000 are not numbers, and 0x7F800000 and 0xFF800000 are the infinities.
    static const std::vector<Corruption> cases = {
        {"tree count past the image", "offset array outside the image",
         [](StoredForest& s) { s.SetWord(0, 0x40000000); }},
        {"tree offset past the image", "record outside the image",
         [](StoredForest& s) { s.SetWord(s.Word(4), 0x7FFFFFF0); }},
        {"misaligned tree", "misaligned record", [](StoredForest& s) { s.SetWord(s.Word(4), s.Tree(0) + 2); }},
        {"texture of width 0", "texture settings out of range",
         [](StoredForest& s) { SetHalf(s.d, PaintRes(s) + 12, 0); }},
        {"palette texture format", "texture settings out of range",
         [](StoredForest& s) { s.SetWord(PaintRes(s) + 16, GX_TF_C8); }},
        {"wrap mode 3", "texture settings out of range", [](StoredForest& s) { s.SetWord(PaintRes(s) + 20, 3); }},
        {"twelve mip levels", "texture settings out of range",
         [](StoredForest& s) { s.SetWord(PaintRes(s) + 40, std::bit_cast<uint32_t>(11.0f)); }},
        {"texels past the graphics image", "texels outside the graphics image",
         [](StoredForest& s) { s.SetWord(PaintRes(s) + 72, 0x100000); }},
        {"misaligned texels", "misaligned texels", [](StoredForest& s) { s.SetWord(PaintRes(s) + 72, 4); }},
        {"alpha map past the graphics image", "texels outside the graphics image",
         [](StoredForest& s) { s.SetWord(PaintRes(s) + 56, 0x100000); }},
        {"parent after its child", "branch links out of order",
         [](StoredForest& s) { SetHalf(s.d, Body(s) + kBranchParent, 3); }},
        {"child past the branches", "branch links out of order",
         [](StoredForest& s) { SetHalf(s.d, s.Branch(Kart(s), 4) + 2, 9); }},
        {"sibling before its branch", "branch links out of order",
         [](StoredForest& s) { SetHalf(s.d, s.Branch(Kart(s), 2) + kBranchSibling, 1); }},
        {"branch reached twice", "branch reached by two links",
         [](StoredForest& s) { SetHalf(s.d, s.Branch(Kart(s), 3) + kBranchSibling, 4); }},
        {"mesh and level flags at once", "branch both mesh and level of detail",
         [](StoredForest& s) { SetHalf(s.d, Body(s) + kBranchFlags, 0x18); }},
        {"level naming a branch out of order", "level names a branch out of order",
         [](StoredForest& s) { SetHalf(s.d, s.Word(s.Branch(Kart(s), 2) + 24) + 8, 1); }},
        {"primitive count past the image", "offset array outside the image",
         [](StoredForest& s) { s.SetWord(s.MeshOf(Body(s)) + 16, 0x10000000); }},
        {"vertex format 8", "vertex format past 7", [](StoredForest& s) { s.SetWord(Skinned(s) + kPrimFormat, 8); }},
        {"sixteen passes", "pass count past the chip's stages",
         [](StoredForest& s) { s.SetWord(Skinned(s) + kPrimPasses, 16); }},
        {"no passes", "a pass drawn without stages", [](StoredForest& s) { s.SetWord(Skinned(s) + kPrimPasses, 0); }},
        {"combiner input 16", "material pass out of range",
         [](StoredForest& s) { s.d[s.Word(Skinned(s) + kPrimPassArray) + 9] = 16; }},
        {"texture map 9", "material pass out of range",
         [](StoredForest& s) { SetHalf(s.d, s.Word(Skinned(s) + kPrimPassArray) + 4, 9); }},
        {"pass samples a texture the material lacks", "material pass out of range",
         [](StoredForest& s) { s.d[s.Word(Skinned(s) + kPrimPassArray) + 8] = 2; }},
        {"texture matrix index past the tree's", "texture matrix index past the tree's",
         [](StoredForest& s) { s.d[Skinned(s) + kPrimTexMatrices] = 2; }},
        {"gain map past the material's floats", "gain map names no material float",
         [](StoredForest& s) { s.d[Skinned(s) + kPrimGainMap] = 24; }},
        {"display list not whole lines", "display list not whole lines",
         [](StoredForest& s) { s.SetWord(Skinned(s) + kPrimListSize, 40); }},
        {"misaligned display list", "misaligned offset",
         [](StoredForest& s) { s.SetWord(Skinned(s) + kPrimList, s.Word(Skinned(s) + kPrimList) + 4); }},
        {"unknown command", "unknown command in a display list",
         [](StoredForest& s) { s.d[s.Word(Skinned(s) + kPrimList)] = 0x01; }},
        {"matrix load past the palette", "matrix load past the instance's matrices",
         [](StoredForest& s) { SetHalf(s.d, s.Word(Skinned(s) + kPrimList) + 1, 3); }},
        {"matrix load of 16 words", "matrix load longer than a matrix",
         [](StoredForest& s) { s.d[s.Word(Skinned(s) + kPrimList) + 3] |= 0xF0; }},
        {"strip past the list", "primitive runs past the list",
         [](StoredForest& s) { SetHalf(s.d, s.Word(Skinned(s) + kPrimList) + 11, 40); }},
        {"index past its array", "indices past the attribute's array",
         [](StoredForest& s) { SetHalf(s.d, s.Word(Skinned(s) + kPrimList) + 10 + 3 + 1, 0x1000); }},
        {"attribute usage 16", "vertex attribute out of range",
         [](StoredForest& s) { s.d[s.Attribute(Skinned(s), 1)] = 16; }},
        {"attribute component type 7", "vertex attribute out of range",
         [](StoredForest& s) { s.d[s.Attribute(Skinned(s), 1) + 7] = 7; }},
        {"16-bit index in one byte", "vertex attribute out of range",
         [](StoredForest& s) { s.d[s.Attribute(Skinned(s), 1) + 1] = 1; }},
        {"array past the graphics image", "array outside the graphics image",
         [](StoredForest& s) { s.SetWord(s.Attribute(Skinned(s), 3) + 12, 0x100000); }},
        {"blend block past the instance's buffer", "blend block past the instance's buffer",
         [](StoredForest& s) { s.SetWord(Skinned(s) + kPrimBlendOffset, 1); }},
        {"nine material textures", "material textures out of range",
         [](StoredForest& s) { s.SetWord(PaintMat(s) + 144, 9); }},
        {"bloom texture 2 of 2", "material textures out of range",
         [](StoredForest& s) { s.SetWord(PaintMat(s) + 108, 2); }},
        {"animated float past the tree's", "animated float index past the tree's floats",
         [](StoredForest& s) { s.SetWord(PaintMat(s) + 4 + 4 * 16, 3); }},
        {"address mode 3", "texture address mode past mirror",
         [](StoredForest& s) { s.SetWord(s.Texture(PaintMat(s), 0), 0xC0000000); }},
        {"records overlap", "records overlap",
         [](StoredForest& s) { s.SetWord(s.Word(PaintMat(s) + 148), s.Texture(PaintMat(s), 1) + 4); }},
        {"a record reached as two kinds", "record reached as two kinds",
         [](StoredForest& s) { s.SetWord(s.Light(Kart(s), 0) + 40, PaintMat(s)); }},
        {"blind data out of order", "blind data out of order",
         [](StoredForest& s) { s.SetWord(s.Word(Body(s) + 16) + 4, 0xFFFFFFFF); }},
        {"name/value table past the image", "name/value table outside the image",
         [](StoredForest& s) {
             // Blind data is a count followed by 12-byte elements: name hash, type, payload
             // offset. For element 1 the type is at 4 + 12 + 4 = 20 and the payload's offset at
             // 24.
             const uint32_t blind = s.Word(Body(s) + 16);
             // The body carries three elements, kept in order of name hash. Searching by type
             // finds the float table wherever its name sorts, and the edit goes to the first word
             // of its payload, not to the element.
             for (uint32_t e = 0; e < 3; ++e)
                 if (s.Word(blind + 4 + 12 * e + 4) == kBlindTypeNameFloatPairs)
                     s.SetWord(s.Word(blind + 4 + 12 * e + 8), 0x10000000);
         }},
        {"light type 6", "light type out of range", [](StoredForest& s) { s.SetWord(s.Light(Kart(s), 0), 6); }},
        {"light on branch 5 of 5", "branch index past the tree's branches",
         [](StoredForest& s) { s.SetWord(s.Light(Kart(s), 0) + 36, 5); }},
        {"camera on branch -1", "branch index past the tree's branches",
         [](StoredForest& s) { s.SetWord(s.Camera(Kart(s), 0), 0xFFFFFFFF); }},
        {"triangles past the image", "collision mesh outside the image",
         [](StoredForest& s) { s.SetWord(s.Collision(Kart(s), 0) + 104, 0x01000000); }},
        {"random colour list 6", "emitter settings out of range",
         [](StoredForest& s) { s.SetWord(s.Emitter(Kart(s), 0) + 140, 6); }},
        {"particle frame on branch 7", "branch index past the tree's branches",
         [](StoredForest& s) { s.SetWord(s.Emitter(Kart(s), 0) + 80, 7); }},
        {"field on branch 9", "branch index past the tree's branches",
         [](StoredForest& s) { s.SetWord(s.Word(s.Emitter(Kart(s), 0) + 200) + 32, 9); }},
        {"fields without an array", "emitter settings out of range",
         [](StoredForest& s) { s.SetWord(s.Emitter(Kart(s), 0) + 200, 0); }},
        {"ramp shift 48", "ramp shift past 31",
         [](StoredForest& s) { s.SetWord(s.Word(s.Emitter(Kart(s), 0) + 208), 48); }},
        {"ramp table past the image", "ramp table outside the image",
         [](StoredForest& s) { s.SetWord(s.Word(s.Emitter(Kart(s), 0) + 208), 0); }},
        {"curve with too few knots", "curve with too few knots",
         [](StoredForest& s) { s.SetWord(s.Curve(Kart(s), 0) + 12, 5); }},
        {"curve of degree 17", "curve too large", [](StoredForest& s) { s.SetWord(s.Curve(Kart(s), 0) + 4, 17); }},
        {"property index past the tree's floats", "property index past the tree's floats",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 96) + 4, 3); }},
        {"palette entry of five weights", "palette entry with no or too many weights",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 104), 5); }},
        {"palette entry naming a later one", "palette entry names what it cannot",
         [](StoredForest& s) { SetHalf(s.d, s.Word(Kart(s) + 104) + 2 * 28 + 6, 2); }},
        // The tree's pose and its levels' distances are finite numbers.
        {"a branch translation that is not a number", "a value that is not a finite number",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 16) + 16 + 4, 0x7FC00000); }},
        {"an infinite branch scale", "a value that is not a finite number",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 24), 0x7F800000); }},
        {"a default animated float that is not a number", "a value that is not a finite number",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 88), 0xFFC00000); }},
        {"a level distance that is not a number", "a level-of-detail distance that is not finite",
         [](StoredForest& s) { s.SetWord(s.Word(s.Branch(Kart(s), 2) + 24), 0x7FC00000); }},
        {"a level box that is not finite", "a level-of-detail box that is not finite",
         [](StoredForest& s) { s.SetWord(s.Branch(Kart(s), 2) + 32 + 60, 0x7F800000); }},
        // Every float the renderer and the particles read as stored.
        {"a diffuse colour that is not a number", "a value that is not a finite number",
         [](StoredForest& s) {
             // Without this the material's mask could still mark float 16 as animated. The bits
             // written next would then be taken for an index and refused with the message about
             // the tree's floats, not the one about finite numbers.
             s.SetWord(PaintMat(s), 0); // no float animated
             s.SetWord(PaintMat(s) + 4 + 4 * 16, 0x7FC00000);
         }},
        {"an infinite specular power", "a specular power that is not finite",
         [](StoredForest& s) { s.SetWord(PaintMat(s) + offsetof(KoRenderMaterial, m_Power), 0x7F800000); }},
        {"a culling sphere that is not a number", "a culling box or sphere that is not finite",
         [](StoredForest& s) { s.SetWord(Skinned(s) + offsetof(KoRenderPrimitive, m_CullSphere) + 12, 0x7FC00000); }},
        {"a mesh's sphere that is not a number", "a bounding sphere that is not finite",
         [](StoredForest& s) { s.SetWord(s.MeshOf(Body(s)) + 12, 0x7FC00000); }},
        {"a light's cone that is not a number", "a light's cone that is not finite",
         [](StoredForest& s) { s.SetWord(s.Light(Kart(s), 0) + 4, 0x7FC00000); }},
        {"a collision mesh's sphere that is not finite", "a collision mesh's bounds that are not finite",
         [](StoredForest& s) { s.SetWord(s.Collision(Kart(s), 0) + 80, 0xFF800000); }},
        {"a sphere volume of negative radius", "a collision volume of negative size",
         [](StoredForest& s) { s.SetWord(s.Collision(Kart(s), 0) + 92, std::bit_cast<uint32_t>(-1.0f)); }},
        {"a box volume of a negative half extent", "a collision volume of negative size",
         [](StoredForest& s) {
             // The 16-bit kind at 100 decides which sizes count. The sphere case above keeps the
             // stored kind and negates the radius at 92; here kind 2 makes the volume a box, so
             // that the half extent at 68 is looked at.
             SetHalf(s.d, s.Collision(Kart(s), 0) + 100, 2);
             // -0.5 is a finite number, so it passes the check on finite bounds and is refused for
             // its sign.
             s.SetWord(s.Collision(Kart(s), 0) + 68, std::bit_cast<uint32_t>(-0.5f));
         }},
        {"a maximal collision box that is not a number", "a collision box that is not finite",
         [](StoredForest& s) { s.SetWord(MaximalBox(s) + 52, 0x7FC00000); }},
        {"a maximal collision box of negative size", "a collision box of negative size",
         [](StoredForest& s) { s.SetWord(MaximalBox(s) + 64, std::bit_cast<uint32_t>(-1.0f)); }},
        {"a curve point that is not a number", "a curve point or knot that is not finite",
         [](StoredForest& s) { s.SetWord(s.Curve(Kart(s), 0) + 16, 0x7FC00000); }},
        {"an emitter speed that is not a number", "an emitter value that is not finite",
         [](StoredForest& s) { s.SetWord(s.Emitter(Kart(s), 0) + 8, 0x7FC00000); }},
        {"a width ramp value that is not a number", "a size ramp value that is not finite",
         [](StoredForest& s) { s.SetWord(s.Word(s.Emitter(Kart(s), 0) + 208) + 4, 0x7FC00000); }},
        {"a palette weight that is not a number", "a palette weight that is not finite",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 104) + 12, 0x7FC00000); }},
        {"an inverse bind matrix that is not finite", "a value that is not a finite number",
         [](StoredForest& s) { s.SetWord(s.Word(Kart(s) + 108), 0x7F800000); }},
        {"text running past the image", "text runs past the image",
         [](StoredForest& s) {
             // Taken before the edits, which leave the size alone: the last valid offset is end -
             // 1.
             const uint32_t end = static_cast<uint32_t>(s.d.size());
             // The last byte must not be zero, or it would end the text inside the image and the
             // case would be accepted.
             s.d[end - 1] = 'x';
             // Points the body's name at that last byte. The offset itself is in range, but the
             // text is an 'x' whose terminator would have to lie at end, outside the image, so a
             // check of the offset alone would miss it.
             s.SetWord(Body(s) + 12, end - 1);
         }},
    };
    return cases;
}

// A refused forest stays exactly as stored, and says why.
TEST(ForestCorruption, EachCheckedFieldRefusesTheForestUntouched)
{
    // The forest is built anew for each case, so an edit cannot leak into the next one and the
    // order of the table does not matter.
    ExpectEachRefusedUntouched(RichForest(), ForestCorruptions());
}

// Positions the instance blends are drawn from its copy of the blend block,
// which must hold every vertex the list draws, blend weights or none.
TEST(ForestCorruption, BlendedPositionsStayInsideTheInstancesBlock)
{
    // Looks the primitive up in the image it is given, because the harness hands a new one to each
    // case. The table's lambdas hold this one by reference, which is sound while the call below
    // runs.
    const auto blended = [](const StoredForest& s) { return s.Primitive(s.MeshOf(s.Branch(s.Tree(0), 0)), kBlended); };
    ExpectEachRefusedUntouched(
        PrimitiveForest(),
        {{"blend block of one vertex", "blended positions past the blend block",
          [&](StoredForest& s) { s.SetWord(blended(s) + kPrimBlendVertices, 1); }},
         {"no weights, block past the buffer", "blend block past the instance's buffer", [&](StoredForest& s) {
              // Without weights nothing is blended, yet the instance's block is still what gets
              // drawn from, so the range check may not be skipped for a zero here.
              s.SetWord(blended(s) + kPrimBlendWeights, 0);
              // Moves the block far enough along for its vertices to end past the instance's
              // buffer, whose size is unchanged.
              s.SetWord(blended(s) + kPrimBlendOffset, 20);
          }}});
}

// If the fixture itself broke a rule, cases could be refused by that fault instead of their own
// edit. This keeps the starting point valid whenever a check is added or tightened.
TEST(ForestCorruption, TheWellFormedImageIsAccepted)
{
    LoadedForest loaded(model::BuildForest(RichForest()));
    EXPECT_NE(loaded.forest, nullptr);
}

} // namespace
