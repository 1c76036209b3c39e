/*
 * Reads a line-based text description of models and builds the forests it names, with texels of
 * one colour for their textures. ParseModelText hands numbered lines to one Parser, which picks a
 * handler by the first word; the handler fills the forest, tree, mesh or emitter opened last, so a
 * texture, material, branch, curve or tree must be declared before a line refers to it. Vertices,
 * strips and clips are gathered in the parser and become final data only when a later line closes
 * them, or in Finish after the last line. The first error stops the reading with a line number,
 * and what was built by then stays in the caller's forests.
 */
#include "ModelText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "ModelAnimation.h"
#include "foundation/NameOrHash.h"
#include "foundation/VornHash.h"
#include "platform/gx/GX.h"

namespace model {

namespace {

// Diffuse colour: material float ids 16-19; the glow's colour 20-22.
constexpr size_t kDiffuseId = 16;
constexpr size_t kGlowId = 20;
// An emitter whose particles live in its own frame and move with it.
constexpr uint32_t kEmitterLocalSpaceFlag = 4;
// Primitive flags: one colour channel; blended; lit through the light
// group's diffuse lighting map.
constexpr uint32_t kOneChannelFlag = 0x10000;
constexpr uint32_t kTransparentFlag = 0x200000;
constexpr uint32_t kDiffuseMapFlag = 0x8000;
// The bloom pass's colour is the material's glow colour.
constexpr uint32_t kBloomColourFlag = 0x2000;
// The largest half extent or radius of a collision volume, metres.
constexpr float kMaxVolumeSize = 1000.0f;
// The branches a model's body follows, in the order the game looks for
// them; without either it follows the body's own place.
constexpr const char* kBodyBranches[] = {"Collide_Node", "Root"};

// Looks up what earlier lines declared, by name, as an index into the open forest or tree. The
// indices mean nothing outside their owner, so a forest line empties the whole struct and a tree
// line resets the parts that belong to a tree.
struct Named {
    std::map<std::string, int> textures, materials, branches, meshes, curves;
    // Keyed by the material's index in its forest. PrimitiveLine reads them with operator[], so a
    // material that set none of these reads as false.
    std::map<int, bool> transparent, lit, glow; // by material
};

using Vec3 = std::array<float, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Smooth normals: each vertex takes the area-weighted mean of the faces of
// the strips round it. Front faces wind clockwise, and every other triangle
// of a strip turns the other way. A vertex without faces points up.
std::vector<Vec3> VertexNormals(const std::vector<Vec3>& positions,
                                const std::vector<std::vector<std::vector<uint16_t>>>& strips)
{
    // The sums must start at zero, since a vertex that no strip uses keeps the zero vector and is
    // recognised by it below.
    std::vector<Vec3> normals(positions.size(), Vec3{});
    // Sums go by vertex index, not by place: two vertices given at the same position keep separate
    // normals, so the edge between their faces stays hard.
    for (const auto& strip : strips)
        for (size_t k = 0; k + 2 < strip.size(); ++k) {
            // The first index of a strip vertex is its position; the others, if there are some,
            // are not needed here. StripLine has checked the range.
            const uint16_t a = strip[k][0], b = strip[k + 1][0], c = strip[k + 2][0];
            // The cross product is twice as long as the triangle's area, which gives the weighting
            // without extra work, and a triangle that repeats a vertex adds zero. For a = (0,0,0),
            // b = (0,1,0), c = (1,0,0), clockwise as seen from +Z, (c - a) x (b - a) is (0,0,1),
            // towards the viewer.
            const Vec3 n = k % 2 == 0 ? Cross(Sub(positions[c], positions[a]), Sub(positions[b], positions[a]))
                                      : Cross(Sub(positions[b], positions[a]), Sub(positions[c], positions[a]));
            for (uint16_t v : {a, b, c})
                for (size_t i = 0; i < 3; ++i)
                    normals[v][i] += n[i];
        }
    // Faces that cancel out also leave a zero length, and the test keeps that from becoming a
    // division by zero.
    for (Vec3& n : normals) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        n = length > 0.0f ? Vec3{n[0] / length, n[1] / length, n[2] / length} : Vec3{0.0f, 1.0f, 0.0f};
    }
    return normals;
}

// The stage that lights what the stages before it made: the light group's
// diffuse lighting map, sampled by normal through the generator and map
// after the material's textures. The map holds a quarter of the light (a
// full light is 63 of 255), so the stage scales by four.
Pass LightingPass(const Material& material)
{
    Pass pass;
    // With two textures in the material, maps and generators 0 and 1 are theirs and this stage
    // takes number 2.
    pass.texMap = static_cast<uint16_t>(material.textures.size());
    pass.uvSet = static_cast<uint8_t>(material.textures.size());
    pass.materialTexture = 0xFF;
    // A TEV stage gives d + (1 - c) * a + c * b, so this is previous colour times map texel, times
    // four: a texel of 63 keeps 252/255 of the colour. Alpha below goes through unchanged as the d
    // input.
    pass.colour = {GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, 1, GX_TEVPREV};
    pass.alpha = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV};
    return pass;
}

Branch MakeBranch(const std::string& name, int parent)
{
    Branch b;
    b.name = name;
    b.parent = parent;
    return b;
}

// Holds the state between lines. Handlers work on the back of the forest, tree and emitter lists,
// and a handler that fails has put its reason in m_error through Fail; after a failure the parser
// is not used further.
class Parser {
public:
    Parser(std::vector<std::pair<std::string, Forest>>& forests, std::string& error)
        : m_forests(forests), m_error(error)
    {
    }

    bool Line(int number, const std::string& line);
    bool Finish();

private:
    bool m_nonFinite = false; // the line held a NaN or an infinity
    bool Fail(const std::string& what)
    {
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }
    // Takes one whole word, so "1.5x" is refused rather than read as 1.5. The word is consumed
    // even when it is no number. strtof accepts "nan" and "inf" and turns an overflow such as 1e99
    // into infinity, hence the finite check.
    bool Number(float& v)
    {
        std::string word;
        if (!(m_words >> word))
            return false;
        char* end = nullptr;
        v = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0')
            return false;
        // The game refuses what is not a finite number; so does the line.
        m_nonFinite = m_nonFinite || !std::isfinite(v);
        return std::isfinite(v);
    }
    // The range is tested before the cast to int, which would be undefined for a float too large
    // for an int. 12 passes, 12.5 and 256 do not.
    bool Byte(uint8_t& v)
    {
        float f = 0;
        if (!Number(f) || f < 0 || f > 255 || f != static_cast<float>(static_cast<int>(f)))
            return false;
        v = static_cast<uint8_t>(f);
        return true;
    }
    Forest* CurrentForest() { return m_forests.empty() ? nullptr : &m_forests.back().second; }
    // The last tree of the last forest. After a forest line there is none until the next tree
    // line, so handlers must test for null.
    Tree* CurrentTree()
    {
        Forest* f = CurrentForest();
        return f == nullptr || f->trees.empty() ? nullptr : &f->trees.back();
    }

