#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CameraForest.h"
#include "DrawnScope.h"
#include "ModelText.h"
#include "VehicleFixture.h"
#include "collision/body/SurfaceType.h"
#include "engine/light/KoLightManager.h"
#include "engine/light/KoSHSample.h"
#include "engine/material/KoRenderMaterial.h"
#include "ViffFileWriter.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTTrail.h"
#include "objects/TrailShapeExtruderBase.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/formats/ForestManager.h"
#include "vehicle/services/VehicleMarkServices.h"

namespace {

// A mark strip that records what it is given.
class RecordingMark : public VehicleSkidMark {
public:
    struct Point {
        KoVector3 position, normal;
        float widthScale;
        KoRenderMaterial* material;
        bool reversing;
        uint32_t colour;
    };
    RecordingMark() { made.push_back(this); }
    ~RecordingMark() override { std::erase(made, this); }

    void Initialize(bool shortMarks) override { m_bShort = shortMarks; }
    void SetShape(float width, float tangentOffset) override
    {
        m_fWidth = width;
        m_fOffset = tangentOffset;
    }
    void Update() override { ++ends; }
    void Update(const KoVector3& position, const KoVector3& normal, float, float widthScale,
                KoRenderMaterial* material, bool reversing, uint32_t colour) override
    {
        points.push_back({position, normal, widthScale, material, reversing, colour});
    }
    void Clear() override { ++clears; }
    void Render() override { ++renders; }

    // Every mark alive, in the order made.
    static inline std::vector<RecordingMark*> made;

    bool m_bShort = false;
    float m_fWidth = 0.0f, m_fOffset = 0.0f;
    int ends = 0, clears = 0, renders = 0;
    std::vector<Point> points;
};

// A shadow that records the ground points it is given.
class RecordingShadow : public VehicleOcclusionShadow {
public:
    explicit RecordingShadow(uint32_t wheels) : m_uWheels(wheels) { last = this; }
    ~RecordingShadow() override { last = nullptr; }
    void UpdateBodyPosition(const KoVector3&, const KoVector3&, const KoVector3&, bool) override {}
    void UpdateWheelPosition(VehicleWheel_t wheel, const KoVector3& position, const KoVector3&, const KoFloatInVec&,
                             bool) override
    {
        centre[wheel] = position;
        ++wheelUpdates[wheel];
    }
    void UpdateWheelGroundPosition(VehicleWheel_t wheel, const KoVector3* point, const KoVector3*) override
    {
        ground[wheel] = *point;
    }
    void PrepareForRendering(const KoFloatInVec&) override {}
    void Render() override {}
    uint32_t GetNumWheels() const override { return m_uWheels; }

    static inline RecordingShadow* last = nullptr;
    uint32_t m_uWheels;
    KoVector3 ground[kMaxNumWheels] = {};
    KoVector3 centre[kMaxNumWheels] = {};
    int wheelUpdates[kMaxNumWheels] = {};
};

// The mark forest: tyre tracks and a blurred drift mark in two trees, and a
// kart with four wheel nodes.
const char kMarkForest[] = R"(forest marks
material Tyre colour 255 255 255 255
material Blur colour 255 255 255 255
tree tyre
mesh tyre
primitive Tyre
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
tree blur
mesh blur
primitive Blur
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
tree kart
branch wheel_fl kart at 0.55 0 0.68
branch wheel_rl kart at 0.55 0 -0.6
branch wheel_fr kart at -0.55 0 0.68
branch wheel_rr kart at -0.55 0 -0.6
mesh kart
primitive Tyre
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
strip 0 1 2
)";

std::vector<std::pair<std::string, model::Forest>> MarkForests()
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    EXPECT_TRUE(model::ParseModelText(kMarkForest, forests, error)) << error;
    return forests;
}

