#include "ForestFixtures.h"

#include <bit>
#include <cmath>

#include "engine/forest/KoBlindData.h"
#include "foundation/VornHash.h"
#include "platform/gx/GXEnum.h"

// The rich forest:
//   resources  0 "paint": RGBA8 8x8, three levels, an alpha map
//              1 "dots": I4 16x16
//   textures   0 paint (its original had an alpha map), 1 dots, 2 none,
//              3 dots with float id 0 animated by instance float 1 (the
//              emitter's own texture, in no material)
//   materials  0 "paint_mat": textures 0 and 1, bloom texture 1, diffuse red
//              animated by instance float 0; 1 "plain": no textures
//   trees      0 "kart": branches kart (root), body (mesh 0, blind data),
//              lod (levels: mesh 1 with subtree wheel; nothing), wheel,
//              tail; every other record kind hangs off this tree, among
//              them the clip "spin" turning the wheel
//              1 "kart" again (one branch); 2 without branches
//   groups     "all" of kart
//   forest textures 0 and 1 (also reached through material 0)
//   forest blind data: one element named 0xFFFFFFFF
model::Forest RichForest()
{
    using namespace model;
    Forest f;
    TextureResource paint;
    paint.name = "paint";
    paint.levels = 3;
    paint.alphaMap = true;
    paint.fill = 0x11;
    TextureResource dots;
    dots.name = "dots";
    dots.format = GX_TF_I4;
    dots.width = dots.height = 16;
    dots.wrapS = GX_CLAMP;
    f.resources = {paint, dots};

    Texture t0;
    t0.resource = 0;
    t0.origHadAlphaTex = true;
    Texture t1;
    t1.resource = 1;
    t1.addressU = GX_MIRROR;
    Texture t2;
    Texture t3;
    t3.resource = 1;
    t3.floats = {1, {1}};
    f.textures = {t0, t1, t2, t3};

    Material paintMat;
    paintMat.name = "paint_mat";
    paintMat.textures = {0, 1};
    paintMat.bloomTexture = 1;
    paintMat.floats.mask = 1u << 16;
    paintMat.floats.values.assign(24, std::bit_cast<uint32_t>(1.0f));
    paintMat.floats.values[16] = 0; // instance float 0
    Material plain;
    plain.name = "plain";
    f.materials = {paintMat, plain};

    Tree kart;
    Branch root;
    root.name = "kart";
    Branch body;
    body.name = "body";
    body.parent = 0;
    body.mesh = 0;
    body.blind = {{Hash("tuning"), kBlindTypeNameFloatPairs,
                   NameFloatPairs({{Hash("ParticleSpeed"), 2.5f}, {Hash("ParticleScale"), 0.5f}})},
                  {Hash("flags"), kBlindTypeNameUint32Pairs, NameUint32Pairs({{Hash("FX_SYNC_AUTO_ANIM"), 1}})},
                  {Hash("opaque"), kBlindTypeUnknown, {1, 2, 3}}};
    Branch lod;
    lod.name = "lod";
    lod.parent = 0;
    lod.lod = true;
    lod.levels = {{10.0f, 1, 3}, {50.0f, -1, -1}};
    Branch wheel;
    wheel.name = "wheel";
    wheel.parent = 2;
    Branch tail;
    tail.name = "tail";
    tail.parent = 0;
    kart.branches = {root, body, lod, wheel, tail};

    Primitive skinned;
    skinned.material = 0;
    skinned.flags = 0x10000;
    skinned.skin = 1;
    skinned.attributes = {Attribute::MatrixIndex(), Attribute::Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                          Attribute::Colours({{255, 0, 0, 255}, {0, 255, 0, 255}}),
                          Attribute::TexCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}})};
    skinned.attributes[2].type = GX_INDEX8;
    skinned.strips = {{{GX_PNMTX0, 0, 0, 0}, {GX_PNMTX1, 1, 1, 1}, {GX_PNMTX0, 2, 0, 2}, {GX_PNMTX1, 3, 1, 3}}};
    skinned.matrixLoads = {0, 1};
    skinned.shadowList = true;
    skinned.textureMatrixIndices[0] = 1;
    skinned.gainMap[0] = 16;
    skinned.bloomPasses.resize(1);
    skinned.blendShapes = 2;
    skinned.blendVertices = 3;
    skinned.blendOffset = 0;
    skinned.blendData.assign(3 * 3 * 3, 0.5f);
    skinned.blendWeights.assign(33, 0);
    skinned.blendWeights[0] = 2; // weight 1 is instance float 2
    skinned.blendWeights[2] = 2;
    Primitive wheelPrim;
    wheelPrim.material = 1;
    wheelPrim.attributes = {Attribute::Positions({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}})};
    wheelPrim.strips = {{{0}, {1}, {2}}};
    wheelPrim.passes[0].texMap = 0xFF;
    wheelPrim.passes[0].uvSet = 0xFF;
    wheelPrim.passes[0].materialTexture = 0xFF;
    Mesh bodyMesh;
    bodyMesh.name = "body";
    bodyMesh.primitives = {skinned};
    bodyMesh.boneIndices = {0, 1};
    Mesh wheelMesh;
    wheelMesh.name = "wheel";
    wheelMesh.primitives = {wheelPrim};
    kart.meshes = {bodyMesh, wheelMesh};

    Light sun;
    sun.branch = 1;
    sun.texture = 2;
    Light ambient;
    ambient.type = 4;
    kart.lights = {sun, ambient};
    kart.cameras = {{4, 1, 45.0f}};
    kart.collisions = {{Hash("hull"), 1, 1, {{0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1}}}};
    Curve curve;
    curve.branch = 4;
    curve.points = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}};
    curve.knots = {0, 0, 0, 1, 1, 1};
    kart.curves = {curve};
    Emitter sparks;
    sparks.branch = 4;
    sparks.type = 3;
    sparks.fields = {{5, 1, -2.0f, 0.0f, {0, 0, 0, 0}}, {1, 0, 9.8f, 1.0f, {0, -1, 0, 0}}};
    sparks.colourRamp = {{20, Words((32767 >> 4) + 1, 0xFF8000FF)}};
    sparks.widthRamp = {{15, {std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f)}}};
    sparks.curve = 0;
    sparks.material = 0;
    sparks.texture = 3;
    kart.emitters = {sparks};
    model::Clip spin;
    spin.name = "spin";
    spin.frames = 30;
    spin.tracks = {{Track::Rotation, 3, {{0, {0, 0, 0, 1}}, {15, {1, 0, 0, 0}}, {30, {0, 0, 0, -1}}}}};
    kart.animations.resize(1);
    std::string error;
    EncodeClip(spin, {5, 2, 3}, kart.animations[0], error);
    kart.floats = {1.0f, 0.5f, 0.25f};
    kart.properties = {{Hash("speed"), 1}};
    kart.palette = {{{1}, {1.0f}}, {{3}, {1.0f}}, {{0, 1}, {0.5f, 0.5f}}};
    kart.textureMatrices = 2;
    kart.blendBuffer = 2 + 3 * 3;
    std::vector<uint8_t> box(80, 0);
    kart.blind = {{Hash("box"), kBlindTypeMaximalCollisionBox, box}};

    Tree twin;
    twin.branches = {root};
    Tree bare;
    f.trees = {kart, twin, bare};
    f.groups = {{"all", {"kart", "kart"}}};
    f.forestTextures = {0, 1};
    f.blind = {{0xFFFFFFFF, 0x12345678, {9, 9, 9, 9}}};
    return f;
}