    bool ForestLine();
    bool TextureLine();
    bool MaterialLine();
    bool TreeLine();
    bool BranchLine();
    bool LevelLine();
    // The optional "at X Y Z", "scale X Y Z", "facing MODE" and "lod" of a
    // tree's root or a branch.
    bool Placement(Branch& b);
    bool CameraLine();
    bool GroupLine();
    bool BlindLine();
    bool FloatLine();
    bool MeshLine();
    bool PrimitiveLine();
    bool VertexLine();
    bool StripLine();
    bool LightLine();
    bool EmitterLine();
    bool EmitterSetting(Emitter& e, const std::string& word);
    bool FieldLine();
    bool RampLine();
    bool CurveLine();
    bool TrailLine();
    bool CollisionLine();
    bool Numbers(float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!Number(values[i]))
                return false;
        return true;
    }
    // The emitter that field and ramp lines add to: the last one of the open tree, so those lines
    // have to follow their emitter before another tree starts.
    Emitter* CurrentEmitter()
    {
        Tree* t = CurrentTree();
        return t == nullptr || t->emitters.empty() ? nullptr : &t->emitters.back();
    }
    bool ClipLine();
    bool KeyLine();
    bool FinishPrimitive();
    // Whether the material samples a texture marked as an environment map.
    bool SamplesEnvironment(int material);
    // Checks the levels of detail of the tree being read and encodes its
    // clips.
    bool FinishTree();
    bool CheckLevels(const Tree& t);
    // The box round the tree's collision volumes that bounds its bodies,
    // replacing any the tree had.
    bool BoundVolumes(Tree& t);

    std::vector<std::pair<std::string, Forest>>& m_forests;
    std::string& m_error;
    std::istringstream m_words;
    int m_line = 0;
    Named m_names;
    // Index of the mesh that primitive lines add to, in the open tree's meshes; -1 until the tree
    // has a mesh line.
    int m_mesh = -1;
    // Points into a mesh's primitive vector, which would dangle if that vector or one around it
    // grew. It holds because Line calls FinishPrimitive, which clears it, before any keyword
    // except vertex and strip.
    Primitive* m_primitive = nullptr;
    // The vertices of the open primitive. Strip indices count from the start of this list, so it
    // is emptied for each primitive, together with m_coords, which is either empty or just as
    // long.
    std::vector<std::array<float, 3>> m_positions;
    std::vector<std::array<float, 2>> m_coords;
    // The clips of the open tree, kept until FinishTree because encoding needs the tree's final
    // number of branches and floats.
    std::vector<Clip> m_clips;
};

// Where the line's comment starts: at a '#' that is not a name given by its
// hash ('#' and eight hexadecimal digits, a word of its own).
size_t CommentStart(const std::string& line)
{
    // "#1A2B3C4D" standing alone is a name and the search goes on behind it; "# note", "a#b" and
    // "#12345678," start a comment. A comment written as one word of eight hexadecimal digits is
    // therefore taken for a name.
    for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
        const size_t end = line.find_first_of(" \t", at);
        const size_t length = (end == std::string::npos ? line.size() : end) - at;
        const bool startsWord = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
        if (!startsWord || length != 9 ||
            line.find_first_not_of("0123456789abcdefABCDEF", at + 1) < at + length)
            return at;
    }
    return std::string::npos;
}

// Handles one line. Blank and comment-only lines return early and so may stand between the
// vertices of a primitive without ending it.
bool Parser::Line(int number, const std::string& line)
{
    m_line = number;
    m_words = std::istringstream(line.substr(0, CommentStart(line)));
    std::string keyword;
    if (!(m_words >> keyword))
        return true;
    // Only vertex and strip lines continue a primitive. Closing it here, before the handler runs,
    // lets the handler grow the vectors that m_primitive points into, and an error in the
    // primitive is reported with the number of the line that closed it.
    if (keyword != "vertex" && keyword != "strip" && !FinishPrimitive())
        return false;
    bool ok = false;
    if (keyword == "forest")
        ok = ForestLine();
    else if (keyword == "texture")
        ok = TextureLine();
    else if (keyword == "material")
        ok = MaterialLine();
    else if (keyword == "tree")
        ok = TreeLine();
    else if (keyword == "branch")
        ok = BranchLine();
    else if (keyword == "level")
        ok = LevelLine();
    else if (keyword == "mesh")
        ok = MeshLine();
    else if (keyword == "primitive")
        ok = PrimitiveLine();
    else if (keyword == "vertex")
        ok = VertexLine();
    else if (keyword == "strip")
        ok = StripLine();
    else if (keyword == "light")
        ok = LightLine();
    else if (keyword == "emitter")
        ok = EmitterLine();
    else if (keyword == "field")
        ok = FieldLine();
    else if (keyword == "ramp")
        ok = RampLine();
    else if (keyword == "curve")
        ok = CurveLine();
    else if (keyword == "clip")
        ok = ClipLine();
    else if (keyword == "key")
        ok = KeyLine();
    else if (keyword == "camera")
        ok = CameraLine();
    else if (keyword == "group")
        ok = GroupLine();
    else if (keyword == "blind")
        ok = BlindLine();
    else if (keyword == "trail")
        ok = TrailLine();
    else if (keyword == "float")
        ok = FloatLine();
    else if (keyword == "collision")
        ok = CollisionLine();
    else
        return Fail("unknown keyword \"" + keyword + "\"");
    // Tested even when the handler succeeded, because some handlers take a failed Number as the
    // end of an optional list: "vertex 0 0 0 nan" would otherwise pass as a vertex without a
    // texture coordinate. It also replaces the handler's more general message.
    if (m_nonFinite) {
        m_nonFinite = false;
        return Fail("a number that is not finite");
    }
    // Words the handler left unread are an error, so a surplus value does not go unnoticed.
    std::string rest;
    if (ok && m_words >> rest)
        return Fail("unexpected \"" + rest + "\"");
    return ok;
}

// Opens a forest. The tree before it must be finished first, while it is still the current one.
bool Parser::ForestLine()
{
    std::string name;
    if (!FinishTree())
        return false;
    if (!(m_words >> name))
        return Fail("forest needs a name");
    m_forests.push_back({name, Forest{}});
    // Texture and material indices start again from 0 in the new forest; a leftover name, or a
    // leftover lit or glow mark, would attach to the wrong entry.
    m_names = {};
    m_mesh = -1;
    return true;
}

// Adds a resource, which holds the texels and their format, and a texture, which points to the
// resource and carries the wrap modes. The one solid colour fills the whole image.
bool Parser::TextureLine()
{
    Forest* f = CurrentForest();
    std::string name, format;
    float width = 0, height = 0;
    uint8_t rgba[4] = {};
    if (f == nullptr)
        return Fail("texture outside a forest");
    if (!(m_words >> name >> format) || !Number(width) || !Number(height) || !Byte(rgba[0]) || !Byte(rgba[1]) ||
        !Byte(rgba[2]) || !Byte(rgba[3]))
        return Fail("texture needs a name, a format, a size and a colour");
    const std::map<std::string, uint32_t> formats = {
        {"RGBA8", GX_TF_RGBA8}, {"RGB565", GX_TF_RGB565}, {"I8", GX_TF_I8}};
    if (formats.count(format) == 0)
        return Fail("texture format \"" + format + "\" is not RGBA8, RGB565 or I8");
    if (width < 1 || width > 1024 || height < 1 || height > 1024)
        return Fail("texture size outside 1 to 1024");
    TextureResource r;
    r.name = name;
    r.format = formats.at(format);
    r.width = static_cast<uint16_t>(width);
    r.height = static_cast<uint16_t>(height);
    r.texels = SolidTexels(r.format, r.width, r.height, rgba);
    std::string word, wrap;
    // The settings after the colour come in any order and may repeat; the last wrap counts, and it
    // sets both directions.
    while (m_words >> word) {
        const std::map<std::string, uint32_t> wraps = {
            {"clamp", GX_CLAMP}, {"repeat", GX_REPEAT}, {"mirror", GX_MIRROR}};
        if (word == "cubemap") {
            r.cubemap = true;
            continue;
        }
        if (word != "wrap" || !(m_words >> wrap) || wraps.count(wrap) == 0)
            return Fail("wrap is clamp, repeat or mirror");
        r.wrapS = r.wrapT = wraps.at(wrap);
    }
    Texture t;
    // The indices are the sizes before the push, so the third texture gets index 2. These lines
    // must stay ahead of the matching push_back calls.
    t.resource = static_cast<int>(f->resources.size());
    t.addressU = r.wrapS;
    t.addressV = r.wrapT;
    f->resources.push_back(r);
    // A second texture of the same name takes over the name from here on; materials read earlier
    // keep the index they stored.
    m_names.textures[name] = static_cast<int>(f->textures.size());
    f->forestTextures.push_back(static_cast<int>(f->textures.size()));
    f->textures.push_back(t);
    return true;
}

