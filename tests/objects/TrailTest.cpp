/*
 * Follows a trail from linked data to drawn ribbon. The fixture links a model file and a trail
 * file, makes a walker as owner and installs an extruder that records instead of drawing; a trail
 * looks up its material and cross-section by name, hands them to the extruder and points at one of
 * the owner's world matrices. From then on each render callback of a trail that is on or fading
 * advances the fade, adds a transform and draws; a paused game leaves just the drawing. The last
 * tests take trail shapes written in model text through parsing and linking.
 */
#include <memory>
#include <string>
#include <vector>

#include "ModelText.h"
#include "ObjectFixtures.h"
#include "ViffFileWriter.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/material/KoRenderMaterial.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoPrimCollector.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTTrail.h"
#include "objects/TrailShapeExtruderBase.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"

namespace {

// An extruder that records what it is given; its ring counts the
// transforms added since it was last emptied.
class RecordingExtruder : public TrailShapeExtruderBase {
public:
    bool Initialize(KoRenderMaterial* material, int capacity) override
    {
        m_material = material;
        m_capacity = capacity;
        return true;
    }
    void SetExtrusionShape(int n, const KoVector3* points, const KoVector3* normals) override
    {
        m_points.assign(points, points + n);
        m_normals.assign(normals, normals + n);
    }
    void Update(const KoMatrix44& transform, float) override
    {
        m_lastTransform = &transform;
        ++m_iTail;
        // Lowered here so that a test can see the trail raise both flags again when it starts a
        // new ribbon.
        m_bEmpty = false;
        m_bNextTrailIsNew = false;
    }
    void Render(float alpha, unsigned char red, unsigned char green, unsigned char blue) override
    {
        m_drawn.push_back(alpha);
        m_colour = {red, green, blue};
    }

    KoRenderMaterial* m_material = nullptr;
    int m_capacity = 0;
    std::vector<KoVector3> m_points, m_normals;
    const KoMatrix44* m_lastTransform = nullptr;
    std::vector<float> m_drawn;
    std::vector<int> m_colour;
};

// Records the callbacks offered while it is current.
class CallbackRecorder : public IPrimCollector {
public:
    CallbackRecorder() : IPrimCollector(4) {}
    bool AcceptPrimitive(KoRenderPrimitive* const, const KoMatrix44* const) override { return false; }
    bool AcceptPrimitive(KoEmitterInstance* const, const KoMatrix44* const) override { return false; }
    bool AcceptCallback(KoRenderCallback& callback, const KoMatrix44* const world) override
    {
        offered.push_back(callback);
        // Trails are offered with no world matrix; they take their place from the matrix the trail
        // itself points at.
        EXPECT_EQ(world, nullptr);
        // Refusing must not end the offer, as the next collector in the chain still has to be
        // asked.
        return false;
    }
    std::vector<KoRenderCallback> offered;
};

// A forest "fx" whose second tree has the material "Glow".
const char kEffects[] = R"(forest fx
material Spare colour 255 255 255 255
material Glow colour 255 255 255 255 blend additive
tree spare
mesh spare
primitive Spare
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
tree glow
mesh glow
primitive Glow
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
)";

