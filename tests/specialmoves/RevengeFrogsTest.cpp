#include <gtest/gtest.h>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "specialmoves/contact/Revenge_Frogs.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kLeaper = 2;
constexpr uint32_t kFrogsKind = 3;

class FrogLeap : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ParamsOf(kLeaper).fRevengeActiveTimeMin = 10.0f;
        ParamsOf(kLeaper).fRevengeActiveTimeMax = 10.0f;
        for (uint32_t r = 0; r < kRacers; ++r)
            RacerOf(r).GetRacingLineTracker()->UpdatePosition(RacerOf(r).m_vPosition);
        frogs = &UseMove<Revenge_Frogs>(kLeaper, kFrogsKind);
    }
    void TearDown() override
    {
        for (auto& [waypoint, flags] : m_savedFlags)
            waypoint->m_uiFlags = flags;
        SpecialMoveHarbour::TearDown();
    }
    NavRacingLineTracker& Tracker() { return *RacerOf(kLeaper).GetRacingLineTracker(); }
    // Every start waypoint of the racer's racing line marked: no leap may
    // land anywhere.
    void MarkWholeLine()
    {
        const Viff::NavData::NavRacingLine* line = Tracker().m_locationCurrent.m_pRacingLine;
        ASSERT_NE(line, nullptr);
        for (int s = 0; s < line->m_iSegments; ++s) {
            Viff::NavData::NavWaypoint* from = line->GetSegment(static_cast<unsigned>(s))->m_pLink->m_pFrom.get();
            m_savedFlags.emplace_back(from, from->m_uiFlags);
            from->m_uiFlags |= Revenge_Frogs::kWaypointNoLanding;
        }
    }

    Revenge_Frogs* frogs = nullptr;

private:
    std::vector<std::pair<Viff::NavData::NavWaypoint*, uint32_t>> m_savedFlags;
};