// Builds a material from its settings in any order. Blending, lighting and glow are partly a
// matter of the primitive's flags, so they are also noted in m_names under the index this material
// is about to get, for PrimitiveLine to read.
bool Parser::MaterialLine()
{
    Forest* f = CurrentForest();
    Material m;
    if (f == nullptr || !(m_words >> m.name))
        return Fail("material needs a forest and a name");
    // The float table starts as zeros with the diffuse colour at 1, so a material without a colour
    // setting is opaque white.
    std::vector<float> floats(24, 0.0f);
    for (size_t i = 0; i < 4; ++i)
        floats[kDiffuseId + i] = 1.0f;
    std::string word;
    int alphaFloat = -1;
    while (m_words >> word) {
        std::string value;
        if (word == "texture") {
            if (!(m_words >> value) || m_names.textures.count(value) == 0)
                return Fail("no texture \"" + value + "\"");
            m.textures.push_back(m_names.textures.at(value));
        } else if (word == "blend") {
            // Opaque and alpha share a fill type; what tells them apart is the transparent mark,
            // which becomes a flag on the primitive.
            const std::map<std::string, uint32_t> fills = {
                {"opaque", 0}, {"alpha", 0}, {"additive", 4}, {"multiply", 3}};
            if (!(m_words >> value) || fills.count(value) == 0)
                return Fail("blend is opaque, alpha, additive or multiply");
            m.fillType = fills.at(value);
            // Assigned for every blend value, not just alpha, so that a later "blend opaque" on
            // the line takes back an earlier "blend alpha".
            m_names.transparent[static_cast<int>(f->materials.size())] = value == "alpha";
        } else if (word == "cull") {
            if (!(m_words >> value) || (value != "back" && value != "none"))
                return Fail("cull is back or none");
            m.backFaceCull = value == "none" ? 2 : 0;
        } else if (word == "colour") {
            uint8_t c[4];
            if (!Byte(c[0]) || !Byte(c[1]) || !Byte(c[2]) || !Byte(c[3]))
                return Fail("colour needs four values 0-255");
            for (size_t i = 0; i < 4; ++i)
                floats[kDiffuseId + i] = c[i] / 255.0f;
        } else if (word == "alpha") {
            uint8_t index = 0;
            if (!Byte(index))
                return Fail("alpha needs the index of an animated float, 0-255");
            alphaFloat = index;
        } else if (word == "lit") {
            m_names.lit[static_cast<int>(f->materials.size())] = true;
        } else if (word == "glow") {
            uint8_t c[3];
            if (!Byte(c[0]) || !Byte(c[1]) || !Byte(c[2]))
                return Fail("glow needs three values 0-255");
            for (size_t i = 0; i < 3; ++i)
                floats[kGlowId + i] = c[i] / 255.0f;
            m_names.glow[static_cast<int>(f->materials.size())] = true;
        } else {
            return Fail("unknown material setting \"" + word + "\"");
        }
    }
    // The values are kept as raw 32-bit words because a word can hold either the bits of a float
    // or, where the mask has its bit set, an index.
    for (float v : floats)
        m.floats.values.push_back(std::bit_cast<uint32_t>(v));
    // Applied after the whole line is read, so "alpha" wins over the fourth value of "colour"
    // whichever comes first. With alpha 2, bit 19 of the mask is set and word 19 holds the integer
    // 2 instead of float bits.
    if (alphaFloat >= 0) {
        // The diffuse alpha comes from the drawing instance's float.
        m.floats.mask |= 1u << (kDiffuseId + 3);
        m.floats.values[kDiffuseId + 3] = static_cast<uint32_t>(alphaFloat);
    }
    m_names.materials[m.name] = static_cast<int>(f->materials.size());
    f->materials.push_back(m);
    return true;
}

// Opens a tree whose root is branch 0, carries the tree's name and has parent -1. Later lines can
// use that name as a branch like any other.
bool Parser::TreeLine()
{
    Forest* f = CurrentForest();
    std::string name;
    // The previous tree has to be checked and its clips encoded before the new one becomes the
    // current tree.
    if (!FinishTree())
        return false;
    if (f == nullptr || !(m_words >> name))
        return Fail("tree needs a forest and a name");
    Tree t;
    t.branches.push_back(MakeBranch(name, -1));
    if (!Placement(t.branches[0]))
        return false;
    f->trees.push_back(t);
    // Branch, curve and mesh indices belong to one tree, so the lookup restarts with just the
    // root.
    m_names.branches = {{name, 0}};
    m_names.meshes.clear();
    m_names.curves.clear();
    m_mesh = -1;
    return true;
}

// Adds a branch below one that exists already. Parents therefore come before their children in the
// tree's list, and BoundVolumes depends on that order.
bool Parser::BranchLine()
{
    Tree* t = CurrentTree();
    std::string name, parent, word;
    if (t == nullptr || !(m_words >> name >> parent))
        return Fail("branch needs a tree, a name and a parent");
    if (m_names.branches.count(parent) == 0)
        return Fail("no branch \"" + parent + "\"");
    // Names must be unique within a tree because the other lines refer to a branch by name alone.
    if (m_names.branches.count(name) != 0)
        return Fail("branch \"" + name + "\" twice");
    Branch b = MakeBranch(name, m_names.branches.at(parent));
    if (!Placement(b))
        return false;
    m_names.branches[name] = static_cast<int>(t->branches.size());
    t->branches.push_back(b);
    return true;
}

// Adds a level to a branch marked lod. The child branch is optional; a mesh line for the lod
// branch that follows this one gives the level a mesh.
bool Parser::LevelLine()
{
    Tree* t = CurrentTree();
    std::string name, child;
    float distance = 0;
    if (t == nullptr || !(m_words >> name) || m_names.branches.count(name) == 0 ||
        !t->branches[static_cast<size_t>(m_names.branches.at(name))].lod)
        return Fail("level needs a level-of-detail branch of the tree (one marked lod)");
    const int lod = m_names.branches.at(name);
    std::vector<LodLevel>& levels = t->branches[static_cast<size_t>(lod)].levels;
    if (!Number(distance) || distance <= 0)
        return Fail("a level needs the distance it is drawn to, above 0");
    // Distances must rise strictly: after levels to 10 and 30, one to 30 or 20 is refused.
    if (!levels.empty() && distance <= levels.back().distance)
        return Fail("a level's distance must be beyond the level before's");
    LodLevel level;
    level.distance = distance;
    if (m_words >> child) {
        // Only a direct child will do, not a branch further down, and it must have been declared
        // before this line.
        const auto it = m_names.branches.find(child);
        if (it == m_names.branches.end() || t->branches[static_cast<size_t>(it->second)].parent != lod)
            return Fail("a level's branch is a branch below \"" + name + "\"");
        if (std::any_of(levels.begin(), levels.end(), [&](const LodLevel& l) { return l.childBranch == it->second; }))
            return Fail("branch \"" + child + "\" is a level of \"" + name + "\" already");
        level.childBranch = it->second;
    }
    levels.push_back(level);
    return true;
}

// Reads to the end of the line, so the settings come in any order and a repeated one overrides the
// earlier. On failure the branch is left half filled, and the callers drop it.
bool Parser::Placement(Branch& b)
{
    const std::map<std::string, uint16_t> facings = {{"camera", 1}, {"x", 2}, {"y", 3}};
    std::string word;
    while (m_words >> word) {
        if (word == "lod") {
            b.lod = true;
            continue;
        }
        if (word == "facing") {
            if (!(m_words >> word) || facings.count(word) == 0)
                return Fail("a branch faces the camera with facing camera, x or y");
            b.facing = facings.at(word);
            continue;
        }
        std::array<float, 3>* target = word == "at" ? &b.translation : (word == "scale" ? &b.scale : nullptr);
        if (target == nullptr || !Number((*target)[0]) || !Number((*target)[1]) || !Number((*target)[2]))
            return Fail("a branch is placed with at X Y Z and scale X Y Z");
    }
    return true;
}

