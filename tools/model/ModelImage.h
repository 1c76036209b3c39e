#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ViffFileWriter.h"
#include "platform/gx/GXEnum.h"

// A description of a render forest, and the writer that turns it into the
// forest's data and graphics images (big-endian, as the engine loads them).
// Records refer to each other by index: materials to textures, textures to
// resources, branches to meshes, emitters to curves and materials.
namespace model {

using Words = std::vector<uint32_t>;

// An animated-float block: a mask and one word per float id, each the float
// itself or, with its mask bit set, an index into an instance's floats.
struct AnimatedFloats {
    uint32_t mask = 0;
    Words values;
    static AnimatedFloats Of(std::initializer_list<float> floats);
};

struct TextureResource {
    std::string name;
    uint32_t format = GX_TF_RGBA8;
    uint16_t width = 8;
    uint16_t height = 8;
    uint32_t levels = 1; // mipmapped when more than one
    uint32_t wrapS = GX_REPEAT;
    uint32_t wrapT = GX_REPEAT;
    uint32_t minFilter = GX_LINEAR;
    uint32_t magFilter = GX_LINEAR;
    bool cubemap = false;
    bool normalmap = false;
    bool alphaMap = false;       // a GX_TF_CMPR alpha map follows the texels
    std::vector<uint8_t> texels = {}; // empty: every byte `fill`
    uint8_t fill = 0;
};

// A texture as a material, light or emitter samples it.
struct Texture {
    int resource = -1;
    uint32_t addressU = GX_REPEAT;
    uint32_t addressV = GX_REPEAT;
    bool origHadAlphaTex = false;
    AnimatedFloats floats = AnimatedFloats::Of({1.0f, 0.0f});
};

// One TEV stage: by default the texture times the rasterised colour.
struct Pass {
    uint32_t flags = 0;
    uint16_t texMap = 0;
    uint8_t uvSet = 0;
    uint8_t channel = GX_COLOR0A0;
    uint8_t materialTexture = 0;
    std::array<uint8_t, 9> colour = {GX_CC_ZERO, GX_CC_TEXC,    GX_CC_RASC, GX_CC_ZERO, GX_TEV_ADD,
                                     GX_TB_ZERO, GX_CS_SCALE_1, 1,          GX_TEVPREV};
    std::array<uint8_t, 9> alpha = {GX_CA_ZERO, GX_CA_TEXA,    GX_CA_RASA, GX_CA_ZERO, GX_TEV_ADD,
                                    GX_TB_ZERO, GX_CS_SCALE_1, 1,          GX_TEVPREV};
    uint8_t alphaGain = 0xFF;
    std::array<uint8_t, 3> colourGains = {0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 9> indirect = {};
};

struct Material {
    std::string name;
    std::vector<int> textures;
    uint32_t fillType = 0;     // 3 multiply, 4 additive
    uint32_t backFaceCull = 0; // 2: both faces
    int bloomTexture = -1;
    uint32_t pixelFlags = 0;
    uint32_t vertexFlags = 0;
    AnimatedFloats floats; // ids 0-23; diffuse colour 16-19
};

// One attribute of a vertex stream and its array (elements big-endian, one
// `elementBytes` apart; the array goes to the graphics image, or for
// blended positions to the data image).
struct Attribute {
    uint8_t usage = 2; // the vertex-stream usage codes
    uint32_t type = GX_INDEX16;
    uint32_t count = GX_POS_XYZ;
    uint32_t compType = GX_F32;
    uint8_t fraction = 0;
    uint8_t elementBytes = 12;
    std::vector<uint8_t> array;