// The arc's height grows with the square of the leap's length over the
// shortest: 4 at 60 m, about 4.53 at 100 m, 16 at 250 m; a leap lasts
// 0.8 s a hundred metres, never less than 0.6 s.
TEST(FrogLeapShape, HeightAndDurationFollowTheLength)
{
    struct Case {
        float distance, height, seconds;
    };
    for (const Case& c : {Case{60.0f, 4.0f, 0.6f}, Case{75.0f, 4.0748f, 0.6f}, Case{100.0f, 4.5319f, 0.8f},
                          Case{250.0f, 16.0f, 2.0f}}) {
        EXPECT_NEAR(Revenge_Frogs::GetLeapHeight(c.distance), c.height, 1e-3f) << c.distance;
        EXPECT_NEAR(Revenge_Frogs::LeapDurationFor(c.distance), c.seconds, 1e-5f) << c.distance;
    }
    const KoVector3 p[3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
    EXPECT_EQ(Revenge_Frogs::GetQuadraticBezierPtV(p, 0.5f), KoVector3(1.0f, 1.0f, 0.0f));
    const float f[3] = {0.2f, 0.5f, 0.8f};
    EXPECT_FLOAT_EQ(Revenge_Frogs::GetQuadraticBezierPtF(f, 1.0f), 0.8f);
}

// The active phase rides the racer's pinned line and plans two leaps down
// the road; holding full right moves each landing to 0.75 across and a
// quarter of the way back to the middle; the leaps carry the racer on.
TEST_F(FrogLeap, LeapsGoDownTheRoadSteeredAcrossIt)
{
    Player(kLeaper, 1.0f);
    const float startDist = Tracker().GetTrackDist();
    Begin(kLeaper);
    ASSERT_EQ(ManagerOf(kLeaper).m_eRevengeMode, kRevengePlaying);
    EXPECT_NE(Tracker().m_pFixedRacingLine, nullptr);
    EXPECT_EQ(RacerOf(kLeaper).m_pVehicle->m_eRailsMode, Vehicle::RM_STATIC);
    const float across = 0.75f + 0.25f * (0.5f - 0.75f);
    EXPECT_FLOAT_EQ(frogs->m_leaps[1].m_fLeapAcross[2], across);
    EXPECT_GT(frogs->m_fDistDownTrackNext, 30.0f);
    for (int i = 0; i < 150 && ManagerOf(kLeaper).m_eRevengeMode == kRevengePlaying; ++i)
        ManagerOf(kLeaper).Update();
    Tracker().UpdatePosition(RacerOf(kLeaper).m_vPosition);
    EXPECT_LT(Tracker().GetTrackDistTo(startDist), -40.0f) << "three seconds of leaps down the road";
    EXPECT_FLOAT_EQ(frogs->m_fUserAcrossTrack, across);
}

// A line whose every waypoint is marked has nowhere to land: the search
// stops after a lap and the leap keeps the landing it planned.
TEST_F(FrogLeap, ALineMarkedThroughoutStillEndsTheSearch)
{
    MarkWholeLine();
    frogs->m_navLocStart = Tracker().m_locationCurrent;
    float across = 0.5f;
    KoVector3 position = RacerOf(kLeaper).m_vPosition;
    const KoVector3 planned = position;
    KoVector3 forward, up, right;
    EXPECT_TRUE(frogs->GetLandingPointOnDrivable(100.0f, across, position, forward, up, right));
    EXPECT_EQ(position, planned);
    EXPECT_FLOAT_EQ(across, 0.5f);
}

// A racer touched while the leaper rises is spun out, one touched as it
// comes down flattened; both are told they were hit.
TEST_F(FrogLeap, RisingTouchesSpinAndFallingOnesFlatten)
{
    Player(kLeaper);
    Begin(kLeaper);
    ASSERT_EQ(ManagerOf(kLeaper).m_eRevengeMode, kRevengePlaying);
    Racer& racer = RacerOf(kLeaper);
    Racer& other = RacerOf(5);
    frogs->m_eState = Revenge_Frogs::kLeaping;
    struct Case {
        KoVector3 travel;
        RacerBody::LargeCollState_t reaction;
    };
    int told = 0;
    for (const Case& c : {Case{{0.0f, -0.7f, 0.7f}, RacerBody::kLargeCollFlatten},
                          Case{{0.0f, 0.7f, 0.7f}, RacerBody::kLargeCollSpinLeft}}) {
        Calm(other);
        frogs->m_vLeapUpCurr = KoVector3(0.0f, 4.0f, 0.0f);
        racer.m_vTravelDirection = c.travel;
        Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
        frogs->OnMsg(&touch);
        EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), ++told);
        if (c.reaction == RacerBody::kLargeCollFlatten)
            EXPECT_EQ(other.m_eLargeCollision, RacerBody::kLargeCollFlatten);
        else
            EXPECT_TRUE(other.m_eLargeCollision == RacerBody::kLargeCollSpinLeft ||
                        other.m_eLargeCollision == RacerBody::kLargeCollSpinRight);
    }
    // Waiting on the ground, touches are ordinary.
    Calm(other);
    frogs->m_eState = Revenge_Frogs::kWaiting;
    Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &other);
    frogs->OnMsg(&touch);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, other), told);
}

// The racing line is let go at the end only when the move pinned it: one
// pinned before the move began (as the special move's own start pins it)
// stays pinned.
TEST_F(FrogLeap, OnlyALineTheMovePinnedIsReleased)
{
    Player(kLeaper);
    Begin(kLeaper);
    ASSERT_EQ(ManagerOf(kLeaper).m_eRevengeMode, kRevengePlaying);
    Viff::NavData::NavRacingLine* line = Tracker().m_pFixedRacingLine;
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(frogs->m_bFixedRacingLine);
    frogs->OnEndRevenge();
    EXPECT_EQ(Tracker().m_pFixedRacingLine, line);

    frogs->m_bFixedRacingLine = true; // as though the move had pinned it
    frogs->OnEndRevenge();
    EXPECT_EQ(Tracker().m_pFixedRacingLine, nullptr);
    EXPECT_FALSE(frogs->m_bFixedRacingLine);
}

} // namespace