bool Parser::CameraLine()
{
    Tree* t = CurrentTree();
    std::string branch, word;
    if (t == nullptr || !(m_words >> branch) || m_names.branches.count(branch) == 0)
        return Fail("camera needs a branch of the tree");
    Camera c;
    c.branch = m_names.branches.at(branch);
    // The field of view may be left out, in which case the Camera default stays. Both ends of the
    // range, 0 and 180, are refused.
    if (m_words >> word && (word != "fov" || !Number(c.fov) || c.fov <= 0 || c.fov >= 180))
        return Fail("a camera's field of view is fov DEGREES, above 0 and below 180");
    t->cameras.push_back(c);
    return true;
}

// Adds a named float as two parts: the value in the tree's list, and a pair of the name's hash and
// the value's index.
bool Parser::FloatLine()
{
    Tree* t = CurrentTree();
    std::string name;
    float value = 0;
    if (t == nullptr || !(m_words >> name) || !Number(value))
        return Fail("float needs a tree, a name and a value");
    const uint32_t hash = Hash(name.c_str());
    // Names are compared by hash, as that is what is stored; two names with one hash could not be
    // told apart later.
    if (std::any_of(t->properties.begin(), t->properties.end(), [hash](const auto& p) { return p.first == hash; }))
        return Fail("the tree has a float \"" + name + "\" already");
    t->properties.emplace_back(hash, static_cast<int32_t>(t->floats.size()));
    t->floats.push_back(value);
    return true;
}

// Attaches a table of named numbers to a branch. A branch can hold one table of each kind, so all
// its floats, or all its unsigned integers, go on a single line.
bool Parser::BlindLine()
{
    Tree* t = CurrentTree();
    std::string branch, kind;
    if (t == nullptr || !(m_words >> branch >> kind) || m_names.branches.count(branch) == 0)
        return Fail("blind needs a branch of the tree and a kind");
    if (kind != "float" && kind != "uint")
        return Fail("blind kind is float or uint");
    const uint32_t type = kind == "float" ? 0xD9A5B2BBu : 0x7796EBEAu;
    BlindData& blind = t->branches[static_cast<size_t>(m_names.branches.at(branch))].blind;
    if (std::any_of(blind.begin(), blind.end(), [type](const BlindElement& e) { return e.type == type; }))
        return Fail("branch \"" + branch + "\" has a " + kind + " table already");
    std::vector<std::pair<uint32_t, float>> floats;
    std::vector<std::pair<uint32_t, uint32_t>> uints;
    std::string name;
    while (m_words >> name) {
        if (kind == "float") {
            float value = 0;
            if (!Number(value))
                return Fail("blind value \"" + name + "\" needs a number");
            floats.emplace_back(Hash(name.c_str()), value);
            continue;
        }
        std::string word;
        char* end = nullptr;
        // If no word follows the name, end stays null, and the test below reports the missing
        // value. Base 0 accepts decimal, 0x hexadecimal and, after a leading 0, octal: 010 is 8.
        const unsigned long long value = (m_words >> word) ? std::strtoull(word.c_str(), &end, 0) : 0;
        // The minus sign is refused explicitly because strtoull accepts it and negates modulo
        // 2^64, so that -18446744073709551615 would come out as 1.
        if (end == nullptr || end == word.c_str() || *end != '\0' || word[0] == '-' || value > 0xFFFFFFFFull)
            return Fail("blind value \"" + name + "\" needs an unsigned integer");
        uints.emplace_back(Hash(name.c_str()), static_cast<uint32_t>(value));
    }
    if (floats.empty() && uints.empty())
        return Fail("blind needs at least one name and value");
    blind.push_back({Hash(branch.c_str()), type, kind == "float" ? NameFloatPairs(floats) : NameUint32Pairs(uints)});
    return true;
}

// Groups trees by name. It runs FinishTree first, which uses up the open clips: a key line after a
// group needs a new clip line, and the open tree's lod branches must have their levels by now.
bool Parser::GroupLine()
{
    Forest* f = CurrentForest();
    Group g;
    if (f == nullptr || !FinishTree() || !(m_words >> g.name))
        return Fail("group needs a forest and a name");
    std::string tree;
    while (m_words >> tree) {
        // A tree goes by the name of its root branch, and only trees read before this line in the
        // same forest are found.
        const bool known = std::any_of(f->trees.begin(), f->trees.end(),
                                       [&](const Tree& t) { return t.branches[0].name == tree; });
        if (!known)
            return Fail("no tree \"" + tree + "\"");
        g.trees.push_back(tree);
    }
    if (g.trees.empty())
        return Fail("group needs its trees");
    f->groups.push_back(g);
    return true;
}

// Opens a mesh on a branch, or on the last level so far of a lod branch. To give levels to 10 and
// to 30 a mesh each, each mesh line must directly follow its level: with both levels first, the
// mesh goes to the one to 30.
bool Parser::MeshLine()
{
    Tree* t = CurrentTree();
    std::string branch;
    if (t == nullptr || !(m_words >> branch) || m_names.branches.count(branch) == 0)
        return Fail("mesh needs a branch of the tree");
    Branch& b = t->branches[static_cast<size_t>(m_names.branches.at(branch))];
    if (b.lod && b.levels.empty())
        return Fail("a lod branch's mesh belongs to its last level: \"" + branch + "\" has none yet");
    // A level-of-detail branch's mesh is its last level's, drawn at its place.
    int& owner = b.lod ? b.levels.back().mesh : b.mesh;
    // A branch or level holds one mesh; more geometry with another material goes into further
    // primitives of that mesh.
    if (owner >= 0)
        return Fail((b.lod ? "the last level of \"" : "branch \"") + branch + "\" has a mesh already");
    owner = static_cast<int>(t->meshes.size());
    m_mesh = owner;
    Mesh mesh;
    mesh.name = branch;
    t->meshes.push_back(mesh);
    return true;
}

// Starts a primitive in the open mesh. Its vertices and strips follow on their own lines, and
// FinishPrimitive completes it.
bool Parser::PrimitiveLine()
{
    Tree* t = CurrentTree();
    std::string material;
    if (t == nullptr || m_mesh < 0)
        return Fail("primitive outside a mesh");
    if (!(m_words >> material) || m_names.materials.count(material) == 0)
        return Fail("no material \"" + material + "\"");
    Primitive p;
    p.material = m_names.materials.at(material);
    // A material with "blend alpha" and "lit" gives 0x10000 | 0x200000 | 0x8000 = 0x218000; glow
    // below adds 0x2000 to make 0x21A000.
    p.flags = kOneChannelFlag | (m_names.transparent[p.material] ? kTransparentFlag : 0) |
              (m_names.lit[p.material] ? kDiffuseMapFlag : 0);
    if (m_names.glow[p.material]) {
        // Drawn again into the bloom pass in the glow's colour, untextured:
        // the stage passes the channel's colour and alpha on.
        p.flags |= kBloomColourFlag;
        p.bloomList = true;
        Pass glow;
        glow.texMap = 0xFF;
        glow.uvSet = 0xFF;
        glow.materialTexture = 0xFF;
        glow.colour = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV};
        glow.alpha = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, GX_TEVPREV};
        p.bloomPasses.push_back(glow);
    }
    Mesh& mesh = t->meshes[static_cast<size_t>(m_mesh)];
    mesh.primitives.push_back(p);
    // Take the pointer after the push, since the push may move the vector's elements.
    m_primitive = &mesh.primitives.back();
    m_positions.clear();
    m_coords.clear();
    return true;
}

