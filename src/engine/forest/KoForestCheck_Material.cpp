// Checks of what a primitive draws with: the primitive and its passes, its
// material and textures, the texture resources and their texels, the vertex
// stream and its arrays, and the geometry display lists.
#include "engine/forest/KoForestCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/material/KoRenderMaterial.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/material/KoRenderTexture.h"
#include "engine/material/KoRenderTextureResource.h"
#include "engine/material/KoRenderVertexStream.h"
#include "foundation/ByteOrder.h"
#include "platform/gx/GX.h"

namespace {

// Marks an unused slot in the byte tables. A pass's 16-bit texture map is compared with it too, so
// there "none" is 0x00FF and not 0xFFFF.
constexpr uint8_t kNone = 0xFF;
constexpr uint32_t kMaxTexSize = 1024;
constexpr uint32_t kMaxLevels = 11; // 1024 down to 1
constexpr uint32_t kListAlignment = 32;
constexpr uint32_t kTexelAlignment = 32;
constexpr uint32_t kMatrixWords = 12; // a 3x4 matrix

// Primitive flags that shape the geometry lists' vertices.
constexpr uint32_t kFlagExtraTexIndex = 0x80000;     // main lists: an 8-bit texture-coordinate index
constexpr uint32_t kFlagCutOutShadow = 0x1000000;    // shadow lists: the first texture coordinate
constexpr uint32_t kFlagBloomExtraIndex = 0x4000000; // bloom lists: a 16-bit texture-coordinate index
// Tested against the stream's flags, unlike the three above, which are bits of the primitive's
// flags. When set, bloom vertices carry the first colour.
constexpr uint32_t kStreamBloomColour = 0x400000;

// Accepts the formats whose texels hold their colours directly; palette and depth formats fall
// through to the default and are refused.
bool IsLoadedTexFormat(uint32_t format)
{
    switch (format) {
    case GX_TF_I4:
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_RGBA8:
    case GX_TF_CMPR:
        return true;
    default:
        return false;
    }
}

// The operation codes have a gap: 0 and 1 are add and subtract, the comparisons are 8 to 15, and 2
// to 7 mean nothing.
bool IsTevOp(uint8_t op) { return op <= GX_TEV_SUB || (op >= GX_TEV_COMP_R8_GT && op <= GX_TEV_COMP_RGB8_EQ); }

// A combiner: four inputs up to `lastInput`, then operation, bias, scale,
// clamp and destination.
bool IsCombiner(const uint8_t* c, uint8_t lastInput)
{
    // The caller passes the last input because colour and alpha combiners number theirs
    // differently: colour inputs run to 15, alpha inputs only to 7.
    return c[0] <= lastInput && c[1] <= lastInput && c[2] <= lastInput && c[3] <= lastInput && IsTevOp(c[4]) &&
           c[5] <= GX_TB_SUBHALF && c[6] <= GX_CS_DIVIDE_2 && c[7] <= 1 && c[8] < GX_MAX_TEVREG;
}

// The arguments of GXSetTevIndirect.
bool IsIndirect(const uint8_t* i)
{
    // The matrix codes come in three groups of three, 1 to 3, 5 to 7 and 9 to 11, with 0 for off;
    // 4 and 8 are the holes between them.
    const bool matrix = i[3] <= GX_ITM_T2 && i[3] != 4 && i[3] != 8;
    return i[0] < GX_MAX_INDTEXSTAGE && i[1] <= GX_ITF_3 && i[2] <= GX_ITB_STU && matrix && i[4] <= GX_ITW_0 &&
           i[5] <= GX_ITW_0 && i[6] <= 1 && i[7] <= 1 && i[8] <= GX_ITBA_U;
}

// The component count and type the chip takes for each usage.
bool IsAttributeFormat(uint8_t usage, uint8_t count, uint8_t type, uint8_t fraction)
{
    // The chip keeps the fraction as a five-bit shift, so 31 is the largest it can take.
    if (fraction > 31)
        return false;
    if (usage >= VtxAttributeInfo::kPosition && usage <= VtxAttributeInfo::kPositionAlt2)
        return count <= GX_POS_XYZ && type <= GX_F32;
    // Normals are signed, so the unsigned integer types that positions and texture coordinates may
    // use are refused here.
    if (usage >= VtxAttributeInfo::kNormal && usage <= VtxAttributeInfo::kNormalBinormalTangentAlt)
        return count <= GX_NRM_NBT3 && (type == GX_S8 || type == GX_S16 || type == GX_F32);
    if (usage == VtxAttributeInfo::kColour)
        return count <= GX_CLR_RGBA && type <= GX_RGBA8;
    if (usage >= VtxAttributeInfo::kTexCoord && usage <= VtxAttributeInfo::kTexCoordLast)
        return count <= GX_TEX_ST && type <= GX_F32;
    // The remaining usages, matrix indices among them, pass with whatever count and type they
    // hold.
    return true;
}

bool IsPositionUsage(uint8_t usage)
{
    // Relies on the position usages being numbered without foreign values between the first and
    // the last.
    return usage >= VtxAttributeInfo::kPosition && usage <= VtxAttributeInfo::kPositionAlt2;
}
bool IsTexCoordUsage(uint8_t usage)
{
    return usage >= VtxAttributeInfo::kTexCoord && usage <= VtxAttributeInfo::kTexCoordLast;
}

} // namespace

