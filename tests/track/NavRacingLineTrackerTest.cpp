/*
 * Checks the tracker that follows an object along the racing lines: how updates place it, what it
 * keeps as its last safe location, and what it derives from them, such as respots, distances,
 * acceleration and lists of neighbours. A typical test loads a track, feeds world positions to
 * UpdatePosition and reads the tracker's locations. Questions about the racer go through
 * NavGameServices, answered by a FakeServices local to the test. Static search limits and the
 * frame time are shared by the whole program, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "NavTestTrack.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "track/nav/NavGameServices.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// The racer layer as the tracker sees it; installed while it lives.
class FakeServices : public NavGameServices {
public:
    // One instance at a time: the destructor clears the shared pointer whoever set it. Instances
    // live in the test body while trackers are freed in TearDown, so those trackers are destroyed
    // with no services installed.
    FakeServices() { ms_pServices = this; }
    ~FakeServices() override { ms_pServices = nullptr; }

    bool IsAIDriven(const Racer*) const override { return ai; }
    // The answer is in metres per logic frame, so the metres per second set by a test are scaled
    // by the frame's length.
    float GetSpeed(const Racer*) const override { return speedMps * GameTime::ms_fLogicTime.v; }
    float GetTopSpeedMps(const Racer*) const override { return 30.0f; }
    bool IsTraffic(const Racer*) const override { return traffic; }
    bool IsLocallyControlled(const Racer*) const override { return true; }
    bool IsRacerInterpolationEnabled() const override { return interpolation; }
    void SendChangeNavLineEvent(Racer*, int index) override { sent.push_back(index); }

    bool ai = false;
    bool traffic = false;
    bool interpolation = false;
    float speedMps = 0.0f;
    std::vector<int> sent;
};

// Lends its address as a non-null racer; the fake services ignore which racer they are asked
// about.
int g_racerStandIn;
Racer* const kRacer = reinterpret_cast<Racer*>(&g_racerStandIn); // never looked into by the track

class NavRacingLineTrackerTest : public ::testing::Test {
protected:
    void Load(const NavModel& model)
    {
        m_nav = std::make_unique<TestNav>(model);
        nav = m_nav->FixUp();
        ASSERT_NE(nav, nullptr);
    }
    // Trackers sit in lists that hang from the navigation and unlink themselves when destroyed, so
    // they must go while m_nav is still alive.
    void TearDown() override { m_trackers.clear(); }

    // Trackers live in game memory (the test heap is the game heap).
    NavRacingLineTracker* NewTracker()
    {
        // Held by pointer so that a growing vector never moves a tracker, as the spatial and
        // global lists link trackers by address. The returned pointer is borrowed and ends with
        // the vector's entry.
        m_trackers.push_back(std::make_unique<NavRacingLineTracker>());
        return m_trackers.back().get();
    }
    NavRacingLine* Line(int i) { return &nav->m_aRacingLines.get()[i]; }
    const NavWaypointLink& Link(int s, int line = 0) { return *Line(line)->m_aSegments.get()[s].m_pLink; }
    KoVector3 OnRoad(int s, float across, float through, int line = 0)
    {
        const NavWaypointLink& a = Link(s, line);
        const NavWaypointLink& b = Link(Line(line)->GetNext(s), line);
        const KoVector3 left = a.m_vLeft.Get() * KoFloatInVec(1.0f - through) + b.m_vLeft.Get() * KoFloatInVec(through);
        const KoVector3 right =
            a.m_vRight.Get() * KoFloatInVec(1.0f - through) + b.m_vRight.Get() * KoFloatInVec(through);
        // Values of across outside 0 to 1 are not clamped, which lets a test leave the road: 1.6
        // on a 10 m road is 6 m past the right edge.
        return left + (right - left) * KoFloatInVec(across);
    }
    int LineIndex(const NavRacingLineTracker& t) { return nav->GetRacingLineIndex(t.m_locationCurrent.m_pRacingLine); }

    std::unique_ptr<TestNav> m_nav;
    Navigation* nav = nullptr;
    std::vector<std::unique_ptr<NavRacingLineTracker>> m_trackers;
};

// A straight strip along +Z: 11 points 10 m apart, 10 segments.
std::string Strip(const std::string& extra = "")
{
    std::string text = "track strip\nopen\n" + extra + "\n";
    for (int i = 0; i <= 10; ++i)
        text += "point 0 0 " + std::to_string(10 * i) + (i == 0 ? " width=10" : "") + "\n";
    return text;
}

TEST_F(NavRacingLineTrackerTest, ALongMoveSearchesTheWholeLine)
{
    Load(ModelOf(RingTrack(40, 60.0f)));
    NavRacingLineTracker* t = NewTracker();
    // On this ring a segment is about 9.4 m long. The move from 5.9 to 6.3 is some 3.8 m, so the
    // limit of 1 holds and the tracker stays on 5 although the object is on 6. The move from 6.3
    // to 8.2 is over 10 m and lifts the limit, which lets it catch up.
    t->m_iSearchLimit = 1;
    t->UpdatePosition(OnRoad(5, 0.5f, 0.9f));
    ASSERT_EQ(t->m_locationCurrent.m_uiSeg, 5u);
    t->UpdatePosition(OnRoad(6, 0.5f, 0.3f)); // under 10 m: only the current segment is tried
    EXPECT_EQ(t->m_locationCurrent.m_uiSeg, 5u);
    t->UpdatePosition(OnRoad(8, 0.5f, 0.2f)); // 15 m on: unbounded
    EXPECT_EQ(t->m_locationCurrent.m_uiSeg, 8u);
    EXPECT_NEAR(t->m_locationCurrent.m_fThroughSeg, 0.2f, 1e-3f);
    EXPECT_EQ(t->m_uiLastUpdate, GameTime::ms_uiLogicFrameCount);
}

TEST_F(NavRacingLineTrackerTest, APinnedTrackerJoinsItsLineWhereverTheObjectIs)
{
    Load(ModelOf(RingTrack(40, 100.0f, "line\nline across=0.2")));
    NavRacingLineTracker* t = NewTracker();
    t->UpdatePosition(OnRoad(10, 0.5f, 0.5f));
    t->SetFixedRacingLine(Line(1));
    EXPECT_EQ(t->m_locationCurrent.m_pRacingLine, nullptr) << "pinning drops the current line";
    // Scaling about the ring's centre keeps the object level with segment 10. The left edge is the
    // outer one, at radius 105 m, so a point at 160 m is (105 - 160) / 10 = -5.5 across, well
    // below the -4 checked.
    const KoVector3 far = OnRoad(10, 0.5f, 0.5f) * KoFloatInVec(1.6f); // 60 m outside the ring
    t->UpdatePosition(far);
    EXPECT_EQ(t->m_locationCurrent.m_pRacingLine, Line(1));
    EXPECT_EQ(t->m_locationCurrent.m_uiSeg, 10u);
    EXPECT_LT(t->m_locationCurrent.m_fAcrossSeg, -4.0f);
    EXPECT_FALSE(t->IsOnTrack());
    t->UpdatePosition(OnRoad(11, 0.8f, 0.5f));
    EXPECT_EQ(t->m_locationCurrent.m_pRacingLine, Line(1)) << "stays pinned";
}

TEST_F(NavRacingLineTrackerTest, LostTrackersDrawTheirLineFromTheGameplayGenerator)
{
    Load(ModelOf(RingTrack(40, 100.0f, "line permissions=7\nline across=0.3 permissions=0x11")));
    FakeServices services;
    const KoVector3 pos = OnRoad(20, 0.4f, 0.5f);
    // Each pick seeds the generator and uses a new tracker with no line, so the outcome depends on
    // the arguments alone and no earlier choice carries over.
    auto pick = [&](uint32_t seed, bool ai, unsigned long mask) {
        services.ai = ai;
        RandGame.initRandMT(seed);
        NavRacingLineTracker* t = NewTracker();
        t->SetRacer(kRacer);
        t->PickRandomSafeRacingLine(pos, mask, 0.0f, 0.0f, nullptr);
        EXPECT_EQ(t->m_locationCurrent.m_uiSeg, 20u);
        return LineIndex(*t);
    };
    std::vector<int> first, again;
    for (uint32_t seed = 1; seed <= 24; ++seed)
        first.push_back(pick(seed, false, 0xFFFFFFFFu));
    for (uint32_t seed = 1; seed <= 24; ++seed)
        again.push_back(pick(seed, false, 0xFFFFFFFFu));
    EXPECT_EQ(first, again);
    EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1})) << "both lines are on offer";
    for (uint32_t seed = 1; seed <= 24; ++seed)
        EXPECT_EQ(pick(seed, true, 0xFFFFFFFFu), 0) << "an AI keeps off a 0x10 line while another is there";
    EXPECT_EQ(pick(3, true, 0x10), 1) << "but takes it when it is all there is";

    NavRacingLineTracker* t = NewTracker();
    // Waypoint 30 is ten segments, about 157 m, beyond the position on segment 20, far outside the
    // 40 m window. The zeros passed by pick set no such bound.
    t->PickRandomSafeRacingLine(OnRoad(20, 0.4f, 0.5f), 0xFFFFFFFFu, nav->FindWaypoint(0, 30)->m_fTrackDist, 40.0f,
                                nullptr);
    EXPECT_EQ(t->m_locationCurrent.m_pRacingLine, nullptr) << "no segment within the track-distance window";

    const int limit = NavRacingLineTracker::ms_iRandomSearchRequestLimit;
    // Lowering the limit to the count already reached makes the very next random search fail,
    // however many were made before. The count is cleared and the limit put back before the same
    // tracker tries again and gets a line.
    NavRacingLineTracker::ms_iRandomSearchRequestLimit = NavRacingLineTracker::ms_iRandomSearchRequests;
    NavRacingLineTracker* refused = NewTracker();
    refused->UpdatePosition(pos);
    EXPECT_EQ(refused->m_locationCurrent.m_pRacingLine, nullptr) << "the frame's random searches are spent";
    NavRacingLineTracker::ClearRandomSearchRequestCount();
    NavRacingLineTracker::ms_iRandomSearchRequestLimit = limit;
    refused->UpdatePosition(pos);
    EXPECT_NE(refused->m_locationCurrent.m_pRacingLine, nullptr);
}

TEST_F(NavRacingLineTrackerTest, OffTheRoadTheLastSafeLocationGivesTheRespot)
{
    Load(ModelOf(RingTrack(40, 100.0f)));
    NavRacingLineTracker* t = NewTracker();
    t->m_iSearchLimit = 20;
    // Each step moves 0.2 of a segment: step 0 is 3.1, step 4 is 3.9, step 5 is 4.1 and step 10 is
    // 5.1. Small moves along the road leave the tracker on segment 5 with a safe location at 0.1
    // through.
    for (int step = 0; step <= 10; ++step)
        t->UpdatePosition(OnRoad(3 + step / 5, 0.4f, 0.1f + 0.2f * static_cast<float>(step % 5)));
    ASSERT_TRUE(t->IsOnTrack());
    const NavRacingLineLocation safe = t->m_locationCurrent;
    ASSERT_EQ(safe.m_uiSeg, 5u);

    // The current location follows the object off the road, to 0.5 through, while the last safe
    // one stays at 0.1. The track distance comes from the current location as long as there is
    // one.
    t->UpdatePosition(OnRoad(5, 1.6f, 0.5f)); // 6 m past the right edge
    EXPECT_FALSE(t->IsOnTrack());
    EXPECT_EQ(t->m_locationCurrent.m_uiSeg, 5u);
    EXPECT_GT(t->m_locationCurrent.m_fAcrossSeg, 1.5f);
    EXPECT_EQ(t->m_locationLastSafe.m_fThroughSeg, safe.m_fThroughSeg);
    EXPECT_EQ(t->m_locationLastSafe.m_fAcrossSeg, safe.m_fAcrossSeg);
    EXPECT_NEAR(t->GetTrackDist(), t->m_locationCurrent.GetTrackDist(), 1e-4f) << "from the current location";
    EXPECT_GT(t->GetTrackDist(), safe.GetTrackDist());

    KoVector3 pos, dir, up;
    float speed = 0.0f;
    ASSERT_TRUE(t->IsRespottingAllowed());
    ASSERT_TRUE(t->GetRespotPosition(&pos, &dir, &up, &speed));
    // The respot takes its segment and its 0.1 through from the last safe location, but moves from
    // 0.4 across to mid road and 1 m up.
    ExpectNear(pos, OnRoad(5, 0.5f, 0.1f) + KoVector3(0.0f, 1.0f, 0.0f));
    ExpectNear(up, KoVector3(0.0f, 1.0f, 0.0f));
    KoVector3 along;
    safe.GetTrackDir(&along);
    ExpectNear(dir, along);
    EXPECT_EQ(speed, 1.0f);

    // This drops the current location and keeps the last safe one, which then supplies the track
    // distance. Reset drops both, and with nothing left the respot fails and the distance is 0.
    t->RemoveFromRacingLine();
    EXPECT_EQ(t->m_locationCurrent.m_pRacingLine, nullptr);
    EXPECT_EQ(t->GetBestValidLocation(), &t->m_locationLastSafe);
    EXPECT_NEAR(t->GetTrackDist(), safe.GetTrackDist(), 1e-4f);
    t->Reset();
    EXPECT_EQ(t->GetBestValidLocation(), nullptr);
    EXPECT_FALSE(t->GetRespotPosition(&pos, &dir, &up, &speed));
    EXPECT_EQ(t->GetTrackDist(), 0.0f);
}

TEST_F(NavRacingLineTrackerTest, TargetSpeedsSetTheAcceleration)
{
    Load(ModelOf(Strip()));
    // Set after the fix-up, straight on the waypoint, two segments ahead of the tracker and so
    // within the distance searched.
    nav->m_aWaypoints.get()[7].m_fTargetSpeed = 0.5f;
    FakeServices services;
    services.speedMps = 10.0f;
    NavRacingLineTracker* t = NewTracker();
    t->SetRacer(kRacer);
    t->m_locationCurrent.m_pRacingLine = Line(0);
    t->m_locationCurrent.m_uiSeg = 5;
    t->m_locationCurrent.WorldToLocal(OnRoad(5, 0.5f, 0.0f)); // the strip ends 50 m on

    float accel = 5.0f;
    EXPECT_EQ(t->SetAccel(&accel, 1000.0f, 1.0f), 0.5f) << "the lowest target met";
    // Stopping from 10 m/s over 50 m takes 10 * 10 / (2 * 50) = 1 m/s², hence -1 in place of the 5
    // passed in.
    EXPECT_NEAR(accel, -10.0f * 5.0f / 50.0f, 1e-4f) << "a steady stop over the 50 m";

    t->m_locationCurrent.m_uiSeg = 9;
    // No road is left here, so the stopping formula would divide by zero; a fixed -100 is given
    // instead. Waypoint 7 lies behind, and the speed passed in comes back.
    t->m_locationCurrent.m_fThroughSeg = 1.0f;
    accel = 5.0f;
    EXPECT_EQ(t->SetAccel(&accel, 20.0f, 1.0f), 1.0f);
    EXPECT_EQ(accel, -100.0f) << "at the very end";

    // Without a current location the acceleration is left untouched and the speed passed in is
    // returned.
    t->m_locationCurrent.Clear();
    accel = 5.0f;
    EXPECT_EQ(t->SetAccel(&accel, 20.0f, 1.0f), 1.0f);
    EXPECT_EQ(accel, 5.0f);
}

TEST_F(NavRacingLineTrackerTest, PointsForwardAndBackDownTheLine)
{
    NavModel m = ModelOf(Strip());
    m.waypoints[5].flags = WAYPOINT_NO_LANDING;
    Load(m);
    NavRacingLineTracker* t = NewTracker();
    NavRacingLineLocation from;
    from.m_pRacingLine = Line(0);
    from.m_uiSeg = 3;
    // This is 38 m along the strip of 10 m segments. Going -2 m gives 36, or 3.6; going -10 m
    // gives 28, or 2.8, across a segment start; going 15 m gives 53, or 5.3.
    from.WorldToLocal(OnRoad(3, 0.5f, 0.8f));
    ASSERT_NEAR(from.m_fThroughSeg, 0.8f, 1e-5f);

    NavRacingLineLocation out;
    float offset = 0.0f;
    t->GetPointDownRacingLine(-2.0f, &out, &offset, &from, false);
    EXPECT_EQ(out.m_uiSeg, 3u);
    EXPECT_NEAR(out.m_fThroughSeg, 0.6f, 1e-4f);
    t->GetPointDownRacingLine(-10.0f, &out, &offset, &from, false);
    EXPECT_EQ(out.m_uiSeg, 2u);
    EXPECT_NEAR(out.m_fThroughSeg, 0.8f, 1e-4f);
    t->GetPointDownRacingLine(15.0f, &out, &offset, &from, false);
    EXPECT_EQ(out.m_uiSeg, 5u);
    EXPECT_NEAR(out.m_fThroughSeg, 0.3f, 1e-4f);

    // The 53 m point falls on segment 5, whose start waypoint is flagged, so the result moves on
    // to the start of segment 6 at 60 m. The 1 m step below ends at 39 m on an unflagged segment
    // and is not moved.
    const KoVector3 blocked = t->GetPointDownRacingLineWithCollision(15.0f, &out, &offset, &from, false);
    EXPECT_EQ(out.m_uiSeg, 6u) << "nothing may stop on segment 5";
    ExpectNear(blocked, OnRoad(6, 0.5f, 0.0f));
    t->GetPointDownRacingLineWithCollision(1.0f, &out, &offset, &from, false);
    EXPECT_EQ(out.m_uiSeg, 3u);
    EXPECT_NEAR(out.m_fThroughSeg, 0.9f, 1e-4f);

    EXPECT_EQ(t->GetPointDownRacingLine(5.0f, &out, &offset, nullptr, false), KoVector3(0.0f, 0.0f, 0.0f))
        << "the tracker has no location of its own";
    EXPECT_EQ(out.m_pRacingLine, nullptr);
}

TEST_F(NavRacingLineTrackerTest, DistancesBetweenTrackersAndFromTheLine)
{
    Load(ModelOf(RingTrack(40, 100.0f)));
    NavRacingLineTracker* past = NewTracker();
    NavRacingLineTracker* before = NewTracker();
    past->UpdatePosition(OnRoad(0, 0.5f, 0.1f));
    before->UpdatePosition(OnRoad(39, 0.5f, 0.9f));
    // The trackers stand at 0.1 and 39.9, so the short way between them crosses the lap start and
    // is 0.2 of a segment, negative when the other one is behind. A plain difference of track
    // distances would be nearly a lap.
    const float segment = nav->m_fTotalTrackDist / 40.0f;
    EXPECT_NEAR(past->GetTrackDistTo(before), -0.2f * segment, 1e-2f);
    EXPECT_NEAR(before->GetTrackDistTo(past), 0.2f * segment, 1e-2f);
    // Given a track distance instead of a tracker: 0.1 of a segment to the end of the lap, then 1
    // m beyond it.
    EXPECT_NEAR(before->GetTrackDistTo(1.0f), 0.1f * segment + 1.0f, 1e-2f);

    NavRacingLineTracker* t = NewTracker();
    t->UpdatePosition(OnRoad(5, 0.5f, 0.0f));
    // The racing line runs at 0.5 across, so 0.7 is 0.2 * 10 = 2 m to its right, which counts as
    // positive.
    EXPECT_NEAR(t->GetDistFrom(50.0f, OnRoad(6, 0.7f, 0.0f)), 2.0f, 0.01f) << "right of the line";
    EXPECT_NEAR(t->GetDistFrom(50.0f, OnRoad(6, 0.3f, 0.0f)), -2.0f, 0.01f);
    EXPECT_EQ(NewTracker()->GetDistFrom(50.0f, OnRoad(6, 0.3f, 0.0f)), 0.0f);
}

// VisitTrackersAhead hands context back with each tracker, so the vector records the order of the
// visits as well.
void Collect(NavRacingLineTracker* t, void* context) { static_cast<std::vector<NavRacingLineTracker*>*>(context)->push_back(t); }

TEST_F(NavRacingLineTrackerTest, SpatialGroupsListTheirTrackers)
{
    // Groups span four segments each: 1 and 2 fall into group 0, 9 into group 2. A tracker joins
    // at the head of its group's list, so b, updated later, comes before a.
    Load(ModelOf(RingTrack(40, 100.0f, "groups 4")));
    NavSpatialGroup* groups = nav->m_aSpatialGroups.get();
    NavRacingLineTracker* a = NewTracker();
    NavRacingLineTracker* b = NewTracker();
    a->UpdatePosition(OnRoad(1, 0.5f, 0.5f));
    b->UpdatePosition(OnRoad(2, 0.5f, 0.5f));
    EXPECT_EQ(groups[0].m_pTrackers.get(), b);
    EXPECT_EQ(b->m_pSpatialNext, a);
    EXPECT_EQ(a->m_pSpatialPrev, b);

    // Changing group has to unlink a from the old list, clearing b's next pointer, before it heads
    // the new one.
    a->UpdatePosition(OnRoad(9, 0.5f, 0.5f));
    EXPECT_EQ(groups[0].m_pTrackers.get(), b);
    EXPECT_EQ(b->m_pSpatialNext, nullptr);
    EXPECT_EQ(groups[2].m_pTrackers.get(), a);
    EXPECT_EQ(a->m_pSpatialGroup, &groups[2]);

    NavRacingLineTracker* item = NewTracker();
    int itemStandIn = 0;
    item->m_pItem = reinterpret_cast<Item*>(&itemStandIn);
    item->m_NavObjectInfo.Setup(NAVOBJ_WEAPON, 1.0f, -5.0f, 50.0f, NAVOBJ_THREAT_NEGATIVE, 0.0f);
    // Joining after a puts the item at the head of group 2, which is why the visits below meet it
    // before a.
    item->UpdatePosition(OnRoad(9, 0.2f, 0.6f));
    a->SetRacer(kRacer);

    std::vector<NavRacingLineTracker*> seen;
    b->VisitTrackersAhead(150.0f, 0, Collect, &seen);
    EXPECT_EQ(seen, (std::vector<NavRacingLineTracker*>{b, item, a})) << "each group once, from b's own";
    seen.clear();
    // From b at 2.5 to the start of group 2 at segment 8 is 5.5 segments, about 86 m: within the
    // 150 m above but not these 60 m.
    b->VisitTrackersAhead(60.0f, 0, Collect, &seen);
    EXPECT_EQ(seen, (std::vector<NavRacingLineTracker*>{b})) << "group 2 lies beyond 60 m";
    for (uint32_t ignore : {0x1u, 0x2u, 0x8u, 0x40u}) {
        seen.clear();
        b->VisitTrackersAhead(150.0f, ignore, Collect, &seen);
        EXPECT_EQ(seen.size(), 2u) << std::hex << ignore; // the racer a, or the weapon, left out
    }
    seen.clear();
    // None of these three bits matches b, the weapon or the racer, so the full list comes back.
    b->VisitTrackersAhead(150.0f, 0x4 | 0x10 | 0x20, Collect, &seen);
    EXPECT_EQ(seen.size(), 3u);

    b->Reset();
    EXPECT_FALSE(groups[0].m_pTrackers);
    EXPECT_EQ(b->m_pSpatialGroup, nullptr);
    // The entries are in order of creation, so the first is a. Its destructor must take it out of
    // group 2, or the item's next pointer would lead to freed memory.
    m_trackers.erase(m_trackers.begin()); // a
    EXPECT_EQ(groups[2].m_pTrackers.get(), item);
    EXPECT_EQ(item->m_pSpatialNext, nullptr);
}

TEST_F(NavRacingLineTrackerTest, TimersPrioritiesAndTheGlobalList)
{
    Load(ModelOf(RingTrack(40, 100.0f)));
    // The count is static, so it is compared with its value at the start rather than with fixed
    // numbers.
    const int trackers = NavRacingLineTracker::ms_iTrackers;
    NavRacingLineTracker* a = NewTracker();
    NavRacingLineTracker* b = NewTracker();
    EXPECT_EQ(NavRacingLineTracker::ms_pGlobalList, b);
    EXPECT_EQ(b->m_pGlobalNext, a);
    EXPECT_EQ(NavRacingLineTracker::ms_iTrackers, trackers + 2);

    const float frame = GameTime::ms_fLastFrameTime;
    GameTime::ms_fLastFrameTime = 0.02f;
    // Updates use up the time by the frame's 0.02 s: 0.03 leaves 0.01 after the first, still
    // ignoring, and runs out at the second, which returns the state to NOT_DECIDED.
    a->SetIgnoreState(2, NavRacingLineTracker::IGNORING, 0.03f);
    a->SetIgnoreState(8, NavRacingLineTracker::IGNORING, 1.0f);
    a->SetIgnoreState(-1, NavRacingLineTracker::IGNORING, 1.0f);
    a->UpdatePosition(OnRoad(3, 0.5f, 0.5f));
    EXPECT_EQ(a->m_aeIgnore[2], NavRacingLineTracker::IGNORING);
    a->UpdatePosition(OnRoad(3, 0.5f, 0.6f));
    EXPECT_EQ(a->m_aeIgnore[2], NavRacingLineTracker::NOT_DECIDED);

    KoVector3 velocity;
    // Velocity is the step between the last two updates divided by the frame time, and the track
    // speed is its part along the link's direction. A frame time of zero, set below, must give
    // zero instead of a division by it.
    EXPECT_NEAR(a->GetLinearVelocityMps(&velocity), (OnRoad(3, 0.5f, 0.6f) - OnRoad(3, 0.5f, 0.5f)).GetLength().v / 0.02f,
                1e-2f);
    EXPECT_NEAR(a->GetTrackSpeedMps(), velocity.DotProduct(Link(3).m_vFromToNormal.Get()).v, 1e-3f);
    GameTime::ms_fLastFrameTime = 0.0f;
    EXPECT_EQ(a->GetLinearVelocityMps(&velocity), 0.0f);
    EXPECT_EQ(velocity, KoVector3(0.0f, 0.0f, 0.0f));
    GameTime::ms_fLastFrameTime = frame;

    EXPECT_TRUE(a->UpdatedRecently(0));
    // The age allowed is inclusive: an update 3 frames old is recent for 3 but not for 2.
    a->m_uiLastUpdate -= 3;
    EXPECT_FALSE(a->UpdatedRecently(2));
    EXPECT_TRUE(a->UpdatedRecently(3));

    struct Case {
        unsigned flagsA, flagsB;
        eNavObjectType typeA, typeB;
        bool lower;
    };
    // The first two rows differ in the high digit of the flags, the third in the low one, and the
    // lower value loses even where the types would say otherwise. With equal flags a pickup ranks
    // below a weapon, and a complete tie is not lower, so neither side yields.
    const Case cases[] = {
        {0x11, 0x41, NAVOBJ_WEAPON, NAVOBJ_PICKUP, true},
        {0x41, 0x11, NAVOBJ_PICKUP, NAVOBJ_WEAPON, false},
        {0x42, 0x44, NAVOBJ_WEAPON, NAVOBJ_PICKUP, true},
        {0x41, 0x41, NAVOBJ_PICKUP, NAVOBJ_WEAPON, true},
        {0x41, 0x41, NAVOBJ_WEAPON, NAVOBJ_WEAPON, false},
    };
    for (const Case& c : cases) {
        a->m_NavObjectInfo.Setup(c.typeA, 1.0f, 0.0f, 0.0f, c.flagsA, 0.0f);
        b->m_NavObjectInfo.Setup(c.typeB, 1.0f, 0.0f, 0.0f, c.flagsB, 0.0f);
        EXPECT_EQ(a->IsLowerPriority(b), c.lower) << std::hex << c.flagsA << " " << c.flagsB;
    }

    m_trackers.erase(m_trackers.begin()); // a
    // The walk compares addresses and never reads through a, which is already freed.
    for (NavRacingLineTracker* t = NavRacingLineTracker::ms_pGlobalList; t != nullptr; t = t->m_pGlobalNext)
        EXPECT_NE(t, a);
    EXPECT_EQ(NavRacingLineTracker::ms_iTrackers, trackers + 1);
}

TEST_F(NavRacingLineTrackerTest, OnlineRacersReportTheirLineChanges)
{
    Load(ModelOf(RingTrack(40, 100.0f, "line\nline across=0.2")));
    FakeServices services;
    // Reports need a locally controlled racer that is not traffic, with interpolation on. The
    // services must be installed before SetRacer, which asks them for the top speed.
    services.interpolation = true;
    NavRacingLineTracker* t = NewTracker();
    t->SetRacer(kRacer);
    EXPECT_EQ(t->m_fMaxSpeed, 30.0f) << "the racer's top speed";
    t->SetFixedRacingLine(Line(1));
    t->UpdatePosition(OnRoad(4, 0.2f, 0.5f));
    // A second update on the same line sends nothing, so two changes of line give exactly two
    // reports.
    t->UpdatePosition(OnRoad(4, 0.2f, 0.6f));
    t->SetFixedRacingLine(Line(0));
    t->UpdatePosition(OnRoad(4, 0.5f, 0.7f));
    EXPECT_EQ(services.sent, (std::vector<int>{1, 0}));

    services.traffic = true;
    t->SetFixedRacingLine(Line(1));
    t->UpdatePosition(OnRoad(4, 0.2f, 0.8f));
    EXPECT_EQ(services.sent.size(), 2u) << "traffic sends nothing";
    // The change is still recorded on the tracker although it was not sent.
    EXPECT_EQ(t->m_pCurrentRacingLine, Line(1));
}

} // namespace