// The effects forest and trail data linked as the game links them, the
// walker as the owner and a recording extruder.
class TrailTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        RegisterGameChunkHandlers(m_loader);
        SetForestHooks(KoForestHooks());
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(kEffects, forests, error)) << error;
        // A second forest of the name, linked later, without the material:
        // the material found in the first is kept.
        model::Forest spare = forests[0].second;
        // The copy loses its glow tree and keeps the spare one, whose primitive uses Spare; its
        // tree count of 1 later tells it from the first forest.
        spare.trees.pop_back();
        forests.emplace_back("fx", spare);
        const model::ModelFile model = model::BuildModelFile(forests);
        // The handles point into these buffers, so they must stay in place until TearDown has
        // unlinked the files.
        m_model = std::make_unique<GameBuffer>(model.vif);
        m_modelGraphics = std::make_unique<GameBuffer>(model.vig);
        ASSERT_TRUE(m_loader.LinkFile(ModelHandle(), "fx.vif"));

        ViffFileWriter w;
        // A bent line: two pieces, then a repeated point (a piece of no
        // length); one point alone is no cross-section.
        w.AddChunk(ChunkId("TRAL"), TrailPayload("streak", {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 0, 3, 5}, {2, 0, 3, 5}}));
        w.AddChunk(ChunkId("TRAL"), TrailPayload("dot", {{0, 0, 0, 1}}));
        m_trails = std::make_unique<GameBuffer>(w.Bytes());
        ASSERT_TRUE(m_loader.LinkFile(TrailHandle(), "trails.vif"));

        m_owner = MakeWalker();
        m_owner->PrepareForRendering(KoFloatInVec(1.0f), 0);
        SetTrailShapeExtruderCreator([]() -> TrailShapeExtruderBase* { return new RecordingExtruder; });
        m_savedFrameTime = GameTime::ms_fLastFrameTime;
        // Makes a fade last ten frames: the tests expect a kFadeSpan of 0.2, and each frame takes
        // 0.02 of it.
        GameTime::ms_fLastFrameTime = 0.02f;
    }
    void TearDown() override
    {
        GameTime::ms_fLastFrameTime = m_savedFrameTime;
        GameTime::ms_bPausedGame = false;
        KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr;
        SetTrailShapeExtruderCreator(nullptr);
        // The owner goes before the files are unlinked, since its trails use a material found in
        // them.
        m_owner.reset();
        // A failed assertion in SetUp returns early but TearDown still runs, so a buffer may never
        // have been made.
        if (m_trails != nullptr)
            m_loader.UnlinkFile(TrailHandle());
        if (m_model != nullptr)
            m_loader.UnlinkFile(ModelHandle());
        SetForestHooks({});
        ObjectTest::TearDown();
    }

    KViffFileHandle ModelHandle() const
    {
        return {reinterpret_cast<ChunkHeader*>(m_model->Data()), static_cast<int32_t>(m_model->Size()),
                m_modelGraphics->Data(), m_modelGraphics->Size()};
    }
    KViffFileHandle TrailHandle() const
    {
        // Trail data has no graphics part, hence the null pointer and zero size.
        return {reinterpret_cast<ChunkHeader*>(m_trails->Data()), static_cast<int32_t>(m_trails->Size()), nullptr, 0};
    }

    // The caller owns the trail. The material is asked for as GLOW although the model calls it
    // Glow, so every trail made by this helper also relies on the lookup ignoring letter case.
    std::unique_ptr<BKTTrail> Streak(const char* attach = "lamp")
    {
        return std::unique_ptr<BKTTrail>(
            BKTTrail::CreateTrail(m_owner.get(), "fx", "streak", "GLOW", attach, 1.0f, 0.5f, 0.25f, 0.8f, 24));
    }
    // The downcast holds because SetUp's creator is the one source of extruders for these trails.
    static RecordingExtruder& Extruder(const BKTTrail& t) { return *static_cast<RecordingExtruder*>(t.m_pTrailExtruder); }
    // Draws the trail `frames` times; the alphas drawn.
    static std::vector<float> Draw(BKTTrail& t, int frames)
    {
        // Emptied first, so the result covers this call alone and is empty for a trail that is
        // off.
        Extruder(t).m_drawn.clear();
        for (int i = 0; i < frames; ++i)
            BKTTrail::RenderCallback(&t);
        return Extruder(t).m_drawn;
    }

    KViffLoader m_loader;
    std::unique_ptr<GameBuffer> m_model, m_modelGraphics, m_trails;
    std::unique_ptr<BKTDynamicObject> m_owner;
    float m_savedFrameTime = 0.0f;
};

TEST_F(TrailTest, ATrailNeedsItsDataMaterialModelAndExtruder)
{
    struct Case {
        const char *forest, *data, *material;
    };
    // Each row spoils one name and leaves the other two valid, so a refusal can be laid to that
    // name; dot exists but has a single point.
    const Case refused[] = {
        {"none", "streak", "Glow"}, {"fx", "none", "Glow"},  {nullptr, "streak", "Glow"}, {"fx", "absent", "Glow"},
        {"fx", "dot", "Glow"},      {"fx", "streak", "Dim"}, {"other", "streak", "Glow"},  {"fx", "streak", nullptr},
    };
    for (const Case& c : refused)
        EXPECT_EQ(BKTTrail::CreateTrail(m_owner.get(), c.forest, c.data, c.material, "lamp", 1, 1, 1, 1, 8), nullptr)
            << (c.data != nullptr ? c.data : "null") << " " << (c.material != nullptr ? c.material : "null");
    EXPECT_EQ(BKTTrail::CreateTrail(nullptr, "fx", "streak", "Glow", "lamp", 1, 1, 1, 1, 8), nullptr);
    SetTrailShapeExtruderCreator(nullptr);
    EXPECT_EQ(Streak(), nullptr) << "no extruder can be made";
}