// A kart on four wheels with the mark and shadow creators installed and the
// mark forest linked; the set-up names its mark materials:
//   "default": tracks Tyre, drift Blur;  "ice": drift Blur only;
//   "mud": Tyre only;  "tarmac": Tyre;  "ghost": materials that do not exist.
class VehiclePresentationTest : public VehicleFixture {
protected:
    const DrawnScope m_drawn; // what is prepared for the picture is prepared
    void SetUp() override
    {
        VehicleFixture::SetUp();
        m_forests = std::make_unique<LinkedForests>(MarkForests());
        ASSERT_TRUE(m_forests->linked);
        VehicleMarkServices::ms_pCreateSkidMark = []() -> VehicleSkidMark* { return new RecordingMark; };
        VehicleMarkServices::ms_pCreateShadow = [](const RacerSetup&, uint32_t wheels) -> VehicleOcclusionShadow* {
            return new RecordingShadow(wheels);
        };
        Define("default", "Tyre", "Blur");
        Define("ice", nullptr, "Blur");
        Define("mud", "Tyre", nullptr);
        Define("tarmac", "Tyre", nullptr);
        Define("ghost", "Nothing", "Nowhere");
        for (uint32_t k = 0; k < kMaxNumWheels; ++k)
            setup->m_VehicleParams.fWheelWidth[k] = 0.2f + 0.1f * static_cast<float>(k);
        setup->m_trackMarkParams.m_fTrackMarkWidthFactor = 0.5f;
        setup->m_bVehicleModesAvailable[kOnWheels] = true;
    }
    void TearDown() override
    {
        VehicleFixture::TearDown();
        m_model.reset();
        EXPECT_TRUE(RecordingMark::made.empty()) << "the vehicle deletes its marks";
        VehicleMarkServices::ms_pCreateSkidMark = nullptr;
        VehicleMarkServices::ms_pCreateShadow = nullptr;
        KoLightManager::ms_pPCRT_SHSample = nullptr;
        m_forests.reset();
    }

    void Define(const char* surface, const char* material, const char* blurry)
    {
        auto* def = new TrackMarkSurfaceDef;
        def->m_surfaceHash = Hash(surface);
        def->m_forestName.Set(material != nullptr ? "marks" : nullptr);
        def->m_materialName.Set(material);
        def->m_blurryForestName.Set(blurry != nullptr ? "marks" : nullptr);
        def->m_blurryMaterialName.Set(blurry);
        ASSERT_TRUE(setup->m_trackMarkParams.m_surfaceTrackMarkDefs.Insert(def));
    }
    static SurfaceType Surface(const char* name, bool skids, const char* tracks)
    {
        SurfaceType s;
        std::strcpy(s.mName, name);
        s.mNameHash = Hash(name);
        s.mbApplySkidMark = skids;
        s.mTrackMarkHash = Hash(tracks);
        return s;
    }
    // The kart at speed with every wheel on `under`, its contacts at the
    // wheel's index along x, moving 1 m forward this step.
    Vehicle& Driving(SurfaceType* under)
    {
        Vehicle& v = vehicle != nullptr ? *vehicle : Make();
        if (RecordingMark::made.empty())
            v.SetupTrackMarks(setup);
        v.m_eMode = kOnWheels;
        v.m_bOnGround = true;
        racer->m_fSpeedMPH = 60.0f;
        for (uint32_t k = 0; k < kMaxNumWheels; ++k) {
            WheelData_t& wheel = v.m_wheel[k];
            wheel.m_bOnGround = true;
            wheel.m_pSurface = under;
            wheel.m_vOldHitGroundPos = KoVector3(static_cast<float>(k), 0.0f, 0.0f);
            wheel.m_vHitGroundPos = KoVector3(static_cast<float>(k), 0.0f, 1.0f);
            wheel.m_vHitGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
        }
        return v;
    }
    static RecordingMark& Mark(uint32_t k) { return *RecordingMark::made[k]; }
    static KoRenderMaterial* Laid(uint32_t k)
    {
        return Mark(k).points.empty() ? nullptr : Mark(k).points.back().material;
    }
    static const char* NameOf(KoRenderMaterial* m) { return m != nullptr ? m->m_pName.get() : "none"; }

    // A fresh kart model for the racer, its wheel nodes placed.
    BKTDynamicObject& Model()
    {
        const ForestHeader* forest = g_forestManager.FindForest("marks", 0u);
        EXPECT_NE(forest, nullptr);
        racer->model = nullptr;
        m_model.reset(BKTDynamicObject::CreateObject(forest->m_pForest.get(), Hash("kart"), "kart"));
        EXPECT_NE(m_model, nullptr);
        m_model->CreateProceduralMatrices(); // as the racer's models have
        m_model->PrepareForRendering(1.0f, 0);
        racer->model = m_model.get();
        return *m_model;
    }

