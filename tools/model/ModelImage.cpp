/*
 * Turns forest descriptions into big-endian binary images and packs them into a model file. A
 * Writer fills two blobs for one forest: d for records, display lists and names, g for texels and
 * most vertex arrays. Records point at each other by byte offset, so Build writes what is pointed
 * at first and keeps the offsets by index for the later stages. BuildForestLibrary joins the
 * images of several forests behind a table of headers, and BuildModelFile wraps the result and the
 * trails in chunks.
 */
#include "ModelImage.h"

#include "BigEndianOut.h"
#include "ModelBlob.h"

#include <algorithm>
#include <bit>

#include "ViffFileWriter.h"
#include "foundation/NameOrHash.h"
#include "foundation/VornHash.h"
#include "platform/gx/GX.h"
#include "resources/formats/ChunkHeader.h"

namespace model {

namespace {

// The graphics processor takes display lists at 32-byte aligned addresses and in sizes that are
// multiples of 32; textures need the same alignment.
constexpr uint32_t kListAlignment = 32;
constexpr uint32_t kTexelAlignment = 32;
// A 4x4 identity, written wherever a record needs a matrix and the description gives none.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// `words` counts the mask too: with 3, the mask and at most two values are written. Further values
// are dropped, and missing ones stay 0 from Reserve.
void PutWords(Blob& b, uint32_t at, const AnimatedFloats& f, uint32_t words)
{
    b.U32(at, f.mask);
    for (uint32_t i = 0; i + 1 < words && i < f.values.size(); ++i)
        b.U32(at + 4 + 4 * i, f.values[i]);
}

// Bytes that one vertex spends on the attribute in a display list. Direct matrix indices (usage 0
// and 1) take a single byte whatever their element size.
uint32_t AttributeBytes(const Attribute& a)
{
    switch (a.type) {
    case GX_INDEX8:
        return 1;
    case GX_INDEX16:
        return 2;
    case GX_DIRECT:
        return a.usage <= 1 ? 1 : a.elementBytes;
    default:
        return 0;
    }
}

// Good for one Build, which moves both blobs out. It keeps a reference to the forest, which must
// outlive it.
class Writer {
public:
    explicit Writer(const Forest& forest) : f(forest) {}
    Images Build();

private:
    uint32_t Resource(const TextureResource& r);
    uint32_t TextureRecord(const Texture& t);
    uint32_t MaterialRecord(const Material& m);
    uint32_t Tree(const model::Tree& t);
    uint32_t MeshRecord(const Mesh& m);
    uint32_t PrimitiveRecord(const Primitive& p);
    uint32_t Passes(const std::vector<Pass>& passes);
    struct ListAt {
        uint32_t offset, size;
    };
    enum class ListKind { kMain, kShadow, kBloom };
    ListAt List(const Primitive& p, ListKind kind);
    uint32_t BlindRecord(const BlindData& blind);
    uint32_t OffsetArray(const std::vector<uint32_t>& offsets) { return d.WordArray(offsets); }
    uint32_t LightRecord(const Light& l);
    uint32_t CameraRecord(const Camera& c);
    uint32_t CollisionRecord(const Collision& c);
    uint32_t CurveRecord(const Curve& c);
    uint32_t EmitterRecord(const Emitter& e, const std::vector<uint32_t>& curves);
    uint32_t RampRecord(const std::vector<Ramp>& ramp);