// The scene forest:
//   tree "scene": branches
//     0 scene (root, at (1, 2, 3))
//     1 arm   (under scene: a quarter turn about z, scale 2)
//     2 hand  (under arm, at (0, 1, 0))
//     3 sign  (under scene, at (0, 5, 0), faces the camera)
//     4 label (under sign, at (1, 0, 0), turns about its x axis)
//     5 eye   (under scene, at (0, 0, 10))
//   lights: directional on arm; ambient (0.5 grey, intensity 2) on scene;
//   a shadow-casting point light on hand. A camera of type 7 on eye whose
//   field of view is instance float 0. Floats i + 0.5 (40 of them), the
//   property "fov" naming float 0. Palette: bones arm (inverse bind: a move
//   by -1 in x) and hand, then a blend of the two (0.25, 0.75). Two texture
//   matrices.
//   tree "plain": one branch, nothing else.
//   tree "smoke": one branch with an emitter.
model::Forest SceneForest()
{
    using namespace model;
    Forest f;
    Tree scene;
    const float h = std::sqrt(0.5f);
    scene.branches.resize(kSceneBranches);
    scene.branches[kScene] = {.name = "scene", .translation = {1, 2, 3}};
    scene.branches[kArm] = {.name = "arm", .parent = kScene, .rotation = {0, 0, h, h}, .scale = {2, 2, 2}};
    scene.branches[kHand] = {.name = "hand", .parent = kArm, .translation = {0, 1, 0}};
    scene.branches[kSign] = {.name = "sign", .parent = kScene, .translation = {0, 5, 0}, .facing = 1};
    scene.branches[kLabel] = {.name = "label", .parent = kSign, .translation = {1, 0, 0}, .facing = 2};
    scene.branches[kEye] = {.name = "eye", .parent = kScene, .translation = {0, 0, 10}};
    Light sun;
    sun.branch = kArm;
    Light ambient;
    ambient.type = 4;
    ambient.floats = AnimatedFloats::Of({2.0f, 0.5f, 0.5f, 0.5f});
    Light lamp;
    lamp.type = 1;
    lamp.branch = kHand;
    lamp.shadowLight = true;
    scene.lights = {sun, ambient, lamp};
    scene.cameras = {{.branch = kEye, .type = 7, .fov = 60.0f, .fovFloat = 0}};
    for (uint32_t i = 0; i < kSceneFloats; ++i)
        scene.floats.push_back(static_cast<float>(i) + 0.5f);
    scene.properties = {{Hash("fov"), 0}};
    scene.palette = {{{kArm}, {1.0f}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1}},
                     {{kHand}, {1.0f}, {}},
                     {{0, 1}, {0.25f, 0.75f}, {}}};
    scene.textureMatrices = 2;

    Tree plain;
    plain.branches = {{.name = "plain"}};
    Tree smoke;
    smoke.branches = {{.name = "smoke"}};
    smoke.emitters = {Emitter{}};
    f.trees = {scene, plain, smoke};
    return f;
}