    std::unique_ptr<LinkedForests> m_forests;
    std::unique_ptr<BKTDynamicObject> m_model;
};

// Definitions whose materials are all missing are dropped; a definition
// with no drift material drifts in its ordinary one.
TEST_F(VehiclePresentationTest, SetUpFindsTheMaterialsInTheForest)
{
    Vehicle& v = Make();
    v.SetupTrackMarks(setup);
    EXPECT_EQ(v.m_trackMarkDefs.Find(Hash("ghost")), nullptr);
    struct Row {
        const char *surface, *material, *blurry;
    };
    for (const Row& r : {Row{"default", "Tyre", "Blur"}, Row{"ice", "none", "Blur"}, Row{"mud", "Tyre", "Tyre"}}) {
        const Vehicle::TrackMarkDef* def = v.m_trackMarkDefs.Find(Hash(r.surface));
        ASSERT_NE(def, nullptr) << r.surface;
        EXPECT_STREQ(NameOf(def->m_pMaterial), r.material) << r.surface;
        EXPECT_STREQ(NameOf(def->m_pBlurryMaterial), r.blurry) << r.surface;
    }
    // Four strips, the left ones the other way across, full length outside
    // the short-mark game type.
    ASSERT_EQ(RecordingMark::made.size(), 4u);
    const float widths[] = {-0.2f, -0.3f, 0.4f, 0.5f};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(Mark(k).m_fWidth, widths[k]);
        EXPECT_EQ(Mark(k).m_fOffset, 0.0f);
        EXPECT_TRUE(Mark(k).m_bShort);
    }
    racer->gameType = 0;
    v.SetupTrackMarks(setup);
    ASSERT_EQ(RecordingMark::made.size(), 4u) << "set up again, the old strips go";
    EXPECT_FALSE(Mark(0).m_bShort);
    // Split screen keeps them short where developer functions are allowed.
    racer->players = 2;
    v.SetupTrackMarks(setup);
    EXPECT_FALSE(Mark(0).m_bShort);
    VehicleMarkServices::ms_pAllowDebugFunctionality = [] { return true; };
    v.SetupTrackMarks(setup);
    VehicleMarkServices::ms_pAllowDebugFunctionality = nullptr;
    EXPECT_TRUE(Mark(0).m_bShort);
}

// The kind of mark and its material, wheel 0 on one surface: tarmac has
// its own marks (no blurred one), grass and sand none, ice only a blurred
// one.
TEST_F(VehiclePresentationTest, EachKindOfMarkFindsItsMaterial)
{
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    SurfaceType ice = Surface("ice", true, "ice");
    SurfaceType grass = Surface("grass", true, "none");      // skids on the default marks
    SurfaceType sand = Surface("sand", false, "nowhere");    // no skids, no tracks of its own
    enum Kind { kTracks, kSkid, kDrift };
    struct Row {
        SurfaceType* surface;
        Kind kind;
        const char* material; // "none": the strip ends
    };
    const Row rows[] = {
        {&tarmac, kTracks, "Tyre"}, {&tarmac, kSkid, "Tyre"},  {&tarmac, kDrift, "Tyre"},
        {&grass, kTracks, "none"},  {&grass, kSkid, "Tyre"},   {&grass, kDrift, "Blur"},
        {&sand, kTracks, "none"},   {&sand, kSkid, "none"},    {&sand, kDrift, "none"},
        {&ice, kTracks, "none"},    {&ice, kSkid, "none"},     {&ice, kDrift, "Blur"},
    };
    for (const Row& r : rows) {
        Vehicle& v = Driving(r.surface);
        v.m_eDriftState = r.kind == kDrift ? static_cast<DriftState_t>(2) : kNoDrift; // phase 2: drifting
        v.m_fSlipAngleFactor = r.kind == kSkid ? 0.8f : 0.5f;
        v.m_fSpeedFactor = 0.8f;
        racer->m_fDriftAmount = 0.6f;
        const size_t before = Mark(0).points.size();
        const int endsBefore = Mark(0).ends;
        v.PostPrepareForRendering(0, 1.0f);
        const bool laid = Mark(0).points.size() > before;
        const std::string label = std::string(r.surface->mName) + " kind " + std::to_string(r.kind);
        EXPECT_STREQ(laid ? NameOf(Laid(0)) : "none", r.material) << label;
        EXPECT_EQ(Mark(0).ends, endsBefore + (laid ? 0 : 1)) << label;
        if (laid) {
            EXPECT_FLOAT_EQ(Mark(0).points.back().widthScale, r.kind == kDrift ? 1.3f : 1.0f) << label;
        }
    }
}

