/*
 * Checks how particle emitters are classified, set up, drawn as quads and handed to the collectors
 * that draw them later. The drawing tests edit the shared emitter data, create an instance, step
 * it so that particles are born, then draw it and look at the recorded primitives. Edits that
 * decide the classification have to come before the instance is created. Other tests read the
 * chip's state and the engine's own mode variables, and the last one follows an emitter from the
 * frame update through a collector to its quads.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "AnimationFixtures.h"
#include "ParticleFixture.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/particles/KoRenderEmitterInstance.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/state/KoHWRenderState.h"
#include "engine/tree/KoInstanceUpdateManager.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"

namespace {

// The rate sits in the second word as the bits of a float, so it is copied bit for bit: 10.0f is
// stored as 0x41200000 and not as the integer 10.
void SetRate(KoEmitterData& data, float rate) { data.m_animatedData.m_words[1] = std::bit_cast<uint32_t>(rate); }

class ParticleDrawTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        host_gx::SetDrawSink(&m_drawn);
    }
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        ParticleTest::TearDown();
    }

    // Texture `index` of the particle forest: 0 plain, 1 with an alpha map.
    ArenaPtr<KoRenderTexture> Texture(uint32_t index) const
    {
        return m_forest->forest->m_ppTextures.get()[index];
    }

    // The alpha pass's way of drawing one emitter.
    static void Draw(KoEmitterInstance& emitter)
    {
        KoRenderEmitterInstance::SetRenderState();
        emitter.Render();
        KoRenderEmitterInstance::UnsetRenderState();
    }

    std::vector<host_gx::DrawRecord> m_drawn;
};

TEST_F(ParticleDrawTest, EmittersAreClassifiedOnce)
{
    struct Case {
        const char* what;
        bool colourRamp, texture, widthRamp, spins, facesMotion;
        uint32_t type;
    };
    // A ramp image in game memory: the shift, then one entry for every age.
    std::vector<uint32_t> image = {16, 0};
    KoRamp* ramp = reinterpret_cast<KoRamp*>(image.data());
    // The type is a sum of bits: 4 for a colour ramp, 2 for a texture, 1 for a quad whose shape
    // changes. Spinning, facing the motion and a width ramp each set the last, so the final case
    // is 4 + 2 + 1 = 7.
    for (const Case c : {Case{"nothing", false, false, false, false, false, 0},
                         Case{"spin", false, false, false, true, false, 1},
                         Case{"texture", false, true, false, false, false, 2},
                         Case{"faces its motion", false, false, false, false, true, 1},
                         Case{"colour ramp", true, false, false, false, false, 4},
                         Case{"colour, texture, width", true, true, true, false, false, 7}}) {
        KoEmitterData& data = Data();
        // Each case writes all five settings, since the data outlives the round and would keep
        // those of the case before.
        data.m_pColourRamp = c.colourRamp ? ArenaPtr<KoRamp>(ramp) : ArenaPtr<KoRamp>();
        data.m_pWidthRamp = c.widthRamp ? ArenaPtr<KoRamp>(ramp) : ArenaPtr<KoRamp>();
        data.m_pTexture = c.texture ? Texture(0) : ArenaPtr<KoRenderTexture>();
        data.m_rotateSpeed = c.spins ? 90.0f : 0.0f;
        data.m_faceVelocity = c.facesMotion ? 1 : 0;
        InstancePtr fx = MakeFx();
        const KoRenderEmitterInstance& r = *EmitterOf(*fx).m_pRenderer;
        EXPECT_EQ(r.m_prtType, c.type) << c.what;
        EXPECT_EQ(r.m_GeomIsStationary, (c.type & 1) == 0) << c.what;
    }
}

TEST_F(ParticleDrawTest, AStationaryQuadHasItsCornersAndTextureCoordinates)
{
    Data().m_width = 2.0f;
    Data().m_height = 4.0f;
    Data().m_pTexture = Texture(0);
    Data().m_flags = KoEmitterInstance::kFlagEvenBirths; // born at the step's start, at the nozzle
    // 10 a second for 0.1 seconds gives the single particle this test wants.
    SetRate(Data(), 10.0f);
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    Step(*fx, 0.1f);
    ASSERT_EQ(e.m_uNumParticles, 1u);
    ASSERT_EQ(e.m_pRenderer->m_prtType, 2u);
    const KoVector4 at = Particles(e)[0]->Position;
    Draw(e);
    ASSERT_EQ(m_drawn.size(), 1u);
    ASSERT_EQ(m_drawn[0].count, 4);
    EXPECT_EQ(m_drawn[0].primitive, GX_QUADS);
    // Half of 2 by 4 on each side of the centre, clockwise from the top left corner. t is 1 along
    // the top edge and 0 along the bottom.
    const float corners[4][4] = {{-1, 2, 0, 1}, {1, 2, 1, 1}, {1, -2, 1, 0}, {-1, -2, 0, 0}}; // x, y, s, t
    for (int i = 0; i < 4; ++i) {
        const host_gx::DrawnVertex& v = m_drawn[0].vertices[i];
        EXPECT_FLOAT_EQ(v.x - at.x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y - at.y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v.z, at.z) << i;
        EXPECT_EQ(v.s, corners[i][2]) << i;
        EXPECT_EQ(v.t, corners[i][3]) << i;
    }
}

TEST_F(ParticleDrawTest, QuadsFacingTheirMotionTurnWithIt)
{
    struct Case {
        KoVector4 direction;
        // For motion to the right the upright quad is turned a quarter clockwise, (x, y) becoming
        // (y, -x): the top left corner (-1, 2) lands on (2, 1).
        float corners[4][2];
    };
    // Width 2, height 4: moving right turns the top edge to the right; moving
    // along the view axis has no screen direction and stays upright.
    for (const Case& c : {Case{{1, 0, 0, 0}, {{2, 1}, {2, -1}, {-2, -1}, {-2, 1}}},
                          Case{{0, 0, -1, 0}, {{-1, 2}, {1, 2}, {1, -2}, {-1, -2}}}}) {
        Data().m_width = 2.0f;
        Data().m_height = 4.0f;
        Data().m_faceVelocity = 1;
        Data().m_direction.Set(c.direction);
        SetRate(Data(), 10.0f);
        InstancePtr fx = MakeFx();
        KoEmitterInstance& e = EmitterOf(*fx);
        Step(*fx, 0.1f);
        ASSERT_EQ(e.m_uNumParticles, 1u);
        const KoVector4 at = Particles(e)[0]->Position;
        // The list grows with each draw; without this the second round would find two records and
        // compare the first round's quad.
        m_drawn.clear();
        Draw(e);
        ASSERT_EQ(m_drawn.size(), 1u);
        ASSERT_EQ(m_drawn[0].vertices.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(m_drawn[0].vertices[i].x - at.x, c.corners[i][0], 1e-3f) << c.direction.x << " " << i;
            EXPECT_NEAR(m_drawn[0].vertices[i].y - at.y, c.corners[i][1], 1e-3f) << c.direction.x << " " << i;
        }
    }
}

TEST_F(ParticleDrawTest, ConstantColourGoesAsOnePrimitiveOfTheParticlesKept)
{
    struct Case {
        uint32_t randomColour;
        uint32_t tooClose;
        std::vector<uint16_t> primitives;
    };
    // Ten particles of four vertices make 40. With three too close, seven are left: 7 * 4 = 28 in
    // one primitive, or seven primitives of 4 when each particle has its own colour.
    for (const Case& c : {Case{0, 0, {40}}, Case{0, 3, {28}},
                          Case{1, 3, std::vector<uint16_t>(7, 4)}}) { // a colour per particle: a quad each
        Data().m_randomColour = c.randomColour;
        SetRate(Data(), 100.0f);
        InstancePtr fx = MakeFx();
        KoEmitterInstance& e = EmitterOf(*fx);
        Step(*fx, 0.1f);
        std::vector<KoParticle*> particles = Particles(e);
        ASSERT_EQ(particles.size(), 10u);
        // The first particles are put at -1, nearer than the emitter will draw, the others from -5
        // away from the camera. This comes after the step, so no update moves them before the
        // draw. A GX primitive states its vertex count when it begins, so particles left out must
        // not be counted.
        for (uint32_t i = 0; i < 10; ++i)
            particles[i]->Position.z = i < c.tooClose ? -1.0f : -5.0f - static_cast<float>(i);
        m_drawn.clear();
        Draw(e);
        std::vector<uint16_t> counts;
        for (const host_gx::DrawRecord& r : m_drawn)
            counts.push_back(r.count);
        EXPECT_EQ(counts, c.primitives) << c.randomColour << " " << c.tooClose;
    }
}

TEST_F(ParticleDrawTest, SetUpFollowsTheMaterialAndTexture)
{
    InstancePtr fx = MakeFx();
    KoRenderEmitterInstance& r = *EmitterOf(*fx).m_pRenderer;
    KoRenderMaterial& material = *Data().m_pMaterial;
    struct Blend {
        uint32_t fillType;
        int mode;
    };
    // The same renderer is set up four times, so the fill type has to be read from the material on
    // each call. 4 and 3 have modes of their own; 0 and 7 both give kBlendAlpha.
    for (const Blend b : {Blend{4, 2}, Blend{3, 10}, Blend{0, kBlendAlpha}, Blend{7, kBlendAlpha}}) {
        material.m_uFillType = b.fillType;
        EXPECT_TRUE(r.InitEmmiterHW());
        EXPECT_EQ(RVL_PixelBlendMode, b.mode) << b.fillType;
    }

    // The recorded list gives the stages: one, or two with an alpha map.
    struct Stages {
        int texture; // -1: none
        uint8_t stages;
        uint8_t texGens;
    };
    // An alpha map adds a second stage but no second texture coordinate: both maps are read at the
    // same place.
    for (const Stages s : {Stages{-1, 1, 0}, Stages{0, 1, 1}, Stages{1, 2, 1}}) {
        Data().m_pTexture = s.texture < 0 ? ArenaPtr<KoRenderTexture>() : Texture(static_cast<uint32_t>(s.texture));
        // A new instance for each choice, because the use of a texture is settled when an instance
        // is made.
        InstancePtr other = MakeFx();
        KoRenderEmitterInstance& o = *EmitterOf(*other).m_pRenderer;
        ASSERT_TRUE(o.InitEmmiterHW());
        ASSERT_NE(o.m_pInitHWDL, nullptr);
        EXPECT_GT(o.m_InitHWDLSize, 0u);
        EXPECT_LE(o.m_InitHWDLSize, 256u);
        EXPECT_EQ(Chip().numTevStages, s.stages) << s.texture;
        EXPECT_EQ(Chip().numTexGens, s.texGens) << s.texture;
    }

    Data().m_pMaterial = ArenaPtr<KoRenderMaterial>();
    InstancePtr bare = MakeFx();
    EXPECT_FALSE(EmitterOf(*bare).m_pRenderer->InitEmmiterHW()); // no material: never drawn
}

TEST_F(ParticleDrawTest, TheSharedStateReleasesTheAlphaTest)
{
    KoRenderEmitterInstance::Initialise(); // as the platform's start-up does
    ASSERT_NE(KoRenderEmitterInstance::ms_pSetRenderStateDL, nullptr);
    EXPECT_LE(KoRenderEmitterInstance::ms_SetRenderStateDLSize, 160u);
    // Records an alpha test as being on, which gives SetRenderState something to release. The call
    // then records mode 0 and sets the first comparison to an alpha of at least 1.
    RVL_gAlphaCompareMode = 1;
    KoRenderEmitterInstance::SetRenderState();
    EXPECT_EQ(RVL_gAlphaCompareMode, 0);
    EXPECT_EQ(Chip().alphaCompare.comp0, GX_GEQUAL);
    EXPECT_EQ(Chip().alphaCompare.ref0, 1);
    EXPECT_EQ(Chip().cullMode, GX_CULL_NONE);

    // Changed on the chip without touching the recorded mode. That mode is 0 already, so the
    // second call skips the comparison and this one stays.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    KoRenderEmitterInstance::SetRenderState(); // already off: the test is left alone
    EXPECT_EQ(Chip().alphaCompare.comp0, GX_ALWAYS);
}

TEST_F(ParticleDrawTest, TheCollectorsTakeEmittersByMaterialRefractionAndLayer)
{
    InstancePtr fx = MakeFx();
    KoEmitterInstance& e = EmitterOf(*fx);
    KoAlphaPrimCollector alpha(16);
    KoRefractionPrimCollector refraction(16);
    struct Case {
        bool material;
        uint32_t flags;
        int32_t layer;
        // True when the collector does not keep the emitter. A collector also answers true for
        // emitters that belong to the other one.
        bool alphaDrawsNow, refractionDrawsNow;
        uint32_t early, late, refracted;
    };
    // Kept aside because one case removes the material and the next needs it back.
    const ArenaPtr<KoRenderMaterial> material = Data().m_pMaterial;
    // Layer 100 goes to the early list and 101 to the late one, while layer 180 and an emitter
    // without a material go to neither. A refracting emitter is passed over by the alpha collector
    // and kept by the refraction one.
    for (const Case c : {Case{true, 0, 100, false, true, 1, 0, 0}, Case{true, 0, 101, false, true, 0, 1, 0},
                         Case{true, 0, 180, true, true, 0, 0, 0}, Case{false, 0, 100, true, true, 0, 0, 0},
                         Case{true, KoEmitterInstance::kFlagRefraction, 100, true, false, 0, 0, 1}}) {
        Data().m_pMaterial = c.material ? material : ArenaPtr<KoRenderMaterial>();
        Data().m_flags = c.flags;
        Data().m_layer = c.layer;
        EXPECT_EQ(alpha.AcceptPrimitive(&e, nullptr), c.alphaDrawsNow) << c.layer;
        EXPECT_EQ(refraction.AcceptPrimitive(&e, nullptr), c.refractionDrawsNow) << c.layer;
        EXPECT_EQ(alpha.m_EarlyRenderList.Size(), c.early) << c.layer;
        EXPECT_EQ(alpha.m_RenderList.Size(), c.late) << c.layer;
        EXPECT_EQ(refraction.m_RenderList.Size(), c.refracted) << c.layer;
        if (c.early + c.late > 0) {
            // The node holds the emitter at its branch's world matrix.
            const KoSortedRenderNode* n = (c.early ? alpha.m_EarlyRenderList : alpha.m_RenderList).m_PrimList.GetFirst();
            EXPECT_EQ(n->m_pEmitter, &e);
            // The emitter takes the place of a primitive in the node, so this stays null.
            EXPECT_EQ(n->m_pPrimitive, nullptr);
            EXPECT_EQ(n->m_WorldTransform.m_vTran.z, -10.0f);
        }
        alpha.Clear();
        alpha.m_EarlyRenderList.Clear();
        refraction.Clear();
    }
}

// The disc's rocket flies 100 frames through the update list; its exhaust is
// drawn by the alpha collector's list.
TEST_F(ParticleDrawTest, TheRocketsExhaustIsDrawnThroughTheAlphaCollector)
{
    LoadedForest rocket(model::BuildForest(ContentModel("rocket")));
    ASSERT_NE(rocket.forest, nullptr);
    KoRenderTree* tree = rocket.forest->GetTree(Hash("rocket"));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->m_uNumEmitters, 1u);
    // The instance keeps a pointer to this matrix, so it is declared first and outlives the
    // instance.
    KoMatrix44 placement;
    placement.SetToTranslation(KoVector3(0.0f, 0.0f, -20.0f));
    InstancePtr instance(tree->CreateInstance(0, true));
    instance->m_pWorldTransform = &placement;
    KoEmitterInstance& exhaust = *instance->m_ppEmitterInstances[0];
    // Each round moves the rocket, updates the world matrices and only then the particles, so that
    // the emitter sees this frame's place. The frame counter goes up last, as in the fixture's
    // Step.
    for (int frame = 0; frame < 100; ++frame) {
        placement.m_vTran.x = 0.05f * static_cast<float>(frame); // flying sideways
        instance->UpdateWorldTransforms();
        KoInstanceUpdateManager::FrameUpdate(1.0f / 60.0f);
        ++KoGlobalRenderState::ms_iParticleUpdateFrame;
    }
    // 30 a second living 0.3 to 0.5 seconds, at most 36.
    EXPECT_GE(exhaust.m_uNumParticles, 8u);
    // 0.3 to 0.5 seconds at 30 a second is 9 to 15 alive, with one allowed either way. The 100
    // frames last about 1.7 seconds, long enough for the first births to have died.
    EXPECT_LE(exhaust.m_uNumParticles, 16u);
    // The last frame put the rocket at 0.05 * 99 = 4.95; a lag of one frame would give 4.90.
    EXPECT_EQ(exhaust.m_ObbTransform.m_vTran.x, placement.m_vTran.x);

    KoAlphaPrimCollector alpha(64);
    // While a collector is current, Render offers the emitter to it. The pointer is taken back
    // right after, because the collector is local to this test.
    KoGlobalRenderState::ms_pCurrentPrimCollector = &alpha;
    instance->Render();
    KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
    ASSERT_EQ(alpha.m_RenderList.Size(), 1u); // layer 110: the late list
    m_drawn.clear();
    alpha.m_RenderList.DrawAlphaPass();
    // A colour ramp: one quad per particle, all ahead of the camera.
    ASSERT_EQ(m_drawn.size(), exhaust.m_uNumParticles);
    for (const host_gx::DrawRecord& r : m_drawn) {
        EXPECT_EQ(r.primitive, GX_QUADS);
        EXPECT_EQ(r.count, 4);
        for (const host_gx::DrawnVertex& v : r.vertices)
            EXPECT_LT(v.z, -15.0f);
    }
    alpha.Clear();
}

} // namespace