    const Forest& f;
    Blob d; // the data image
    Blob g; // the graphics image
    // Offsets in d, in the order of the forest's own lists, so an index in the description looks
    // up its record directly.
    std::vector<uint32_t> m_resources, m_textures, m_materials;
};

Images Writer::Build()
{
    // The first reservation, so the forest record sits at offset 0. No other record can then have
    // that offset, which lets 0 mean "none" in the fields below.
    const uint32_t forest = d.Reserve(36);
    // The order matters: textures look up resources, materials look up textures, and trees look up
    // materials, each by the offsets gathered before.
    for (const TextureResource& r : f.resources)
        m_resources.push_back(Resource(r));
    for (const Texture& t : f.textures)
        m_textures.push_back(TextureRecord(t));
    for (const Material& m : f.materials)
        m_materials.push_back(MaterialRecord(m));
    std::vector<uint32_t> trees;
    for (const model::Tree& t : f.trees)
        trees.push_back(Tree(t));

    // The group records must lie side by side, so all are reserved before the first list of hashes
    // is added behind them.
    const uint32_t groups = d.Reserve(12 * static_cast<uint32_t>(f.groups.size()));
    for (size_t i = 0; i < f.groups.size(); ++i) {
        Words hashes;
        for (const std::string& tree : f.groups[i].trees)
            hashes.push_back(Hash(tree.c_str()));
        const auto at = groups + 12 * static_cast<uint32_t>(i);
        d.U32(at, Hash(f.groups[i].name.c_str()));
        d.U32(at + 4, static_cast<uint32_t>(hashes.size()));
        // The inner call grows the blob before U32 runs. This is fine because U32 takes an offset
        // and not a pointer; the same nesting is used throughout.
        d.U32(at + 8, d.WordArray(hashes));
    }
    std::vector<uint32_t> forestTextures;
    for (int t : f.forestTextures)
        forestTextures.push_back(m_textures[static_cast<size_t>(t)]);

    // The header is filled last, when the counts and offsets are known.
    d.U32(forest, static_cast<uint32_t>(trees.size()));
    d.U32(forest + 4, OffsetArray(trees));
    d.U32(forest + 8, static_cast<uint32_t>(m_resources.size()));
    d.U32(forest + 12, OffsetArray(m_resources));
    d.U32(forest + 16, static_cast<uint32_t>(f.groups.size()));
    d.U32(forest + 20, groups);
    d.U32(forest + 24, static_cast<uint32_t>(forestTextures.size()));
    d.U32(forest + 28, OffsetArray(forestTextures));
    d.U32(forest + 32, BlindRecord(f.blind));
    return {std::move(d.Data()), std::move(g.Data())};
}

uint32_t Writer::Resource(const TextureResource& r)
{
    const uint32_t at = d.Reserve(88);
    const bool mipmap = r.levels > 1;
    // The size GX itself would use, block padding and mip levels included.
    const uint32_t bytes = GXGetTexBufferSize(r.width, r.height, r.format, mipmap, static_cast<uint8_t>(r.levels));
    std::vector<uint8_t> texels = r.texels;
    // Texels that fall short are filled up with the fill byte, and any excess is cut off.
    texels.resize(bytes, r.fill);
    const uint32_t image = g.Bytes(texels, kTexelAlignment);
    uint32_t alphaOffset = 0;
    if (r.alphaMap) {
        const uint32_t alphaBytes =
            GXGetTexBufferSize(r.width, r.height, GX_TF_CMPR, mipmap, static_cast<uint8_t>(r.levels));
        // Counted from the start of this texture's own texels, not from the start of the graphics
        // image; 0 means no alpha map.
        alphaOffset = g.Bytes(std::vector<uint8_t>(alphaBytes, 0xFF), kTexelAlignment) - image;
    }
    // The texture's settings start after the name offset; bytes not set below stay 0.
    const uint32_t info = at + 4;
    d.U32(at, d.Text(r.name));
    d.U8(info, mipmap ? 1 : 0);
    d.U8(info + 1, r.cubemap ? 1 : 0);
    d.U8(info + 2, r.normalmap ? 1 : 0);
    d.U16(info + 8, r.width);
    d.U16(info + 10, r.height);
    d.U32(info + 12, r.format);
    d.U32(info + 16, r.wrapS);
    d.U32(info + 20, r.wrapT);
    d.U32(info + 24, r.minFilter);
    d.U32(info + 28, r.magFilter);
    // The highest level that may be sampled: 4 levels give 3, a single one gives 0.
    d.F32(info + 36, static_cast<float>(r.levels - 1));
    d.U32(info + 44, GX_ANISO_1);
    d.U8(info + 48, 0xFF);
    d.U32(info + 52, alphaOffset);
    // An offset in the graphics image, unlike the name offset at the start of the record, which is
    // in the data image.
    d.U32(at + 72, image);
    return at;
}

uint32_t Writer::TextureRecord(const Texture& t)
{
    const uint32_t at = d.Reserve(24);
    // U addressing takes bits 30 and 31, V bits 28 and 29, the alpha flag bit 16: U = 1 and V = 2
    // give 0x60000000. A V above 3 would spill into U's bits.
    d.U32(at, t.addressU << 30 | t.addressV << 28 | (t.origHadAlphaTex ? 1u : 0u) << 16);
    // A negative index means no resource and is stored as 0.
    d.U32(at + 4, t.resource >= 0 ? m_resources[static_cast<size_t>(t.resource)] : 0);
    PutWords(d, at + 12, t.floats, 3);
    return at;
}

uint32_t Writer::MaterialRecord(const Material& m)
{
    const uint32_t at = d.Reserve(160);
    // The mask and up to 24 values take bytes 0 to 99.
    PutWords(d, at, m.floats, 25);
    // An index that List compares with the running number of the texture coordinates; -1 is stored
    // as 0xFFFFFFFF.
    d.U32(at + 108, static_cast<uint32_t>(m.bloomTexture));
    d.U32(at + 124, m.pixelFlags);
    d.U32(at + 128, m.vertexFlags);
    d.U32(at + 136, m.fillType);
    d.U32(at + 144, static_cast<uint32_t>(m.textures.size()));
    std::vector<uint32_t> textures;
    for (int t : m.textures)
        textures.push_back(m_textures[static_cast<size_t>(t)]);
    d.U32(at + 148, OffsetArray(textures));
    d.U32(at + 152, d.Text(m.name));
    d.U32(at + 156, m.backFaceCull);
    return at;
}

uint32_t Writer::BlindRecord(const BlindData& blind)
{
    // No data gives offset 0 and no record at all.
    if (blind.empty())
        return 0;
    // Sorted in a copy, as the forest is constant. The sort is stable, so elements with equal
    // names keep their order.
    BlindData sorted = blind;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BlindElement& a, const BlindElement& b) { return a.name < b.name; });
    // A count, then 12 bytes an element: name, type and the offset of its data.
    const uint32_t at = d.Reserve(4 + 12 * static_cast<uint32_t>(sorted.size()));
    d.U32(at, static_cast<uint32_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i) {
        const auto e = at + 4 + 12 * static_cast<uint32_t>(i);
        d.U32(e, sorted[i].name);
        d.U32(e + 4, sorted[i].type);
        d.U32(e + 8, d.Bytes(sorted[i].data));
    }
    return at;
}

