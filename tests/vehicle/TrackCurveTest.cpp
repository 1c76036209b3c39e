#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SampleContent.h"
#include "TestDisc.h"
#include "TrackFile.h"
#include "VehicleFixture.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/nav/NavigationDataManager.h"
#include "track/circuit/TrackChunkHandlers.h"

namespace {

using Viff::NavData::Navigation;

// A vehicle whose racer follows a track built from a description.
class TrackCurve : public VehicleFixture {
protected:
    void TearDown() override
    {
        delete tracker;
        Navigation::SetNavigation(nullptr);
        ResourceManager::Destroy();
        VehicleFixture::TearDown();
    }

    Navigation* Load(const std::string& description)
    {
        RegisterTrackChunkHandlers(g_kviff_loader);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(BuildTrackFile(description, &file, &error)) << error;
        m_disc.Write("Tracks/curve.vif", file);
        m_disc.Mount();
        ResourceManager::Create();
        ResourceManager::s_pResourceManager->LoadViffResource("Tracks/curve.zif");
        EXPECT_NE(ResourceManager::s_pResourceManager->GetResource("Tracks/curve.zif", 0), nullptr);
        Navigation* nav = g_navigationDataManager.Find("track.NavData");
        if (nav != nullptr)
            nav->FixupPointers();
        return nav;
    }
    // The curve ahead of a racer at `position` on the first racing line.
    float CurveAt(Navigation& nav, const KoVector3& position)
    {
        Vehicle& v = Make();
        delete tracker;
        tracker = new NavRacingLineTracker;
        tracker->SetFixedRacingLine(&nav.m_aRacingLines.get()[0]);
        tracker->UpdatePosition(position);
        racer->tracker = tracker;
        v.CalcCurrentTrackCurve();
        return v.m_fCurrentCurve.v;
    }

    // One vehicle's curve as its racer moves to `position`.
    float CurveAfterMove(Vehicle& v, const KoVector3& position)
    {
        tracker->UpdatePosition(position);
        v.CalcCurrentTrackCurve();
        return v.m_fCurrentCurve.v;
    }

    TestDisc m_disc;
    NavRacingLineTracker* tracker = nullptr;
};

// Along the harbour's straight quay there is no curve; entering its
// clockwise bends the curve turns right (negative) and drifts take all of
// it.
TEST_F(TrackCurve, TheHarboursQuaysAreStraightAndItsBendsTurnRight)
{
    Navigation* nav = Load(ReadContent("tracks/harbour/harbour.track"));
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(CurveAt(*nav, KoVector3(-60.0f, 0.0f, -60.0f)), 0.0f);
    EXPECT_EQ(vehicle->m_fDriftCurveFactor.v, 0.0f);
    EXPECT_LT(CurveAt(*nav, KoVector3(110.0f, 0.0f, -58.0f)), -0.05f);
    EXPECT_GT(vehicle->m_fDriftCurveFactor.v, 0.8f);
    EXPECT_LT(CurveAt(*nav, KoVector3(-110.0f, 0.0f, 58.0f)), -0.05f);
}

// A vehicle that keeps racing along the track gets, at every point, the
// curve a fresh vehicle there would get, whatever the drift or the arena
// flag wrote in between.
TEST_F(TrackCurve, AMovingVehicleGetsTheCurveOfEachPlace)
{
    Navigation* nav = Load(ReadContent("tracks/harbour/harbour.track"));
    ASSERT_NE(nav, nullptr);
    const KoVector3 quay(-60.0f, 0.0f, -60.0f), bend(110.0f, 0.0f, -58.0f);
    const float atQuay = CurveAt(*nav, quay);
    const float atBend = CurveAt(*nav, bend);
    const float bendFactor = vehicle->m_fDriftCurveFactor.v;
    ASSERT_NE(atBend, atQuay);

    Vehicle& v = *vehicle;
    EXPECT_EQ(CurveAfterMove(v, quay), atQuay);
    EXPECT_EQ(CurveAfterMove(v, bend), atBend);
    EXPECT_EQ(CurveAfterMove(v, quay), atQuay);
    EXPECT_EQ(CurveAfterMove(v, bend), atBend);
    // A drift reset clears the curve; the next step measures it again.
    v.ResetDrift();
    EXPECT_EQ(CurveAfterMove(v, bend), atBend);
    EXPECT_EQ(v.m_fDriftCurveFactor.v, bendFactor);
    // An arena step has no curve and leaves the drift factor; back on the
    // track the bend's curve returns.
    Circuit::ms_bIsArena = true;
    EXPECT_EQ(CurveAfterMove(v, bend), 0.0f);
    EXPECT_EQ(v.m_fDriftCurveFactor.v, bendFactor);
    Circuit::ms_bIsArena = false;
    EXPECT_EQ(CurveAfterMove(v, bend), atBend);
}

// An arena has no track to follow: no curve, even on a bend.
TEST_F(TrackCurve, InAnArenaThereIsNoCurve)
{
    Navigation* nav = Load(ReadContent("tracks/harbour/harbour.track"));
    ASSERT_NE(nav, nullptr);
    Circuit::ms_bIsArena = true;
    EXPECT_EQ(CurveAt(*nav, KoVector3(110.0f, 0.0f, -58.0f)), 0.0f);
    Circuit::ms_bIsArena = false;
}

// Near the end of an open road there are fewer than two links ahead: no
// curve.
TEST_F(TrackCurve, FewerThanTwoLinksAheadGiveNoCurve)
{
    Navigation* nav = Load("track strip\nopen\npoint 0 0 0 width=10\npoint 40 0 0\npoint 80 0 20\n");
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(CurveAt(*nav, KoVector3(60.0f, 0.0f, 10.0f)), 0.0f);
    EXPECT_EQ(vehicle->m_fDriftCurveFactor.v, 0.0f);
}

// A loop whose every waypoint lies within reach: the walk stops after one
// lap with the loop's mean turn (a triangle, a third of a turn at each
// corner).
TEST_F(TrackCurve, OnATrackSmallerThanTheReachTheWalkStopsAfterALap)
{
    Navigation* nav = Load("track tiny\npoint 0 0 0 width=6\npoint 20 0 0\npoint 10 0 17.32\n");
    ASSERT_NE(nav, nullptr);
    const float curve = CurveAt(*nav, KoVector3(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(curve));
    EXPECT_NEAR(std::fabs(curve), 3.14159265f / 3.0f, 0.05f); // asin of the sine of 120 degrees
    EXPECT_EQ(vehicle->m_fDriftCurveFactor.v, 1.0f);
}

} // namespace