TEST_F(TrailTest, ACreatedTrailIsSweptAlongItsDataAndFollowsItsBranch)
{
    std::unique_ptr<BKTTrail> trail = Streak();
    ASSERT_NE(trail, nullptr);
    const RecordingExtruder& e = Extruder(*trail);
    ASSERT_NE(e.m_material, nullptr);
    EXPECT_STREQ(e.m_material->m_pName.get(), "Glow") << "found in another letter case, in the second tree";
    EXPECT_EQ(g_forestManager.FindForest("fx", 1u)->m_pForest->m_uNumTrees, 1u) << "a second forest without it";
    EXPECT_EQ(e.m_capacity, 24);
    ASSERT_EQ(e.m_points.size(), 4u);
    EXPECT_EQ(e.m_points[2], KoVector3(2, 0, 3));
    EXPECT_EQ(e.m_points[2].pad, 5.0f);
    // Unit directions to the next point (the fourth component scaled alike);
    // the last repeats the one before, here a piece of no length.
    ASSERT_EQ(e.m_normals.size(), 4u);
    EXPECT_EQ(e.m_normals[0], KoVector3(1, 0, 0));
    EXPECT_EQ(e.m_normals[0].pad, 0.0f);
    EXPECT_EQ(e.m_normals[1], KoVector3(0, 0, 1));
    // From (2, 0, 0, 1) to (2, 0, 3, 5) the step is (0, 0, 3) and 4; its length of 3 leaves the
    // fourth component out, so 4 becomes 4/3.
    EXPECT_NEAR(e.m_normals[1].pad, 4.0f / 3.0f, 1e-6f);
    // A repeated point must give zeros, not the result of dividing by a length of 0.
    EXPECT_EQ(e.m_normals[2], KoVector3(0, 0, 0));
    EXPECT_EQ(e.m_normals[3], KoVector3(0, 0, 0));

    EXPECT_EQ(trail->m_pTrailMatrix, &m_owner->m_pInstance->m_pWorldMatrices[kLamp]);
    // An unknown branch name does not refuse the trail. The temporary trail lives to the end of
    // the statement, so its member can still be read here.
    EXPECT_EQ(Streak("absent")->m_pTrailMatrix, &m_owner->m_pInstance->m_pWorldMatrices[0]) << "the root";
    // Colour bytes truncated; alpha last here, first in SetTrailColour.
    EXPECT_EQ((std::vector<int>{trail->m_uRed, trail->m_uGreen, trail->m_uBlue}), (std::vector<int>{255, 127, 63}));
    EXPECT_EQ(trail->m_fAlpha, 0.8f);
    // The bytes come from 0, 1 and 0.5: they are 0, 255 and 127, as 0.5 × 255 = 127.5 loses its
    // fraction.
    trail->SetTrailColour(0.5f, 0.0f, 1.0f, 0.5f);
    EXPECT_EQ(trail->m_fAlpha, 0.5f);
    EXPECT_EQ((std::vector<int>{trail->m_uRed, trail->m_uGreen, trail->m_uBlue}), (std::vector<int>{0, 255, 127}));
    EXPECT_EQ(trail->m_fDynamicAlpha, 1.0f);
    EXPECT_FALSE(trail->m_bActive);
    EXPECT_TRUE(Draw(*trail, 3).empty()) << "off until activated";
    EXPECT_EQ(e.m_iTail, 0) << "and not advanced";
}

TEST_F(TrailTest, FadesRunLinearlyOverDrawnFrames)
{
    std::unique_ptr<BKTTrail> trail = Streak();
    // The drawn alpha is the trail's own alpha times this factor times the fade, so its ceiling is
    // 0.8 × 0.5 = 0.4.
    trail->m_fDynamicAlpha = 0.5f;
    trail->Activate(BKTTrail::kFadeSpan);
    const std::vector<float> in = Draw(*trail, 12);
    ASSERT_EQ(in.size(), 12u);
    // The fade advances before drawing: the first frame shows 0.04 and the tenth 0.4. Index 10 is
    // not compared; ten rounded steps may stop just short of the full span.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(in[i], 0.4f * 0.1f * static_cast<float>(i + 1), 1e-5f) << i;
    EXPECT_EQ(in[11], 0.4f) << "on: full alpha";
    EXPECT_EQ(Extruder(*trail).m_lastTransform, trail->m_pTrailMatrix);

    trail->Deactivate(BKTTrail::kFadeSpan);
    const std::vector<float> out = Draw(*trail, 12);
    // The tenth frame reaches 0 (give or take the rounding of ten steps).
    ASSERT_GE(out.size(), 9u);
    ASSERT_LE(out.size(), 10u);
    // Starts at 0.36 and falls by 0.04 a frame, so the ninth frame shows 0.04.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 0.4f * (0.9f - 0.1f * static_cast<float>(i)), 1e-5f) << i;
    const int advanced = Extruder(*trail).m_iTail;
    Draw(*trail, 3);
    EXPECT_EQ(Extruder(*trail).m_iTail, advanced) << "off: no longer advanced";
}