// One attribute of a geometry-list vertex: the stream entry whose index it is
// (-1 for the extra indices some passes add), its bytes, and whether it is an
// index into the entry's array.
struct KoForestChecker::ListVertex {
    // Also the slot in the maximum-index table that GeometryList updates for this attribute.
    int entry;
    // The bytes are summed over a layout to give the length of one vertex in a list.
    uint8_t bytes;
    bool indexed;
};

// Checks the record's own numbers first, then its material, passes, indirect stages and vertex
// stream, and last the display lists. The order matters: the passes need the material's texture
// count, the lists need the stream's attributes, and the array and blend checks need the highest
// indices found in the main list.
bool KoForestChecker::Primitive(uint32_t at, const KoTreeCounts& counts)
{
    if (!RecordAt(at, sizeof(KoRenderPrimitive)))
        return false;
    const Claim claim = ClaimRecord(at, sizeof(KoRenderPrimitive), Kind::Primitive, counts);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    // The runs give the offsets used below: 38 words end at 152, where the 8 texture-matrix
    // indices lie; the words at 160 to 191 hold counts and offsets; the stage tables lie at 192,
    // 212 and 232, each after its count; the gain map is at 304 and the skin and blend words start
    // at 320.
    static constexpr KoFieldRun kLayout[] = {{4, 38}, {1, 8},  {4, 8},  {1, 16}, {4, 1}, {1, 16},
                                             {4, 1},  {1, 16}, {4, 14}, {1, 16}, {4, 6}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoRenderPrimitive));
    SwapLayout(at, kLayout);
    AddSetUp(SetUpKind::Primitive, at);
    // The box and sphere the frustum test culls it by.
    constexpr uint32_t kBounds = offsetof(KoRenderPrimitive, m_ObbTransform);
    // The check below reads the box and sphere as one run of 24 floats, so the build stops if
    // these members move apart.
    static_assert(offsetof(KoRenderPrimitive, m_CullSphere) + sizeof(KoVector4Image) - kBounds == 24 * 4);
    if (!Finite(at + kBounds, 24, "a culling box or sphere that is not finite"))
        return false;

    uint32_t format = 0, material = 0, passes = 0, bloomPasses = 0, stages = 0, indirectPasses = 0, dxt1 = 0,
             bloomDxt1 = 0, stream = 0, flags = 0, skin = 0, blendWeights = 0;
    if (!Word(at + 4, format) || !Word(at + 160, material) || !Word(at + 164, passes) || !Word(at + 172, bloomPasses) ||
        !Word(at + 180, stages) || !Word(at + 188, indirectPasses) || !Word(at + 208, dxt1) ||
        !Word(at + 228, bloomDxt1) || !Word(at + 272, stream) || !Word(at + 280, flags) || !Word(at + 320, skin) ||
        !Word(at + 324, blendWeights))
        return false;
    // The chip has eight vertex formats, numbered 0 to 7.
    if (format >= GX_MAX_VTXFMT)
        return Fail("vertex format past 7", at);
    // The passes, with the colour-gain stage the engine may add, fit the
    // chip's sixteen stages; the tables of stage numbers hold sixteen.
    if (passes > GX_MAX_TEVSTAGE - 1 || bloomPasses > GX_MAX_TEVSTAGE || stages > GX_MAX_INDTEXSTAGE ||
        indirectPasses > 16 || dxt1 > 16 || bloomDxt1 > 16)
        return Fail("pass count past the chip's stages", at);
    // The chip draws through one stage at least.
    uint32_t bloomListWord = 0;
    if (!Word(at + 268, bloomListWord))
        return false;
    // The main list is always drawn and so needs a pass; bloom passes may be missing only when
    // there is no bloom list.
    if (passes == 0 || (bloomListWord != 0 && bloomPasses == 0))
        return Fail("a pass drawn without stages", at);
    // One index for each texture a material may hold, which is why Material allows no more than
    // eight.
    for (uint32_t i = 0; i < 8; ++i) {
        uint8_t matrix = 0;
        if (!Byte(at + 152 + i, matrix))
            return false;
        if (matrix != kNone && matrix >= counts.textureMatrices)
            return Fail("texture matrix index past the tree's", at + 152 + i);
    }
    // Each pair is a table's offset and its used length. The lengths were held to 16 above, so a
    // loop stays within its table: the first runs from 192 to at most 207, and the next count is
    // at 208.
    const std::pair<uint32_t, uint32_t> stageTables[] = {{192, indirectPasses}, {212, dxt1}, {232, bloomDxt1}};
    for (const auto& [table, count] : stageTables) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t stage = 0;
            if (!Byte(at + table + i, stage) || stage >= GX_MAX_TEVSTAGE)
                return Fail("stage number past 15", at + table + i);
        }
    }
    // All 16 entries are checked whatever the number of passes; an unused one holds 0xFF.
    for (uint32_t i = 0; i < 16; ++i) {
        uint8_t id = 0;
        if (!Byte(at + 304 + i, id) || (id != kNone && id >= KoRenderMaterial::kFloatIds))
            return Fail("gain map names no material float", at + 304 + i);
    }

    Relocate(at + 160);
    uint32_t textures = 0;
    // Material must run first, because it sets the texture count that limits the texture numbers
    // in both pass arrays.
    if (!Material(material, counts, textures) || !Passes(at + 168, passes, textures) ||
        !Passes(at + 176, bloomPasses, textures))
        return false;

    uint32_t stageArray = 0;
    if (!Target(at + 184, stages * sizeof(HWMaterialIndiectStage), 2, stageArray))
        return false;
    Relocate(at + 184);
    const Claim stageClaim = ClaimRecord(stageArray, stages * sizeof(HWMaterialIndiectStage), Kind::IndirectStages);
    if (stageClaim == Claim::Refused)
        return false;
    {
        // The inner block ends this claim's planning before the stream and the lists are handled,
        // so they come under the primitive's planning again.
        const Planning stagePlanning(*this, stageClaim);
        static constexpr KoFieldRun kStage[] = {{2, 1}, {1, 4}};
        static_assert(LayoutBytes(kStage) == sizeof(HWMaterialIndiectStage));
        // Each stage is 6 bytes, a half for the texture map and four single bytes, so only the map
        // is swapped. With no stages neither this nor the loop below does anything.
        SwapLayout(stageArray, kStage, stages);
    }
    for (uint32_t i = 0; i < stages; ++i) {
        const uint32_t s = stageArray + i * sizeof(HWMaterialIndiectStage);
        uint16_t map = 0;
        uint8_t coord = 0, scaleS = 0, scaleT = 0;
        if (!Half(s, map) || !Byte(s + 2, coord) || !Byte(s + 3, scaleS) || !Byte(s + 4, scaleT))
            return false;
        if (map >= GX_MAX_TEXMAP || coord >= GX_MAX_TEXCOORD || scaleS > GX_ITS_256 || scaleT > GX_ITS_256)
            return Fail("indirect stage out of range", s);
    }

    Relocate(at + 272);
    uint32_t list = 0, entries = 0;
    // Returns where the attribute list starts and how many entries precede its end; the layouts
    // below number their entries by that list.
    if (!Stream(stream, list, entries))
        return false;

    // The vertices of each list: every attribute for the main pass; matrix
    // index, positions and one coordinate for the shadow pass; matrix index,
    // positions, the colour when the bloom pass uses it and the bloom texture's
    // coordinate for the bloom pass.
    uint32_t bloomWord = 0, streamFlags = 0;
    // The bloom texture number sits at byte 108 of the material, where Material has already held
    // it between -1 and the last texture.
    if (!Word(material + 108, bloomWord) || !Word(stream, streamFlags))
        return false;
    const auto bloomTexture = static_cast<int32_t>(bloomWord);
    std::vector<ListVertex> main, shadow, bloom;
    int blendedPositions = -1; // the entry of the positions the instance blends
    uint32_t texCoords = 0;
    bool firstTexCoord = true, firstColour = true;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t e = list + 16 * i;
        uint8_t usage = 0, bytes = 0, type = 0;
        if (!Byte(e, usage) || !Byte(e + 1, bytes) || !Byte(e + 2, type))
            return false;
        // Only 8-bit and 16-bit index types point into an array; a direct or absent attribute just
        // adds its bytes to the vertex.
        const ListVertex v{static_cast<int>(i), bytes, type == GX_INDEX8 || type == GX_INDEX16};
        main.push_back(v);
        if (usage == VtxAttributeInfo::kBlendedPosition)
            blendedPositions = static_cast<int>(i);
        if (usage == VtxAttributeInfo::kMatrixIndex || IsPositionUsage(usage)) {
            shadow.push_back(v);
            bloom.push_back(v);
        }
        if (usage == VtxAttributeInfo::kColour && firstColour && (streamFlags & kStreamBloomColour) != 0)
            bloom.push_back(v);
        if (IsTexCoordUsage(usage)) {
            if (firstTexCoord && (flags & kFlagCutOutShadow) != 0)
                shadow.push_back(v);
            // The running number of the coordinate is compared before it is increased: with bloom
            // texture 1 the second coordinate entry is taken. With -1 none matches, as the count
            // starts at 0.
            if (static_cast<int32_t>(texCoords) == bloomTexture)
                bloom.push_back(v);
            firstTexCoord = false;
            ++texCoords;
        }
        // Cleared by the first colour whether or not it was added, so a second colour is not
        // mistaken for the first.
        firstColour = firstColour && usage != VtxAttributeInfo::kColour;
    }
    if ((flags & kFlagExtraTexIndex) != 0)
        main.push_back({-1, 1, false});
    // The shadow vertex ends either in a texture coordinate or in this one extra byte. An 8-bit
    // matrix index, a 16-bit position index and the extra byte make 4 bytes a vertex.
    if ((flags & kFlagCutOutShadow) == 0)
        shadow.push_back({-1, 1, false});
    if ((flags & kFlagBloomExtraIndex) != 0)
        bloom.push_back({-1, 2, false});

    // Matrix loads index the skinning palette, or the instance's texture
    // matrices for an unskinned primitive's texture matrices.
    const uint32_t matrices = counts.palette;
    const uint32_t texMatrices = skin != 0 ? counts.palette : counts.textureMatrices;
    // Holds the highest index plus one, so zero means that no index was seen for the entry.
    std::vector<uint32_t> maxIndex(entries, 0);
    uint32_t shadowList = 0, bloomList = 0;
    // The main list is required, while a zero offset leaves out the shadow or bloom list.
    // GeometryList has to fill the maximum indices before Arrays compares them with the array
    // sizes.
    if (!GeometryList(at + 248, at + 252, main, matrices, texMatrices, counts, &maxIndex) ||
        !Word(at + 260, shadowList) || !Word(at + 268, bloomList) ||
        (shadowList != 0 && !GeometryList(at + 256, at + 260, shadow, matrices, texMatrices, counts, nullptr)) ||
        (bloomList != 0 && !GeometryList(at + 264, at + 268, bloom, matrices, texMatrices, counts, nullptr)) ||
        !Arrays(list, entries, maxIndex))
        return false;
    // Blended positions are drawn from the instance's copy of the blend
    // block, weights or none.
    if (blendWeights == 0 && blendedPositions < 0)
        return true;
    // The table already holds index plus one, so the value passed is a vertex count; it is zero
    // when the stream has no blended positions.
    return BlendData(at, counts, blendedPositions < 0 ? 0 : maxIndex[static_cast<size_t>(blendedPositions)]);
}