uint32_t Writer::Tree(const model::Tree& t)
{
    const uint32_t at = d.Reserve(116);
    const auto branches = static_cast<uint32_t>(t.branches.size());
    // Meshes come before the branches, whose records hold their offsets.
    std::vector<uint32_t> meshes;
    for (const Mesh& m : t.meshes)
        meshes.push_back(MeshRecord(m));

    // Children and siblings from the parents, in index order.
    std::vector<int> child(branches, -1), sibling(branches, -1), last(branches, -1);
    // Links each branch behind the last child seen of its parent: with branches 1, 2 and 3 under
    // 0, child[0] is 1, sibling[1] is 2 and sibling[2] is 3.
    for (uint32_t i = 0; i < branches; ++i) {
        const int parent = t.branches[i].parent;
        // Roots have no parent to link to. Children of a level-of-detail branch are not chained;
        // its levels name them through childBranch.
        if (parent < 0 || t.branches[static_cast<size_t>(parent)].lod)
            continue;
        auto& tail = last[static_cast<size_t>(parent)];
        (tail < 0 ? child[static_cast<size_t>(parent)] : sibling[static_cast<size_t>(tail)]) = static_cast<int>(i);
        tail = static_cast<int>(i);
    }
    std::vector<uint32_t> records;
    // Parallel arrays in branch order, so every branch must add to all three.
    std::vector<float> translations, rotations, scales;
    for (uint32_t i = 0; i < branches; ++i) {
        const Branch& b = t.branches[i];
        // 20 bytes are common to all branches; a mesh branch adds the mesh offset, and a
        // level-of-detail branch its levels, a matrix and a vector.
        const uint32_t size = b.mesh >= 0 ? 24 : b.lod ? 112 : 20;
        const uint32_t r = d.Reserve(size);
        records.push_back(r);
        // -1, for no parent, child or sibling, becomes 0xFFFF.
        d.U16(r, static_cast<uint16_t>(b.parent));
        d.U16(r + 2, static_cast<uint16_t>(child[i]));
        d.U16(r + 4, static_cast<uint16_t>(sibling[i]));
        // 0x08 marks a mesh branch and 0x10 a level-of-detail one; the low two bits hold the
        // facing.
        d.U16(r + 6, static_cast<uint16_t>((b.mesh >= 0 ? 0x08 : b.lod ? 0x10 : 0) | (b.facing & 0x03)));
        d.U32(r + 8, NameOrHash(b.name.c_str()));
        d.U32(r + 12, d.Text(b.name));
        d.U32(r + 16, BlindRecord(b.blind));
        if (b.mesh >= 0)
            d.U32(r + 20, meshes[static_cast<size_t>(b.mesh)]);
        if (b.lod) {
            const uint32_t levels = d.Reserve(12 * static_cast<uint32_t>(b.levels.size()));
            for (size_t l = 0; l < b.levels.size(); ++l) {
                const auto level = levels + 12 * static_cast<uint32_t>(l);
                d.F32(level, b.levels[l].distance);
                // A level without a mesh stores 0.
                d.U32(level + 4, b.levels[l].mesh >= 0 ? meshes[static_cast<size_t>(b.levels[l].mesh)] : 0);
                d.U16(level + 8, static_cast<uint16_t>(b.levels[l].childBranch));
            }
            d.U32(r + 20, static_cast<uint32_t>(b.levels.size()));
            d.U32(r + 24, levels);
            // The identity fills bytes 32 to 95 and the vector after it bytes 96 to 111, the end
            // of the record.
            d.Floats(r + 32, kIdentity, 16);
            d.Floats(r + 96, std::array<float, 4>{1, 1, 1, 0}.data(), 4);
        }
        // A fourth value of 0 makes each translation and scale 16 bytes long.
        translations.insert(translations.end(), {b.translation[0], b.translation[1], b.translation[2], 0.0f});
        rotations.insert(rotations.end(), b.rotation.begin(), b.rotation.end());
        scales.insert(scales.end(), {b.scale[0], b.scale[1], b.scale[2], 0.0f});
    }

    // Emitters refer to curves by index, so the curves' offsets must exist before the emitters are
    // written.
    std::vector<uint32_t> curves;
    for (const Curve& c : t.curves)
        curves.push_back(CurveRecord(c));
    // Writes all records of a list, then the array of their offsets, and returns where that array
    // starts. The count is stored separately by the caller.
    const auto records_of = [&](const auto& items, auto write) {
        std::vector<uint32_t> offsets;
        for (const auto& item : items)
            offsets.push_back(write(item));
        return OffsetArray(offsets);
    };
    d.U32(at, BlindRecord(t.blind));
    // The tree's hash comes from the name of its first branch; a tree without branches gets 0.
    d.U32(at + 4, branches != 0 ? Hash(t.branches[0].name.c_str()) : 0);
    d.U32(at + 8, branches);
    d.U32(at + 12, OffsetArray(records));
    d.U32(at + 16, d.FloatArray(translations));
    d.U32(at + 20, d.FloatArray(rotations));
    d.U32(at + 24, d.FloatArray(scales));
    d.U32(at + 28, t.textureMatrices);
    d.U32(at + 32, static_cast<uint32_t>(t.collisions.size()));
    d.U32(at + 36, records_of(t.collisions, [&](const Collision& c) { return CollisionRecord(c); }));
    d.U32(at + 40, static_cast<uint32_t>(t.lights.size()));
    d.U32(at + 44, records_of(t.lights, [&](const Light& l) { return LightRecord(l); }));
    d.U32(at + 48, static_cast<uint32_t>(t.cameras.size()));
    d.U32(at + 52, records_of(t.cameras, [&](const Camera& c) { return CameraRecord(c); }));
    d.U32(at + 56, static_cast<uint32_t>(t.emitters.size()));
    d.U32(at + 60, records_of(t.emitters, [&](const Emitter& e) { return EmitterRecord(e, curves); }));
    d.U32(at + 64, static_cast<uint32_t>(curves.size()));
    d.U32(at + 68, OffsetArray(curves));
    std::vector<float> transforms;
    // Five floats for each texture matrix, the same starting values for all.
    for (uint32_t i = 0; i < t.textureMatrices; ++i)
        transforms.insert(transforms.end(), {0.5f, 0.5f, 0.0f, 1.0f, 1.0f});
    d.U32(at + 72, d.FloatArray(transforms));
    const uint32_t animations = d.Reserve(12 * static_cast<uint32_t>(t.animations.size()));
    for (size_t i = 0; i < t.animations.size(); ++i) {
        const auto e = animations + 12 * static_cast<uint32_t>(i);
        const uint32_t block = d.Bytes(t.animations[i].data);
        // Fills in word 5 of the block, which Encoder::Cubic left at 0, with the offset of the
        // parameters. Whole poses keep their stride there and have no separate parameters.
        if (t.animations[i].hasParams)
            d.U32(block + 20, d.Bytes(t.animations[i].params));
        d.U32(e, block);
        d.U32(e + 4, d.Text(t.animations[i].name));
        d.U32(e + 8, Hash(t.animations[i].name.c_str()));
    }
    d.U32(at + 76, static_cast<uint32_t>(t.animations.size()));
    d.U32(at + 80, animations);
    d.U32(at + 84, static_cast<uint32_t>(t.floats.size()));
    d.U32(at + 88, d.FloatArray(t.floats));
    Words properties;
    // Two words a property, hash and index, in the order of the tree's own list.
    for (const auto& [hash, index] : t.properties)
        properties.insert(properties.end(), {hash, static_cast<uint32_t>(index)});
    d.U32(at + 92, static_cast<uint32_t>(t.properties.size()));
    d.U32(at + 96, d.WordArray(properties));
    const uint32_t palette = d.Reserve(28 * static_cast<uint32_t>(t.palette.size()));
    uint32_t bones = 0;
    bool leading = true;
    // An entry has room for four bones: a count, four 16-bit indices from byte 4 and four weights
    // from byte 12, 28 bytes in all. More than four would run into the next entry.
    for (size_t i = 0; i < t.palette.size(); ++i) {
        const auto e = palette + 28 * static_cast<uint32_t>(i);
        const PaletteEntry& p = t.palette[i];
        d.U32(e, static_cast<uint32_t>(p.indices.size()));
        for (size_t w = 0; w < p.indices.size(); ++w) {
            d.U16(e + 4 + 2 * static_cast<uint32_t>(w), p.indices[w]);
            // A missing weight counts as 1, so an entry with a single bone needs none.
            d.F32(e + 12 + 4 * static_cast<uint32_t>(w), w < p.weights.size() ? p.weights[w] : 1.0f);
        }
        // Counts the unbroken run of single-bone entries at the front. Entries of 1, 1, 2 and 1
        // bones give 2; the last is not counted because a blended one came before it.
        leading = leading && p.indices.size() == 1;
        bones += leading ? 1 : 0;
    }
    d.U32(at + 100, static_cast<uint32_t>(t.palette.size()));
    d.U32(at + 104, palette);
    std::vector<float> inverses;
    for (uint32_t i = 0; i < bones; ++i) {
        const std::vector<float>& inverse = t.palette[i].inverse;
        // Each counted bone must add exactly 16 floats to keep the array indexed by bone, so a
        // matrix of any other size is replaced by the identity.
        if (inverse.size() == 16)
            inverses.insert(inverses.end(), inverse.begin(), inverse.end());
        else
            inverses.insert(inverses.end(), std::begin(kIdentity), std::end(kIdentity));
    }
    d.U32(at + 108, d.FloatArray(inverses));
    d.U32(at + 112, d.WordArray({t.blendBuffer}));
    return at;
}