TEST_F(TrailTest, FadeZeroSwitchesAtOnce)
{
    std::unique_ptr<BKTTrail> trail = Streak();
    trail->Activate(0.0f);
    EXPECT_EQ(Draw(*trail, 1), std::vector<float>{0.8f});
    trail->Deactivate(0.0f);
    EXPECT_TRUE(Draw(*trail, 1).empty());
}

TEST_F(TrailTest, ReactivatingDuringAFadeOutKeepsTheRibbon)
{
    std::unique_ptr<BKTTrail> trail = Streak();
    RecordingExtruder& e = Extruder(*trail);
    trail->Activate(0.0f);
    Draw(*trail, 5);
    trail->Deactivate(BKTTrail::kFadeSpan);
    Draw(*trail, 2);
    trail->Activate(BKTTrail::kFadeSpan);
    // Five frames on and two fading out each added a transform, and turning the fade round threw
    // none away.
    EXPECT_EQ(e.m_iTail, 7) << "points kept";
    EXPECT_FALSE(e.m_bEmpty);
    // The timer is full at 0.2 and lost 0.02 in each of two frames; the fade in climbs on from
    // 0.16 and does not restart at 0.
    EXPECT_NEAR(trail->m_fFadeTimer, 0.16f, 1e-6f) << "the running fade turns round";

    Draw(*trail, 10); // fully on again
    trail->Deactivate(0.0f);
    Draw(*trail, 1);
    trail->Activate(BKTTrail::kFadeSpan);
    // Activate itself empties the ring of its 17 transforms, before a frame is drawn.
    EXPECT_EQ(e.m_iTail, 0) << "from off a new ribbon starts";
    EXPECT_TRUE(e.m_bEmpty);
    EXPECT_TRUE(e.m_bNextTrailIsNew);

    Draw(*trail, 2);
    trail->Reset();
    EXPECT_FALSE(trail->m_bActive);
    EXPECT_EQ(trail->m_fFadeTimer, 0.0f);
    EXPECT_EQ(e.m_iTail, 0);
}

TEST_F(TrailTest, WhilePausedATrailIsDrawnUnchanged)
{
    std::unique_ptr<BKTTrail> trail = Streak();
    trail->Activate(BKTTrail::kFadeSpan);
    Draw(*trail, 4);
    GameTime::ms_bPausedGame = true;
    const std::vector<float> paused = Draw(*trail, 3);
    ASSERT_EQ(paused.size(), 3u);
    EXPECT_EQ(paused[0], paused[2]);
    // Four frames of 0.02 make 0.08 of the 0.2 span, which is 0.4 of the alpha 0.8; the paused
    // frames stay there and add no transform.
    EXPECT_NEAR(paused[0], 0.8f * 0.4f, 1e-5f);
    EXPECT_EQ(Extruder(*trail).m_iTail, 4);
}