// Takes the address of the offset field so that it can relocate it. The caller has held the count
// to 16 or fewer, so the array's length stays small.
bool KoForestChecker::Passes(uint32_t field, uint32_t count, uint32_t textures)
{
    uint32_t passes = 0;
    if (!Target(field, count * sizeof(HWMaterialPass), 4, passes))
        return false;
    Relocate(field);
    const Claim claim = ClaimRecord(passes, count * sizeof(HWMaterialPass), Kind::Passes);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    // Of a pass's 40 bytes only the leading flags and texture map are swapped; the 34 that follow
    // are single bytes and can be read in place.
    static constexpr KoFieldRun kLayout[] = {{4, 1}, {2, 1}, {1, 34}};
    static_assert(LayoutBytes(kLayout) == sizeof(HWMaterialPass));
    SwapLayout(passes, kLayout, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = passes + i * sizeof(HWMaterialPass);
        uint32_t flags = 0;
        uint16_t map = 0;
        if (!Word(p, flags) || !Half(p + 4, map))
            return false;
        // From here byte 0 is the uv set, 1 the channel, 2 the texture, 3 to 11 the colour
        // combiner, 12 to 20 the alpha combiner, 21 to 24 the gains and 25 to 33 the indirect
        // settings. Target has already shown that the array lies in the image.
        const uint8_t* b = m_image.data + p + 6; // uv set, channel, material texture, then the combiners
        const bool channelOk = b[1] <= GX_ALPHA_BUMPN || b[1] == kNone;
        const bool gainsOk =
            std::all_of(b + 21, b + 25, [](uint8_t id) { return id == kNone || id < KoRenderMaterial::kFloatIds; });
        // The two three-bit fields, bits 0 to 2 and 20 to 22, may equal GX_MAX_KCOLOR but not
        // exceed it. Combiner inputs end at the "zero" input, the last of each kind.
        if ((flags & 7) > GX_MAX_KCOLOR || (flags >> 20 & 7) > GX_MAX_KCOLOR ||
            (map >= GX_MAX_TEXMAP && map != kNone) || (b[0] >= GX_MAX_TEXCOORD && b[0] != kNone) || !channelOk ||
            (b[2] >= textures && b[2] != kNone) || !IsCombiner(b + 3, GX_CC_ZERO) || !IsCombiner(b + 12, GX_CA_ZERO) ||
            !gainsOk || !IsIndirect(b + 25))
            return Fail("material pass out of range", p);
    }
    return true;
}