uint32_t Writer::MeshRecord(const Mesh& m)
{
    const uint32_t at = d.Reserve(40);
    std::vector<uint32_t> primitives;
    for (const Primitive& p : m.primitives)
        primitives.push_back(PrimitiveRecord(p));
    std::vector<float> inverses;
    // One identity matrix for each bone index, so the two arrays have the same length.
    for (size_t i = 0; i < m.boneIndices.size(); ++i)
        inverses.insert(inverses.end(), std::begin(kIdentity), std::end(kIdentity));
    d.Floats(at, m.sphere.data(), 4);
    d.U32(at + 16, static_cast<uint32_t>(primitives.size()));
    d.U32(at + 20, OffsetArray(primitives));
    d.U32(at + 24, static_cast<uint32_t>(m.boneIndices.size()));
    d.U32(at + 28, d.WordArray(m.boneIndices));
    d.U32(at + 32, d.FloatArray(inverses));
    d.U32(at + 36, d.Text(m.name));
    return at;
}

uint32_t Writer::Passes(const std::vector<Pass>& passes)
{
    // Shared by the normal and the bloom passes, at 40 bytes a pass. An empty list still returns
    // an offset, so the count stored beside it is what marks it as empty.
    const uint32_t at = d.Reserve(40 * static_cast<uint32_t>(passes.size()));
    for (size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        const auto r = at + 40 * static_cast<uint32_t>(i);
        d.U32(r, p.flags);
        d.U16(r + 4, p.texMap);
        d.U8(r + 6, p.uvSet);
        d.U8(r + 7, p.channel);
        d.U8(r + 8, p.materialTexture);
        // Three runs of nine bytes: colour at 9 to 17, alpha at 18 to 26 and indirect at 31 to 39.
        // The gains fill the four bytes between the last two.
        for (uint32_t k = 0; k < 9; ++k) {
            d.U8(r + 9 + k, p.colour[k]);
            d.U8(r + 18 + k, p.alpha[k]);
            d.U8(r + 31 + k, p.indirect[k]);
        }
        d.U8(r + 27, p.alphaGain);
        for (uint32_t k = 0; k < 3; ++k)
            d.U8(r + 28 + k, p.colourGains[k]);
    }
    return at;
}

