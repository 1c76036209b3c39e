#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GameBuffer.h"
#include "ModelAnimation.h"
#include "ModelImage.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/ByteOrder.h"

// A forest's two images in game memory, fixed up (forest null when refused)
// and cleaned up at the end.
class LoadedForest {
public:
    explicit LoadedForest(const model::Images& images)
        : m_data(images.data), m_graphics(images.graphics),
          forest(KoRenderForest::CreateFromFileInMemory(m_data.Data(), m_data.Data(), m_data.Size(), m_graphics.Data(),
                                                        m_graphics.Size()))
    {
    }
    ~LoadedForest()
    {
        if (forest != nullptr)
            forest->Cleanup();
    }
    LoadedForest(const LoadedForest&) = delete;
    LoadedForest& operator=(const LoadedForest&) = delete;

    uint8_t* Data() const { return m_data.Data(); }
    uint8_t* Graphics() const { return m_graphics.Data(); }
    const GameBuffer& DataImage() const { return m_data; }

private:
    GameBuffer m_data;
    GameBuffer m_graphics;

public:
    KoRenderForest* forest;
};

// Instances made by a tree, deleted as game code deletes them.
struct InstanceDelete {
    void operator()(KoRenderInstance* instance) const { delete instance; }
};
using InstancePtr = std::unique_ptr<KoRenderInstance, InstanceDelete>;

// A forest with a record of every kind: see ForestFixtures.cpp for what it
// holds and the names tests look up.
model::Forest RichForest();

// Trees with lights, a camera, camera-facing branches, a skinning palette
// and an emitter, for instance tests: see ForestFixtures.cpp.
model::Forest SceneForest();

// Branches of the scene tree.
enum SceneBranch : uint32_t { kScene, kArm, kHand, kSign, kLabel, kEye, kSceneBranches };
inline constexpr uint32_t kSceneFloats = 40;

// One primitive of every kind, in the mesh of the tree "kinds", in this
// order: see ForestFixtures.cpp.
model::Forest PrimitiveForest();
enum PrimitiveKind : uint32_t {
    kRigid,        // static, rigid: texture with an alpha map, a texture matrix, no fog
    kSkinned,      // static, skinned: matrix loads from the palette
    kDynamic,      // gains from material floats, lit through the light channel
    kBlended,      // blend shapes
    kBloom,        // bloom pass and list
    kSolidShadow,  // a solid shadow caster, transparent
    kCutOutShadow, // a cut-out shadow caster
    kIndirect,     // an indirect stage
    kReplaced,     // a texture whose original had an alpha map
    kEnvironment,  // a sphere map and a normal map
    kTwoSided,     // both faces drawn
    kPrimitiveKinds
};

// Instances of the walk forest's tree "walk" draw these primitives, each
// known by its first vertex's x: see ForestFixtures.cpp.
model::Forest WalkForest();
enum WalkPrimitive : uint32_t { kCulled = 1, kSkinnedWalk, kOutside, kHidden, kChild, kNear, kDetail };
// The walker forest: one tree "walker" of seven branches (a chain root,
// hip, knee, foot and three more under the root), two texture matrices and
// three animated floats, with a clip of every type code ("code0" ...
// "code10", none for 5): see ForestFixtures.cpp.
model::Forest WalkerForest();
// The clip of a type code, as the walker forest holds it.
model::Clip WalkerClip(uint32_t code);
enum WalkerBranch : uint32_t { kWalker, kHip, kKnee, kFoot, kTail, kLamp, kFin, kWalkerBones };
inline constexpr uint32_t kWalkerUVBones = 2;
inline constexpr uint32_t kWalkerFloats = 3;
inline constexpr uint32_t kWalkerFrames = 40;

// The particle forest's tree "fx": see ForestFixtures.cpp.
model::Forest ParticleForest();
enum ParticleBranch : uint32_t { kFx, kNozzle, kFrame };

// Finds records in a stored (big-endian) image of RichForest, for tests that
// change one field before the fix-up.
struct StoredForest {
    std::vector<uint8_t>& d;

    uint32_t Word(uint32_t at) const { return LoadBE32(d.data() + at); }
    void SetWord(uint32_t at, uint32_t v) { StoreBE32(d.data() + at, v); }
    uint32_t Element(uint32_t arrayField, uint32_t i) const { return Word(Word(arrayField) + 4 * i); }

    uint32_t Tree(uint32_t i) const { return Element(4, i); }
    uint32_t Resource(uint32_t i) const { return Element(12, i); }
    uint32_t Branch(uint32_t tree, uint32_t i) const { return Element(tree + 12, i); }
    uint32_t MeshOf(uint32_t branch) const { return Word(branch + 20); }
    uint32_t Primitive(uint32_t mesh, uint32_t i) const { return Element(mesh + 20, i); }
    uint32_t MaterialOf(uint32_t primitive) const { return Word(primitive + 160); }
    uint32_t Texture(uint32_t material, uint32_t i) const { return Element(material + 148, i); }
    uint32_t Attribute(uint32_t primitive, uint32_t i) const { return Word(Word(primitive + 272) + 4) + 16 * i; }
    uint32_t Light(uint32_t tree, uint32_t i) const { return Element(tree + 44, i); }
    uint32_t Camera(uint32_t tree, uint32_t i) const { return Element(tree + 52, i); }
    uint32_t Collision(uint32_t tree, uint32_t i) const { return Element(tree + 36, i); }
    uint32_t Emitter(uint32_t tree, uint32_t i) const { return Element(tree + 60, i); }
    uint32_t Curve(uint32_t tree, uint32_t i) const { return Element(tree + 68, i); }
};