// The texture count is written before the record is claimed, so a caller gets it even when the
// material was finished earlier through another primitive or emitter.
bool KoForestChecker::Material(uint32_t at, const KoTreeCounts& counts, uint32_t& textures)
{
    int32_t bloom = 0;
    if (!RecordAt(at, sizeof(KoRenderMaterial)) || !Word(at + 144, textures) ||
        !Word(at + 108, reinterpret_cast<uint32_t&>(bloom)))
        return false;
    // A primitive keeps one texture-matrix index per material texture.
    if (textures > 8 || bloom < -1 || bloom >= static_cast<int32_t>(textures))
        return Fail("material textures out of range", at);
    const Claim claim = ClaimRecord(at, sizeof(KoRenderMaterial), Kind::Material, counts);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    // The 25 leading words are the animated floats checked below. The next runs put the bloom
    // texture at 108, the texture count at 144, the texture offsets' field at 148 and the text's
    // at 152.
    static constexpr KoFieldRun kLayout[] = {{4, 25}, {1, 8}, {4, 2}, {1, 8}, {4, 9}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoRenderMaterial));
    SwapLayout(at, kLayout);
    return AnimatedFloats(at, 25, counts) &&
           Finite(at + offsetof(KoRenderMaterial, m_Power), 1, "a specular power that is not finite") &&
           OffsetArray(at + 148, textures, [&](uint32_t t) { return Texture(t, counts); }) && Text(at + 152);
}