// A geometry list: the matrix loads, then each strip. A shadow list's
// vertices keep the matrix index and positions, and the first texture
// coordinates of a cut-out caster or else an 8-bit index; a bloom list's the
// matrix index, positions, the first colour when the bloom pass takes it and
// the bloom texture's coordinates, then a 16-bit index when flagged.
Writer::ListAt Writer::List(const Primitive& p, ListKind kind)
{
    std::vector<uint8_t> bytes;
    const auto be16 = [&](uint32_t v) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    };
    const bool cutOut = (p.flags & 0x1000000) != 0;
    // -1, for no material or no bloom texture, never equals a coordinate number, so no coordinates
    // are kept for bloom then.
    const int bloomTexture = p.material >= 0 ? f.materials[static_cast<size_t>(p.material)].bloomTexture : -1;
    // The main list keeps every attribute and skips the loop below; the other two start with none.
    std::vector<bool> kept(p.attributes.size(), kind == ListKind::kMain);
    int texCoord = 0;
    bool firstColour = true;
    for (size_t a = 0; a < p.attributes.size() && kind != ListKind::kMain; ++a) {
        const uint8_t usage = p.attributes[a].usage;
        const bool texCoordUsage = usage >= 11 && usage <= 14;
        // With bloom texture 1 and usages 0, 2, 11 and 12, a bloom list keeps 0, 2 and 12, because
        // 12 is the second set of coordinates and so number 1.
        kept[a] = usage == 0 || (usage >= 2 && usage <= 5) ||
                  (kind == ListKind::kShadow && cutOut && texCoordUsage && texCoord == 0) ||
                  (kind == ListKind::kBloom && texCoordUsage && texCoord == bloomTexture) ||
                  (kind == ListKind::kBloom && usage == 10 && firstColour && (p.streamFlags & 0x400000) != 0);
        // Counted for dropped attributes too, so the number is the coordinate's place in the full
        // vertex.
        texCoord += texCoordUsage ? 1 : 0;
        firstColour = firstColour && usage != 10;
    }
    for (size_t j = 0; j < p.matrixLoads.size(); ++j) {
        // 0x20 is the command that loads a position matrix from an indexed array; the index of the
        // matrix follows.
        bytes.push_back(0x20);
        be16(p.matrixLoads[j]);
        // The top four bits hold the number of floats less one, the rest the address in matrix
        // memory. Twelve floats make a 3x4 matrix, so slot 1 gives 0xB000 | 3 * 4 = 0xB00C.
        be16((12 - 1) << 12 | static_cast<uint32_t>(GX_PNMTX0 + 3 * j) * 4);
    }
    for (const auto& strip : p.strips) {
        // The primitive command carries the vertex format in its low bits, and a 16-bit vertex
        // count follows.
        bytes.push_back(static_cast<uint8_t>(GX_TRIANGLESTRIP | p.vtxFormat));
        be16(static_cast<uint32_t>(strip.size()));
        for (const auto& vertex : strip) {
            for (size_t a = 0; a < p.attributes.size(); ++a) {
                if (!kept[a])
                    continue;
                // A vertex with fewer values than attributes gets index 0 for the rest, so all
                // vertices of a list have the same size.
                const uint16_t value = a < vertex.size() ? vertex[a] : 0;
                if (AttributeBytes(p.attributes[a]) == 2)
                    be16(value);
                else
                    bytes.push_back(static_cast<uint8_t>(value));
            }
            // These extra indices follow the listed attributes and are written as 0. Each depends
            // on the kind of list and its flag, so the vertex size differs between the three
            // lists.
            if (kind == ListKind::kMain && (p.flags & 0x80000) != 0)
                bytes.push_back(0);
            if (kind == ListKind::kShadow && !cutOut)
                bytes.push_back(0);
            if (kind == ListKind::kBloom && (p.flags & 0x4000000) != 0)
                be16(0);
        }
    }
    // Zero is the processor's no-operation command, so the padding does nothing when the list
    // runs.
    while (bytes.size() % kListAlignment != 0)
        bytes.push_back(0);
    return {d.Bytes(bytes, kListAlignment), static_cast<uint32_t>(bytes.size())};
}