// Adds a vertex to the open primitive, with an optional texture coordinate.
bool Parser::VertexLine()
{
    std::array<float, 3> p{};
    if (m_primitive == nullptr)
        return Fail("vertex outside a primitive");
    if (!Number(p[0]) || !Number(p[1]) || !Number(p[2]))
        return Fail("vertex needs X Y Z");
    std::array<float, 2> st{};
    // A fourth number decides that the vertex is textured; then a fifth is required.
    const bool textured = Number(st[0]);
    if (textured && !Number(st[1]))
        return Fail("a vertex's texture coordinate needs S and T");
    // The first vertex sets the rule for the others. The two lists must stay equally long because
    // a strip uses one index for both.
    if (!m_positions.empty() && textured != !m_coords.empty())
        return Fail("every vertex of a primitive has a texture coordinate, or none does");
    // Checked before the push, so a primitive holds at most 65535 vertices with indices 0 to
    // 65534.
    if (m_positions.size() == 0xFFFF)
        return Fail("more vertices than 16-bit indices name");
    m_positions.push_back(p);
    if (textured)
        m_coords.push_back(st);
    return true;
}

// Adds a triangle strip of indices counted from 0 within the primitive. It can only name vertices
// from lines above it.
bool Parser::StripLine()
{
    if (m_primitive == nullptr)
        return Fail("strip outside a primitive");
    std::vector<std::vector<uint16_t>> strip;
    float index = 0;
    while (Number(index)) {
        if (index < 0 || index >= static_cast<float>(m_positions.size()) ||
            index != static_cast<float>(static_cast<int>(index)))
            return Fail("strip names a vertex the primitive lacks");
        const auto i = static_cast<uint16_t>(index);
        // One entry for each attribute the vertex has: vertex 5 becomes {5} without texture
        // coordinates and {5, 5} with them. Since an index was accepted, at least one vertex
        // exists and m_coords already tells which form applies.
        strip.push_back(m_coords.empty() ? std::vector<uint16_t>{i} : std::vector<uint16_t>{i, i});
    }
    if (strip.size() < 3)
        return Fail("a strip needs three vertices or more");
    m_primitive->strips.push_back(strip);
    return true;
}

// Follows the material to its textures and from each texture to its resource, where TextureLine
// put the cubemap mark.
bool Parser::SamplesEnvironment(int material)
{
    const Forest* f = CurrentForest();
    if (f == nullptr || material < 0)
        return false;
    for (int texture : f->materials[static_cast<size_t>(material)].textures)
        if (f->resources[static_cast<size_t>(f->textures[static_cast<size_t>(texture)].resource)].cubemap)
            return true;
    return false;
}

// The collected vertices become the primitive's arrays.
bool Parser::FinishPrimitive()
{
    if (m_primitive == nullptr)
        return true;
    Primitive& p = *m_primitive;
    // Cleared first, so that no path out of here leaves a pointer to a finished primitive.
    m_primitive = nullptr;
    // Besides refusing an empty primitive, this guarantees a vertex below: a strip is accepted
    // only with three valid indices, so m_positions[0] exists.
    if (p.strips.empty())
        return Fail("primitive without strips");
    // The arrays are added in the order positions, normals, texture coordinates, and the indices
    // in each strip vertex must stand in the same order.
    p.attributes.push_back(Attribute::Positions(m_positions));
    const bool environment = SamplesEnvironment(p.material);
    const bool lit = (p.flags & kDiffuseMapFlag) != 0;
    if (environment || lit) {
        // The environment and lighting maps are looked up by normal: each
        // strip vertex names its normal by its position's index.
        p.attributes.push_back(Attribute::Normals(VertexNormals(m_positions, p.strips)));
        // The normal's index goes in second place, before the texture coordinate's: {5, 5} becomes
        // {5, 5, 5} and {5} becomes {5, 5}.
        for (auto& strip : p.strips)
            for (auto& vertex : strip)
                vertex.insert(vertex.begin() + 1, vertex.front());
    }
    // With no coordinates but an environment map, neither branch runs and the first pass stays as
    // the Primitive set it up, since that map needs no coordinates from the text.
    if (!m_coords.empty()) {
        p.attributes.push_back(Attribute::TexCoords(m_coords));
    } else if (!environment) {
        // Untextured: the stage passes the rasterised colour on.
        p.passes[0].texMap = 0xFF;
        p.passes[0].uvSet = 0xFF;
        p.passes[0].materialTexture = 0xFF;
        p.passes[0].colour = {GX_CC_ZERO, GX_CC_ZERO,    GX_CC_ZERO, GX_CC_RASC, GX_TEV_ADD,
                              GX_TB_ZERO, GX_CS_SCALE_1, 1,          GX_TEVPREV};
        p.passes[0].alpha = {GX_CA_ZERO, GX_CA_ZERO,    GX_CA_ZERO, GX_CA_RASA, GX_TEV_ADD,
                             GX_TB_ZERO, GX_CS_SCALE_1, 1,          GX_TEVPREV};
    }
    // Added last because the stage multiplies the result of the one before it. The current forest
    // is still the primitive's own, as closing happens before a forest line is handled.
    if (lit)
        p.passes.push_back(LightingPass(CurrentForest()->materials[static_cast<size_t>(p.material)]));
    // The box round every vertex, axis-aligned in the branch's frame, and a
    // sphere round it centred on its middle.
    std::array<float, 3> low = m_positions[0], high = m_positions[0];
    for (const auto& v : m_positions)
        for (size_t i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], v[i]);
            high[i] = std::max(high[i], v[i]);
        }
    float radius = 0;
    // For vertices between (0,0,0) and (2,4,4) the middle is (1,2,2), the half extents are
    // (1,2,2), and the radius is the square root of 1 + 4 + 4, which is 3. The sphere thus reaches
    // the corners of the box. Elements 12 to 14 of the matrix are its translation.
    for (size_t i = 0; i < 3; ++i) {
        p.cullSphere[i] = (low[i] + high[i]) / 2;
        p.obb[12 + i] = p.cullSphere[i];
        p.extents[i] = (high[i] - low[i]) / 2;
        radius += (high[i] - low[i]) * (high[i] - low[i]) / 4;
    }
    p.cullSphere[3] = std::sqrt(radius);
    return true;
}

// Adds a light to a branch. Unlike the byte colours of other lines, R, G and B are plain numbers
// without a range.
bool Parser::LightLine()
{
    Tree* t = CurrentTree();
    std::string branch, type;
    float rgb[3] = {}, intensity = 0;
    if (t == nullptr || !(m_words >> branch >> type) || m_names.branches.count(branch) == 0)
        return Fail("light needs a branch of the tree and a type");
    const std::map<std::string, uint32_t> types = {{"point", 1}, {"spot", 2}, {"directional", 3}, {"ambient", 4}};
    if (types.count(type) == 0)
        return Fail("light type is point, spot, directional or ambient");
    if (!Number(rgb[0]) || !Number(rgb[1]) || !Number(rgb[2]) || !Number(intensity))
        return Fail("light needs a colour R G B and an intensity");
    Light l;
    l.type = types.at(type);
    l.branch = static_cast<uint32_t>(m_names.branches.at(branch));
    // Intensity is stored ahead of the colour although the line gives it last.
    l.floats = AnimatedFloats::Of({intensity, rgb[0], rgb[1], rgb[2]});
    t->lights.push_back(l);
    return true;
}

// Adds an emitter to a branch. It is built in a local and joins the tree only when its settings
// have been read without error.
bool Parser::EmitterLine()
{
    Tree* t = CurrentTree();
    std::string branch, type, material;
    if (t == nullptr || !(m_words >> branch >> type >> material) || m_names.branches.count(branch) == 0)
        return Fail("emitter needs a branch of the tree, a type and a material");
    const std::map<std::string, int32_t> types = {{"directional", 0}, {"omni", 1}, {"curve", 3}, {"volume", 4}};
    if (types.count(type) == 0)
        return Fail("emitter type is directional, omni, curve or volume");
    if (m_names.materials.count(material) == 0)
        return Fail("no material \"" + material + "\"");
    Emitter e;
    e.branch = static_cast<uint32_t>(m_names.branches.at(branch));
    e.type = types.at(type);
    e.material = m_names.materials.at(material);
    std::string word;
    while (m_words >> word)
        if (!EmitterSetting(e, word))
            return false;
    // Checked after the loop, because the curve setting may stand anywhere among the others.
    if (e.type == 3 && e.curve < 0)
        return Fail("a curve emitter needs a curve");
    t->emitters.push_back(e);
    return true;
}