bool KoForestChecker::Texture(uint32_t at, const KoTreeCounts& counts)
{
    uint32_t flags = 0, resource = 0;
    if (!RecordAt(at, sizeof(KoRenderTexture)) || !Word(at, flags) || !Word(at + 4, resource))
        return false;
    // Each address mode is two bits, in 30 to 31 and 28 to 29, and can therefore hold 3, one past
    // mirror. Flags of 0xC0000000 give 3 for the first mode and are refused.
    if ((flags >> 30) > GX_MIRROR || (flags >> 28 & 3) > GX_MIRROR)
        return Fail("texture address mode past mirror", at);
    const Claim claim = ClaimRecord(at, sizeof(KoRenderTexture), Kind::Texture, counts);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    SwapWords(at, sizeof(KoRenderTexture) / 4);
    // A texture may have no resource; its zero offset is then left unrelocated.
    if (resource != 0) {
        Relocate(at + 4);
        if (!Resource(resource))
            return false;
    }
    return AnimatedFloats(at + 12, 3, counts);
}

bool KoForestChecker::Resource(uint32_t at)
{
    if (!RecordAt(at, sizeof(KoRenderTextureResource)))
        return false;
    const Claim claim = ClaimRecord(at, sizeof(KoRenderTextureResource), Kind::Resource);
    if (claim == Claim::Refused)
        return false;
    if (claim == Claim::Done)
        return true;
    const Planning planning(*this, claim);
    // The settings block starts at byte 4, after the offset of the text, so info + 8 is the first
    // half at byte 12 and info + 52 the word at byte 56. The texels' offset is the word at 72.
    static constexpr KoFieldRun kLayout[] = {{4, 1}, {1, 8}, {2, 2}, {4, 9}, {1, 4}, {4, 4}, {4, 4}};
    static_assert(LayoutBytes(kLayout) == sizeof(KoRenderTextureResource));
    SwapLayout(at, kLayout);

    const uint32_t info = at + 4;
    uint8_t mipmap = 0;
    uint16_t width = 0, height = 0;
    uint32_t format = 0, wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0, aniso = 0, alphaOffset = 0, image = 0;
    if (!Byte(info, mipmap) || !Half(info + 8, width) || !Half(info + 10, height) || !Word(info + 12, format) ||
        !Word(info + 16, wrapS) || !Word(info + 20, wrapT) || !Word(info + 24, minFilter) ||
        !Word(info + 28, magFilter) || !Word(info + 44, aniso) || !Word(info + 52, alphaOffset) ||
        !Word(at + 72, image))
        return false;
    const float minLod = Float(info + 32), maxLod = Float(info + 36), bias = Float(info + 40);
    // The largest level is tested with a negated comparison so that a NaN fails too, and the upper
    // limit shuts out infinity. Both must hold before it is converted to an integer below.
    if (width < 1 || width > kMaxTexSize || height < 1 || height > kMaxTexSize || !IsLoadedTexFormat(format) ||
        wrapS > GX_MIRROR || wrapT > GX_MIRROR || minFilter > GX_LIN_MIP_LIN || magFilter > GX_LINEAR ||
        aniso > GX_ANISO_4 || !std::isfinite(minLod) || !std::isfinite(bias) || !(maxLod >= 0.0f) ||
        maxLod >= static_cast<float>(kMaxLevels))
        return Fail("texture settings out of range", at);

    // The texels, and a separate alpha map, lie whole in the graphics image.
    const uint32_t levels = mipmap != 0 ? static_cast<uint32_t>(maxLod) + 1 : 1;
    // Kept in 64 bits so that adding the offset cannot wrap. A 64 by 64 CMPR texture without
    // mipmaps takes half a byte a texel, 2048 bytes.
    const uint64_t bytes = GXGetTexBufferSize(width, height, format, mipmap != 0, static_cast<uint8_t>(levels));
    // The alpha map has the same size and levels as the texels but is always measured as CMPR,
    // whatever format the colours use.
    const uint64_t alphaBytes =
        alphaOffset != 0 ? GXGetTexBufferSize(width, height, GX_TF_CMPR, mipmap != 0, static_cast<uint8_t>(levels)) : 0;
    if (m_image.graphics == nullptr || image + bytes > m_image.graphicsSize ||
        uint64_t{image} + alphaOffset + alphaBytes > m_image.graphicsSize)
        return Fail("texels outside the graphics image", at);
    // The texels are tested by address, since the graphics image's own start counts towards it.
    // The alpha map is a distance from aligned texels, so the distance alone decides its
    // alignment.
    if (reinterpret_cast<uintptr_t>(m_image.graphics + image) % kTexelAlignment != 0 ||
        alphaOffset % kTexelAlignment != 0)
        return Fail("misaligned texels", at);
    RelocateGraphics(at + 72);
    // Counted only while planning; a separate alpha map needs a second object.
    if (m_planning)
        m_hardwareObjects += alphaOffset != 0 ? 2 : 1;
    AddSetUp(SetUpKind::Resource, at);
    return Text(at);
}

