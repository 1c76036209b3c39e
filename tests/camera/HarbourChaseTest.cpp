#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../vehicle/HarbourTrack.h"
#include "CameraFixture.h"
#include "CameraForest.h"
#include "ChaseFixture.h"
#include "TestPaths.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/FlybyCamera.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/TrackCamera.h"
#include "camera/cameras/TrackCameraManager.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "track/circuit/EditorFile.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/vis/VisManager.h"
#include "track/circuit/TrackGameServices.h"
#include "vehicle/Vehicle.h"

namespace {

// Blaze on the harbour, moved along the racing line step by step as if it
// drove it, in the track's collision world; its controller's tracker keeps
// its place on the line. View 0 follows it full screen.
class HarbourChase : public HarbourTest {
protected:
    void SetUp() override
    {
        HarbourTest::SetUp();
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        g_pCollisionWorld = &m_world;
        m_track = std::make_unique<TrackBody>();
        m_racer.reset(MakeRacer(m_setup));
        Tracker().SetFixedRacingLine(&m_nav->m_aRacingLines.get()[0]);
        const auto* grid = m_nav->FindGridPosition(1);
        ASSERT_NE(grid, nullptr);
        Tracker().UpdatePosition(grid->m_vPos.Get());
    }
    void TearDown() override
    {
        TrackCameraManager::CleanupCameras();
        BKTCameraManager::Reset();
        m_racer.reset();
        m_track.reset();
        g_pCollisionWorld = nullptr;
        HarbourTest::TearDown();
    }

    NavRacingLineTracker& Tracker() { return m_racer->m_pControl->m_RacingLineTracker; }

    // The racer at the racing line's point `step` metres on from where the
    // tracker is, on its wheels and facing along the line.
    void MoveOn(float step)
    {
        const KoVector3 point = Tracker().GetPointDownRacingLine(step, nullptr, nullptr, nullptr, false);
        Tracker().UpdatePosition(point);
        const KoVector3 ahead = Tracker().GetPointDownRacingLine(2.0f, nullptr, nullptr, nullptr, false);
        KoVector3 forward = ahead - point;
        forward.y = 0.0f;
        forward.Normalise();
        const KoVector3 up(0.0f, 1.0f, 0.0f);
        KoQuaternion rotation;
        rotation.SetTo(KoMatrix33(up.CrossProduct(forward), up, forward));
        m_racer->m_vPosition = point + up * m_setup->m_VehicleParams.fWheelRadius[0];
        m_racer->m_qRotation = rotation;
        m_racer->m_bWorldTransformDirty = true;
        m_racer->m_pVehicle->m_mBaseTransform = m_racer->GetWorldTransform();
        m_racer->m_pVehicle->m_mTravelTransform = m_racer->m_pVehicle->m_mBaseTransform;
    }