// Reads one setting and its values into the emitter. When a word matches but its values do not,
// the remaining tests fail too, and control ends at the message on the last line, which also
// serves unknown words.
bool Parser::EmitterSetting(Emitter& e, const std::string& word)
{
    float v[4] = {};
    std::string name;
    if (word == "streak") {
        e.faceVelocity = 1;
        return true;
    }
    if (word == "local") {
        e.flags |= kEmitterLocalSpaceFlag;
        return true;
    }
    if (word == "rate" && Number(e.rate))
        return true;
    if (word == "life" && Number(e.life) && Number(e.lifeMax))
        return true;
    if (word == "speed" && Number(e.speed) && Number(e.speedMax))
        return true;
    if (word == "size" && Number(e.width) && Number(e.height))
        return true;
    if (word == "spread" && Number(e.spread))
        return true;
    if (word == "spin" && Number(e.rotateSpeed))
        return true;
    if (word == "scale" && Number(e.randomScale))
        return true;
    // The range is tested before the cast, which keeps the count positive and the conversion
    // defined.
    if (word == "max" && Number(v[0]) && v[0] >= 1 && v[0] <= 10000) {
        e.maxCount = static_cast<int32_t>(v[0]);
        return true;
    }
    if (word == "layer" && Number(v[0]) && v[0] >= 0 && v[0] <= 255) {
        e.layer = static_cast<int32_t>(v[0]);
        return true;
    }
    if (word == "direction" && Numbers(v, 3)) {
        e.direction = {v[0], v[1], v[2], 0.0f};
        return true;
    }
    if (word == "colour") {
        uint8_t c[4];
        if (!Byte(c[0]) || !Byte(c[1]) || !Byte(c[2]) || !Byte(c[3]))
            return Fail("colour needs four values 0-255");
        // Red goes in the highest byte and alpha in the lowest: 255 128 0 255 packs to 0xFF8000FF.
        e.colour = uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3];
        return true;
    }
    if (word == "texture" && m_words >> name) {
        if (m_names.textures.count(name) == 0)
            return Fail("no texture \"" + name + "\"");
        e.texture = m_names.textures.at(name);
        return true;
    }
    // The curve must come from a curve line earlier in the same tree, as the lookup is emptied for
    // each tree.
    if (word == "curve" && m_words >> name) {
        if (m_names.curves.count(name) == 0)
            return Fail("no curve \"" + name + "\"");
        e.curve = m_names.curves.at(name);
        return true;
    }
    if (word == "shape" && m_words >> name) {
        const std::map<std::string, int32_t> shapes = {{"cube", 0}, {"ball", 1}, {"cylinder", 2}};
        if (shapes.count(name) == 0)
            return Fail("shape is cube, ball or cylinder");
        e.volumeShape = shapes.at(name);
        return true;
    }
    return Fail("emitter setting \"" + word + "\" needs its values");
}

// Adds a force field to the last emitter. The magnitude follows the type directly, and what else
// is read depends on the type: a direction for uniform, a branch for radial, nothing for drag.
bool Parser::FieldLine()
{
    Emitter* e = CurrentEmitter();
    std::string type;
    Field f;
    if (e == nullptr || !(m_words >> type) || !Number(f.magnitude))
        return Fail("field needs an emitter, a type and a magnitude");
    if (type == "uniform") {
        float d[3];
        if (!Numbers(d, 3))
            return Fail("a uniform field needs a direction X Y Z");
        f.type = 1;
        f.direction = {d[0], d[1], d[2], 0.0f};
    } else if (type == "drag") {
        f.type = 3;
    } else if (type == "radial") {
        std::string branch;
        if (!(m_words >> branch) || m_names.branches.count(branch) == 0)
            return Fail("a radial field needs a branch of the tree");
        f.type = 5;
        f.branch = static_cast<uint32_t>(m_names.branches.at(branch));
    } else {
        return Fail("field type is uniform, drag or radial");
    }
    e->fields.push_back(f);
    return true;
}

// Sets one of the last emitter's three tables over a particle's life, either packed colours or
// sizes.
bool Parser::RampLine()
{
    Emitter* e = CurrentEmitter();
    std::string kind;
    float shift = 0;
    if (e == nullptr || !(m_words >> kind) || !Number(shift) || shift < 0 || shift > 15 ||
        shift != static_cast<float>(static_cast<int>(shift)))
        return Fail("ramp needs an emitter, colour, width or height, and a shift 0-15");
    Ramp r;
    r.shift = static_cast<uint32_t>(shift);
    std::string word;
    while (m_words >> word) {
        if (kind == "colour") {
            char* end = nullptr;
            const unsigned long c = std::strtoul(word.c_str(), &end, 16);
            if (word.size() != 8 || *end != '\0')
                return Fail("a colour ramp entry is eight hex digits RRGGBBAA");
            r.entries.push_back(static_cast<uint32_t>(c));
        } else {
            char* end = nullptr;
            const float v = std::strtof(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0')
                return Fail("a size ramp entry is a number");
            // Sizes share the table type with colours, so the float's bits are stored as they are,
            // not converted to an integer.
            r.entries.push_back(std::bit_cast<uint32_t>(v));
        }
    }
    // The table is indexed by age >> shift: the last entry repeats to its end.
    const uint32_t entries = (32767u >> r.shift) + 1;
    // The larger the shift, the shorter the table: 32768 entries for shift 0, 32 for shift 10 and
    // 1 for shift 15.
    if (r.entries.empty() || r.entries.size() > entries)
        return Fail("a ramp with shift " + std::to_string(r.shift) + " has 1 to " + std::to_string(entries) +
                    " entries");
    // With shift 13 the table has (32767 >> 13) + 1 = 4 entries, so a line giving A and B is
    // stored as A B B B and an age up to 32767 stays inside it.
    r.entries.resize(entries, r.entries.back());
    // The kind is judged only here; until then a kind other than colour has its entries read as
    // numbers. The assignment below replaces an earlier ramp of the same kind.
    std::vector<Ramp>* ramp = kind == "colour" ? &e->colourRamp
                              : kind == "width" ? &e->widthRamp
                              : kind == "height" ? &e->heightRamp
                                                 : nullptr;
    if (ramp == nullptr)
        return Fail("ramp is colour, width or height");
    *ramp = {r};
    return true;
}

// Reads a curve as "points", triples of coordinates, "knots" and the knot values. Emitter lines
// further down the tree refer to it by name.
bool Parser::CurveLine()
{
    Tree* t = CurrentTree();
    std::string name, branch, word;
    float degree = 0;
    if (t == nullptr || !(m_words >> name >> branch) || m_names.branches.count(branch) == 0 || !Number(degree) ||
        degree < 0 || degree > 3 || degree != static_cast<float>(static_cast<int>(degree)))
        return Fail("curve needs a name, a branch of the tree and a degree 0-3");
    Curve c;
    c.branch = static_cast<uint32_t>(m_names.branches.at(branch));
    c.degree = static_cast<uint32_t>(degree);
    if (!(m_words >> word) || word != "points")
        return Fail("a curve lists its points X Y Z, then its knots");
    // The first coordinate is read as a word because the same place may hold "knots", which ends
    // the list. If the line ends without it, word is something else, and the test after the loop
    // fails.
    for (float p[3]; m_words >> word && word != "knots";) {
        char* end = nullptr;
        p[0] = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || !Number(p[1]) || !Number(p[2]))
            return Fail("a curve point is X Y Z");
        // The fourth component, the point's weight, is 1, so the points count equally.
        c.points.push_back({p[0], p[1], p[2], 1.0f});
    }
    if (word != "knots")
        return Fail("a curve's knots follow its points");
    while (m_words >> word) {
        char* end = nullptr;
        const float k = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0')
            return Fail("a curve knot is a number");
        c.knots.push_back(k);
    }
    // Four points of degree 3 need at least 4 + 3 + 2 = 9 knots. Equal neighbours are allowed, a
    // falling value is not.
    if (c.points.empty() || c.knots.size() < c.points.size() + c.degree + 2 ||
        !std::is_sorted(c.knots.begin(), c.knots.end()))
        return Fail("a curve needs points and at least points + degree + 2 knots, non-decreasing");
    // The index is taken before the push. A second curve of the same name hides the first for
    // later emitter lines.
    m_names.curves[name] = static_cast<int>(t->curves.size());
    t->curves.push_back(c);
    return true;
}