// Walks the attribute list before claiming anything, so the list and entry count reach the caller
// even when another primitive already claimed the stream.
bool KoForestChecker::Stream(uint32_t at, uint32_t& list, uint32_t& entries)
{
    if (!RecordAt(at, sizeof(KoRenderVertexStream)) || !Target(at + 4, sizeof(VtxAttributeInfo), 4, list))
        return false;
    // The list runs to its end entry; the first entry is taken whatever it is.
    entries = 0;
    uint32_t colours = 0, texCoords = 0, texMatrices = 0;
    // The loop ends at the end entry or, without one, fails at the first entry that no longer fits
    // in the image.
    for (;; ++entries) {
        const uint32_t e = list + 16 * entries;
        uint8_t usage = 0;
        if (!RecordAt(e, sizeof(VtxAttributeInfo)) || !Byte(e, usage))
            return Fail("attribute list runs past the image", at);
        if (usage == VtxAttributeInfo::kUsageEnd)
            break;
        const uint8_t* a = m_image.data + e;
        const uint8_t bytes = a[1], type = a[2];
        // The stated size must match the index type, because GeometryList steps through vertices
        // by that size and reads an index of one or two bytes by it. Direct data may have any
        // size.
        const bool indexBytes = (type == GX_INDEX8 && bytes == 1) || (type == GX_INDEX16 && bytes == 2) ||
                                (type == GX_NONE && bytes == 0) || type == GX_DIRECT;
        // The matrix-index usages are the lowest-numbered ones, up to kTexMatrixIndex, and must be
        // a single direct byte.
        const bool direct = usage > VtxAttributeInfo::kTexMatrixIndex || (type == GX_DIRECT && bytes == 1);
        if (usage > VtxAttributeInfo::kUsageEnd || type > GX_INDEX16 || !indexBytes || !direct ||
            !IsAttributeFormat(usage, a[6], a[7], a[10]))
            return Fail("vertex attribute out of range", e);
        colours += usage == VtxAttributeInfo::kColour ? 1 : 0;
        texCoords += IsTexCoordUsage(usage) ? 1 : 0;
        texMatrices += usage == VtxAttributeInfo::kTexMatrixIndex ? 1 : 0;
        // Tested at each entry, so the walk stops at the first one too many.
        if (colours > 2 || texCoords > GX_MAX_TEXCOORD || texMatrices > GX_MAX_TEXCOORD)
            return Fail("more attributes of a kind than the chip has", e);
    }
    // The first entry is fixed up even when it ends the list.
    const uint32_t fixedEntries = std::max(entries, 1u);

    const Claim claim = ClaimRecord(at, sizeof(KoRenderVertexStream), Kind::Stream);
    if (claim == Claim::Refused)
        return false;
    const Planning planning(*this, claim);
    SwapWords(at, sizeof(KoRenderVertexStream) / 4);
    Relocate(at + 4);
    // The claim includes the end entry, hence one more than the count: 5 attributes take 16 * 6 =
    // 96 bytes.
    const Claim listClaim = ClaimRecord(list, 16 * (entries + 1), Kind::Attributes);
    if (listClaim == Claim::Refused)
        return false;
    const Planning listPlanning(*this, listClaim);
    static constexpr KoFieldRun kEntry[] = {{1, 12}, {4, 1}};
    static_assert(LayoutBytes(kEntry) == sizeof(VtxAttributeInfo));
    SwapLayout(list, kEntry, entries + 1);
    for (uint32_t i = 0; i < fixedEntries; ++i) {
        const uint32_t e = list + 16 * i;
        uint32_t array = 0;
        if (!Word(e + 12, array))
            return false;
        // Blended positions are kept in the data image and other arrays in the graphics image, so
        // the limit and the kind of relocation differ. Only the start is tested here; Arrays tests
        // the extent once the indices are known.
        if (m_image.data[e] == VtxAttributeInfo::kBlendedPosition) {
            if (array > m_image.dataSize)
                return Fail("array outside the image", e);
            Relocate(e + 12);
        } else {
            if (m_image.graphics == nullptr || array > m_image.graphicsSize)
                return Fail("array outside the graphics image", e);
            RelocateGraphics(e + 12);
        }
    }
    return true;
}