// The primitive forest: one tree "kinds" whose root mesh holds a primitive
// of every kind (see PrimitiveKind), each drawing one strip of four
// vertices.
//   resources  0 paint: RGBA8 with an alpha map; 1 dots: I4; 2 sphere: a
//              cube (sphere) map; 3 bumps: a normal map
//   textures   0 paint; 1 dots; 2 dots replacing a texture that had an alpha
//              map; 3 sphere; 4 bumps; 5 dots, bloom gain float 0 = 0.5
//   materials  0 "two" (paint, dots); 1 "replaced" (texture 2); 2 "multiply"
//              (fill 3); 3 "additive" (fill 4); 4 "gains" (dots, float 5 =
//              0.5, 6 animated by instance float 0, diffuse 0.25); 5 "bloom"
//              (paint, dots as bloom texture 1); 6 "env" (sphere, bumps);
//              7 "both" (two-sided)
model::Forest PrimitiveForest()
{
    using namespace model;
    Forest f;
    TextureResource paint{.name = "paint", .alphaMap = true, .fill = 0x22};
    TextureResource dots{.name = "dots", .format = GX_TF_I4, .width = 16, .height = 16};
    TextureResource sphere{.name = "sphere", .cubemap = true};
    TextureResource bumps{.name = "bumps", .normalmap = true};
    f.resources = {paint, dots, sphere, bumps};
    Texture replaced{.resource = 1, .origHadAlphaTex = true};
    Texture gain{.resource = 1};
    gain.floats = AnimatedFloats::Of({0.5f, 0.0f});
    f.textures = {{.resource = 0}, {.resource = 1}, replaced, {.resource = 2}, {.resource = 3}, gain};

    const auto material = [](const char* name, std::vector<int> textures) {
        Material m;
        m.name = name;
        m.textures = std::move(textures);
        m.floats.values.assign(24, std::bit_cast<uint32_t>(1.0f));
        return m;
    };
    Material gains = material("gains", {1});
    gains.floats.values[5] = std::bit_cast<uint32_t>(0.5f);
    gains.floats.mask = 1u << 6;
    gains.floats.values[6] = 0; // instance float 0
    for (int id = 16; id < 20; ++id)
        gains.floats.values[static_cast<size_t>(id)] = std::bit_cast<uint32_t>(0.25f);
    Material multiply = material("multiply", {});
    multiply.fillType = 3;
    Material additive = material("additive", {});
    additive.fillType = 4;
    Material bloom = material("bloom", {0, 5});
    bloom.bloomTexture = 1;
    Material both = material("both", {});
    both.backFaceCull = 2;
    f.materials = {material("two", {0, 1}), material("replaced", {2}), multiply, additive, gains, bloom,
                   material("env", {3, 4}), both};

    // Every primitive: positions and two sets of coordinates, one strip; a
    // pass of a material without textures samples nothing.
    const auto primitive = [&f](int materialIndex, uint32_t flags) {
        Primitive p;
        if (f.materials[static_cast<size_t>(materialIndex)].textures.empty()) {
            p.passes[0].texMap = 0xFF;
            p.passes[0].uvSet = 0xFF;
            p.passes[0].materialTexture = 0xFF;
        }
        p.material = materialIndex;
        p.flags = flags;
        p.attributes = {Attribute::Positions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                        Attribute::TexCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
                        Attribute::TexCoords({{0, 0}, {1, 0}, {0, 1}, {1, 1}})};
        p.strips = {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}};
        return p;
    };
    std::vector<Primitive> kinds(kPrimitiveKinds);
    kinds[kRigid] = primitive(0, 0x400000 | 0x100 | 0x4);
    kinds[kRigid].textureMatrixIndices[0] = 0;
    kinds[kRigid].passes.resize(2);
    kinds[kRigid].passes[1].texMap = 2;
    kinds[kRigid].passes[1].uvSet = 1;
    kinds[kRigid].passes[1].materialTexture = 1;
    kinds[kRigid].passes[0].flags = 0x400; // reads paint's alpha map

    kinds[kSkinned] = primitive(0, 0x800000 | 0x10000);
    kinds[kSkinned].skin = 1;
    kinds[kSkinned].attributes.insert(kinds[kSkinned].attributes.begin(), Attribute::MatrixIndex());
    kinds[kSkinned].strips = {{{GX_PNMTX0, 0, 0, 0}, {GX_PNMTX1, 1, 1, 1}, {GX_PNMTX0, 2, 2, 2}, {GX_PNMTX1, 3, 3, 3}}};
    kinds[kSkinned].matrixLoads = {0, 2};

    kinds[kDynamic] = primitive(4, 0x400 | 0x10000 | 0x800);
    kinds[kDynamic].gainMap[0] = 5; // register 0 red from float 5
    kinds[kDynamic].passes[0].flags = 0x100000 | 0x800000 | 2 | 0x20000; // colour register 1, alpha register 2
    kinds[kDynamic].passes[0].colourGains = {5, 6, 0xFF};
    kinds[kDynamic].passes[0].alphaGain = 6;
    kinds[kDynamic].passes[0].alpha = {GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO, GX_TEV_ADD,
                                        GX_TB_ZERO, GX_CS_SCALE_1, 1,           GX_TEVPREV};

    kinds[kBlended] = primitive(2, 0);
    kinds[kBlended].attributes[0].usage = 4; // blended by the processor
    kinds[kBlended].blendShapes = 2;
    kinds[kBlended].blendVertices = 4;
    kinds[kBlended].blendOffset = 0;
    for (int v = 0; v < 4; ++v) // base (v, 0, 0); shape 0 moves y by 1, shape 1 z by 2
        kinds[kBlended].blendData.insert(kinds[kBlended].blendData.end(),
                                         {static_cast<float>(v), 0, 0, 0, 1, 0, 0, 0, 2});
    kinds[kBlended].blendWeights.assign(33, 0);
    kinds[kBlended].blendWeights[0] = 1u << 1; // weight 1 is instance float 1
    kinds[kBlended].blendWeights[1] = std::bit_cast<uint32_t>(0.5f);
    kinds[kBlended].blendWeights[2] = 1;

    kinds[kBloom] = primitive(5, 0x2000 | 0x1000);
    kinds[kBloom].bloomList = true;
    kinds[kBloom].bloomPasses.resize(1);
    kinds[kBloom].bloomPasses[0].flags = 1; // constant alpha register 1
    kinds[kBloom].bloomPasses[0].materialTexture = 1;
    kinds[kBloom].bloomPasses[0].texMap = 1; // map 1: the bloom texture's (redirected when it lost an alpha map)

    kinds[kSolidShadow] = primitive(3, 0x200000);
    kinds[kSolidShadow].shadowList = true;
    kinds[kCutOutShadow] = primitive(0, 0x1000000);
    kinds[kCutOutShadow].shadowList = true;

    kinds[kIndirect] = primitive(1, 0);
    kinds[kIndirect].indirectStages = {{1, 1, GX_ITS_1, GX_ITS_2}};
    kinds[kIndirect].indirectPasses = {0};
    kinds[kIndirect].passes[0].flags = 0x8000000;
    kinds[kIndirect].passes[0].indirect = {0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, 0, 0, 0};

    kinds[kReplaced] = primitive(1, 0x400000);
    kinds[kReplaced].passes[0].texMap = 1; // the emptied alpha-map slot

    kinds[kEnvironment] = primitive(6, 0);
    kinds[kTwoSided] = primitive(7, 0x200000);

    Tree tree;
    tree.branches = {{.name = "kinds", .mesh = 0}, {.name = "bone", .parent = 0, .translation = {0, 0, 5}}};
    tree.meshes = {{.name = "kinds", .primitives = kinds}};
    tree.palette = {{{0}, {1.0f}}, {{1}, {1.0f}}, {{0, 1}, {0.5f, 0.5f}}};
    tree.textureMatrices = 1;
    tree.floats = {0.75f, 0.0f};
    tree.blendBuffer = 2 + 3 * 4;
    f.trees = {tree};
    return f;
}