// Adds a trail's cross-section to the forest. It belongs to no tree, and the open tree stays open.
bool Parser::TrailLine()
{
    Forest* f = CurrentForest();
    TrailShape trail;
    if (f == nullptr || !(m_words >> trail.name))
        return Fail("trail needs a forest and a name");
    // Skipping white space before the end test keeps blanks after the last point from being taken
    // for the start of another.
    for (float p[3]; m_words >> std::ws, !m_words.eof();) {
        if (!Numbers(p, 3))
            return Fail("a trail point is X Y Z");
        trail.points.push_back({p[0], p[1], p[2], 1.0f});
    }
    // The game draws no cross-section of fewer points.
    if (trail.points.size() < 2)
        return Fail("a trail needs two points or more");
    f->trails.push_back(trail);
    return true;
}

// Adds a box or a sphere to a branch as a collision volume. The bounding box that depends on it is
// made later, in BoundVolumes.
bool Parser::CollisionLine()
{
    Tree* t = CurrentTree();
    std::string branch, object, kind;
    if (t == nullptr || !(m_words >> branch >> object >> kind) || m_names.branches.count(branch) == 0)
        return Fail("collision needs a branch of the tree, the name of a body's object and a kind");
    Collision c;
    // The object may be given by name or as '#' and eight hexadecimal digits, the form
    // CommentStart leaves in the line.
    c.name = NameOrHash(object.c_str());
    c.branch = static_cast<uint16_t>(m_names.branches.at(branch));
    // Zero is refused along with negative sizes, while the maximum itself is allowed.
    const auto size = [this](float& v) { return Number(v) && v > 0.0f && v <= kMaxVolumeSize; };
    if (kind == "box") {
        c.type = kVolumeBox;
        if (!size(c.extents[0]) || !size(c.extents[1]) || !size(c.extents[2]))
            return Fail("a box needs half extents X Y Z, each above 0 and at most 1000");
        c.extents[3] = 0.0f;
    } else if (kind == "sphere") {
        c.type = kVolumeSphere;
        if (!size(c.sphere[3]))
            return Fail("a sphere needs a radius above 0 and at most 1000");
    } else {
        return Fail("collision kind is box or sphere");
    }
    // The game places a volume by its branch's matrix, scale and all.
    for (int b = c.branch; b >= 0; b = t->branches[static_cast<size_t>(b)].parent)
        if (t->branches[static_cast<size_t>(b)].scale != std::array<float, 3>{1, 1, 1})
            return Fail("a collision volume's branch is scaled, or a branch above it is (\"" +
                        t->branches[static_cast<size_t>(b)].name + "\")");
    // The walk above went from the branch up to the root and found scale 1 throughout. Scales are
    // set only when a branch is created, so this stays true, and BoundVolumes can use the sizes
    // unscaled.
    t->collisions.push_back(c);
    return true;
}

// Opens a clip. It only collects here; FinishTree encodes it into the tree.
bool Parser::ClipLine()
{
    Clip clip;
    float frames = 0, code = 0;
    if (CurrentTree() == nullptr || !(m_words >> clip.name) || !Number(frames) || !Number(code))
        return Fail("clip needs a tree, a name, a length in frames and a type code");
    // Frame counts and type codes are read as floats, so the comparison with floor turns away
    // fractions such as 30.5.
    if (frames < 1 || frames > 65535 || frames != std::floor(frames) || code < 0 || code > 10 ||
        code != std::floor(code))
        return Fail("clip length 1 to 65535 frames, type code 0 to 10");
    clip.frames = static_cast<uint32_t>(frames);
    clip.code = static_cast<uint32_t>(code);
    m_clips.push_back(clip);
    return true;
}

// Adds a key to the last clip opened. Keys for different branches and kinds may be mixed, since
// each finds its own track.
bool Parser::KeyLine()
{
    std::string branch, kind;
    float frame = 0;
    if (m_clips.empty())
        return Fail("key outside a clip");
    if (!(m_words >> branch) || m_names.branches.count(branch) == 0)
        return Fail("key needs a branch of the tree");
    if (!Number(frame) || frame < 0 || frame > 65535 || frame != std::floor(frame) || !(m_words >> kind))
        return Fail("key needs a whole frame and a kind");
    Key key;
    key.frame = static_cast<uint32_t>(frame);
    Track track;
    std::array<float, 4>& v = key.value;
    if (kind == "translate" || kind == "scale") {
        track = kind == "translate" ? Track::Translation : Track::Scale;
        if (!Number(v[0]) || !Number(v[1]) || !Number(v[2]))
            return Fail(kind + " needs X Y Z");
    } else if (kind == "rotate") {
        // About an axis, by degrees.
        track = Track::Rotation;
        float degrees = 0;
        if (!Number(v[0]) || !Number(v[1]) || !Number(v[2]) || !Number(degrees))
            return Fail("rotate needs an axis X Y Z and degrees");
        // The axis may have any length other than zero; it is divided out below.
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length == 0)
            return Fail("rotate needs an axis of some length");
        // A unit quaternion uses half the angle, hence 360 and not 180. An axis of 0 2 0 with 90
        // degrees has length 2 and a half angle of 45 degrees, which gives (0, 0.7071, 0, 0.7071)
        // with the cosine last.
        const float half = degrees * 3.14159265358979f / 360.0f;
        for (size_t i = 0; i < 3; ++i)
            v[i] = v[i] / length * std::sin(half);
        v[3] = std::cos(half);
    } else if (kind == "show" || kind == "hide") {
        track = Track::Visibility;
        v[0] = kind == "show" ? 1.0f : 0.0f;
    } else {
        return Fail("key kind is translate, rotate, scale, show or hide");
    }
    Clip& clip = m_clips.back();
    const auto target = static_cast<uint32_t>(m_names.branches.at(branch));
    // A track is one kind of change to one branch. The first key for that pair creates it, and
    // later keys are appended in the order of their lines.
    auto it = std::find_if(clip.tracks.begin(), clip.tracks.end(),
                           [&](const ClipTrack& t) { return t.track == track && t.target == target; });
    if (it == clip.tracks.end())
        it = clip.tracks.insert(clip.tracks.end(), ClipTrack{track, target, {}});
    it->keys.push_back(key);
    return true;
}

// Can only run once the tree is complete, because the levels of a lod branch come on lines after
// its children.
bool Parser::CheckLevels(const Tree& t)
{
    for (const Branch& b : t.branches) {
        if (b.lod && b.levels.empty())
            return Fail("lod branch \"" + b.name + "\" has no level");
        if (b.parent < 0 || !t.branches[static_cast<size_t>(b.parent)].lod)
            continue;
        // The game reaches what lies below a lod only through its levels.
        const Branch& lod = t.branches[static_cast<size_t>(b.parent)];
        // The position of the branch in its vector, found from its address. This needs b to be a
        // reference into t.branches; with a copy the subtraction would be meaningless.
        const auto index = static_cast<int>(&b - t.branches.data());
        if (std::none_of(lod.levels.begin(), lod.levels.end(), [&](const LodLevel& l) { return l.childBranch == index; }))
            return Fail("branch \"" + b.name + "\" below lod branch \"" + lod.name + "\" is none of its levels");
    }
    return true;
}