// Steps through a display list command by command as the chip would, checks each against the
// remaining bytes, and records the highest index of each attribute when the caller asks for it.
bool KoForestChecker::GeometryList(uint32_t sizeField, uint32_t field, const std::vector<ListVertex>& layout,
                                   uint32_t matrixLimit, uint32_t texMatrixLimit, const KoTreeCounts& counts,
                                   std::vector<uint32_t>* maxIndex)
{
    uint32_t size = 0, list = 0;
    if (!Word(sizeField, size) || !Target(field, size, kListAlignment, list))
        return false;
    // The chip plays lists in whole 32-byte lines.
    if (size % kListAlignment != 0)
        return Fail("display list not whole lines", field);
    Relocate(field);
    // A list that was claimed before is still parsed in full, because the vertex layout, the
    // matrix limits and the index table belong to this caller. Nothing swaps the list: the chip's
    // commands stay big-endian and are read that way.
    const Claim claim = ClaimRecord(list, size, Kind::DisplayList, counts);
    if (claim == Claim::Refused)
        return false;
    uint32_t vertexBytes = 0;
    for (const ListVertex& v : layout)
        vertexBytes += v.bytes;
    const uint8_t* p = m_image.data + list;
    for (uint32_t at = 0; at < size;) {
        const uint8_t command = p[at];
        const uint32_t left = size - at;
        // A zero byte is the chip's no-operation, used to pad a list to whole lines.
        if (command == 0x00) {
            ++at;
        } else if (command == 0x20 || command == 0x28 || command == 0x30) {
            if (left < 5)
                return Fail("matrix load runs past the list", list + at);
            // A load is a command byte, a two-byte index and two bytes whose top four bits are the
            // word count less one: 0xB0 in the fourth byte means 12 words and is accepted, 0xC0
            // means 13 and is refused.
            const uint32_t index = LoadBE16(p + at + 1);
            if (index >= (command == 0x30 ? texMatrixLimit : matrixLimit))
                return Fail("matrix load past the instance's matrices", list + at);
            // A load may name up to 16 words; more than a 3x4 matrix would
            // read past the last entry of the matrices it indexes.
            if ((p[at + 3] >> 4) + 1u > kMatrixWords)
                return Fail("matrix load longer than a matrix", list + at);
            at += 5;
        } else if (command >= 0x80 && command < 0xC0 && (command & 0xF8) != 0x88) {
            if (left < 3)
                return Fail("primitive runs past the list", list + at);
            // The drawing commands keep the vertex format in their low three bits and are followed
            // by a 16-bit vertex count. With 5-byte vertices a count of 100 needs 500 bytes after
            // the 3-byte header.
            const uint32_t count = LoadBE16(p + at + 1);
            if ((count != 0 && vertexBytes == 0) || uint64_t{count} * vertexBytes > left - 3)
                return Fail("primitive runs past the list", list + at);
            const uint8_t* vertex = p + at + 3;
            for (uint32_t v = 0; v < count; ++v) {
                for (const ListVertex& a : layout) {
                    if (a.indexed && a.entry >= 0 && maxIndex != nullptr) {
                        // Stream accepts only sizes of one and two for indexed attributes, so
                        // anything but one byte is a 16-bit index.
                        const uint32_t index = a.bytes == 1 ? vertex[0] : LoadBE16(vertex);
                        uint32_t& most = (*maxIndex)[static_cast<size_t>(a.entry)];
                        most = std::max(most, index + 1);
                    }
                    vertex += a.bytes;
                }
            }
            // The same length that was compared with the remaining bytes, so the position cannot
            // pass the end of the list.
            at += 3 + count * vertexBytes;
        } else {
            return Fail("unknown command in a display list", list + at);
        }
    }
    return true;
}