// Too slow or airborne, every strip ends; a wheel that was in the air
// starts its next mark at its contact, the others interpolate, raised by
// the surface's sink.
TEST_F(VehiclePresentationTest, MarksEndWhenSlowOrAirborneAndRestartAtTheContact)
{
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    tarmac.fSink = 0.05f;
    Vehicle& v = Driving(&tarmac);
    racer->m_fSpeedMPH = 31.9f;
    v.PostPrepareForRendering(0, 0.5f);
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Mark(k).ends, 1);
        EXPECT_TRUE(Mark(k).points.empty());
    }
    EXPECT_EQ(v.m_uWasAirborneLastFrame, 0);

    v.m_bOnGround = false;
    v.m_fPredictedTimeToLand = 1.0f;
    v.PostPrepareForRendering(0, 0.5f);
    EXPECT_EQ(v.m_uWasAirborneLastFrame, 0x0F);
    EXPECT_EQ(Mark(0).ends, 2);

    // Landed, but wheel 3 still off the ground.
    Driving(&tarmac);
    v.m_wheel[3].m_bOnGround = false;
    v.PostPrepareForRendering(0, 0.5f);
    ASSERT_EQ(Mark(0).points.size(), 1u);
    EXPECT_FLOAT_EQ(Mark(0).points[0].position.z, 1.0f) << "at the contact, not half way";
    EXPECT_FLOAT_EQ(Mark(0).points[0].position.y, 0.05f);
    EXPECT_EQ(Mark(3).ends, 3);
    EXPECT_EQ(v.m_uWasAirborneLastFrame, 0x08);
    v.PostPrepareForRendering(0, 0.5f);
    EXPECT_FLOAT_EQ(Mark(0).points[1].position.z, 0.5f) << "interpolated once on the ground";
    EXPECT_FALSE(Mark(0).points[1].reversing);
    racer->reversing = true;
    v.PostPrepareForRendering(0, 0.5f);
    EXPECT_TRUE(Mark(0).points[2].reversing);
}

// A motorbike lays two marks, each on the mean of a wheel pair, offset half
// a wheel width; its shadow has two wheels.
TEST_F(VehiclePresentationTest, AMotorbikeLaysTwoMarksOnItsWheelPairs)
{
    setup->m_VehicleOnWheelsParams.eType = kMotorbike;
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    Vehicle& v = Driving(&tarmac);
    ASSERT_NE(RecordingShadow::last, nullptr);
    EXPECT_EQ(RecordingShadow::last->m_uWheels, 2u);
    EXPECT_FLOAT_EQ(Mark(0).m_fOffset, 0.1f);
    EXPECT_FLOAT_EQ(Mark(3).m_fOffset, -0.25f);
    v.PostPrepareForRendering(0, 1.0f);
    ASSERT_EQ(Mark(0).points.size(), 1u);
    ASSERT_EQ(Mark(1).points.size(), 1u);
    EXPECT_FLOAT_EQ(Mark(0).points[0].position.x, 1.0f) << "wheels 0 and 2";
    EXPECT_FLOAT_EQ(Mark(1).points[0].position.x, 2.0f) << "wheels 1 and 3";
    EXPECT_TRUE(Mark(2).points.empty());
    EXPECT_EQ(Mark(2).ends, 0);

    v.ResetTrackMarks();
    v.RenderTrackMarks();
    EXPECT_EQ(Mark(1).clears, 1);
    EXPECT_EQ(Mark(2).clears, 0);
    EXPECT_EQ(Mark(1).renders, 1);
    EXPECT_EQ(Mark(2).renders, 0);
}