    static Attribute Positions(const std::vector<std::array<float, 3>>& points);
    static Attribute Normals(const std::vector<std::array<float, 3>>& normals);
    static Attribute Colours(const std::vector<std::array<uint8_t, 4>>& colours);
    static Attribute TexCoords(const std::vector<std::array<float, 2>>& coords);
    static Attribute MatrixIndex(); // sent directly, one byte
};

struct Primitive {
    int material = -1;
    uint32_t vtxFormat = GX_VTXFMT2;
    uint32_t flags = 0;
    std::vector<Attribute> attributes;
    // Triangle strips: per vertex one value per attribute (an index, or the
    // value itself for attributes sent directly).
    std::vector<std::vector<std::vector<uint16_t>>> strips;
    std::vector<uint16_t> matrixLoads; // palette entries loaded by index before the strips
    bool shadowList = false;           // the strips again as a shadow list
    bool bloomList = false;            // the strips again as a bloom list
    uint32_t streamFlags = 0;          // 0x400000: the bloom pass takes the vertex colour
    // Indirect stages: texture map, coordinate, scale s, scale t; and the TEV
    // stages that use them.
    std::vector<std::array<uint8_t, 4>> indirectStages;
    std::vector<uint8_t> indirectPasses;
    std::vector<Pass> passes = std::vector<Pass>(1);
    std::vector<Pass> bloomPasses;
    std::array<uint8_t, 8> textureMatrixIndices = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 16> gainMap = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<float, 4> cullSphere = {0, 0, 0, 1};
    // The oriented box round the vertices: its placement and half extents.
    std::array<float, 16> obb = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 4> extents = {1, 1, 1, 0};
    uint32_t skin = 0;
    // Blend shapes: per blend vertex a base and one offset per shape, and the
    // weights (mask and values per 32).
    uint32_t blendShapes = 0;
    uint32_t blendVertices = 0;
    uint32_t blendOffset = 0;
    std::vector<float> blendData;
    Words blendWeights;
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
    std::array<float, 4> sphere = {0, 0, 0, 1};
    Words boneIndices = {};
};

struct BlindElement {
    uint32_t name = 0;
    uint32_t type = 0;
    std::vector<uint8_t> data; // as stored (big-endian)
};
using BlindData = std::vector<BlindElement>; // empty: none

// Payloads of the known blind-data types.
std::vector<uint8_t> NameFloatPairs(std::vector<std::pair<uint32_t, float>> pairs);
std::vector<uint8_t> NameUint32Pairs(std::vector<std::pair<uint32_t, uint32_t>> pairs);
// A tree's maximal collision box: its placement and half extents, stored
// in the tree's blind data under kMaximalCollisionBoxType.
std::vector<uint8_t> MaximalCollisionBox(const std::array<float, 16>& obb, const std::array<float, 4>& extents);
inline constexpr uint32_t kMaximalCollisionBoxType = 0x907E8832;

struct LodLevel {
    float distance = 0;
    int mesh = -1;        // a mesh of the tree, or none
    int childBranch = -1; // the subtree drawn with the level, or none
};

struct Branch {
    std::string name;
    int parent = -1;
    int mesh = -1; // a mesh branch
    bool lod = false;
    std::vector<LodLevel> levels = {};
    std::array<float, 3> translation = {0, 0, 0};
    std::array<float, 4> rotation = {0, 0, 0, 1};
    std::array<float, 3> scale = {1, 1, 1};
    uint16_t facing = 0; // camera-facing mode 0-3
    BlindData blind = {};
};

struct Light {
    uint32_t type = 3; // directional
    uint32_t falloff = 0;
    uint32_t branch = 0;
    int texture = -1;
    bool shadowLight = false;
    std::array<float, 3> shadowColour = {0.2f, 0.2f, 0.2f};
    AnimatedFloats floats = AnimatedFloats::Of({1.0f, 1.0f, 1.0f, 1.0f}); // intensity, red, green, blue
};

struct Camera {
    int32_t branch = 0;
    int32_t type = 0;
    float fov = 60.0f;      // degrees
    int32_t fovFloat = -1;  // an instance float animating the field of view
};

// A collision volume following a branch: type 1 a sphere (radius in
// sphere[3]), 2 an oriented box of half extents `extents` placed by `obb` in
// the branch's frame. The game makes no shape of other types.
inline constexpr uint16_t kVolumeSphere = 1;
inline constexpr uint16_t kVolumeBox = 2;
struct Collision {
    uint32_t name = 0;
    uint16_t type = 0;
    uint16_t branch = 0;
    std::vector<std::array<float, 12>> triangles = {}; // three corners of x, y, z, w
    std::array<float, 16> obb = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 4> extents = {1, 1, 1, 0};
    std::array<float, 4> sphere = {0, 0, 0, 1};
};

struct Curve {
    uint32_t branch = 0;
    uint32_t degree = 1;
    std::vector<std::array<float, 4>> points;
    std::vector<float> knots;
};

struct Field {
    uint32_t type = 1;
    uint32_t branch = 0;
    float magnitude = 1.0f;
    float attenuation = 0.0f;
    std::array<float, 4> direction = {0, -1, 0, 0};
};

// Entries indexed by Age >> shift: colours (RGBA8) or floats as words.
struct Ramp {
    uint32_t shift = 15;
    Words entries;
};

struct Emitter {
    uint32_t branch = 0;
    int32_t type = 0; // 0 directional, 1 omni, 3 curve, 4 volume
    float speed = 1.0f, speedMax = 1.0f;
    float life = 1.0f, lifeMax = 1.0f;
    int32_t maxCount = 10;
    float rate = 5.0f;
    int32_t rateFloat = -1; // an instance float animating the rate
    float spread = 0.0f;
    std::array<float, 4> direction = {0, 1, 0, 0};
    float inheritFactor = 1.0f, conserveFactor = 1.0f, convertorFactor = 1.0f;
    int32_t volumeShape = 0;
    float rotation = 0.0f, rotateSpeed = 0.0f;
    uint32_t faceVelocity = 0;
    uint32_t colour = 0xFFFFFFFF;
    uint32_t randomColour = 0;
    float width = 1.0f;
    float height = 1.0f;
    float randomScale = 0.0f;
    float scrollU = 0.0f, scrollV = 0.0f;
    int32_t layer = 0;
    uint32_t planeMode = 0; // 1 kill, 2 reflect
    float planeConst = 0.0f;
    std::array<float, 4> planeNormal = {0, 1, 0, 0};
    int32_t particleBranch = -1;
    uint32_t flags = 0;
    std::vector<Field> fields = {};
    std::vector<Ramp> colourRamp = {}, widthRamp = {}, heightRamp = {}; // at most one each
    int curve = -1;
    int material = -1;
    int texture = -1;
};

// An animation block as stored (EncodeClip in ModelAnimation.h writes
// them). With `hasParams` the parameter area goes elsewhere in the data
// image and the block's word at 20 takes its offset.
struct Animation {
    std::string name;
    std::vector<uint8_t> data;
    std::vector<uint8_t> params;
    bool hasParams = false;
};

struct PaletteEntry {
    std::vector<uint16_t> indices; // a bone branch, or earlier entries
    std::vector<float> weights;
    std::vector<float> inverse = {}; // a bone's inverse bind matrix, 16 floats; identity when empty
};

struct Tree {
    std::vector<Branch> branches;
    std::vector<Mesh> meshes;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<Collision> collisions;
    std::vector<Emitter> emitters;
    std::vector<Curve> curves;
    std::vector<Animation> animations;
    std::vector<float> floats; // defaults of the instance's animated floats
    std::vector<std::pair<uint32_t, int32_t>> properties;
    std::vector<PaletteEntry> palette;
    uint32_t textureMatrices = 0;
    uint32_t blendBuffer = 0;
    BlindData blind;
};

struct Group {
    std::string name;
    std::vector<std::string> trees;
};

// A trail's cross-section: points in the followed branch's frame, stored
// beside the forests in the model file (TRAL chunks) under the name.
struct TrailShape {
    std::string name;
    std::vector<std::array<float, 4>> points;
};

struct Forest {
    std::vector<TextureResource> resources;
    std::vector<Texture> textures;
    std::vector<Material> materials;
    std::vector<Tree> trees;
    std::vector<Group> groups;
    std::vector<int> forestTextures;
    BlindData blind;
    std::vector<TrailShape> trails;
};

struct Images {
    std::vector<uint8_t> data;     // the forest record first
    std::vector<uint8_t> graphics; // texels and vertex arrays
};

// The forest's images. Display lists lie 32 bytes apart from the data
// image's start and texels 32 apart from the graphics image's start.
Images BuildForest(const Forest& forest);

// The named forests as a FORE chunk's payload, their graphics appended to
// `graphics` (which may hold another file's already). The forests' images
// start 32-byte aligned in a file whose first chunk this is.
ViffPayload BuildForestLibrary(const std::vector<std::pair<std::string, Forest>>& forests,
                               std::vector<uint8_t>* graphics);

// A model file holding the named forests in one FORE chunk, and its graphics
// companion.
struct ModelFile {
    std::vector<uint8_t> vif;
    std::vector<uint8_t> vig;
};
ModelFile BuildModelFile(const std::vector<std::pair<std::string, Forest>>& forests);

} // namespace model