uint32_t Writer::PrimitiveRecord(const Primitive& p)
{
    const uint32_t at = d.Reserve(344);
    // The vertex stream: its attributes, ended by usage 15, and their arrays.
    const uint32_t stream = d.Reserve(20);
    // One entry more than there are attributes, for the end mark.
    const uint32_t list = d.Reserve(16 * static_cast<uint32_t>(p.attributes.size() + 1));
    for (size_t i = 0; i < p.attributes.size(); ++i) {
        const Attribute& a = p.attributes[i];
        const auto e = list + 16 * static_cast<uint32_t>(i);
        d.U8(e, a.usage);
        // The size in a display list, which for an indexed attribute differs from the size of its
        // array element stored below.
        d.U8(e + 1, static_cast<uint8_t>(AttributeBytes(a)));
        d.U8(e + 2, static_cast<uint8_t>(a.type));
        d.U8(e + 3, a.elementBytes);
        d.U8(e + 6, static_cast<uint8_t>(a.count));
        d.U8(e + 7, static_cast<uint8_t>(a.compType));
        d.U8(e + 8, a.elementBytes);
        d.U8(e + 10, a.fraction);
        // Arrays of usage 4 go into the data image and all others into the graphics image, so the
        // usage decides which image the offset counts from. An attribute without an array stores
        // 0.
        const bool data = a.usage == 4;
        d.U32(e + 12, a.array.empty() ? 0 : data ? d.Bytes(a.array) : g.Bytes(a.array));
    }
    d.U8(list + 16 * static_cast<uint32_t>(p.attributes.size()), 15);
    d.U32(stream + 4, list);

    // The main list is always written; the shadow and bloom lists only on request, and otherwise
    // their size and offset stay 0.
    const ListAt main = List(p, ListKind::kMain);
    d.U32(at + 4, p.vtxFormat);
    d.U32(at + 16, static_cast<uint32_t>(p.strips.size()));
    d.Floats(at + 56, p.obb.data(), 16);
    d.Floats(at + 120, p.extents.data(), 4);
    d.Floats(at + 136, p.cullSphere.data(), 4);
    for (uint32_t i = 0; i < 8; ++i)
        d.U8(at + 152 + i, p.textureMatrixIndices[i]);
    d.U32(at + 160, p.material >= 0 ? m_materials[static_cast<size_t>(p.material)] : 0);
    d.U32(at + 164, static_cast<uint32_t>(p.passes.size()));
    d.U32(at + 168, Passes(p.passes));
    d.U32(at + 172, static_cast<uint32_t>(p.bloomPasses.size()));
    d.U32(at + 176, Passes(p.bloomPasses));
    d.U32(at + 248, main.size);
    d.U32(at + 252, main.offset);
    if (p.shadowList) {
        const ListAt shadow = List(p, ListKind::kShadow);
        d.U32(at + 256, shadow.size);
        d.U32(at + 260, shadow.offset);
    }
    if (p.bloomList) {
        const ListAt bloom = List(p, ListKind::kBloom);
        d.U32(at + 264, bloom.size);
        d.U32(at + 268, bloom.offset);
    }
    const uint32_t stages = d.Reserve(6 * static_cast<uint32_t>(p.indirectStages.size()));
    // Six bytes a stage: a 16-bit value, three single bytes and a last byte that stays 0.
    for (size_t i = 0; i < p.indirectStages.size(); ++i) {
        const auto s6 = stages + 6 * static_cast<uint32_t>(i);
        d.U16(s6, p.indirectStages[i][0]);
        d.U8(s6 + 2, p.indirectStages[i][1]);
        d.U8(s6 + 3, p.indirectStages[i][2]);
        d.U8(s6 + 4, p.indirectStages[i][3]);
    }
    d.U32(at + 180, static_cast<uint32_t>(p.indirectStages.size()));
    d.U32(at + 184, stages);
    d.U32(at + 188, static_cast<uint32_t>(p.indirectPasses.size()));
    // These bytes lie in the record itself, from 192 up to the main list's size at 248, so there
    // is room for 56.
    for (size_t i = 0; i < p.indirectPasses.size(); ++i)
        d.U8(at + 192 + static_cast<uint32_t>(i), p.indirectPasses[i]);
    d.U32(stream, p.streamFlags);
    d.U32(at + 272, stream);
    d.U32(at + 280, p.flags);
    for (uint32_t i = 0; i < 16; ++i)
        d.U8(at + 304 + i, p.gainMap[i]);
    d.U32(at + 320, p.skin);
    // Without blend shapes the five fields stay 0 and no arrays are written.
    if (p.blendShapes != 0) {
        d.U32(at + 324, p.blendShapes);
        d.U32(at + 328, p.blendVertices);
        d.U32(at + 332, p.blendOffset);
        d.U32(at + 336, d.FloatArray(p.blendData));
        d.U32(at + 340, d.WordArray(p.blendWeights));
    }
    return at;
}

uint32_t Writer::LightRecord(const Light& l)
{
    const uint32_t at = d.Reserve(64);
    d.U32(at, l.type);
    d.U32(at + 12, l.falloff);
    d.Floats(at + 16, l.shadowColour.data(), 3);
    d.U32(at + 32, l.shadowLight ? 1 : 0);
    d.U32(at + 36, l.branch);
    d.U32(at + 40, l.texture >= 0 ? m_textures[static_cast<size_t>(l.texture)] : 0);
    // The mask and up to four values fill the last 20 bytes of the record.
    PutWords(d, at + 44, l.floats, 5);
    return at;
}

uint32_t Writer::CameraRecord(const Camera& c)
{
    const uint32_t at = d.Reserve(20);
    d.U32(at, static_cast<uint32_t>(c.branch));
    d.U32(at + 4, static_cast<uint32_t>(c.type));
    d.F32(at + 8, c.fov);
    // Word 12 tells how to read word 16: 1 means the index of an animated float, 0 the angle
    // itself. The plain angle is stored at byte 8 in both cases.
    if (c.fovFloat >= 0) {
        d.U32(at + 12, 1);
        d.U32(at + 16, static_cast<uint32_t>(c.fovFloat));
    } else {
        d.F32(at + 16, c.fov);
    }
    return at;
}