// The light under the first wheel that lays a mark colours every mark of
// the frame.
TEST_F(VehiclePresentationTest, OneLightSampleColoursAFramesMarks)
{
    KoSHSample light;
    for (auto& channel : light.m_fCoeffs) {
        channel[0] = 0.5f;
        channel[1] = channel[2] = channel[3] = 0.3f;
    }
    KoLightManager::ms_pPCRT_SHSample = &light;
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    Vehicle& v = Driving(&tarmac);
    v.m_wheel[0].m_bOnGround = false;
    v.m_wheel[1].m_vHitGroundNormal = KoVector3(0.0f, 1.0f, 0.0f);
    v.m_wheel[2].m_vHitGroundNormal = KoVector3(0.6f, 0.8f, 0.0f);
    v.m_wheel[3].m_vHitGroundNormal = KoVector3(0.0f, 0.8f, 0.6f);
    const uint32_t first = static_cast<uint32_t>(light.Evaluate(KoVector3(0.0f, -1.0f, 0.0f))) >> 8;
    ASSERT_NE(first, static_cast<uint32_t>(light.Evaluate(KoVector3(-0.6f, -0.8f, 0.0f))) >> 8);
    v.PostPrepareForRendering(0, 1.0f);
    for (uint32_t k = 1; k < 4; ++k) {
        ASSERT_EQ(Mark(k).points.size(), 1u);
        EXPECT_EQ(Mark(k).points[0].colour, first) << k;
    }
}

// The shadow's ground points: a wheel on a surface gives its mark point
// (raised by the sink), a wheel in the air its interpolated contact.
TEST_F(VehiclePresentationTest, TheShadowGetsEachWheelsGroundPoint)
{
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    tarmac.fSink = 0.1f;
    Vehicle& v = Driving(&tarmac);
    v.m_wheel[2].m_bOnGround = false;
    v.m_wheel[2].m_vHitGroundNormal = KoVector3(0.0f, 0.0f, 1.0f);
    v.PostPrepareForRendering(0, 0.25f);
    const RecordingShadow& shadow = *RecordingShadow::last;
    EXPECT_FLOAT_EQ(shadow.ground[0].y, 0.1f);
    EXPECT_FLOAT_EQ(shadow.ground[0].z, 0.25f);
    EXPECT_FLOAT_EQ(shadow.ground[2].y, 0.0f) << "no sink for a wheel off the ground";
    EXPECT_FLOAT_EQ(shadow.ground[2].z, 0.25f);
}

// Skimming in the air mode the shadow's wheels stand on their ground points
// raised by the radius and a sixth of the flight height; no marks are laid.
TEST_F(VehiclePresentationTest, TheInAirModeLiftsTheShadowsWheels)
{
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    tarmac.fSink = 0.1f;
    for (KoFloatInVec& radius : setup->m_VehicleParams.fWheelRadius)
        radius = 0.3f;
    Vehicle& v = Driving(&tarmac);
    v.m_eMode = kInAir;
    v.m_fCurrentFlightHeight = 1.5f;
    v.m_mBaseTransform = KoMatrix44Constants::g_IDENTITY;
    v.m_wheel[1].m_bOnGround = false;
    v.PostPrepareForRendering(0, 0.5f);
    const RecordingShadow& shadow = *RecordingShadow::last;
    EXPECT_FLOAT_EQ(shadow.ground[0].y, 0.1f) << "the mark point, sink and all";
    EXPECT_FLOAT_EQ(shadow.centre[0].y, 0.1f + 0.3f + 0.25f);
    EXPECT_FLOAT_EQ(shadow.ground[1].y, 0.0f);
    EXPECT_FLOAT_EQ(shadow.centre[1].z, 0.5f);
    EXPECT_TRUE(Mark(0).points.empty());
}