// Runs before a new tree or forest, at a group line and at the end of the text, so it may run more
// than once for one tree. It must leave a tree that is already finished in the same state.
bool Parser::FinishTree()
{
    Tree* t = CurrentTree();
    if (t != nullptr && !CheckLevels(*t))
        return false;
    // The tree is not null inside this loop: ClipLine demands an open tree, and the clips are
    // cleared before another forest or tree opens.
    for (const Clip& clip : m_clips) {
        Animation animation;
        std::string error;
        // The counts are taken now, so they include branches and floats declared after the clip
        // line.
        const ClipShape shape{static_cast<uint32_t>(t->branches.size()), t->textureMatrices,
                              static_cast<uint32_t>(t->floats.size())};
        if (!EncodeClip(clip, shape, animation, error))
            return Fail(error);
        t->animations.push_back(animation);
    }
    // Clearing the list keeps a second call from adding the same animations again.
    m_clips.clear();
    return t == nullptr || BoundVolumes(*t);
}

bool Parser::BoundVolumes(Tree& t)
{
    // FinishTree may have run for this tree at a group line already. Dropping the old box first
    // avoids two of them and takes in volumes added since.
    std::erase_if(t.blind, [](const BlindElement& e) { return e.type == kMaximalCollisionBoxType; });
    if (t.collisions.empty())
        return true;
    // Each branch's place and scale in the model's frame, parents first.
    std::vector<Vec3> place(t.branches.size()), scale(t.branches.size());
    // One pass is enough because a parent stands before its children. Branches have no rotation of
    // their own here, so places simply add up: below a root at 0 with scale 2, a child at X = 3
    // ends at X = 6 with scale 2.
    for (size_t i = 0; i < t.branches.size(); ++i) {
        const Branch& b = t.branches[i];
        const Vec3 parentPlace = b.parent >= 0 ? place[static_cast<size_t>(b.parent)] : Vec3{};
        const Vec3 parentScale = b.parent >= 0 ? scale[static_cast<size_t>(b.parent)] : Vec3{1, 1, 1};
        for (size_t k = 0; k < 3; ++k) {
            place[i][k] = parentPlace[k] + parentScale[k] * b.translation[k];
            scale[i][k] = parentScale[k] * b.scale[k];
        }
    }
    // The box is in the frame of the branch the body follows.
    Vec3 origin{}, unit{1, 1, 1};
    // The first name of the list that the tree has decides, and the search stops there. With
    // neither, the origin stays 0 and the scale 1, which is the model's own frame.
    for (const char* name : kBodyBranches) {
        const auto it = std::find_if(t.branches.begin(), t.branches.end(), [&](const Branch& b) { return b.name == name; });
        if (it != t.branches.end()) {
            origin = place[static_cast<size_t>(it - t.branches.begin())];
            unit = scale[static_cast<size_t>(it - t.branches.begin())];
            // The box is divided by this scale further down, so a zero on one axis has to be
            // refused.
            if (std::find(unit.begin(), unit.end(), 0.0f) != unit.end())
                return Fail("the branch \"" + std::string(name) + "\" that the tree's body follows is scaled to 0");
            break;
        }
    }
    Vec3 low{}, high{};
    // The first volume sets both corners. Starting from the zeros instead would stretch the box to
    // the origin even when no volume lies there.
    for (size_t v = 0; v < t.collisions.size(); ++v) {
        const Collision& c = t.collisions[v];
        const Vec3& at = place[c.branch];
        for (size_t k = 0; k < 3; ++k) {
            // A sphere counts as the cube round it. No scale is applied, because CollisionLine
            // refuses volumes on scaled branches.
            const float half = c.type == kVolumeBox ? c.extents[k] : c.sphere[3];
            low[k] = v == 0 ? at[k] - half : std::min(low[k], at[k] - half);
            high[k] = v == 0 ? at[k] + half : std::max(high[k], at[k] + half);
        }
    }
    std::array<float, 16> obb = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 4> extents = {0, 0, 0, 0};
    for (size_t k = 0; k < 3; ++k) {
        // Brings the middle into the frame of the followed branch. With volumes from 2 to 6 on an
        // axis, an origin at 1 and a scale of 2, the middle is (4 - 1) / 2 = 1.5 and the half
        // extent 2 / 2 = 1.
        obb[12 + k] = ((low[k] + high[k]) * 0.5f - origin[k]) / unit[k];
        // A negative scale mirrors the frame, but a half extent must stay positive, hence the
        // absolute value.
        extents[k] = (high[k] - low[k]) * 0.5f / std::abs(unit[k]);
    }
    t.blind.push_back({NameOrHash(t.branches[0].name.c_str()), kMaximalCollisionBoxType, MaximalCollisionBox(obb, extents)});
    return true;
}

// Closes what the last line left open, the primitive before the tree that contains it. Errors
// found here carry the number of the last line read.
bool Parser::Finish()
{
    if (!FinishPrimitive() || !FinishTree())
        return false;
    if (m_forests.empty())
        return Fail("no forest");
    return true;
}

} // namespace

// Appends to forests and does not clear them on failure, so after false the caller should look
// only at error. Empty text fails when forests came in empty, as there is no forest.
bool ParseModelText(const std::string& text, std::vector<std::pair<std::string, Forest>>& forests, std::string& error)
{
    Parser parser(forests, error);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Counting starts at 1 and includes blank and comment lines, so the number in an error matches
    // the text as an editor shows it.
    while (std::getline(lines, line))
        if (!parser.Line(++number, line))
            return false;
    return parser.Finish();
}

// Fills a texture image with one colour in the tiled layout of the given format. Since the texels
// are equal, their order within a tile matters only for RGBA8, which splits its channels.
std::vector<uint8_t> SolidTexels(uint32_t format, uint16_t width, uint16_t height, const uint8_t rgba[4])
{
    // The size covers whole tiles, not just the image: a 5 x 5 RGBA8 texture takes 2 x 2 tiles of
    // 64 bytes, 256 in all. The loops can therefore step by whole tiles or texels without running
    // over the end.
    const uint32_t bytes = GXGetTexBufferSize(width, height, format, GX_FALSE, 1);
    std::vector<uint8_t> texels(bytes);
    if (format == GX_TF_RGBA8) {
        // Each 64-byte tile: alpha and red of its 16 texels, then green and blue.
        for (uint32_t tile = 0; tile < bytes; tile += 64)
            for (uint32_t i = 0; i < 16; ++i) {
                texels[tile + 2 * i] = rgba[3];
                texels[tile + 2 * i + 1] = rgba[0];
                texels[tile + 32 + 2 * i] = rgba[1];
                texels[tile + 32 + 2 * i + 1] = rgba[2];
            }
    } else if (format == GX_TF_RGB565) {
        // Red keeps 5 bits, green 6 and blue 5; alpha is dropped. 255 128 0 becomes 31 << 11 | 32
        // << 5 = 0xFC00, stored high byte first as FC 00.
        const uint32_t v = (rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | rgba[2] >> 3;
        for (uint32_t i = 0; i < bytes; i += 2) {
            texels[i] = static_cast<uint8_t>(v >> 8);
            texels[i + 1] = static_cast<uint8_t>(v);
        }
    } else {
        // The weights add up to 256, so the shift by 8 keeps the full range: white gives 255 * 256
        // >> 8 = 255. A format other than the two above ends up here with one byte of brightness
        // throughout.
        std::fill(texels.begin(), texels.end(),
                  static_cast<uint8_t>((77 * rgba[0] + 150 * rgba[1] + 29 * rgba[2]) >> 8));
    }
    return texels;
}

} // namespace model