uint32_t Writer::CollisionRecord(const Collision& c)
{
    const uint32_t at = d.Reserve(120);
    d.Floats(at, c.obb.data(), 16);
    d.Floats(at + 64, c.extents.data(), 4);
    d.Floats(at + 80, c.sphere.data(), 4);
    d.U32(at + 96, c.name);
    d.U16(at + 100, c.type);
    d.U16(at + 102, c.branch);
    d.U32(at + 104, static_cast<uint32_t>(c.triangles.size()));
    // Points at a single zero word, whatever the number of triangles.
    d.U32(at + 108, d.WordArray({0}));
    // The corners of all triangles run on in one array of floats, so the count above is in
    // triangles, not in floats.
    std::vector<float> corners;
    for (const auto& t : c.triangles)
        corners.insert(corners.end(), t.begin(), t.end());
    d.U32(at + 112, d.FloatArray(corners));
    return at;
}

uint32_t Writer::CurveRecord(const Curve& c)
{
    const uint32_t at = d.Reserve(16);
    d.U32(at, c.branch);
    d.U32(at + 4, c.degree);
    d.U32(at + 8, static_cast<uint32_t>(c.points.size()));
    d.U32(at + 12, static_cast<uint32_t>(c.knots.size()));
    // The record holds counts but no offsets: the points and then the knots must follow it
    // directly. Nothing else may be written to d between these calls.
    for (const auto& point : c.points)
        d.FloatArray({point.begin(), point.end()});
    d.FloatArray(c.knots);
    return at;
}

uint32_t Writer::RampRecord(const std::vector<Ramp>& ramp)
{
    if (ramp.empty())
        return 0;
    // Only the first ramp of the list is written, its shift followed by its entries; an empty list
    // gives offset 0.
    Words words = {ramp[0].shift};
    words.insert(words.end(), ramp[0].entries.begin(), ramp[0].entries.end());
    return d.WordArray(words);
}

uint32_t Writer::EmitterRecord(const Emitter& e, const std::vector<uint32_t>& curves)
{
    // Fields sit at fixed offsets, and bytes that are not set below stay 0.
    const uint32_t at = d.Reserve(240);
    d.U32(at, e.branch);
    d.U32(at + 4, static_cast<uint32_t>(e.type));
    d.F32(at + 8, e.speed);
    d.F32(at + 12, e.speedMax);
    d.F32(at + 16, e.life);
    d.F32(at + 20, e.lifeMax);
    d.U32(at + 24, static_cast<uint32_t>(e.maxCount));
    d.F32(at + 28, e.spread);
    d.Floats(at + 32, e.direction.data(), 4);
    d.U32(at + 56, e.faceVelocity);
    d.F32(at + 60, e.inheritFactor);
    d.F32(at + 64, e.conserveFactor);
    d.F32(at + 68, e.convertorFactor);
    d.U32(at + 80, static_cast<uint32_t>(e.particleBranch));
    d.U32(at + 96, static_cast<uint32_t>(e.volumeShape));
    d.F32(at + 128, e.rotation);
    d.F32(at + 132, e.rotateSpeed);
    d.U32(at + 136, e.colour);
    d.U32(at + 140, e.randomColour);
    d.F32(at + 144, e.width);
    d.F32(at + 148, e.height);
    d.F32(at + 152, e.randomScale);
    d.F32(at + 156, e.scrollU);
    d.F32(at + 160, e.scrollV);
    d.U32(at + 164, static_cast<uint32_t>(e.layer));
    d.U32(at + 168, e.planeMode);
    d.F32(at + 172, e.planeConst);
    d.Floats(at + 176, e.planeNormal.data(), 4);
    d.U32(at + 192, e.flags);
    d.U32(at + 196, static_cast<uint32_t>(e.fields.size()));
    // With no fields the count and the offset both stay 0.
    if (!e.fields.empty()) {
        const uint32_t fields = d.Reserve(32 * static_cast<uint32_t>(e.fields.size()));
        for (size_t i = 0; i < e.fields.size(); ++i) {
            const auto r = fields + 32 * static_cast<uint32_t>(i);
            d.U32(r, e.fields[i].branch);
            d.U32(r + 4, e.fields[i].type);
            d.F32(r + 8, e.fields[i].magnitude);
            d.F32(r + 12, e.fields[i].attenuation);
            d.Floats(r + 16, e.fields[i].direction.data(), 4);
        }
        d.U32(at + 200, fields);
    }
    d.U32(at + 204, RampRecord(e.colourRamp));
    d.U32(at + 208, RampRecord(e.widthRamp));
    d.U32(at + 212, RampRecord(e.heightRamp));
    // `curves` holds the offsets of the same tree's curves; a negative index here, as for the
    // material and the texture, is stored as 0.
    d.U32(at + 216, e.curve >= 0 ? curves[static_cast<size_t>(e.curve)] : 0);
    d.U32(at + 220, e.material >= 0 ? m_materials[static_cast<size_t>(e.material)] : 0);
    d.U32(at + 224, e.texture >= 0 ? m_textures[static_cast<size_t>(e.texture)] : 0);
    // The same scheme as a camera's angle: a 1 and the index of an animated float, or a 0 and the
    // rate itself.
    if (e.rateFloat >= 0) {
        d.U32(at + 228, 1);
        d.U32(at + 232, static_cast<uint32_t>(e.rateFloat));
    } else {
        d.F32(at + 232, e.rate);
    }
    return at;
}