// The shadow's wheels follow the model's nodes that the set-up's overrides
// name: a front-wheel override feeds the front-left wheel, twice for two of
// them; an override of both rear wheels feeds none.
TEST_F(VehiclePresentationTest, TheShadowFollowsTheOverriddenWheelNodes)
{
    setup->AddVehicleProceduralAnimationOverride(Hash("wheel_fl"), kFrontWheel, 0);
    setup->AddVehicleProceduralAnimationOverride(Hash("wheel_rl"), kRearWheels, 0);
    setup->AddVehicleProceduralAnimationOverride(Hash("wheel_fr"), kFrontWheel, 0);
    setup->AddVehicleProceduralAnimationOverride(Hash("wheel_rr"), kSpinAndTurnBRWheel, 0);
    Model();
    Vehicle& v = Make();
    v.PostPrepareForRendering(0, 1.0f);
    const RecordingShadow& shadow = *RecordingShadow::last;
    EXPECT_EQ(shadow.wheelUpdates[kWheelFL], 2);
    EXPECT_FLOAT_EQ(shadow.centre[kWheelFL].x, -0.55f) << "the second front wheel's node";
    EXPECT_EQ(shadow.wheelUpdates[kWheelRL], 0);
    EXPECT_EQ(shadow.wheelUpdates[kWheelFR], 0);
    EXPECT_EQ(shadow.wheelUpdates[kWheelRR], 1);
    EXPECT_FLOAT_EQ(shadow.centre[kWheelRR].z, -0.6f);
}

// A trail draws nothing; it only has to exist.
class SilentExtruder : public TrailShapeExtruderBase {
public:
    bool Initialize(KoRenderMaterial*, int) override { return true; }
    void SetExtrusionShape(int, const KoVector3*, const KoVector3*) override {}
    void Update(const KoMatrix44&, float) override {}
    void Render(float, unsigned char, unsigned char, unsigned char) override {}
};

// The kart's trails follow the set-up's two nodes, "none" naming no trail;
// with three or more players only the humans' karts have them.
TEST_F(VehiclePresentationTest, TrailsFollowTheirNodesAndSplitScreenKeepsThemForHumans)
{
    KViffLoader loader;
    RegisterGameChunkHandlers(loader);
    ViffFileWriter w;
    w.AddChunk(ChunkId("TRAL"), TrailPayload("streak", {{0, 0, 0, 1}, {0, 0.5f, 0, 1}}));
    GameBuffer data(w.Bytes());
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(data.Data()), static_cast<int32_t>(data.Size()),
                                 nullptr, 0};
    ASSERT_TRUE(loader.LinkFile(handle, "trails.vif"));
    SetTrailShapeExtruderCreator([]() -> TrailShapeExtruderBase* { return new SilentExtruder; });
    VehicleTrailParams& trails = setup->m_VehicleTrailParams;
    trails.m_trailParams.m_materialForestName.Set("marks");
    trails.m_trailParams.m_trailShapeForest.Set("streak");
    trails.m_trailParams.m_materialName.Set("Blur");
    trails.m_trailParams.m_uLength = 8;
    trails.m_trailNode0Name.Set("wheel_rl");
    trails.m_trailNode1Name.Set("none");
    Vehicle& v = Make();
    struct Row {
        uint32_t players;
        bool human;
        int trails;
    };
    for (const Row& r : {Row{1, true, 1}, Row{2, false, 1}, Row{3, false, 0}, Row{4, true, 1}}) {
        racer->players = r.players;
        racer->human = r.human;
        const BKTDynamicObject& model = Model();
        v.SetupTrails(setup);
        int made = 0;
        for (const BKTTrail* t = model.m_pTrail; t != nullptr; t = t->m_pNext)
            ++made;
        EXPECT_EQ(made, r.trails) << r.players << " players, human " << r.human;
    }
    racer->model = nullptr;
    m_model.reset();
    SetTrailShapeExtruderCreator(nullptr);
    loader.UnlinkFile(handle);
}

// Without the creators a vehicle holds no strips and no shadow, and its
// render preparation does nothing with them.
TEST_F(VehiclePresentationTest, WithoutCreatorsNothingIsMade)
{
    VehicleMarkServices::ms_pCreateSkidMark = nullptr;
    VehicleMarkServices::ms_pCreateShadow = nullptr;
    SurfaceType tarmac = Surface("tarmac", true, "tarmac");
    Vehicle& v = Make();
    v.SetupTrackMarks(setup);
    EXPECT_NE(v.m_trackMarkDefs.Find(Hash("tarmac")), nullptr);
    EXPECT_EQ(v.m_pOcclusionShadow, nullptr);
    Driving(&tarmac);
    v.PostPrepareForRendering(0, 1.0f);
    v.ResetTrackMarks();
    v.RenderTrackMarks();
    EXPECT_TRUE(RecordingMark::made.empty());
    EXPECT_EQ(v.m_uWasAirborneLastFrame, 0);
}

} // namespace