    EmCollisionWorld m_world;
    std::unique_ptr<TrackBody> m_track;
    std::unique_ptr<Racer> m_racer;
};

TEST_F(HarbourChase, ViewZerosChaseCameraStaysBehindAndAboveARacerOnTheRacingLine)
{
    BKTCameraManager::Init();
    MoveOn(0.0f);
    BKTCameraManager::AddRacer(m_racer.get(), 0);
    BKTCameraManager::DoFullScreen();
    BKTCameraManager::ResetTargets();
    RacerCamera& camera = *BKTCameraManager::ms_pRacerCameras[0];
    ASSERT_EQ(KoCameraManager::ms_Cameras[0], &camera);

    const float start = Tracker().GetTrackDist();
    float nearest = 1e9f, farthest = 0.0f;
    for (int step = 0; step < 200; ++step) {
        MoveOn(0.4f); // 20 m/s
        BKTCameraManager::Update();
        BKTCameraManager::PrepareForRendering(0.5f);
        const KoMatrix44& frame = m_racer->GetWorldTransform();
        const KoVector3 from = camera.m_Position - m_racer->m_vPosition;
        ASSERT_TRUE(std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(from.z)) << step;
        EXPECT_LT(from.DotProduct(frame.GetRowZ().AsKoVector3()).v, -1.0f) << "behind, step " << step;
        EXPECT_GT(from.DotProduct(frame.GetRowY().AsKoVector3()).v, 0.5f) << "above, step " << step;
        EXPECT_LT((camera.m_Target - m_racer->m_vPosition).GetLength().v, 2.0f) << "looking at it, step " << step;
        const float distance = from.GetLength().v;
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
    }
    EXPECT_NEAR(Tracker().GetTrackDist() - start, 80.0f, 1.0f) << "the racer went round the line";
    // It trails at about its set-up's distance, the lag of its spring at
    // this speed on top.
    EXPECT_GT(nearest, 3.0f);
    EXPECT_LT(farthest, 12.0f);
}

// A racer that leaves the road sideways off the quay, skims on at the
// quay's height for a while (as a special move carries it) and then sinks
// through the harbour's sea, under which nothing lies: the chase camera
// follows it out over the sea but goes no lower than where it stood, so it
// stays above the sea (its surface a metre below the quays, y = -1),
// looking after the racer; once the racer is put back on the road it
// follows it again, behind and above.
TEST_F(HarbourChase, TheChaseCameraStaysAboveTheSeaARacerSinksInto)
{
    constexpr float kSeaLevel = -1.0f;
    constexpr float kStep = 0.02f; // seconds
    BKTCameraManager::Init();
    MoveOn(0.0f);
    BKTCameraManager::AddRacer(m_racer.get(), 0);
    BKTCameraManager::DoFullScreen();
    BKTCameraManager::ResetTargets();
    RacerCamera& camera = *BKTCameraManager::ms_pRacerCameras[0];
    const auto step = [&] {
        BKTCameraManager::Update();
        BKTCameraManager::PrepareForRendering(0.5f);
    };
    for (int i = 0; i < 100; ++i) {
        MoveOn(0.4f);
        step();
    }
    const float standing = camera.m_Position.y;

    // The nearer side of the road with nothing under it: the sea.
    const auto groundUnder = [&](const KoVector3& p) {
        EmCollisionRayCastResult hit;
        return m_world.RayCast(hit, p + KoVector3(0.0f, 1.0f, 0.0f), KoVector3(0.0f, -100.0f, 0.0f), 0x1);
    };
    const KoVector3 start = m_racer->m_vPosition;
    ASSERT_TRUE(groundUnder(start));
    const KoVector3 right = m_racer->GetWorldTransform().GetRowX().AsKoVector3();
    KoVector3 outwards(0.0f, 0.0f, 0.0f);
    for (float d = 0.5f; d < 80.0f && outwards.GetLengthSquared().v == 0.0f; d += 0.5f)
        for (const float side : {1.0f, -1.0f})
            if (outwards.GetLengthSquared().v == 0.0f && !groundUnder(start + right * (side * d)))
                outwards = right * side;
    ASSERT_GT(outwards.GetLengthSquared().v, 0.0f) << "no sea beside the road";

    // Off the edge at 10 m/s: level for 1.6 s, then falling, sinking nearly
    // 6 m under the sea in 1.2 s.
    m_racer->m_pVehicle->m_bOnGround = false;
    KoVector3 velocity = outwards * 10.0f;
    float lowest = camera.m_Position.y;
    for (int i = 0; i < 140; ++i) {
        if (i >= 80)
            velocity.y -= 9.81f * kStep;
        m_racer->m_vPosition += velocity * kStep;
        m_racer->m_bWorldTransformDirty = true;
        m_racer->m_pVehicle->m_mBaseTransform = m_racer->GetWorldTransform();
        m_racer->m_pVehicle->m_mTravelTransform = m_racer->m_pVehicle->m_mBaseTransform;
        step();
        lowest = std::min(lowest, camera.m_Position.y);
        ASSERT_GT(camera.m_Position.y, kSeaLevel) << "under the sea, step " << i;
        ASSERT_GT(camera.m_vInterpolatedPosition.y, kSeaLevel) << "drawn from under the sea, step " << i;
        EXPECT_LT((camera.m_Target - m_racer->m_vPosition).GetLength().v, 4.0f) << "looking after it, step " << i;
        if (i == 79) { // skimming out over the sea, the racer is followed
            EXPECT_LT((camera.m_Position - m_racer->m_vPosition).GetLength().v, 12.0f);
        }
    }
    EXPECT_LT(m_racer->m_vPosition.y, kSeaLevel - 5.0f) << "the racer sank";
    EXPECT_GT(lowest, standing - 1.0f) << "about as high as it stood over the quay";

    // Put back on the road: followed again within a second.
    m_racer->m_pVehicle->m_bOnGround = true;
    MoveOn(0.0f);
    for (int i = 0; i < 50; ++i) {
        MoveOn(0.4f);
        step();
    }
    const KoVector3 from = camera.m_Position - m_racer->m_vPosition;
    EXPECT_LT(from.DotProduct(m_racer->GetWorldTransform().GetRowZ().AsKoVector3()).v, -1.0f) << "behind";
    EXPECT_GT(from.y, 0.5f) << "above";
    EXPECT_LT(from.GetLength().v, 12.0f);
}

TEST_F(HarbourChase, WithoutShotsTheFlybyFliesALapOfTheRacingLineInTwentySeconds)
{
    const auto& line = m_nav->m_aRacingLines.get()[0];
    const float segments = static_cast<float>(line.m_iSegments);
    for (const uint32_t rate : {50u, 60u}) {
        GameTime::SetLogicFrameRate(rate);
        FlybyCamera flyby;
        flyby.Setup(0, "g_ScenicCam");
        EXPECT_FALSE(flyby.Activate());
        ASSERT_EQ(flyby.m_pNavRacingLine, &line);
        EXPECT_FLOAT_EQ(flyby.m_NavSegmentIncrement, segments / (20.0f * static_cast<float>(rate)));
        const float start = flyby.m_NavSegmentIdx;
        float travelled = 0.0f;
        for (uint32_t step = 0; step < 20 * rate; ++step) {
            const float before = flyby.m_NavSegmentIdx;
            ASSERT_TRUE(flyby.TickLogic());
            flyby.Update(0);
            flyby.PrepareForRendering(KoFloatInVec(0.5f));
            float moved = flyby.m_NavSegmentIdx - before;
            if (moved < 0.0f)
                moved += segments; // round the end of the line
            travelled += moved;
            ASSERT_GE(flyby.m_NavSegmentIdx, 0.0f);
            ASSERT_LT(flyby.m_NavSegmentIdx, segments);
            const KoVector3 at = flyby.m_Position - m_nav->m_aRacingLines.get()[0].m_aSegments.get()[0].m_vRacingLine.Get();
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << step;
            ASSERT_GT(flyby.m_Position.y, flyby.m_vTrailingPosition.y) << "above the road";
        }
        EXPECT_NEAR(travelled, segments, 0.01f * segments) << rate << " steps a second";
        const float offset = std::fabs(flyby.m_NavSegmentIdx - start);
        EXPECT_LT(std::min(offset, segments - offset), 0.01f * segments) << "back where it started";
    }
}

// The bytes of file `path` of the sample disc the build made.
std::vector<uint8_t> ReadDiscFile(const std::string& path)
{
    std::ifstream in(std::string(KART_SAMPLE_DISC) + "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The harbour's cameras forest from the sample disc, linked as the track's
// set-up loads it.
class HarbourCameras : public HarbourChase {
protected:
    void SetUp() override
    {
        HarbourChase::SetUp();
        const model::ModelFile file{ReadDiscFile("Tracks/harbour_cameras.vif"),
                                    ReadDiscFile("Tracks/harbour_cameras.vig")};
        ASSERT_FALSE(file.vif.empty());
        m_forests = std::make_unique<LinkedForests>(file);
        ASSERT_TRUE(m_forests->linked);
    }
    void TearDown() override
    {
        BKTCameraManager::ResetFlybyCamera();
        TrackCameraManager::CleanupCameras();
        m_forests.reset();
        HarbourChase::TearDown();
    }

    std::unique_ptr<LinkedForests> m_forests;
};

TEST_F(HarbourCameras, TheIntroPlaysTheScenicShotsInOrderAndAnnouncesEachChange)
{
    FrontEndMessages messages;
    BKTCameraManager::Init();
    BKTCameraManager::SetToFlybyCamera(0, "g_ScenicCam");
    const FlybyCamera& flyby = *BKTCameraManager::ms_pFlybyCamera;
    ASSERT_EQ(flyby.m_nTracksideCameras, 4u);
    ASSERT_NE(g_VisManager.GetData(), nullptr);
    std::vector<std::string> shown;
    for (int step = 0; step < 60 * 12 && shown.size() < 5; ++step) {
        const KoCamera* camera = KoCameraManager::ms_Cameras[0];
        for (uint32_t slot = 0; slot < 4; ++slot)
            if (camera == flyby.m_pTracksideCameras[slot] && (shown.empty() || shown.back() != flyby.ShotName(slot)))
                shown.push_back(flyby.ShotName(slot));
        BKTCameraManager::Update();
        BKTCameraManager::PrepareForRendering(0.5f);
        // Outside every visibility volume a red band warns across the top.
        ASSERT_GE(g_VisManager.FindCameraVolume(KoCameraManager::ms_Cameras[0]), 0) << "step " << step;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ScenicCam1", "ScenicCam2", "ScenicCam3", "ScenicCam4", "ScenicCam1"}));
    ASSERT_GE(messages.Get().size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages.Get()[i].message, Hash("INTRO_CAMERA_SWITCHED"));
        EXPECT_EQ(messages.Get()[i].value, i + 1);
    }
    BKTCameraManager::Reset();
    EXPECT_EQ(flyby.m_nTracksideCameras, 0u) << "the race's clean-up lets go of the shots with the forest";
}

TEST_F(HarbourCameras, TheResultsTrackCameraFollowsARacerRoundAndChangesEntryAtEachSphere)
{
    TrackCameraManager::SetupCameras();
    std::vector<const TrackCameraInstance*> entries;
    for (const TrackCameraInstance* e = TrackCameraManager::GetHead(); e != nullptr; e = e->m_pNext)
        entries.push_back(e);
    ASSERT_EQ(entries.size(), 5u);
    BKTCameraManager::Init();
    MoveOn(0.0f);
    BKTCameraManager::SetToResultsTrackCamera(m_racer.get(), 0);
    TrackCamera& camera = *BKTCameraManager::ms_pResultsTrackCamera[0];
    ASSERT_EQ(KoCameraManager::ms_Cameras[0], &camera);
    ASSERT_EQ(camera.GetTarget(), m_racer.get());

    std::vector<const TrackCameraInstance*> filmed;
    for (float driven = 0.0f; driven < m_nav->m_fTotalTrackDist; driven += 0.4f) {
        MoveOn(0.4f);
        BKTCameraManager::Update();
        BKTCameraManager::PrepareForRendering(0.5f);
        ASSERT_NE(camera.m_pTCI, nullptr);
        ASSERT_GE(g_VisManager.FindCameraVolume(&camera), 0) << "filming from inside a visibility volume";
        if (filmed.empty() || filmed.back() != camera.m_pTCI) {
            filmed.push_back(camera.m_pTCI);
            EXPECT_EQ(camera.m_vOldPosition.x, camera.m_Position.x) << "a cut, not a sweep";
        }
        EXPECT_LT((camera.m_Target - m_racer->m_vPosition).GetLength().v, 3.0f) << "looking just above the racer";
    }
    // The quays, the podium and the turns in turn, round to where it
    // started.
    ASSERT_GE(filmed.size(), 5u);
    const auto first = std::find(entries.begin(), entries.end(), filmed[0]) - entries.begin();
    for (size_t i = 0; i < filmed.size(); ++i)
        EXPECT_EQ(filmed[i], entries[(first + i) % entries.size()]) << i;
}

// The race's answers to the editor file, as the race gives them: the
// trackside camera entries.
class TracksideEdits : public TrackGameServices {
public:
    TracksideEdits() { Set(this); }
    ~TracksideEdits() override { Set(nullptr); }
    bool SetTrackCameraEdit(uint32_t nameHash, const TrackCameraEdit& edit) override
    {
        return TrackCameraManager::ApplyEdit(nameHash, edit);
    }
    void AddTrackCamera(const char* name, const TrackCameraEdit& edit) override
    {
        TrackCameraManager::AddEditedCamera(name, edit);
    }
};

TEST_F(HarbourCameras, TheDiscsEditorFileAddsItsBridgeCameraAfterTheTreesOnes)
{
    TrackCameraManager::SetupCameras();
    const std::vector<uint8_t> bytes = ReadDiscFile("Resource/TSOData/harbour_easy.tso");
    ASSERT_FALSE(bytes.empty());
    TracksideEdits race;
    EditorFile file;
    file.SetFileName("harbour_easy");
    ASSERT_TRUE(file.SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file.SetupData();

    std::vector<const TrackCameraInstance*> entries;
    for (const TrackCameraInstance* e = TrackCameraManager::GetHead(); e != nullptr; e = e->m_pNext)
        entries.push_back(e);
    ASSERT_EQ(entries.size(), 6u);
    const TrackCameraInstance& bridge = *entries[5];
    EXPECT_STREQ(bridge.m_Name, "NewTrackCam0");
    EXPECT_EQ(bridge.m_pObject, nullptr);
    EXPECT_EQ(bridge.m_radius, 30.0f);
    EXPECT_EQ(bridge.m_EditOffset.z, 40.0f);
    EXPECT_EQ(bridge.m_pCamera->m_fFov, 55.0f);
    EXPECT_TRUE(bridge.IsDisabled());
    EXPECT_EQ(TrackCameraManager::FindNearest(bridge.Centre(), true), nullptr) << "a disabled entry is never in range";
}

} // namespace