template <typename Value>
std::vector<uint8_t> Pairs(std::vector<std::pair<uint32_t, Value>> pairs)
{
    // The list is a copy, so the caller's order is untouched. The sort is by hash alone and not
    // stable, so pairs with equal hashes may come out in either order.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> out;
    // A count, then hash and value of each pair. The value is stored by its bits, so its type must
    // be 4 bytes wide.
    PutBE32(out, static_cast<uint32_t>(pairs.size()));
    for (const auto& [hash, value] : pairs) {
        PutBE32(out, hash);
        PutBE32(out, std::bit_cast<uint32_t>(value));
    }
    return out;
}

} // namespace

AnimatedFloats AnimatedFloats::Of(std::initializer_list<float> floats)
{
    // The values are kept as bit patterns because each slot is a plain word; the mask keeps its
    // default.
    AnimatedFloats f;
    for (float v : floats)
        f.values.push_back(std::bit_cast<uint32_t>(v));
    return f;
}

Attribute Attribute::Positions(const std::vector<std::array<float, 3>>& points)
{
    // Uses the type's defaults for everything but the array; Normals builds on this and changes
    // only what differs.
    Attribute a;
    for (const auto& p : points)
        for (float v : p)
            PutBE32(a.array, std::bit_cast<uint32_t>(v));
    return a;
}

Attribute Attribute::Normals(const std::vector<std::array<float, 3>>& normals)
{
    Attribute a = Positions(normals);
    a.usage = 6;
    a.count = GX_NRM_XYZ;
    return a;
}

Attribute Attribute::Colours(const std::vector<std::array<uint8_t, 4>>& colours)
{
    // 16-bit indices into an array of four bytes a colour.
    Attribute a{10, GX_INDEX16, GX_CLR_RGBA, GX_RGBA8, 0, 4, {}};
    for (const auto& c : colours)
        a.array.insert(a.array.end(), c.begin(), c.end());
    return a;
}

Attribute Attribute::TexCoords(const std::vector<std::array<float, 2>>& coords)
{
    // 16-bit indices into an array of two floats, 8 bytes, a coordinate.
    Attribute a{11, GX_INDEX16, GX_TEX_ST, GX_F32, 0, 8, {}};
    for (const auto& c : coords)
        for (float v : c)
            PutBE32(a.array, std::bit_cast<uint32_t>(v));
    return a;
}

// The value stands directly in the vertex as one byte, so there is no array.
Attribute Attribute::MatrixIndex() { return {0, GX_DIRECT, 0, 0, 0, 1, {}}; }

std::vector<uint8_t> NameFloatPairs(std::vector<std::pair<uint32_t, float>> pairs) { return Pairs(std::move(pairs)); }

std::vector<uint8_t> NameUint32Pairs(std::vector<std::pair<uint32_t, uint32_t>> pairs)
{
    return Pairs(std::move(pairs));
}

std::vector<uint8_t> MaximalCollisionBox(const std::array<float, 16>& obb, const std::array<float, 4>& extents)
{
    // Sixteen floats of the box and four of its extents, 80 bytes.
    std::vector<uint8_t> out;
    for (float v : obb)
        PutBE32(out, std::bit_cast<uint32_t>(v));
    for (float v : extents)
        PutBE32(out, std::bit_cast<uint32_t>(v));
    return out;
}

Images BuildForest(const Forest& forest) { return Writer(forest).Build(); }

ViffPayload BuildForestLibrary(const std::vector<std::pair<std::string, Forest>>& forests,
                               std::vector<uint8_t>* graphics)
{
    ViffPayload p;
    // After the count comes one 16-byte header a forest: name hash, name, image and graphics
    // offset. The headers must be contiguous, so names and images wait for the second loop.
    p.U32(static_cast<uint32_t>(forests.size()));
    std::vector<uint32_t> headers;
    std::vector<Images> images;
    for (const auto& [name, forest] : forests) {
        images.push_back(BuildForest(forest));
        // Offsets of texels were aligned within their own image, so each image must start on a
        // 32-byte boundary here for that to hold.
        while (graphics->size() % kTexelAlignment != 0)
            graphics->push_back(0);
        headers.push_back(p.U32(Hash(name.c_str())));
        p.U32(0); // the name
        p.U32(0); // the image
        // Counts from the start of the caller's vector, including what was already in it.
        p.U32(static_cast<uint32_t>(graphics->size()));
        graphics->insert(graphics->end(), images.back().graphics.begin(), images.back().graphics.end());
    }
    for (size_t i = 0; i < forests.size(); ++i) {
        p.PatchPointer(headers[i] + 4, p.Text(forests[i].first));
        // The payload follows the first chunk's 16-byte header in the file:
        // images at 16 past a multiple of 32 start 32-byte aligned there.
        while (p.Size() % kListAlignment != kListAlignment / 2)
            p.U32(0);
        // Payload offset 48, for example, passes the test above (48 = 32 + 16) and lies at 64 in
        // the file.
        p.PatchPointer(headers[i] + 8, p.Bytes(images[i].data));
    }
    return p;
}

ModelFile BuildModelFile(const std::vector<std::pair<std::string, Forest>>& forests)
{
    ModelFile file;
    ViffFileWriter writer;
    // This must stay the first chunk, as the alignment of the images inside it counts on a single
    // chunk header before it. The call also fills the graphics part of the file.
    writer.AddChunk(ChunkId("FORE"), BuildForestLibrary(forests, &file.vig));
    for (const auto& [name, forest] : forests)
        for (const TrailShape& trail : forest.trails)
            writer.AddChunk(ChunkId("TRAL"), TrailPayload(trail.name, trail.points));
    // Taken after the last chunk has been added, one a trail in the order of the forests.
    file.vif = writer.Bytes();
    return file;
}

} // namespace model
