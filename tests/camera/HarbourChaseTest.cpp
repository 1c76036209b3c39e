#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../vehicle/HarbourTrack.h"
#include "CameraFixture.h"
#include "ChaseFixture.h"
#include "camera/BKTCameraManager.h"
#include "camera/RacerCamera.h"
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

} // namespace