// The walk forest: tree "walk", every primitive a strip of three vertices
// whose first vertex's x is the primitive's number (WalkPrimitive).
//   0 walk   (root) mesh: culled (sphere far away), skinned, outside (drawn
//            after the skinned one)
//   1 hidden (under walk) mesh: hidden
//   2 child  (under hidden) mesh: child
//   3 lod    (under walk) levels: up to 10 the mesh "near" with subtree 4;
//            up to 50 nothing
//   4 detail (level 0's subtree) mesh: detail
model::Forest WalkForest()
{
    using namespace model;
    Forest f;
    Material plain;
    plain.name = "plain";
    f.materials = {plain};
    const auto primitive = [](WalkPrimitive id, std::array<float, 4> sphere) {
        Primitive p;
        p.material = 0;
        const float x = static_cast<float>(id);
        p.attributes = {Attribute::Positions({{x, 0, 0}, {x, 1, 0}, {x, 0, 1}})};
        p.strips = {{{0}, {1}, {2}}};
        p.passes[0].texMap = 0xFF;
        p.passes[0].uvSet = 0xFF;
        p.passes[0].materialTexture = 0xFF;
        p.cullSphere = sphere;
        return p;
    };
    constexpr std::array<float, 4> kHere = {0, 0, 0, 2};
    constexpr std::array<float, 4> kFar = {10000, 0, 0, 1};
    Mesh root{.name = "walk",
              .primitives = {primitive(kCulled, kFar), primitive(kSkinnedWalk, kHere), primitive(kOutside, kFar)}};
    root.primitives[1].skin = 1;
    Tree tree;
    tree.meshes = {root,
                   {.name = "hidden", .primitives = {primitive(kHidden, kHere)}},
                   {.name = "child", .primitives = {primitive(kChild, kHere)}},
                   {.name = "near", .primitives = {primitive(kNear, kHere)}},
                   {.name = "detail", .primitives = {primitive(kDetail, kHere)}}};
    tree.branches = {{.name = "walk", .mesh = 0},
                     {.name = "hidden", .parent = 0, .mesh = 1},
                     {.name = "child", .parent = 1, .mesh = 2},
                     {.name = "lod", .parent = 0, .lod = true, .levels = {{10, 3, 4}, {50, -1, -1}}},
                     {.name = "detail", .parent = 3, .mesh = 4}};
    tree.palette = {{{0}, {1.0f}}};
    f.trees = {tree};
    return f;
}