TEST_F(TrailTest, AnObjectOffersItsTrailsToEveryCollectorWhenDrawn)
{
    m_owner->CreateTrail("fx", "streak", "Glow", "lamp", 1, 1, 1, 1, 8);
    m_owner->CreateTrail("fx", "streak", "Glow", "tail", 1, 1, 1, 1, 8);
    m_owner->CreateTrail("fx", nullptr, "Glow", "tail", 1, 1, 1, 1, 8);
    // A null branch name is turned down here, whereas BKTTrail::CreateTrail attaches an unknown
    // one to the root.
    m_owner->CreateTrail("fx", "streak", "Glow", nullptr, 1, 1, 1, 1, 8);
    ASSERT_NE(m_owner->m_pTrail, nullptr);
    // New trails go to the head of the list, so the tail branch's trail comes before the lamp's.
    BKTTrail* newest = m_owner->m_pTrail;
    ASSERT_NE(newest->m_pNext, nullptr);
    EXPECT_EQ(newest->m_pNext->m_pNext, nullptr) << "null names add nothing";
    EXPECT_EQ(newest->m_pTrailMatrix, &m_owner->m_pInstance->m_pWorldMatrices[kTail]);

    m_owner->SetTrailsColour(0.25f, 1.0f, 0.0f, 0.0f);
    m_owner->SetTrailsAlpha(0.5f);
    m_owner->SetTrailsActive(true, 0.0f);
    for (BKTTrail* t = newest; t != nullptr; t = t->m_pNext) {
        EXPECT_EQ(t->m_fAlpha, 0.25f);
        EXPECT_EQ(t->m_uRed, 255);
        EXPECT_EQ(t->m_fDynamicAlpha, 0.5f);
        EXPECT_TRUE(t->m_bActive);
    }

    CallbackRecorder alpha, other;
    // Chained so that the offer has to reach both, though just the first one is current.
    alpha.m_pNext = &other;
    KoGlobalRenderState::ms_pCurrentPrimCollector = &alpha;
    m_owner->RenderShadow();
    EXPECT_TRUE(alpha.offered.empty()) << "trails cast no shadow";
    m_owner->Render();
    for (const CallbackRecorder* c : {&alpha, &other}) {
        ASSERT_EQ(c->offered.size(), 2u);
        EXPECT_EQ(c->offered[0].m_pCallbackObject, newest);
        EXPECT_EQ(c->offered[1].m_pCallbackObject, newest->m_pNext);
        EXPECT_EQ(c->offered[0].m_uLayer, 180u);
        EXPECT_EQ(c->offered[0].m_pCallback, &BKTTrail::RenderCallback);
    }
    m_owner->m_uFlags |= BKTDynamicObject::kHidden;
    m_owner->Render();
    EXPECT_EQ(alpha.offered.size(), 2u) << "hidden: not offered";

    m_owner->SetTrailsActive(false, 0.0f);
    EXPECT_FALSE(newest->m_bActive);
    m_owner->ResetTrails();
    EXPECT_EQ(newest->m_fFadeTimer, 0.0f);
}

} // namespace

// A model text's trail shape travels in the model file beside its forest
// and registers as trail data when the file is linked: a trail then sweeps
// its points (as positions, w 1).
TEST_F(TrailTest, AModelFilesTrailShapeBecomesTrailData)
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    // The trail line belongs to the forest opened before it in the text; three coordinates make a
    // point, so the nine numbers are three points.
    ASSERT_TRUE(model::ParseModelText(std::string(kEffects) + "trail wisp 0 0 0  1 0 0  1 2 0\n", forests, error))
        << error;
    const model::ModelFile file = model::BuildModelFile(forests);
    GameBuffer data(file.vif);
    GameBuffer graphics(file.vig);
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(data.Data()), static_cast<int32_t>(data.Size()),
                                 graphics.Data(), graphics.Size()};
    ASSERT_TRUE(m_loader.LinkFile(handle, "wisp.vif"));
    const std::unique_ptr<BKTTrail> trail(
        BKTTrail::CreateTrail(m_owner.get(), "fx", "wisp", "Glow", "lamp", 1.0f, 1.0f, 1.0f, 1.0f, 8));
    ASSERT_NE(trail, nullptr);
    const RecordingExtruder& e = Extruder(*trail);
    ASSERT_EQ(e.m_points.size(), 3u);
    EXPECT_EQ(e.m_points[2], KoVector3(1, 2, 0));
    EXPECT_EQ(e.m_points[2].pad, 1.0f);
    // TearDown unlinks just the fixture's own two files, so this one is unlinked while its buffers
    // still exist; its shape must leave the registry too.
    m_loader.UnlinkFile(handle);
    EXPECT_EQ(g_TrailDataManager.Find(Hash("wisp")), nullptr);
}

TEST(ModelTextTrail, RefusesAShapeItCannotSweep)
{
    // The rows fail for coming before a forest, for a single point, for five numbers that do not
    // divide into threes, and for an infinite coordinate; the message gives the line where parsing
    // stopped.
    const std::pair<const char*, const char*> refused[] = {
        {"trail early 0 0 0 1 0 0\nforest fx\n", "line 1: trail needs a forest and a name"},
        {"forest fx\ntrail dot 0 0 0\n", "line 2: a trail needs two points or more"},
        {"forest fx\ntrail bent 0 0 0 1 0\n", "line 2: a trail point is X Y Z"},
        {"forest fx\ntrail far 0 0 0 1 0 inf\n", "line 2: a number that is not finite"},
    };
    for (const auto& [text, message] : refused) {
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        EXPECT_FALSE(model::ParseModelText(text, forests, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}
