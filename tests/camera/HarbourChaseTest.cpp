#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../vehicle/HarbourTrack.h"
#include "CameraFixture.h"
#include "ChaseFixture.h"
#include "camera/BKTCameraManager.h"
#include "camera/FlybyCamera.h"
#include "camera/RacerCamera.h"
#include "camera/TrackCamera.h"
#include "camera/TrackCameraManager.h"
#include "track/TrackCameraEdit.h"
#include "collision/EmCollisionCache.h"
#include "collision/EmCollisionWorld.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "track/NavRacingLineTracker.h"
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

TEST_F(HarbourChase, TheResultsTrackCameraFollowsARacerRoundAndChangesEntryAtEachSphere)
{
    // Five spheres spread along the racing line.
    const auto& line = m_nav->m_aRacingLines.get()[0];
    const int spacing = line.m_iSegments / 5;
    for (int i = 0; i < 5; ++i) {
        TrackCameraEdit edit;
        edit.m_EditOffset = line.m_aSegments.get()[spacing * i + spacing / 2].m_vRacingLine.Get();
        edit.m_EditOffset.y += 8.0f;
        edit.m_radius = 20.0f;
        TrackCameraManager::AddEditedCamera("trackside", edit);
    }
    BKTCameraManager::Init();
    MoveOn(0.0f);
    BKTCameraManager::SetToResultsTrackCamera(m_racer.get(), 0);
    TrackCamera& camera = *BKTCameraManager::ms_pResultsTrackCamera[0];
    ASSERT_EQ(KoCameraManager::ms_Cameras[0], &camera);
    ASSERT_EQ(camera.GetTarget(), m_racer.get());

    std::vector<const TrackCameraInstance*> filmed;
    const float lap = m_nav->m_fTotalTrackDist;
    for (float driven = 0.0f; driven < lap; driven += 0.4f) {
        MoveOn(0.4f);
        BKTCameraManager::Update();
        BKTCameraManager::PrepareForRendering(0.5f);
        ASSERT_NE(camera.m_pTCI, nullptr);
        if (filmed.empty() || filmed.back() != camera.m_pTCI)
            filmed.push_back(camera.m_pTCI);
        EXPECT_LT((camera.m_Target - m_racer->m_vPosition).GetLength().v, 3.0f) << "looking just above the racer";
    }
    // Each sphere in turn, once a lap (the first perhaps again at the end).
    ASSERT_GE(filmed.size(), 5u);
    const TrackCameraInstance* entry = TrackCameraManager::GetHead();
    std::vector<const TrackCameraInstance*> inOrder;
    for (; entry != nullptr; entry = entry->m_pNext)
        inOrder.push_back(entry);
    const auto first = std::find(inOrder.begin(), inOrder.end(), filmed[0]) - inOrder.begin();
    for (size_t i = 0; i < filmed.size(); ++i)
        EXPECT_EQ(filmed[i], inOrder[(first + i) % inOrder.size()]) << i;
}

} // namespace