// The particle forest: tree "fx" with branches fx (root), nozzle (at
// (0, 0, -10)) and frame (at (5, 0, -10)); one directional emitter at the
// nozzle drawn with material "fx", rate 0 (tests set what they need), life
// and speed 1, at most 3 x 10 particles. Textures, listed by the forest for
// tests to hand to the emitter: 0 "puff" (RGBA8), 1 "masked" (with an alpha
// map).
model::Forest ParticleForest()
{
    using namespace model;
    Forest f;
    f.resources = {{.name = "puff"}, {.name = "masked", .alphaMap = true}};
    f.textures = {{.resource = 0}, {.resource = 1}};
    f.forestTextures = {0, 1};
    Material fx;
    fx.name = "fx";
    f.materials = {fx};
    Tree tree;
    tree.branches = {{.name = "fx"},
                     {.name = "nozzle", .parent = 0, .translation = {0, 0, -10}},
                     {.name = "frame", .parent = 0, .translation = {5, 0, -10}}};
    Emitter e;
    e.branch = kNozzle;
    e.material = 0;
    e.rate = 0.0f;
    tree.emitters = {e};
    tree.floats = {0.0f};
    f.trees = {tree};
    return f;
}

// The walker's clips, 40 frames long. Keys at even frames, so whole poses
// (code 0) hold them too; code 0 has no visibility or float tracks.
//   walker (root)  nothing: the default pose
//   hip    translation (3 keys); rotation and scale absent
//   knee   rotation (4 keys, changing axes) and scale (2 keys)
//   foot   translation, rotation, scale; visibility toggling five times
//   tail   translation of 7 keys (its 8-bit stream ends on an odd byte)
//   lamp   visibility only, starting hidden
//   fin    scale only
//   UV 0   offset and angle; UV 1 scale
//   floats 0 and 2 (float 1 absent); with 9 groups the float bits start
//   at bit 4 of the second mask word
model::Clip WalkerClip(uint32_t code)
{
    using namespace model;
    const auto key = [](uint32_t frame, std::array<float, 4> v) { return Key{frame, v}; };
    const auto turn = [](float x, float y, float z, float degrees) {
        const float l = std::sqrt(x * x + y * y + z * z);
        const float s = std::sin(degrees * 3.14159265f / 360.0f) / l;
        return std::array<float, 4>{x * s, y * s, z * s, std::cos(degrees * 3.14159265f / 360.0f)};
    };
    Clip c;
    c.name = "code" + std::to_string(code);
    c.code = code;
    c.frames = kWalkerFrames;
    c.tracks = {
        {Track::Translation, kHip, {key(0, {0, 1, 0}), key(20, {0.5f, 1.5f, -1}), key(36, {1, 1, 2})}},
        {Track::Rotation,
         kKnee,
         {{0, turn(1, 0, 0, 10)}, {10, turn(1, 1, 0, 80)}, {24, turn(0, 0, 1, -45)}, {30, turn(0, 1, 1, 170)}}},
        {Track::Scale, kKnee, {key(0, {1, 1, 1}), key(16, {2, 0.5f, 1.5f})}},
        {Track::Translation, kFoot, {key(0, {0, -1, 0.25f}), key(12, {0, -2, 0})}},
        {Track::Rotation, kFoot, {{0, turn(0, 1, 0, 0)}, {20, turn(0, 1, 0, 120)}}},
        {Track::Scale, kFoot, {key(0, {1, 1, 1}), key(30, {0.5f, 0.5f, 0.5f})}},
        {Track::Translation,
         kTail,
         {key(0, {0, 0, -1}), key(4, {0.1f, 0, -1}), key(8, {0.3f, 0, -1}), key(14, {0.2f, 0.1f, -1.2f}),
          key(20, {0, 0.2f, -1.4f}), key(26, {-0.2f, 0.1f, -1.2f}), key(32, {-0.3f, 0, -1})}},
        {Track::Scale, kFin, {key(0, {1, 1, 1}), key(8, {1, 3, 1}), key(16, {1, 1, 1})}},
        {Track::UVOffset, 0, {key(0, {0, 0}), key(20, {0.5f, 0.25f})}},
        {Track::UVAngle, 0, {key(0, {0}), key(30, {1.5f})}},
        {Track::UVScale, 1, {key(0, {1, 1}), key(10, {2, 4}), key(38, {1, 1})}},
    };
    if (code != 0) {
        c.tracks.push_back({Track::Visibility,
                            kFoot,
                            {key(0, {1}), key(6, {0}), key(10, {1}), key(18, {0}), key(22, {1}), key(34, {0})}});
        c.tracks.push_back({Track::Visibility, kLamp, {key(0, {0}), key(14, {1})}});
        c.tracks.push_back({Track::Float, 0, {key(0, {-3}), key(18, {5}), key(30, {2})}});
        c.tracks.push_back({Track::Float, 2, {key(0, {0.25f}), key(24, {0.75f})}});
    }
    return c;
}

