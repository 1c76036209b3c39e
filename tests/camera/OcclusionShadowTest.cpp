/*
 * Checks the geometry, fading and drawing of the soft shadows under a kart by feeding wheel and
 * body poses to an OcclusionShadow and reading back its corners, opacities and colours. Setup
 * values go in before the shadow is built, poses follow, PrepareForRendering turns them into
 * quads, and Render sends those to the chip. The tests climb from flat ground with no circuit,
 * through a ring road searched by ray, to recorded draw calls and the models on the sample disc.
 * Fixtures hold the game services, which decide what lies below an airborne wheel.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../track/CircuitFixture.h"
#include "CameraForest.h"
#include "CameraTestServices.h"
#include "ModelText.h"
#include "RenderStateFixture.h"
#include "camera/effects/OcclusionShadow.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/state/KoTempAlloc.h"
#include "foundation/VornHash.h"
#include "resources/setup/RacerSetup.h"

namespace {

constexpr float kShadowTestRadius = 0.25f;
// Height of a quad above the ground point it was given, about 0.016. The car viewer test expects
// twice this.
constexpr float kShadowTestLift = 1.0f / 64.0f;

// A kart whose wheels (radius 0.25, width 0.5) stand at the corners of a
// 2 x 3 rectangle on flat ground at y = 0, the body facing +z with its
// sideways axis +x.
class ShadowTest : public ::testing::Test {
protected:
    ShadowTest()
    {
        m_setup = std::make_unique<RacerSetup>(Hash("kart"));
        // The plain fixture links no forest, so its tests look at geometry and opacity.
        // ShadowDrawTest links a forest of this name to give the shadow its textures.
        m_setup->m_aRacerModelParams[0].m_uiForestHash = Hash("shadow_kart");
        // Half extents, not factors on the wheelbase: with the wheels centred on the origin the
        // body quad spans x from -0.5 to 0.5 and z from -1.5 to 1.5.
        m_setup->m_OcclusionShadowParams.vBodyScale = KoVector2{0.5f, 1.5f};
        for (uint32_t i = 0; i < kMaxNumWheels; ++i) {
            m_setup->m_VehicleParams.fWheelRadius[i] = kShadowTestRadius;
            m_setup->m_VehicleParams.fWheelWidth[i] = 0.5f;
        }
    }

    // Change m_setup before calling this, since the constructor already looks up the shadow
    // textures from it. All four wheels are placed whatever `wheels` says, so a shadow made for
    // fewer is also handed poses beyond its count. The result stands on the ground but still needs
    // PrepareForRendering before its quads or opacities are read.
    std::unique_ptr<OcclusionShadow> Make(uint32_t wheels = kMaxNumWheels)
    {
        auto shadow = std::make_unique<OcclusionShadow>(*m_setup, wheels);
        shadow->UpdateBodyPosition(KoVector3(0, 0.5f, 0), KoVector3(1, 0, 0), KoVector3(0, 1, 0), true);
        for (uint32_t i = 0; i < kMaxNumWheels; ++i)
            Place(*shadow, i, 0.0f, true);
        return shadow;
    }
    // Wheel i's bottom `height` over the ground, touching it or not.
    static void Place(OcclusionShadow& shadow, uint32_t i, float height, bool onGround)
    {
        // Left is +x here, because the body faces +z with y up.
        const float x = i == kWheelFL || i == kWheelRL ? 1.0f : -1.0f;
        const float z = i == kWheelFL || i == kWheelFR ? 1.5f : -1.5f;
        const auto wheel = static_cast<VehicleWheel_t>(i);
        const KoVector3 ground(x, 0, z), up(0, 1, 0);
        // The ground point stays at y = 0 whatever the height, so raising a wheel opens a gap
        // between the two.
        shadow.UpdateWheelGroundPosition(wheel, &ground, &up);
        // The position is the wheel's centre, hence the added radius: a height of 0.375 puts the
        // centre at 0.625.
        shadow.UpdateWheelPosition(wheel, KoVector3(x, kShadowTestRadius + height, z), KoVector3(1, 0, 0),
                                   KoFloatInVec(0.0f), onGround);
    }

    std::unique_ptr<RacerSetup> m_setup;
    // Starts with neither a circuit nor the car viewer, so an airborne wheel has no ground to find
    // until a test changes that.
    TestGame m_game;
};

TEST_F(ShadowTest, AWheelFadesAsItRisesAndTheBodyCornersFollowTheirWheels)
{
    struct Case {
        OcclusionShadow_t type;
        float height;
        uint32_t opacity;
        // Alpha sits in the top byte. Blended shadows fade through alpha over black, while
        // subtractive ones keep alpha full and fade through an equal grey in the other three
        // bytes.
        uint32_t colour;
    };
    // Opacity falls in a straight line to nothing at 0.75 over the ground and is clamped beyond.
    // Halfway up, 255 * (1 - 0.375 / 0.75) = 127.5, cut to 127. Subtractive shadows start from 127
    // instead of 255.
    const Case cases[] = {
        {kShadowBlended, 0.0f, 255, 0xFF000000u},
        {kShadowBlended, 0.375f, 127, 0x7F000000u},
        {kShadowBlended, 0.75f, 0, 0x00000000u},
        {kShadowBlended, 2.0f, 0, 0x00000000u},
        {kShadowSubtractive, 0.0f, 127, 0xFF7F7F7Fu},
        {kShadowSubtractive, 0.75f, 0, 0xFF000000u},
    };
    for (const Case& c : cases) {
        m_setup->m_OcclusionShadowParams.eType = c.type;
        auto shadow = Make();
        // One wheel is moved so that the front left corner can show that a body corner ignores its
        // neighbours.
        Place(*shadow, kWheelRL, c.height, true);
        shadow->PrepareForRendering(KoFloatInVec(0.0f));
        EXPECT_EQ(shadow->m_uWheelOpacity[kWheelRL], c.opacity) << c.type << " " << c.height;
        EXPECT_EQ(shadow->m_uBodyOpacity[kWheelRL], c.opacity);
        EXPECT_EQ(shadow->m_uWheelRGB[kWheelRL], c.colour);
        EXPECT_EQ(shadow->m_uBodyRGB[kWheelRL], c.colour);
        const uint32_t full = c.type == kShadowBlended ? 255u : 127u;
        EXPECT_EQ(shadow->m_uBodyOpacity[kWheelFL], full) << "the other corners keep their own wheels'";
    }
}

TEST_F(ShadowTest, QuadsLieUnderTheWheelsAndTheBodyOnTheGround)
{
    auto shadow = Make();
    shadow->PrepareForRendering(KoFloatInVec(0.0f));
    // Front-left wheel at (1, 0, 1.5): forward half length = radius, sideways
    // half width = width.
    const KoVector3(&fl)[4] = shadow->m_vVerts[kWheelFL];
    const float y = kShadowTestLift;
    // Corner 0 is x = 1 - 0.5 and z = 1.5 + 0.25; corner 3 is the opposite one, x = 1 + 0.5 and z
    // = 1.5 - 0.25. The bound is on the squared length, so it allows an error of 1e-5.
    EXPECT_TRUE((fl[0] - KoVector3(0.5f, y, 1.75f)).GetLengthSquared().v < 1e-10f);
    EXPECT_TRUE((fl[3] - KoVector3(1.5f, y, 1.25f)).GetLengthSquared().v < 1e-10f);
    // The body round the wheels' centre, 1.5 along its length and 0.5 across.
    const KoVector3(&body)[4] = shadow->m_vVerts[OcclusionShadow::kBodyQuad];
    const KoVector3 expected[4] = {{-0.5f, y, 1.5f}, {-0.5f, y, -1.5f}, {0.5f, y, 1.5f}, {0.5f, y, -1.5f}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE((body[k] - expected[k]).GetLengthSquared().v < 1e-10f) << k;

    // Centred wheels move their quads half a tyre outwards.
    m_setup->m_OcclusionShadowParams.eWheelPos = kShadowWheelCentred;
    auto centred = Make();
    centred->PrepareForRendering(KoFloatInVec(0.0f));
    // Half a tyre is 0.25, and outwards follows the side: 0.5 + 0.25 = 0.75 on the left, -1.5 -
    // 0.25 = -1.75 on the right.
    EXPECT_FLOAT_EQ(centred->m_vVerts[kWheelFL][0].x, 0.75f);
    EXPECT_FLOAT_EQ(centred->m_vVerts[kWheelFR][0].x, -1.75f);
}

TEST_F(ShadowTest, WheelsInTheAirOverNothingFadeOutAndLeaveTheQuadsWhereTheyWere)
{
    auto shadow = Make();
    shadow->PrepareForRendering(KoFloatInVec(0.0f));
    const KoVector3 before = shadow->m_vVerts[OcclusionShadow::kBodyQuad][0];
    for (uint32_t i = 0; i < kMaxNumWheels; ++i)
        Place(*shadow, i, 0.1f, false);
    // The body moves 30 away so that a quad rebuilt from the new pose would differ plainly from
    // the saved corner.
    shadow->UpdateBodyPosition(KoVector3(30, 0.5f, 0), KoVector3(1, 0, 0), KoVector3(0, 1, 0), false);
    shadow->PrepareForRendering(KoFloatInVec(0.0f)); // no circuit: nothing below
    for (uint32_t i = 0; i < kMaxNumWheels; ++i)
        EXPECT_EQ(shadow->m_uWheelOpacity[i], 0u) << i;
    EXPECT_TRUE(shadow->m_vVerts[OcclusionShadow::kBodyQuad][0] == before);

    // In the car viewer the floor is the plane y = 0: a wheel 0.1 over it
    // is found there.
    m_game.carViewer = true;
    // The poses are unchanged since the last call; the new result comes from the viewer flag
    // alone.
    shadow->PrepareForRendering(KoFloatInVec(0.0f));
    // The centre is 0.25 + 0.1 = 0.35 up, giving about 136. Measured from the wheel's bottom it
    // would be about 221.
    EXPECT_EQ(shadow->m_uWheelOpacity[kWheelFL], static_cast<uint32_t>(255.0f * (1.0f - 0.35f / 0.75f)))
        << "the viewer measures from the wheel's centre";
    EXPECT_NEAR(shadow->m_vVerts[kWheelFL][0].y, 2.0f * kShadowTestLift, 1e-6f);
}

// A ring road of the track tools, radius 100 round the origin at height 0,
// its circuit set up in a collision world of its own and handed to the
// cameras.
class ShadowOnTrack : public CircuitTest {
protected:
    ShadowOnTrack()
    {
        // The circuit has to exist before its pointer is handed over on the next line; m_game just
        // borrows it.
        SetUpOn(RingDescription(16, "collision track.CollisionData"));
        m_game.circuit = m_circuit.get();
        // Wheel width keeps its default here, so the test below checks a quad's height and not its
        // sideways extent.
        for (uint32_t i = 0; i < kMaxNumWheels; ++i)
            m_kart.m_VehicleParams.fWheelRadius[i] = kShadowTestRadius;
    }

    TestGame m_game;
    RacerSetup m_kart{Hash("kart")};
};

TEST_F(ShadowOnTrack, AnAirborneWheelFindsTheRoadWithinReachBelowIt)
{
    OcclusionShadow shadow(m_kart, 1);
    // At x = 98, z = 5 the kart is about 98.1 from the origin, some 1.9 inside the ring's radius
    // of 100.
    shadow.UpdateBodyPosition(KoVector3(98, 1, 5), KoVector3(1, 0, 0), KoVector3(0, 1, 0), false);
    // A ground point far from the wheel. With the wheel reported off the ground, the fade has to
    // come from the ray instead.
    const KoVector3 nowhere(0, 0, 0), up(0, 1, 0);
    shadow.UpdateWheelGroundPosition(kWheelFL, &nowhere, &up);
    struct Case {
        float centre; // the wheel centre's height over the road, which the ray measures
        uint32_t opacity;
    };
    // Expected values are 153, 17 and 0; the last height lies past the 0.75 reach. The comparison
    // allows a difference of one, as the height comes from a ray cast.
    for (const Case& c : {Case{0.3f, static_cast<uint32_t>(255.0f * (1.0f - 0.3f / 0.75f))},
                          Case{0.7f, static_cast<uint32_t>(255.0f * (1.0f - 0.7f / 0.75f))}, Case{0.8f, 0u}}) {
        shadow.UpdateWheelPosition(kWheelFL, KoVector3(98, c.centre, 5), KoVector3(1, 0, 0), KoFloatInVec(0.0f),
                                   false);
        shadow.PrepareForRendering(KoFloatInVec(0.0f));
        EXPECT_NEAR(static_cast<float>(shadow.m_uWheelOpacity[kWheelFL]), static_cast<float>(c.opacity), 1.0f)
            << c.centre;
    }
    // Found from 0.7 up, the quad lies on the road, a sixty-fourth over it.
    shadow.UpdateWheelPosition(kWheelFL, KoVector3(98, 0.7f, 5), KoVector3(1, 0, 0), KoFloatInVec(0.0f), false);
    shadow.PrepareForRendering(KoFloatInVec(0.0f));
    EXPECT_NEAR(shadow.m_vVerts[kWheelFL][0].y, 1.0f / 64.0f, 1e-4f);
}

// The forest name matches the hash in ShadowTest's setup, and the two material names are the ones
// a RacerSetup asks for by default. Renaming any of them would leave the textures null.
const char kShadowForestText[] = R"(forest shadow_kart
texture blob I8 8 8 255 255 255 255
material BodyShadow texture blob blend alpha
material WheelShadow texture blob blend alpha
tree shadow_kart
mesh shadow_kart
primitive BodyShadow
vertex 0 0 0 0 0
vertex 1 0 0 1 0
vertex 0 0 1 0 1
strip 0 1 2
primitive WheelShadow
vertex 0 0 0 0 0
vertex 1 0 0 1 0
vertex 0 0 1 0 1
strip 0 1 2
)";

// The shadow forest linked and a reset chip whose draws are recorded.
class ShadowDrawTest : public ShadowTest {
protected:
    // The forest is linked here, before a test body calls Make, because textures are looked up on
    // construction. Fatal assertions also work here: a failure in SetUp makes the framework skip
    // the test body.
    void SetUp() override
    {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(kShadowForestText, forests, error)) << error;
        m_forests = std::make_unique<LinkedForests>(forests);
        ASSERT_TRUE(m_forests->linked);
        ResetRenderChip(m_fifo, sizeof m_fifo);
        KoTempAllocInit(64 * 1024, 64 * 1024);
        KoPlatformImmediatePrimitive::Initialise();
        Debug_InitDebugPrims(false);
        host_gx::SetDrawSink(&m_sink);
    }
    // Undoes SetUp in reverse. The sink is detached first because it points into this fixture, and
    // the forests go last, after the test's own shadows have been destroyed.
    void TearDown() override
    {
        host_gx::SetDrawSink(nullptr);
        Debug_DeleteDebugPrims();
        KoPlatformImmediatePrimitive::Cleanup();
        m_forests.reset();
    }
    // The quads drawn (four-vertex strips) since the last call.
    std::vector<host_gx::DrawRecord> Quads()
    {
        std::vector<host_gx::DrawRecord> quads;
        for (const host_gx::DrawRecord& record : m_sink)
            if (record.count == 4)
                quads.push_back(record);
        // Drops the other records too, so a test that draws in a loop counts just the latest pass.
        m_sink.clear();
        return quads;
    }

    std::unique_ptr<LinkedForests> m_forests;
    std::vector<host_gx::DrawRecord> m_sink;
    // The graphics chip requires its command buffer to be aligned to 32 bytes.
    alignas(32) uint8_t m_fifo[64 * 1024];
};

TEST_F(ShadowDrawTest, TheBodyAndEachVisibleWheelDrawOneQuadWithoutDepthWrites)
{
    auto shadow = Make();
    ASSERT_NE(shadow->m_pTextureBody, nullptr);
    ASSERT_NE(shadow->m_pTextureWheel, nullptr);
    // A height of 1.0 is beyond the 0.75 fade range, so this wheel's opacity is 0 and its quad is
    // skipped.
    Place(*shadow, kWheelRR, 1.0f, true);
    shadow->PrepareForRendering(KoFloatInVec(0.0f));
    shadow->Render();
    const std::vector<host_gx::DrawRecord> quads = Quads();
    ASSERT_EQ(quads.size(), 4u) << "the body and three wheels; the raised one is invisible";
    EXPECT_EQ(quads[0].primitive, GX_TRIANGLESTRIP);
    EXPECT_FALSE(quads[0].z.update);
    // The body's strip: corners 0, 2, 1, 3, each in its wheel's colour
    // (drawn red, green, blue, alpha).
    EXPECT_EQ(quads[0].vertices[0].x, shadow->m_vVerts[OcclusionShadow::kBodyQuad][0].x);
    EXPECT_EQ(quads[0].vertices[1].z, shadow->m_vVerts[OcclusionShadow::kBodyQuad][2].z);
    // The stored 0xFF000000 has alpha on top; the recorded colour has it at the bottom, so opaque
    // black reads 0x000000FF.
    EXPECT_EQ(quads[0].vertices[0].colour, 0x000000FFu);
    EXPECT_EQ(quads[0].vertices[3].colour, 0x00000000u) << "corner 3 fades with the raised rear right wheel";
    // Wheels follow the body, front left first, in the same strip order, so the third vertex drawn
    // is corner 1.
    EXPECT_EQ(quads[1].vertices[2].x, shadow->m_vVerts[kWheelFL][1].x);
    EXPECT_EQ(quads[1].vertices[2].s, 1.0f);
}

TEST_F(ShadowDrawTest, AMissingMaterialLeavesItsPartUndrawnAndNoWheelCountDrawsNoWheels)
{
    struct Case {
        const char* body;
        const char* wheel;
        uint32_t wheels;
        size_t quads;
    };
    // The expected count is one for a found body material plus the wheel count if the wheel
    // material is found: two wheels and a body make 3, four wheels without a body make 4.
    const Case cases[] = {
        {"BodyShadow", "NoSuchMaterial", 4, 1},
        {"NoSuchMaterial", "WheelShadow", 4, 4},
        {"NoSuchMaterial", "NoSuchMaterial", 4, 0},
        {"BodyShadow", "WheelShadow", 0, 1},
        {"BodyShadow", "WheelShadow", 2, 3},
    };
    for (const Case& c : cases) {
        m_setup->m_uBodyShadowMaterialHash = Hash(c.body);
        m_setup->m_uWheelShadowMaterialHash = Hash(c.wheel);
        auto shadow = Make(c.wheels);
        shadow->PrepareForRendering(KoFloatInVec(0.0f));
        shadow->Render();
        EXPECT_EQ(Quads().size(), c.quads) << c.body << " " << c.wheel << " " << c.wheels;
    }
    // The last case left both material names valid, so the null textures below come from the
    // unknown forest alone.
    m_setup->m_aRacerModelParams[0].m_uiForestHash = Hash("no_such_forest");
    auto lost = Make();
    EXPECT_EQ(lost->m_pTextureBody, nullptr);
    EXPECT_EQ(lost->m_pTextureWheel, nullptr);
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ShadowDiscFile(const std::string& path)
{
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every racer model of the sample disc carries the two shadow materials
// the set-ups name by default.
TEST_F(ShadowTest, TheDiscsRacerModelsCarryTheShadowMaterials)
{
    struct Model {
        const char* file;
        const char* forest;
    };
    for (const Model& m : {Model{"Racers/blaze", "vehicle_blaze"}, Model{"Racers/marla", "vehicle_marla"},
                           Model{"Traffic/van", "vehicle_van"}}) {
        const std::string file = m.file;
        // Declared before the shadow so that it outlives it: locals are destroyed in reverse order
        // at the end of each pass.
        LinkedForests linked(model::ModelFile{ShadowDiscFile(file + ".vif"), ShadowDiscFile(file + ".vig")});
        ASSERT_TRUE(linked.linked) << file;
        // A fresh setup, not the fixture's, with the material names left alone, since those
        // defaults are what is being tested.
        RacerSetup setup(Hash("kart"));
        setup.m_aRacerModelParams[0].m_uiForestHash = Hash(m.forest);
        const OcclusionShadow shadow(setup, kMaxNumWheels);
        EXPECT_NE(shadow.m_pTextureBody, nullptr) << file;
        EXPECT_NE(shadow.m_pTextureWheel, nullptr) << file;
    }
}

} // namespace
