// The racing-line calculator relaxes each racing line within its road: left
// to straighten, a ring's line runs round the inside; held by its centre
// tension, it keeps to the middle of the road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "NavTestTrack.h"
#include "track/nav/NavRacingLineRelaxation.h"

namespace {

float Radius(const KoVector3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

class NavRacingLineRelaxationTest : public ::testing::Test {
protected:
    ~NavRacingLineRelaxationTest() override
    {
        NavBuild3DRacingLine::ms_fTensionLinks = 1.0f;
        NavBuild3DRacingLine::ms_fTensionCentre = 0.1f;
    }

    void RunToTheEnd()
    {
        m_nav->StartRacingLineProcessRun();
        for (int32_t i = 0; i < NavBuild3DRacingLine::ms_iIterationsToRun; ++i)
            Navigation::Update();
        EXPECT_EQ(Calculator().StepsLeft(0), 0);
    }
    static NavRacingLineRelaxation& Calculator() { return NavRacingLineRelaxation::Get(); }

    // A ring of 16 points, 50 m round its centre line, 10 m wide, whose
    // racing line runs down the middle.
    TestNav m_track{ModelOf(RingTrack(16, 50.0f, "line"))};
    Navigation* m_nav = m_track.FixUp();
};

TEST_F(NavRacingLineRelaxationTest, ARingsLineSettlesOnTheInsideWithinItsLimits)
{
    ASSERT_NE(m_nav, nullptr);
    m_nav->ResetacingLineProcess();
    for (const KoVector3& p : Calculator().Points(*m_nav, 0))
        EXPECT_NEAR(Radius(p), 50.0f, 0.05f) << "starts on the track data's line";

    // One step, and no more: the line moves inwards, never past its limit.
    m_nav->StepRacingLineProcess();
    EXPECT_EQ(Calculator().StepsLeft(0), 1);
    Navigation::Update();
    Navigation::Update();
    EXPECT_EQ(Calculator().StepsLeft(0), 0);
    const float afterOne = Radius(Calculator().Points(*m_nav, 0)[3]);
    EXPECT_LT(afterOne, 49.0f);
    EXPECT_GT(afterOne, 46.95f);
    RunToTheEnd();
    // The limits leave 1 m of the 10 m road on each side, and the side
    // constraint keeps 1 m more: 3 m inside the middle.
    const std::vector<KoVector3> settled = Calculator().Points(*m_nav, 0);
    ASSERT_EQ(settled.size(), 16u);
    for (const KoVector3& p : settled)
        EXPECT_NEAR(Radius(p), 47.0f, 0.05f);

    // Back to the track data's line.
    m_nav->ResetacingLineProcess();
    EXPECT_NEAR(Radius(Calculator().Points(*m_nav, 0)[0]), 50.0f, 0.05f);
}

TEST_F(NavRacingLineRelaxationTest, TheCentreTensionAloneHoldsTheLineMidRoad)
{
    NavBuild3DRacingLine::ms_fTensionLinks = 0.0f;
    NavBuild3DRacingLine::ms_fTensionCentre = 1.0f;
    m_nav->ResetacingLineProcess();
    RunToTheEnd();
    for (uint32_t s = 0; s < 16; ++s)
        EXPECT_FLOAT_EQ(Calculator().Across(0, s), 0.5f);

    // With no pull at all nothing moves.
    NavBuild3DRacingLine::ms_fTensionCentre = 0.0f;
    RunToTheEnd();
    EXPECT_FLOAT_EQ(Calculator().Across(0, 7), 0.5f);
}

} // namespace