// Each indexed attribute's array holds the elements the main list names.
bool KoForestChecker::Arrays(uint32_t list, uint32_t entries, const std::vector<uint32_t>& maxIndex)
{
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* a = m_image.data + list + 16 * i;
        // Zero means the main list named no element, which is also the case for direct attributes,
        // whose values are not indices.
        if (maxIndex[i] == 0)
            continue;
        const bool data = a[0] == VtxAttributeInfo::kBlendedPosition;
        // Read in stored byte order although Stream has already passed the entry to SwapLayout;
        // this relies on the bytes not having been changed yet.
        const uint64_t array = LoadBE32(a + 12);
        // The end of the last element named: array start, offset in the element, stride times the
        // highest index, and the attribute's size. A start of 4096, offset 0, stride 12, size 12
        // and 100 elements give 4096 + 99 * 12 + 12 = 5296.
        const uint64_t end = array + a[9] + uint64_t{maxIndex[i] - 1} * a[8] + a[3];
        if (end > (data ? m_image.dataSize : m_image.graphicsSize))
            return Fail("indices past the attribute's array", list + 16 * i);
    }
    return true;
}

// Blend shapes: per vertex a base and one offset per shape, and the weights
// in groups of a mask and 32 values or instance float indices; the
// primitive's block lies inside the instance's blend buffer.
bool KoForestChecker::BlendData(uint32_t at, const KoTreeCounts& counts, uint32_t listVertices)
{
    uint32_t weights = 0, vertices = 0, offset = 0;
    if (!Word(at + 324, weights) || !Word(at + 328, vertices) || !Word(at + 332, offset))
        return false;
    // The main list's highest blended index has to lie among the vertices the block supplies.
    if (listVertices > vertices)
        return Fail("blended positions past the blend block", at);
    // Three floats for the base and three for each shape, per vertex: 100 vertices with 4 weights
    // need 100 * 5 * 3 = 1500 floats.
    const uint64_t floats = uint64_t{vertices} * (uint64_t{weights} + 1) * 3;
    // Rounded up to whole groups: 33 weights need 2 groups, which is 66 words, and no weights need
    // none.
    const uint64_t groups = (uint64_t{weights} + 31) / 32;
    if (floats > m_image.dataSize / 4 || groups * 33 > m_image.dataSize / 4)
        return Fail("blend data outside the image", at);
    // The block takes one float per weight and three per vertex: at offset 200, 4 weights and 100
    // vertices end at 504, which the buffer must reach.
    if (uint64_t{offset} + weights + 3 * uint64_t{vertices} > counts.blendBuffer)
        return Fail("blend block past the instance's buffer", at);
    uint32_t table = 0;
    if (!WordArray(at + 336, static_cast<uint32_t>(floats), Kind::BlendData) ||
        !WordArray(at + 340, static_cast<uint32_t>(groups * 33), Kind::BlendData) || !Word(at + 340, table))
        return false;
    // Weight 37 is in the second group, 132 bytes into the table, at bit 5 of the mask and in the
    // word 4 + 4 * 5 = 24 bytes into the group.
    for (uint32_t i = 0; i < weights; ++i) {
        const uint32_t group = table + 33 * 4 * (i / 32);
        uint32_t mask = 0, index = 0;
        if (!Word(group, mask) || !Word(group + 4 + 4 * (i % 32), index))
            return false;
        // A set bit makes the word an index into the instance's floats, which must be in range;
        // with the bit clear it is the weight itself and is not compared with the count.
        if ((mask >> (i % 32) & 1) != 0 && index >= counts.floats)
            return Fail("blend weight index past the tree's floats", group);
    }
    return true;
}
