/*
 * Takes a NavObjectCluster through its planning pass on a straight synthetic road, first stage by
 * stage, then as a whole through OnUpdate. By hand the stages run in the pass's order: AddInstance
 * turns trackers into instances, ProjectForwards moves or drops them and computes their sides, and
 * BuildSlices cuts the road ahead into slices. The instances, slices and search nodes come from
 * shared pools, so a test that runs several rounds by hand calls EndPass between them, and the
 * fixture's destructor does it after the last. Expected values are mostly hand-worked from the
 * road's 10 m width, its 10 m point spacing and the viewer's place and speed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NavClusterFixture.h"
#include "control/ai/AIProfiles.h"

namespace {

// A straight open road along +Z, 10 m wide, 790 m long: its left edge is
// at x = +5, its right edge at x = -5 and its racing line down the middle.
std::string LongStrip()
{
    // Only the first point states a width, and the later ones carry it on. Points stand at z = 0,
    // 10, ... 790, so a track distance is also a z coordinate, and a racing-line segment starts
    // every 10 m; the slice and route counts below depend on that spacing.
    std::string text = "track strip\nopen\n";
    for (int i = 0; i < 80; ++i)
        text += "point 0 0 " + std::to_string(10 * i) + (i == 0 ? " width=10" : "") + "\n";
    return text;
}

class NavObjectClusterTest : public NavClusterTest {
protected:
    // Load has to come first, because it creates the viewer that PlaceViewer moves. At 105 m the
    // viewer stands midway between two road points, so the next segment start is at 110 m and the
    // last one less than 250 m on is at 350 m.
    void SetUp() override
    {
        Load(ModelOf(LongStrip()));
        PlaceViewer(105.0f, 20.0f);
    }
};

TEST_F(NavObjectClusterTest, GathersAsFarAsItsSpeedTakesItWithinBounds)
{
    // The distances fit 2.5 s of travel held between 50 m and 500 m: 10 m/s gives 25 and is raised
    // to 50, 100 m/s gives 250, and 300 m/s gives 750 and is cut to 500.
    const struct {
        float speed;
        float distance;
    } bounds[] = {{0.0f, 50.0f}, {10.0f, 50.0f}, {100.0f, 250.0f}, {300.0f, 500.0f}};
    for (const auto& b : bounds)
        EXPECT_FLOAT_EQ(cluster.GetLookAheadDist(b.speed), b.distance) << b.speed;

    NavRacingLineTracker* near = Object(30.0f);
    NavRacingLineTracker* far = Object(150.0f);
    // At 10 m/s the reach is 50 m, which takes in the object at 30 m but not the one at 150 m; at
    // 100 m/s the reach is 250 m and takes in both.
    viewer->AddInstancesToCluster(&cluster, cluster.GetLookAheadDist(10.0f), cluster.m_uiIgnore);
    EXPECT_EQ(CountOf(near), 1);
    EXPECT_EQ(CountOf(far), 0);
    EXPECT_EQ(CountOf(viewer), 0) << "its own tracker is gathered and dropped";
    // Empties the list first, otherwise the near object would be counted twice after the second
    // gather.
    EndPass();
    viewer->AddInstancesToCluster(&cluster, cluster.GetLookAheadDist(100.0f), cluster.m_uiIgnore);
    EXPECT_EQ(CountOf(near), 1);
    EXPECT_EQ(CountOf(far), 1);
}

TEST_F(NavObjectClusterTest, ObjectsCountByThreatAndDistance)
{
    // The first three cases differ only in the lowest hex digit of the flags, which carries the
    // threat. The last three keep the flags and move the object across the limits that Object()
    // sets up, 10 m behind and 300 m ahead: -5 is inside, -15 and 310 are outside.
    const struct {
        const char* what;
        float ahead;
        uint32_t flags;
        bool counts;
    } cases[] = {
        {"an obstacle ahead", 30.0f, 0x141, true},
        {"a neutral object", 30.0f, 0x143, false},
        {"a pick-up to drive through", 30.0f, 0x144, true},
        {"within its ignore-behind distance", -5.0f, 0x141, true},
        {"past its ignore-behind distance", -15.0f, 0x141, false},
        {"past its ignore-ahead distance", 310.0f, 0x141, false},
    };
    for (const auto& c : cases) {
        NavRacingLineTracker* t = Object(c.ahead, 0.5f, c.flags);
        cluster.AddInstance(t);
        // Instances pile up in the list from case to case; counting by tracker keeps the cases
        // apart.
        EXPECT_EQ(CountOf(t), c.counts ? 1 : 0) << c.what;
    }
    cluster.AddInstance(viewer);
    EXPECT_EQ(CountOf(viewer), 0) << "itself";
}

TEST_F(NavObjectClusterTest, RacersCountByWhoDrivesThem)
{
    // The two cases with no controller differ only in the traffic flag, so they show that the flag
    // alone makes an undriven car count.
    const struct {
        const char* what;
        ControlType_t type;
        bool traffic;
        bool counts;
    } cases[] = {
        {"an AI racer", kControlType_Ai, false, true},
        {"a person's", kControlType_Human, false, true},
        {"a traffic car nobody drives", kControlType_None, true, true},
        {"a racer nobody drives", kControlType_None, false, false},
        {"a ghost", kControlType_Ghost, false, false},
    };
    // Racer 0 is the viewer, so the others start at 1, and each case takes a fresh racer.
    uint32_t id = 1;
    for (const auto& c : cases) {
        NavRacingLineTracker* t = OtherRacer(id++, 30.0f);
        // Set after OtherRacer has made the racer and before AddInstance, which is where the
        // driver is looked at.
        Of(*t->m_pRacer).m_eControlType = c.type;
        t->m_pRacer->m_bIsTraffic = c.traffic;
        cluster.AddInstance(t);
        EXPECT_EQ(CountOf(t), c.counts ? 1 : 0) << c.what;
    }
}

// Decisions about a weapon are drawn from the gameplay generator and kept in
// the weapon's tracker for racer 0 (the viewer): 5 s to ignore it, 20 s to
// heed it.
TEST_F(NavObjectClusterTest, WeaponsAreIgnoredByDecision)
{
    // Chances of exactly 0 and 1 make the outcome certain whatever number is drawn. The cases
    // below show that a chance of 1 on either side, the weapon's or the racer's, is enough for the
    // weapon to be ignored.
    AIProfile_Aggression reckless;
    reckless.m_fIgnoreWeaponChance = 1.0f;
    AIProfile_Aggression careful;
    careful.m_fIgnoreWeaponChance = 0.0f;
    Control& me = Of(*viewer->m_pRacer);
    Racer& other = *OtherRacer(1, -50.0f)->m_pRacer;
    using T = NavRacingLineTracker;
    // A weapon that is still undecided gets a decision and a new timeout; one already decided
    // keeps both and costs no draw. The viewer's own weapon is left out before any decision is
    // made, so its entry stays NOT_DECIDED with a timeout of 0.
    const struct {
        const char* what;
        Racer* launcher;
        float chance;
        AIProfile_Aggression* temper;
        T::eIgnoreSetting before;
        bool counts;
        T::eIgnoreSetting after;
        float timeout;
        bool draws;
    } cases[] = {
        {"its own", viewer->m_pRacer, 0.0f, &careful, T::NOT_DECIDED, false, T::NOT_DECIDED, 0.0f, false},
        {"one sure to be ignored", &other, 1.0f, &careful, T::NOT_DECIDED, false, T::IGNORING, 5.0f, true},
        {"one to heed", &other, 0.0f, &careful, T::NOT_DECIDED, true, T::NOT_IGNORING, 20.0f, true},
        {"one a reckless racer ignores", &other, 0.0f, &reckless, T::NOT_DECIDED, false, T::IGNORING, 5.0f, true},
        {"one being ignored", &other, 0.0f, &careful, T::IGNORING, false, T::IGNORING, 3.0f, false},
        {"one being heeded", &other, 1.0f, &reckless, T::NOT_IGNORING, true, T::NOT_IGNORING, 3.0f, false},
        {"one no racer launched", nullptr, 1.0f, &careful, T::NOT_DECIDED, false, T::IGNORING, 5.0f, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NavRacingLineTracker* weapon = Object(40.0f, 0.5f, 0x121, NAVOBJ_WEAPON);
        // A separate item for each case keeps the launcher entries apart. FakeItem has eight
        // slots, so the index must stay below 8.
        weapon->m_pItem = FakeItem(n++);
        weapon->m_NavObjectInfo.m_fIgnoreChance = c.chance;
        items.launchers[weapon->m_pItem] = c.launcher;
        me.m_pAggression = c.temper;
        // The 3 s given here differ from both the 5 s and the 20 s of a new decision, so finding 3
        // s afterwards proves that the old decision was kept.
        if (c.before != T::NOT_DECIDED)
            weapon->SetIgnoreState(0, c.before, 3.0f);
        // Detects whether AddInstance used the generator. After seeding with 99 and adding the
        // weapon, the next number is taken; seeding with 99 again gives the first number of the
        // sequence. If the two are equal nothing was drawn in between, and if they differ the
        // sequence had moved on.
        RandGame.initRandMT(99);
        cluster.AddInstance(weapon);
        const uint32_t next = RandGame.getRandMT_uint32_t();
        RandGame.initRandMT(99);
        EXPECT_EQ(next != RandGame.getRandMT_uint32_t(), c.draws);
        EXPECT_EQ(CountOf(weapon), c.counts ? 1 : 0);
        EXPECT_EQ(weapon->m_aeIgnore[0], c.after);
        EXPECT_FLOAT_EQ(weapon->m_afIgnoreTimeout[0], c.timeout);
        // The decision belongs to racer 0 alone, so the entries of the other racers must stay
        // undecided.
        for (int slot = 1; slot < NavRacingLineTracker::kIgnoreEntries; ++slot)
            EXPECT_EQ(weapon->m_aeIgnore[slot], T::NOT_DECIDED) << slot;
    }
}

TEST_F(NavObjectClusterTest, AnItemUsingItsOwnPositionCountsOnlyNearItsTracker)
{
    // The item lies 3 m to the side of its tracker: within an active range of 5 m it counts, with
    // a range of 2 m it does not. The range also serves as the FakeItem index, so it has to be a
    // whole number below 8.
    for (const float range : {5.0f, 2.0f}) {
        NavRacingLineTracker* t = Object(30.0f, 0.5f, 0x141, NAVOBJ_DESTRUCTABLE_LIGHT);
        t->m_pItem = FakeItem(static_cast<int>(range));
        t->m_NavObjectInfo.m_bUseItemPosition = true;
        t->m_NavObjectInfo.m_fActiveRange = range;
        items.positions[t->m_pItem] = t->GetWorldPos() + KoVector3(3.0f, 0.0f, 0.0f);
        cluster.AddInstance(t);
        EXPECT_EQ(CountOf(t), range > 3.0f ? 1 : 0) << range;
    }
}

// 256 instances at most: a newcomer replaces the least important one only
// when it is more important (priority, then threat, then type).
TEST_F(NavObjectClusterTest, AFullPoolKeepsTheMoreImportantObjects)
{
    // Adding one tracker over and over fills the pool, since AddInstance does not merge repeats.
    // CountOf(low) then tells how many of the original entries have not been replaced.
    NavRacingLineTracker* low = Object(30.0f, 0.5f, 0x111, NAVOBJ_DESTRUCTABLE_LIGHT);
    for (uint32_t i = 0; i < NavObjectInstance::kPoolSize; ++i)
        cluster.AddInstance(low);
    ASSERT_EQ(NavObjectInstance::InUse(), NavObjectInstance::kPoolSize);
    // The first newcomer matches the entries in the pool on every criterion and is refused. The
    // second wins by its type alone, and the third by the middle hex digit of its flags although
    // its type is the lighter one.
    NavRacingLineTracker* equal = Object(35.0f, 0.5f, 0x111, NAVOBJ_DESTRUCTABLE_LIGHT);
    NavRacingLineTracker* heavier = Object(40.0f, 0.5f, 0x111, NAVOBJ_DESTRUCTABLE_HEAVY);
    NavRacingLineTracker* urgent = Object(50.0f, 0.5f, 0x141, NAVOBJ_DESTRUCTABLE_LIGHT);
    cluster.AddInstance(equal);
    EXPECT_EQ(CountOf(equal), 0);
    cluster.AddInstance(heavier);
    EXPECT_EQ(CountOf(heavier), 1);
    cluster.AddInstance(urgent);
    EXPECT_EQ(CountOf(urgent), 1);
    cluster.AddInstance(Object(60.0f, 0.5f, 0x111, NAVOBJ_DESTRUCTABLE_LIGHT));
    // Two of the 256 entries were replaced, leaving 254. The last object added only ties with
    // those, so it is refused as well.
    EXPECT_EQ(CountOf(low), static_cast<int>(NavObjectInstance::kPoolSize) - 2);
    EXPECT_EQ(Instances().size(), NavObjectInstance::kPoolSize);
    const NavObjectInstance* replaced = nullptr;
    for (const NavObjectInstance* i : Instances())
        if (i->m_pTracker == urgent)
            replaced = i;
    ASSERT_NE(replaced, nullptr);
    // An instance that is taken over has to be set up afresh for its new object, with the avoid
    // radius made of the object's 0.5 m and the viewer's own radius.
    EXPECT_FLOAT_EQ(replaced->m_vfAvoidRadius.v, 0.5f + viewer->m_NavObjectInfo.m_fRadius);
    EXPECT_FALSE(replaced->m_bHasBeenProjected);
}

// The viewer drives at 20 m/s; each object is placed and predicted on its
// own. Ahead and across give where the prediction puts it.
TEST_F(NavObjectClusterTest, ObjectsArePredictedToWhereTheRacerMeetsThem)
{
    using P = NavObjectInstance;
    // The third hex digit of the flags selects the kind of prediction. Worked through: a 30 m gap
    // closing at 20 - 10 = 10 m/s is met in 3 s, in which the car covers 30 m and reaches 60. A
    // racer is taken only half that time on, 15 m, to 45. At 15 m/s the gap takes 6 s, cut to 3,
    // so 45 m on to 75. The crossing car is met in 30 / 20 = 1.5 s and moves 3 m sideways, 0.3 of
    // the width, from 0.5 to 0.8.
    const struct {
        const char* what;
        float ahead;
        float speed;
        float lateral;
        uint32_t flags;
        bool racer;
        float viewerSpeed;
        bool stale;
        P::eProjection result;
        float aheadAfter;
        float acrossAfter;
    } cases[] = {
        {"a car on the line, met in 3 s", 30.0f, 10.0f, 0.0f, 0x441, false, 20.0f, false, P::MOVE, 60.0f, 0.5f},
        {"a racer reacts: halfway", 30.0f, 10.0f, 0.0f, 0x441, true, 20.0f, false, P::MOVE, 45.0f, 0.5f},
        {"met in 6 s: 3 s on at most", 30.0f, 15.0f, 0.0f, 0x441, false, 20.0f, false, P::MOVE, 75.0f, 0.5f},
        {"a racer moving away", 30.0f, 30.0f, 0.0f, 0x441, true, 20.0f, false, P::DROP, 0.0f, 0.0f},
        {"not updated lately", 30.0f, 30.0f, 0.0f, 0x441, true, 20.0f, true, P::KEEP, 30.0f, 0.5f},
        {"a car crossing the road", 30.0f, 0.0f, 2.0f, 0x241, false, 20.0f, false, P::MOVE, 30.0f, 0.8f},
        {"an item 12 m on, not met in 10 s", 12.0f, 0.0f, 0.0f, 0x241, false, 1.0f, false, P::KEEP, 12.0f, 0.5f},
        {"an item 20 m on, not met in 10 s", 20.0f, 0.0f, 0.0f, 0x241, false, 1.0f, false, P::DROP, 0.0f, 0.0f},
        {"no prediction", 30.0f, 30.0f, 0.0f, 0x141, false, 20.0f, false, P::KEEP, 30.0f, 0.5f},
        {"an animated object", 30.0f, 30.0f, 0.0f, 0x841, false, 20.0f, false, P::KEEP, 30.0f, 0.5f},
        {"no projection kind", 30.0f, 0.0f, 0.0f, 0x041, false, 20.0f, false, P::DROP, 0.0f, 0.0f},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceViewer(105.0f, c.viewerSpeed);
        NavRacingLineTracker* t = c.racer ? OtherRacer(id++, c.ahead) : Object(c.ahead);
        t->m_NavObjectInfo.m_uiFlags = c.flags;
        // Places the object again, since the helpers above put it down standing still; now its
        // last step has the speed and sideways movement of the case.
        Place(t, 105.0f + c.ahead, 0.5f, c.speed, c.lateral);
        // Six logic frames back is enough to count as not updated lately. The same racer, updated
        // just now, is dropped for moving away, while here it is kept where it stands.
        if (c.stale)
            t->m_uiLastUpdate -= 6;
        // Taken straight from the pool and never linked into the cluster's list, so
        // ProjectForwards is tested on its own; the fixture's EndPass gives the instance back.
        P* instance = P::Allocate();
        instance->Init(t, viewer->m_NavObjectInfo.m_fRadius);
        NavRacingLineLocation predicted;
        const P::eProjection result = instance->ProjectForwards(viewer, &predicted);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(instance->m_locCurrent.m_pRacingLine, viewer->m_locationCurrent.m_pRacingLine);
        // A dropped object has no place to compare, and the zeros in its table row are only
        // fillers.
        if (result == P::DROP)
            continue;
        // The prediction is read only for MOVE; for KEEP the instance's own location is the
        // answer.
        const NavRacingLineLocation& at = result == P::MOVE ? predicted : instance->m_locCurrent;
        EXPECT_NEAR(Ahead(at), c.aheadAfter, 0.3f);
        EXPECT_NEAR(at.m_fAcrossSeg, c.acrossAfter, 0.01f);
    }
}

// Moved objects come first as fresh projected instances; dropped ones go;
// every one left has its extent across the road.
TEST_F(NavObjectClusterTest, ProjectionReplacesMovedInstancesAndDropsOthers)
{
    // One object for each outcome. The first has no prediction and stays, the racer at 40 m/s
    // outruns the viewer's 20 and is dropped, and the last is moved. It would be met in 40 / 10 =
    // 4 s, cut to 3 s, so it ends 70 m ahead.
    NavRacingLineTracker* still = Object(30.0f, 0.3f, 0x141);
    NavRacingLineTracker* away = OtherRacer(1, 30.0f, 40.0f);
    NavRacingLineTracker* slow = Object(40.0f, 0.5f, 0x441, NAVOBJ_SOLID_OBJECT, 0.5f, 10.0f);
    for (NavRacingLineTracker* t : {still, away, slow})
        cluster.AddInstance(t);
    cluster.ProjectForwards();
    const std::vector<NavObjectInstance*> list = Instances();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_pTracker, slow);
    EXPECT_TRUE(list[0]->m_bHasBeenProjected);
    EXPECT_NEAR(Ahead(list[0]->m_locCurrent), 40.0f + 10.0f * 3.0f, 0.3f);
    EXPECT_EQ(list[1]->m_pTracker, still);
    EXPECT_FALSE(list[1]->m_bHasBeenProjected);
    // Sides: half a metre either way across, the avoid extent 3.5 m (the
    // viewer's 3 m added); 0.3 - 3.5 / 10 lies within a tenth of the left edge.
    const NavObjectInstance& s = *list[1];
    const KoVector3 centre = s.m_locCurrent.m_vWorldPos;
    ExpectNear(s.m_vLeft, centre + KoVector3(0.5f, 0.0f, 0.0f));
    ExpectNear(s.m_vRight, centre - KoVector3(0.5f, 0.0f, 0.0f));
    ExpectNear(s.m_vLeftAvoid, centre + KoVector3(3.5f, 0.0f, 0.0f));
    ExpectNear(s.m_vRightAvoid, centre - KoVector3(3.5f, 0.0f, 0.0f));
    EXPECT_EQ(s.m_uiFlags, NavObjectInstance::kNearLeftEdge);
    // In the middle of the road the avoid extent covers 0.15 to 0.85 of the width, more than a
    // tenth from either edge, so neither edge flag is set.
    EXPECT_EQ(list[0]->m_uiFlags, 0u);
}

TEST_F(NavObjectClusterTest, APredictionWithNoRoomLeftKeepsTheOldPlace)
{
    NavRacingLineTracker* slow = Object(40.0f, 0.5f, 0x441, NAVOBJ_SOLID_OBJECT, 0.5f, 10.0f);
    // Gathered while there is still room; the loop then takes every remaining instance, so the
    // projection finds none for the moved object. Without that shortage it would move to 70 m, but
    // here it must stay at 40 m and still get its sides.
    cluster.AddInstance(slow);
    while (NavObjectInstance::Allocate() != nullptr) {
    }
    cluster.ProjectForwards();
    const std::vector<NavObjectInstance*> list = Instances();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]->m_bHasBeenProjected);
    EXPECT_NEAR(Ahead(list[0]->m_locCurrent), 40.0f, 0.3f);
    EXPECT_NE(list[0]->m_vLeftAvoid.x, list[0]->m_vRightAvoid.x) << "its sides are computed";
}

TEST_F(NavObjectClusterTest, InstancesSortNearestFirst)
{
    // The order is by signed distance: the object 5 m behind the viewer comes before the one 20 m
    // ahead. None of these objects carries a prediction, so projecting them leaves the distances
    // as given.
    const float aheads[] = {80.0f, 20.0f, 150.0f, 35.0f, -5.0f, 60.0f};
    for (const float ahead : aheads)
        cluster.AddInstance(Object(ahead));
    cluster.ProjectForwards();
    // Sorting relinks the list and returns its new first instance, which has to be stored for the
    // walk to start at the right place.
    cluster.m_pInstances = cluster.SortInstances(cluster.m_pInstances);
    std::vector<float> order;
    for (const NavObjectInstance* i : Instances())
        order.push_back(std::round(Ahead(i->m_locCurrent)));
    // Distances are rounded because placing a tracker on the road leaves small float errors.
    EXPECT_EQ(order, (std::vector<float>{-5.0f, 20.0f, 35.0f, 60.0f, 80.0f, 150.0f}));
}

// The slices of a pass: the viewer's, one at each segment start less than
// 250 m on (the line moved 2 m right), and the obstacles in between.
TEST_F(NavObjectClusterTest, SlicesCutTheRoadAheadInOrder)
{
    NavRacingLineTracker* obstacle = Object(60.0f, 0.5f);
    cluster.AddInstance(obstacle);
    cluster.ProjectForwards();
    float offset = 2.0f;
    // The return value counts object slices only; the viewer's slice and the racing-line slices
    // are not in it.
    ASSERT_EQ(cluster.BuildSlices(&offset), 1);

    const NavObjectSearchSlice* start = cluster.m_pSlicesStart;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->m_eSliceType, RACINGLINE);
    EXPECT_EQ(start->m_uiFlags, NavObjectSearchSlice::kMiddleUsable);
    ExpectNear(start->m_vMiddle, viewer->GetWorldPos());
    // The viewer's own slice is limited by the racing line's limits, 4 m either side, while the
    // later racing-line slices reach the road's edges at 5 m.
    EXPECT_NEAR(start->m_vLimitLeft.x, 4.0f, 1e-3f) << "the racing line's limits";
    EXPECT_NEAR(start->m_vLimitRight.x, -4.0f, 1e-3f);
    ExpectNear(start->m_vLeftToRightNormal, KoVector3(-1.0f, 0.0f, 0.0f));

    int lines = 0;
    float last = start->m_fTrackDist;
    for (const NavObjectSearchSlice* s = start->m_pNext; s != nullptr; s = s->m_pNext) {
        SCOPED_TRACE(s->m_fTrackDist);
        EXPECT_GT(s->m_fTrackDist, last);
        last = s->m_fTrackDist;
        EXPECT_EQ(s->m_pPrev->m_pNext, s);
        if (s->m_eSliceType == RACINGLINE) {
            ++lines;
            EXPECT_EQ(s->m_uiFlags, NavObjectSearchSlice::kMiddleUsable);
            // Right is towards -x on this road, so an offset of 2 m puts the middle at x = -2. The
            // viewer's own slice is not shifted.
            EXPECT_NEAR(s->m_vMiddle.x, -2.0f, 1e-3f);
            EXPECT_NEAR(s->m_vMiddle.z, s->m_fTrackDist, 1e-3f);
            EXPECT_NEAR(s->m_vLimitLeft.x, 5.0f, 1e-3f) << "the road's edges";
            EXPECT_NEAR(s->m_vLimitRight.x, -5.0f, 1e-3f);
            ExpectNear(s->m_vLeftToRightNormal, KoVector3(-1.0f, 0.0f, 0.0f));
            continue;
        }
        EXPECT_EQ(s->m_eSliceType, NEGATIVE);
        EXPECT_EQ(s->m_uiFlags, NavObjectSearchSlice::kLeftUsable | NavObjectSearchSlice::kRightUsable);
        // 105 + 60 = 165, between the segment starts at 160 and 170, so the obstacle's slice has
        // to be linked in among the racing-line slices rather than added at the end.
        EXPECT_NEAR(s->m_fTrackDist, 165.0f, 0.3f);
        ASSERT_NE(s->m_pObject, nullptr);
        EXPECT_EQ(s->m_pObject->m_pTracker, obstacle);
        ExpectNear(s->m_vLeft, s->m_pObject->m_vLeftAvoid);
        ExpectNear(s->m_vRight, s->m_pObject->m_vRightAvoid);
        ExpectNear(s->m_vLeftToRightNormal, KoVector3(-1.0f, 0.0f, 0.0f));
        ExpectNear(s->m_vUp, KoVector3(0.0f, 1.0f, 0.0f));
    }
    // Segment starts every 10 m from 110 to 350 make 25; the next one, at 360, would be 255 m on
    // and beyond the limit.
    EXPECT_EQ(lines, 25) << "110 m to 350 m";
    EXPECT_EQ(cluster.m_pSlicesEnd->m_fTrackDist, 350.0f);
    EXPECT_EQ(cluster.m_pSlicesEnd->m_pNext, nullptr);
}

TEST_F(NavObjectClusterTest, ObjectSlicesByThreatAndEdge)
{
    // 0x5 is left and right usable, and a pick-up has 0x2 as well, since it may be driven through.
    // The avoid extent is 3.5 m, or 0.35 of the width: at 0.2 it passes the left edge and adds
    // 0x10, at 0.8 it passes the right edge and adds 0x40.
    const struct {
        const char* what;
        float across;
        uint32_t flags;
        eSliceType type;
        uint32_t sliceFlags;
    } cases[] = {
        {"an obstacle", 0.5f, 0x141, NEGATIVE, 0x5},
        {"a pick-up", 0.5f, 0x144, POSTIVE, 0x7},
        {"an obstacle by the left edge", 0.2f, 0x141, NEGATIVE, 0x15},
        {"an obstacle by the right edge", 0.8f, 0x141, NEGATIVE, 0x45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cluster.AddInstance(Object(60.0f, c.across, c.flags));
        cluster.ProjectForwards();
        ASSERT_EQ(cluster.BuildSlices(nullptr), 1);
        // Racing-line slices carry no object, so the first slice that has one belongs to this
        // case's object.
        const NavObjectSearchSlice* s = cluster.m_pSlicesStart;
        while (s != nullptr && s->m_pObject == nullptr)
            s = s->m_pNext;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_eSliceType, c.type);
        EXPECT_EQ(s->m_uiFlags, c.sliceFlags);
        if (c.type == POSTIVE)
            ExpectNear(s->m_vMiddle, (s->m_vLeft + s->m_vRight) * KoFloatInVec(0.5f));
        EndPass();
    }
}

TEST_F(NavObjectClusterTest, ObjectSlicesOnlyForWhatLiesWithin250MetresAhead)
{
    // The nearest instance decides for the whole list: when it is level with the racer or behind,
    // no object slice is built, even for obstacles that lie well within 250 m.
    const struct {
        const char* what;
        std::vector<float> aheads;
        int slices;
    } cases[] = {
        {"two ahead", {60.0f, 120.0f}, 2},
        {"the nearest behind the racer", {-5.0f, 60.0f, 120.0f}, 0},
        {"the nearest level with it", {0.0f, 60.0f}, 0},
        {"one 240 m on", {240.0f}, 1},
        {"one 260 m on", {260.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const float ahead : c.aheads)
            cluster.AddInstance(Object(ahead));
        cluster.ProjectForwards();
        EXPECT_EQ(cluster.BuildSlices(nullptr), c.slices);
        EndPass();
    }
}

TEST_F(NavObjectClusterTest, AUsedUpSlicePoolAddsNoFurtherObjectSlice)
{
    cluster.AddInstance(Object(60.0f));
    cluster.AddInstance(Object(120.0f));
    cluster.ProjectForwards();
    // Room for the racer's slice, its 25 racing-line slices and one obstacle.
    while (NavObjectSearchSlice::InUse() < NavObjectSearchSlice::kPoolSize - 27)
        NavObjectSearchSlice::Allocate();
    // Both obstacles are near enough for a slice, but only 27 places are free: 1 + 25 + 1. The
    // second obstacle goes without, and the pass carries on with what it has.
    EXPECT_EQ(cluster.BuildSlices(nullptr), 1);
    EXPECT_EQ(NavObjectSearchSlice::InUse(), NavObjectSearchSlice::kPoolSize);
}

// A whole pass: it steers round an obstacle 60 m ahead on its line and
// leaves every pool as it found it; without the obstacle its route is the
// racing line.
TEST_F(NavObjectClusterTest, APassPlansRoundWhatIsInTheWay)
{
    // Nothing is added by hand here: OnUpdate gathers from the racing line, where Object() has
    // placed the tracker.
    NavRacingLineTracker* obstacle = Object(60.0f, 0.5f, 0x141, NAVOBJ_SOLID_OBJECT, 1.0f);
    const uint32_t routePoints = NavObjectRouteNode::InUse();
    cluster.OnUpdate(viewer, 30.0f, nullptr);
    EXPECT_EQ(cluster.m_uiLastGatherTime, GameTime::ms_uiLogicFrameCount);
    EXPECT_EQ(cluster.m_pPOVTracker, viewer);
    EXPECT_EQ(cluster.m_pInstances, nullptr);
    EXPECT_EQ(cluster.m_pSlicesStart, nullptr);
    EXPECT_EQ(NavObjectInstance::InUse(), 0u);
    EXPECT_EQ(NavObjectSearchSlice::InUse(), 0u);
    EXPECT_EQ(NavObjectSearchNode::InUse(), 0u);
    // Unlike the other pools, the route's points outlive the pass, because the route is read
    // afterwards; the pool must have grown by exactly the points the route holds.
    EXPECT_EQ(NavObjectRouteNode::InUse(), routePoints + static_cast<uint32_t>(cluster.m_Route.m_iNodeCount));

    EXPECT_TRUE(cluster.m_Route.m_bSuccess);
    int edges = 0;
    for (const NavObjectRouteNode* n = cluster.m_Route.m_pStart; n != nullptr; n = n->m_pNext)
        if (n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_LEFT ||
            n->m_eRouteNodeType == NavObjectRouteNode::NEGATIVE_RIGHT) {
            ++edges;
            // The obstacle's 1 m and the viewer's 3 m make 4. It stands in the middle of the road,
            // so either side will do and only the distance is checked.
            EXPECT_NEAR(std::fabs(n->m_vPos.x), 4.0f, 1e-3f) << "at the avoid extent";
        }
    EXPECT_EQ(edges, 1);
    const KoVector3 target = cluster.m_Route.GetSteeringTarget(viewer->GetWorldPos(), obstacle->GetTrackDist(), nullptr);
    EXPECT_GT(std::fabs(target.x - obstacle->GetWorldPos().x), 1.0f) << "clear of the obstacle";

    // Off the racing line the object is no longer gathered, although its tracker still exists.
    obstacle->RemoveFromRacingLine();
    cluster.OnUpdate(viewer, 20.0f, nullptr);
    EXPECT_TRUE(cluster.m_Route.m_bSuccess);
    EXPECT_EQ(cluster.m_Route.m_iNodeCount, 26) << "the racer's place and 25 racing-line points";
    for (const NavObjectRouteNode* n = cluster.m_Route.m_pStart; n != nullptr; n = n->m_pNext)
        EXPECT_EQ(n->m_eRouteNodeType, NavObjectRouteNode::RACING_LINE);
}

// Without a tracker, or for one off the racing lines, a pass plans nothing
// and the route stays as it was.
TEST_F(NavObjectClusterTest, APassWithNothingToPlanFromKeepsTheRoute)
{
    // Plans a real route first, so that there is something to keep. Comparing the first point's
    // address as well as the count shows that the route was not rebuilt with the same number of
    // points.
    cluster.OnUpdate(viewer, 20.0f, nullptr);
    const int points = cluster.m_Route.m_iNodeCount;
    ASSERT_GT(points, 0);
    const NavObjectRouteNode* start = cluster.m_Route.m_pStart;

    cluster.AddInstance(Object(60.0f)); // a pass would release it
    // Even without a tracker the pass takes over the null pointer and releases the instances left
    // in the list; only the route is spared.
    cluster.OnUpdate(nullptr, 20.0f, nullptr);
    EXPECT_EQ(cluster.m_pPOVTracker, nullptr);
    EXPECT_EQ(NavObjectInstance::InUse(), 0u);
    EXPECT_EQ(cluster.m_Route.m_pStart, start);

    viewer->RemoveFromRacingLine();
    cluster.OnUpdate(viewer, 20.0f, nullptr);
    EXPECT_EQ(cluster.m_Route.m_iNodeCount, points);
    EXPECT_EQ(cluster.m_Route.m_pStart, start);
}

} // namespace