model::Forest WalkerForest()
{
    using namespace model;
    Tree walker;
    const float h = std::sqrt(0.5f);
    walker.branches.resize(kWalkerBones);
    walker.branches[kWalker] = {.name = "walker", .translation = {0, 1, 0}};
    walker.branches[kHip] = {.name = "hip", .parent = kWalker, .rotation = {h, 0, 0, h}, .scale = {2, 2, 2}};
    walker.branches[kKnee] = {.name = "knee", .parent = kHip, .translation = {0, -1, 0}, .scale = {1, 1, 0.5f}};
    walker.branches[kFoot] = {.name = "foot", .parent = kKnee, .translation = {0, -1, 0.5f}};
    walker.branches[kTail] = {.name = "tail", .parent = kWalker, .rotation = {0, h, 0, h}};
    walker.branches[kLamp] = {.name = "lamp", .parent = kWalker, .translation = {0, 2, 0}};
    walker.branches[kFin] = {.name = "fin", .parent = kWalker, .scale = {3, 3, 3}};
    walker.textureMatrices = kWalkerUVBones;
    walker.floats = {0.5f, 1.5f, 2.5f};
    const ClipShape shape{kWalkerBones, kWalkerUVBones, kWalkerFloats};
    for (uint32_t code = 0; code < 11; ++code) {
        if (code == 5)
            continue;
        Animation a;
        std::string error;
        if (EncodeClip(WalkerClip(code), shape, a, error))
            walker.animations.push_back(a);
    }
    Forest f;
    f.trees = {walker};
    return f;
}
