#include "collision/world/EmCollisionSweepAndPrune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "../platform/AssertCounter.h"
#include "collision/world/CollisionAabb.h"
#include "collision/world/EmSAPObject.h"

namespace {

EmAABB Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    EmAABB box;
    box.m_WorldMin = KoVector3(x0, y0, z0);
    box.m_WorldMax = KoVector3(x1, y1, z1);
    return box;
}

// A unit-high box on the X axis: [x0, x1] x [0, 1] x [0, 1].
EmAABB XBox(float x0, float x1)
{
    return Box(x0, 0.0f, 0.0f, x1, 1.0f, 1.0f);
}

using PairSet = std::set<std::pair<uint32_t, uint32_t>>;

PairSet Pairs(EmCollisionPairManager& table)
{
    PairSet pairs;
    for (const EmCollisionPair& p : table)
        pairs.insert({p.m_pairId0, p.m_pairId1});
    return pairs;
}

PairSet Pairs(EmCollisionSweepAndPrune& sap)
{
    return Pairs(sap.GetPairManager());
}

// The broad phase's own invariants: each axis sorted, each box's recorded
// positions pointing at its own end points, two end points per live box.
void ExpectConsistent(const EmCollisionSweepAndPrune& sap, uint32_t liveBoxes)
{
    for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
        const SAPEndPointArray& points = sap.GetEndPoints(static_cast<eSAPAxis>(k));
        ASSERT_EQ(points.Size(), 2 * liveBoxes);
        for (uint32_t i = 0; i < points.Size(); ++i) {
            if (i > 0) {
                ASSERT_LE(points[i - 1].m_fValue, points[i].m_fValue);
            }
            const SAPBox& box = sap.GetBox(points[i].GetIndex());
            ASSERT_TRUE(box.m_bInUse);
            ASSERT_EQ(box.Position(points[i].IsMax(), k), i);
        }
    }
}

class SweepAndPrune : public ::testing::Test {
protected:
    EmSAPObject* NewObject(uint32_t sapType = EmSAPObject::kSAPCollisionObject)
    {
        m_objects.push_back(std::make_unique<EmSAPObject>(sapType));
        return m_objects.back().get();
    }

    EmCollisionSweepAndPrune m_sap{nullptr};
    std::vector<std::unique_ptr<EmSAPObject>> m_objects;
};

TEST_F(SweepAndPrune, ReservesRoomForARace)
{
    EXPECT_EQ(m_sap.GetPairManager().GetCapacity(), 1024u);
    EmSAPObject* o = NewObject();
    const EmAABB box = XBox(0, 1);
    EXPECT_EQ(m_sap.AddObject(&box, o), 0u);
    EXPECT_EQ(m_sap.GetBox(0).m_pUserData, o);
}

TEST_F(SweepAndPrune, EqualBoxesAddedOneAfterTheOtherMakeOnePair)
{
    const EmAABB box = Box(1, 2, 3, 4, 5, 6);
    const uint32_t a = m_sap.AddObject(&box, NewObject());
    const uint32_t b = m_sap.AddObject(&box, NewObject());
    EXPECT_EQ(Pairs(m_sap), (PairSet{{a, b}}));
    const EmCollisionPair& p = m_sap.GetPairManager().GetPair(0);
    EXPECT_EQ(p.m_pObj1, m_sap.GetBox(b).m_pUserData); // the moving box first
    EXPECT_EQ(p.m_pObj2, m_sap.GetBox(a).m_pUserData);
    ExpectConsistent(m_sap, 2);
}

TEST_F(SweepAndPrune, NullBoxIsPlacedAsAZeroBox)
{
    const EmAABB around = Box(-1, -1, -1, 1, 1, 1);
    const EmAABB away = Box(5, 5, 5, 6, 6, 6);
    const uint32_t a = m_sap.AddObject(&around, NewObject());
    m_sap.AddObject(&away, NewObject());
    const uint32_t zero = m_sap.AddObject(nullptr, NewObject());
    EXPECT_EQ(Pairs(m_sap), (PairSet{{a, zero}}));
}

TEST_F(SweepAndPrune, TiesPassEachOther)
{
    const EmAABB a = XBox(0, 1);
    const uint32_t ha = m_sap.AddObject(&a, NewObject());
    const EmAABB far = XBox(2, 3);
    const uint32_t hb = m_sap.AddObject(&far, NewObject());
    EXPECT_TRUE(Pairs(m_sap).empty());
    m_sap.UpdateObject(XBox(1, 2), hb); // minimum falls to exactly a's maximum
    EXPECT_EQ(Pairs(m_sap), (PairSet{{ha, hb}}));
    m_sap.UpdateObject(XBox(0.5f, 1.5f), hb);
    EXPECT_EQ(Pairs(m_sap), (PairSet{{ha, hb}}));
    m_sap.UpdateObject(XBox(1, 2), hb); // minimum rises to exactly a's maximum
    EXPECT_TRUE(Pairs(m_sap).empty());
    ExpectConsistent(m_sap, 2);
}

// A box that jumps over another in one update: going up, its minimum passes
// first (nothing to remove) and its maximum then adds the pair; going down,
// the minimum adds and the maximum removes again.
TEST_F(SweepAndPrune, JumpingPastABoxLeavesAPairOnlyWhenMovingUp)
{
    const EmAABB a = XBox(0, 1);
    const uint32_t ha = m_sap.AddObject(&a, NewObject());
    const EmAABB below = XBox(-2, -1.5f);
    const uint32_t hb = m_sap.AddObject(&below, NewObject());
    m_sap.UpdateObject(XBox(2, 2.5f), hb);
    EXPECT_EQ(Pairs(m_sap), (PairSet{{ha, hb}}));

    m_sap.GetPairManager().Empty();
    m_sap.UpdateObject(XBox(-2, -1.5f), hb);
    EXPECT_TRUE(Pairs(m_sap).empty());
    ExpectConsistent(m_sap, 2);
}

TEST_F(SweepAndPrune, UnplacableBoxesLeaveTheBoxAndItsPairs)
{
    const EmAABB a = XBox(0, 1);
    const uint32_t ha = m_sap.AddObject(&a, NewObject());
    const EmAABB b0 = XBox(0.5f, 1.5f);
    const uint32_t hb = m_sap.AddObject(&b0, NewObject());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const EmAABB& bad : {XBox(nan, 10), Box(5, 5, 5, 6, inf, 6), Box(5, 5, -inf, 6, 6, 6), XBox(7, 6)}) {
        m_sap.UpdateObject(bad, hb);
        EXPECT_EQ(Pairs(m_sap), (PairSet{{ha, hb}}));
        const SAPEndPointArray& xs = m_sap.GetEndPoints(eSAP_XAxis);
        EXPECT_EQ(xs[m_sap.GetBox(hb).Min(eSAP_XAxis)].m_fValue, 0.5f);
        EXPECT_EQ(xs[m_sap.GetBox(hb).Max(eSAP_XAxis)].m_fValue, 1.5f);
    }
}

TEST_F(SweepAndPrune, RemovalDropsEveryPairAndTheIndexIsReusedLastFreedFirst)
{
    const EmAABB box = Box(0, 0, 0, 1, 1, 1);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(m_sap.AddObject(&box, NewObject()));
    EXPECT_EQ(Pairs(m_sap).size(), 6u);
    m_sap.RemoveObject(handles[1]);
    m_sap.RemoveObject(handles[2]);
    EXPECT_EQ(Pairs(m_sap), (PairSet{{handles[0], handles[3]}}));
    ExpectConsistent(m_sap, 2);

    EmSAPObject* newcomer = NewObject();
    EXPECT_EQ(m_sap.AddObject(&box, newcomer), handles[2]);
    EXPECT_EQ(m_sap.GetBox(handles[2]).m_pUserData, newcomer);
    EXPECT_EQ(m_sap.AddObject(&box, NewObject()), handles[1]);
    EXPECT_EQ(m_sap.AddObject(&box, NewObject()), 4u);
    EXPECT_EQ(Pairs(m_sap).size(), 10u);
    ExpectConsistent(m_sap, 5);
}

TEST_F(SweepAndPrune, HandlesNotInUseAreRefused)
{
    const EmAABB box = XBox(0, 1);
    const uint32_t a = m_sap.AddObject(&box, NewObject());
    const uint32_t b = m_sap.AddObject(&box, NewObject());
    m_sap.RemoveObject(b);
    AssertCounter asserts;
    m_sap.RemoveObject(b);
    m_sap.UpdateObject(XBox(5, 6), b);
    m_sap.UpdateObject(XBox(5, 6), 99);
    m_sap.RemoveObject(99);
    EXPECT_EQ(asserts.Failures(), 4);
    ExpectConsistent(m_sap, 1);
    EXPECT_EQ(m_sap.AddObject(&box, NewObject()), b); // pushed on the free stack once
    EXPECT_EQ(m_sap.AddObject(&box, NewObject()), 2u);
    EXPECT_EQ(Pairs(m_sap).size(), 3u);
    (void)a;
}

bool Overlap(const EmAABB& a, const EmAABB& b)
{
    return a.m_WorldMin.AllLessThanEqual(b.m_WorldMax) && b.m_WorldMin.AllLessThanEqual(a.m_WorldMax);
}

// Random adds, small moves and removes in a crowded space: at every step the
// pair table holds exactly the overlapping pairs, and a query reports at
// least every overlapping collision object and never a ray-like one.
TEST_F(SweepAndPrune, RandomRunMatchesABruteForceOverlapTest)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> position(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(1.0f, 4.0f);
    std::uniform_real_distribution<float> step(-0.45f, 0.45f);
    std::vector<EmAABB> boxes;
    std::vector<uint8_t> live; // bytes, not bits: the check below reads them millions of times
    auto randomBox = [&] {
        const float x = position(random), y = position(random) * 0.25f, z = position(random);
        return Box(x, y, z, x + size(random), y + size(random), z + size(random));
    };
    uint32_t liveCount = 0;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t action = random() % 10;
        if (action < 2 || liveCount < 10) {
            const EmAABB box = randomBox();
            const uint32_t sapType = random() % 4 == 0 ? EmSAPObject::kSAPRayLike : EmSAPObject::kSAPCollisionObject;
            const uint32_t h = m_sap.AddObject(&box, NewObject(sapType));
            if (h >= boxes.size()) {
                boxes.resize(h + 1);
                live.resize(h + 1);
            }
            boxes[h] = box;
            live[h] = true;
            ++liveCount;
        } else if (action < 3) {
            uint32_t h = random() % boxes.size();
            while (!live[h])
                h = (h + 1) % boxes.size();
            m_sap.RemoveObject(h);
            live[h] = false;
            --liveCount;
        } else {
            for (uint32_t h = 0; h < boxes.size(); ++h) {
                if (!live[h] || random() % 3 != 0)
                    continue;
                const KoVector3 d(step(random), step(random), step(random));
                boxes[h].m_WorldMin += d;
                boxes[h].m_WorldMax += d;
                m_sap.UpdateObject(boxes[h], h);
            }
        }
        PairSet expected;
        for (uint32_t a = 0; a < boxes.size(); ++a)
            for (uint32_t b = a + 1; live[a] && b < boxes.size(); ++b)
                if (live[b] && Overlap(boxes[a], boxes[b]))
                    expected.insert({a, b});
        ASSERT_EQ(Pairs(m_sap), expected) << "step " << i;

        if (i % 50 != 0)
            continue;
        ExpectConsistent(m_sap, liveCount);
        EmCollisionPairManager found;
        const EmAABB query = randomBox();
        m_sap.GetIndividualPairs(found, query, 0);
        for (uint32_t h = 0; h < boxes.size(); ++h) {
            const EmCollisionPair* p = found.FindPair(0xFFFF, static_cast<uint16_t>(h), nullptr);
            if (p != nullptr) {
                ASSERT_TRUE(live[h]);
                EXPECT_TRUE(m_sap.GetBox(h).m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject));
                EXPECT_EQ(p->m_pObj1, nullptr);
                EXPECT_EQ(p->m_pObj2, m_sap.GetBox(h).m_pUserData);
            } else if (live[h] && Overlap(boxes[h], query)) {
                EXPECT_FALSE(m_sap.GetBox(h).m_pUserData->HasSAPType(EmSAPObject::kSAPCollisionObject)) << h;
            }
        }
    }
}

TEST_F(SweepAndPrune, QueryAddsBoxesInItsXRangeAndDropsThoseEndingBelowIt)
{
    const EmAABB endsBelow = XBox(-5, -4);
    const EmAABB reachesIn = XBox(-5, 0.5f);
    const EmAABB inside = XBox(0.2f, 0.4f);
    const EmAABB above = XBox(3, 4);
    const EmAABB otherY = Box(0.2f, 5, 0, 0.4f, 6, 1);
    const uint32_t h0 = m_sap.AddObject(&endsBelow, NewObject());
    const uint32_t h1 = m_sap.AddObject(&reachesIn, NewObject());
    const uint32_t h2 = m_sap.AddObject(&inside, NewObject());
    const uint32_t h3 = m_sap.AddObject(&above, NewObject());
    const uint32_t h4 = m_sap.AddObject(&otherY, NewObject());
    const uint32_t ray = m_sap.AddObject(&inside, NewObject(EmSAPObject::kSAPRayLike));
    const EmAABB marker = Box(100, 2, 0, 101, 3, 1); // end points between the query's Y range and otherY
    m_sap.AddObject(&marker, NewObject());

    EmCollisionPairManager found;
    m_sap.GetIndividualPairs(found, XBox(0, 1), 0);
    EXPECT_EQ(found.FindPair(0xFFFF, static_cast<uint16_t>(h0), nullptr), nullptr);
    EXPECT_NE(found.FindPair(0xFFFF, static_cast<uint16_t>(h1), nullptr), nullptr);
    EXPECT_NE(found.FindPair(0xFFFF, static_cast<uint16_t>(h2), nullptr), nullptr);
    EXPECT_EQ(found.FindPair(0xFFFF, static_cast<uint16_t>(h3), nullptr), nullptr);
    EXPECT_EQ(found.FindPair(0xFFFF, static_cast<uint16_t>(h4), nullptr), nullptr);
    EXPECT_EQ(found.FindPair(0xFFFF, static_cast<uint16_t>(ray), nullptr), nullptr);
    EXPECT_EQ(found.GetNumPairs(), 2u);
}

// Into an empty table a query skips the removals that can find no pair;
// into one that already holds a pair it makes them all. Both leave the
// query's pairs in the same slots, with zero-width boxes (whose maximum can
// sit before their minimum) and ray-like boxes among the candidates.
TEST_F(SweepAndPrune, QueryIntoAnEmptyTableMatchesOneIntoAFilledTable)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> position(-10.0f, 10.0f);
    std::uniform_real_distribution<float> size(0.0f, 3.0f);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    auto randomBox = [&](bool flat) {
        const float x = position(random), y = position(random) * 0.2f, z = position(random);
        return Box(x, y, z, x + (flat ? 0.0f : size(random)), y + size(random), z + size(random));
    };
    std::vector<EmAABB> boxes;
    for (uint32_t i = 0; i < 60; ++i) {
        boxes.push_back(randomBox(i % 3 == 0));
        const uint32_t type = i % 5 == 0 ? EmSAPObject::kSAPRayLike : EmSAPObject::kSAPCollisionObject;
        ASSERT_EQ(m_sap.AddObject(&boxes.back(), NewObject(type)), i);
    }
    for (int move = 0; move < 20; ++move) {
        for (uint32_t h = 0; h < boxes.size(); ++h) {
            const KoVector3 d(step(random), step(random), step(random));
            boxes[h].m_WorldMin += d;
            boxes[h].m_WorldMax += d;
            m_sap.UpdateObject(boxes[h], h);
        }
    }
    bool maximumFirst = false;
    for (uint32_t h = 0; h < boxes.size(); ++h)
        maximumFirst = maximumFirst || m_sap.GetBox(h).Max(eSAP_XAxis) < m_sap.GetBox(h).Min(eSAP_XAxis);
    ASSERT_TRUE(maximumFirst);

    constexpr uint16_t kUnrelated = 1000; // names no box
    uint32_t found = 0;
    for (int q = 0; q < 50; ++q) {
        const EmAABB query = randomBox(false);
        EmCollisionPairManager fresh, filled;
        filled.AddPair(0xFFFF, kUnrelated, nullptr, nullptr, nullptr);
        m_sap.GetIndividualPairs(fresh, query, 0);
        m_sap.GetIndividualPairs(filled, query, 0);
        ASSERT_EQ(filled.GetNumPairs(), fresh.GetNumPairs() + 1);
        EXPECT_EQ(filled.GetPair(0).m_pairId0, kUnrelated);
        for (uint32_t slot = 0; slot < fresh.GetNumPairs(); ++slot)
            EXPECT_EQ(fresh.GetPair(slot).m_pairId0, filled.GetPair(slot + 1).m_pairId0) << "query " << q;
        found += fresh.GetNumPairs();
    }
    EXPECT_GT(found, 0u);
}

// The interface given to the constructor receives the pair events and gets
// the broad phase's table.
TEST(SweepAndPruneInterface, EventsGoToTheGivenInterface)
{
    struct Recorder : EmCollisionSAPPairAddInterface {
        void AddPair(uint32_t a, uint32_t b, EmSAPObject*, EmSAPObject*) override { added.push_back({a, b}); }
        void RemovePair(uint32_t a, uint32_t b, EmSAPObject*, EmSAPObject*) override
        {
            if (a != b)
                removed.push_back({a, b});
        }
        std::vector<std::pair<uint32_t, uint32_t>> added, removed;
    } recorder;
    EmCollisionSweepAndPrune sap(&recorder);
    EXPECT_EQ(recorder.m_pPairManager, &sap.GetPairManager());
    EmSAPObject a(1), b(1);
    const EmAABB box = XBox(0, 1);
    sap.AddObject(&box, &a);
    sap.AddObject(&box, &b);
    EXPECT_EQ(recorder.added, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    sap.UpdateObject(XBox(3, 4), 1);
    EXPECT_EQ(recorder.removed, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
    EXPECT_EQ(sap.GetPairManager().GetNumPairs(), 0u);
}

// An object whose pair key names its kind.
class KindObject : public EmSAPObject {
public:
    explicit KindObject(uint32_t kind) : EmSAPObject(kSAPCollisionObject), m_uKind(kind) {}
    uint32_t GetPairObjectType() const override { return m_uKind; }

    uint32_t m_uKind;
};

// Kinds from 100 up are items, which never pair with each other; the rest
// pair with everything. Each interface keeps only the pairs the rule allows;
// only the filtering one tells the broad phase the rule up front.
struct KindRule : EmCollisionSAPPairAddInterface {
    static bool Allows(uint32_t kindA, uint32_t kindB) { return kindA < 100 || kindB < 100; }
    static uint32_t KindOf(const EmSAPObject* o) { return static_cast<const KindObject*>(o)->m_uKind; }

    explicit KindRule(bool filtering) : m_bFiltering(filtering) {}
    void AddPair(uint32_t a, uint32_t b, EmSAPObject* oa, EmSAPObject* ob) override
    {
        Count(oa, ob);
        if (Allows(KindOf(oa), KindOf(ob)))
            EmCollisionSAPPairAddInterface::AddPair(a, b, oa, ob);
    }
    void RemovePair(uint32_t a, uint32_t b, EmSAPObject* oa, EmSAPObject* ob) override
    {
        Count(oa, ob);
        if (Allows(KindOf(oa), KindOf(ob)))
            EmCollisionSAPPairAddInterface::RemovePair(a, b, oa, ob);
    }
    bool MayPair(const SAPPairKey& a, const SAPPairKey& b) const override
    {
        return !m_bFiltering || Allows(a.m_uObjectType, b.m_uObjectType);
    }
    void Count(const EmSAPObject* a, const EmSAPObject* b)
    {
        if (KindOf(a) == 100 && KindOf(b) == 100)
            ++m_uItemItemEvents;
        if (!Allows(KindOf(a), KindOf(b)))
            ++m_uDisallowedEvents;
    }

    bool m_bFiltering;
    uint32_t m_uItemItemEvents = 0;
    uint32_t m_uDisallowedEvents = 0;
};

// Two hundred items and a few racers within two units of one spot, moving
// about: told the rule, the broad phase finds exactly the pairs it finds
// when only its interface applies the rule, without ever reporting two
// items to each other. Seventy further item kinds overflow the kinds told
// apart; theirs are checked against everything, still pair correctly and
// are reported only where the rule allows.
TEST(SweepAndPruneInterface, BoxesThatMayNeverPairAreNotCheckedAndTheRestPairAsBefore)
{
    std::mt19937 random(206);
    std::uniform_real_distribution<float> position(-1.0f, 1.0f);
    std::uniform_real_distribution<float> step(-0.2f, 0.2f);
    std::vector<std::unique_ptr<KindObject>> objects;
    std::vector<EmAABB> boxes;
    for (uint32_t i = 0; i < 280; ++i) {
        const uint32_t kind = i < 200 ? 100 : i < 210 ? 2 : 101 + (i - 210);
        objects.push_back(std::make_unique<KindObject>(kind));
        const float x = position(random), y = position(random), z = position(random);
        boxes.push_back(Box(x, y, z, x + 0.4f, y + 0.4f, z + 0.4f));
    }
    KindRule filtering(true), reporting(false);
    EmCollisionSweepAndPrune told(&filtering), untold(&reporting);
    for (uint32_t i = 0; i < objects.size(); ++i) {
        ASSERT_EQ(told.AddObject(&boxes[i], objects[i].get()), i);
        ASSERT_EQ(untold.AddObject(&boxes[i], objects[i].get()), i);
    }
    for (int s = 0; s < 30; ++s) {
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const KoVector3 d(step(random), step(random), step(random));
            boxes[i].m_WorldMin += d;
            boxes[i].m_WorldMax += d;
            told.UpdateObject(boxes[i], i);
            untold.UpdateObject(boxes[i], i);
        }
        ASSERT_EQ(Pairs(told), Pairs(untold)) << "step " << s;
    }
    PairSet overlapping;
    for (uint32_t a = 0; a < boxes.size(); ++a)
        for (uint32_t b = a + 1; b < boxes.size(); ++b)
            if (KindRule::Allows(objects[a]->m_uKind, objects[b]->m_uKind) && Overlap(boxes[a], boxes[b]))
                overlapping.insert({a, b});
    EXPECT_EQ(Pairs(told), overlapping);
    EXPECT_GT(overlapping.size(), 0u);
    EXPECT_EQ(filtering.m_uItemItemEvents, 0u);
    EXPECT_EQ(filtering.m_uDisallowedEvents, 0u);
    EXPECT_GT(reporting.m_uItemItemEvents, 0u);
    EXPECT_GT(reporting.m_uDisallowedEvents, reporting.m_uItemItemEvents);
    for (uint32_t i = objects.size(); i-- > 0;) {
        told.RemoveObject(i);
        untold.RemoveObject(i);
    }
    EXPECT_EQ(told.GetPairManager().GetNumPairs(), 0u);
    EXPECT_EQ(filtering.m_uItemItemEvents, 0u);
}

// Items (kind 100) touch racers (kind 1) only; crates (kind 50) touch each
// other and racers; probes (kind 60, like rays) touch crates, items and
// racers but not each other. Each interface records the events of the pairs
// the rule allows, in order.
struct RacerRule : EmCollisionSAPPairAddInterface {
    static bool Allows(uint32_t kindA, uint32_t kindB)
    {
        if (kindA > kindB)
            std::swap(kindA, kindB);
        return kindA == 1 || (kindA == 50 && kindB == 50) || ((kindA == 60) != (kindB == 60) && kindB != 1);
    }

    explicit RacerRule(bool filtering) : m_bFiltering(filtering) {}
    void AddPair(uint32_t a, uint32_t b, EmSAPObject* oa, EmSAPObject* ob) override
    {
        if (Allows(KindRule::KindOf(oa), KindRule::KindOf(ob))) {
            m_events.push_back({true, a, b});
            EmCollisionSAPPairAddInterface::AddPair(a, b, oa, ob);
        }
    }
    void RemovePair(uint32_t a, uint32_t b, EmSAPObject* oa, EmSAPObject* ob) override
    {
        if (Allows(KindRule::KindOf(oa), KindRule::KindOf(ob))) {
            m_events.push_back({false, a, b});
            EmCollisionSAPPairAddInterface::RemovePair(a, b, oa, ob);
        }
    }
    bool MayPair(const SAPPairKey& a, const SAPPairKey& b) const override
    {
        return !m_bFiltering || Allows(a.m_uObjectType, b.m_uObjectType);
    }

    bool m_bFiltering;
    std::vector<std::tuple<bool, uint32_t, uint32_t>> m_events;
};

std::vector<std::pair<uint32_t, uint32_t>> InSlotOrder(EmCollisionPairManager& table)
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (const EmCollisionPair& p : table)
        pairs.push_back({p.m_pairId0, p.m_pairId1});
    return pairs;
}

// Three hundred items, sixty probes and twenty crates in one spot, on a
// quarter-unit grid so that end points often tie, moving about while two
// racers drive through, come and go, and items and probes are removed and
// added: the groups of items and of probes leave the shared axes when they
// pass 40 boxes and come back below 20, yet every pair forms with the same
// events, in the same order, as when every box stays in one set of axes,
// and a query fills its table in the same order.
TEST(SweepAndPruneInterface, GroupsMovingApartAndBackPairAsInOneSetOfAxes)
{
    std::mt19937 random(2061);
    std::uniform_int_distribution<int> cell(-4, 4);
    std::uniform_int_distribution<int> step(-1, 1);
    auto grid = [](int i) { return 0.25f * static_cast<float>(i); };
    std::vector<std::unique_ptr<KindObject>> objects;
    std::vector<EmAABB> boxes;
    constexpr uint32_t kItems = 300, kProbes = 60, kCrates = 20, kRacers = 2;
    constexpr uint32_t kFirstProbe = kItems, kFirstCrate = kItems + kProbes, kFirstRacer = kFirstCrate + kCrates;
    for (uint32_t i = 0; i < kFirstRacer + kRacers; ++i) {
        const uint32_t kind = i < kFirstProbe ? 100 : i < kFirstCrate ? 60 : i < kFirstRacer ? 50 : 1;
        objects.push_back(std::make_unique<KindObject>(kind));
        const float x = grid(cell(random)), y = grid(cell(random)), z = grid(cell(random));
        const float size = kind == 1 ? 1.5f : kind == 60 ? 0.0f : 0.5f;
        boxes.push_back(Box(x, y, z, x + size, y + size, z + size));
    }
    RacerRule filtering(true), reporting(false);
    EmCollisionSweepAndPrune told(&filtering, SAPApartLimits{40, 20}), untold(&reporting);
    std::vector<bool> live(boxes.size(), false);
    auto add = [&](uint32_t i) {
        // Probes enter as zero boxes at the origin, as rays do.
        const EmAABB* box = objects[i]->m_uKind == 60 ? nullptr : &boxes[i];
        ASSERT_EQ(told.AddObject(box, objects[i].get()), i);
        ASSERT_EQ(untold.AddObject(box, objects[i].get()), i);
        live[i] = true;
    };
    auto remove = [&](uint32_t i) {
        told.RemoveObject(i);
        untold.RemoveObject(i);
        live[i] = false;
    };
    auto moveAll = [&](int steps) {
        for (int s = 0; s < steps; ++s) {
            for (uint32_t i = 0; i < boxes.size(); ++i) {
                if (!live[i])
                    continue;
                // Racers cross the spot in big steps, the rest drift.
                const float scale = i >= kFirstRacer ? 4.0f : 1.0f;
                const KoVector3 d(scale * grid(step(random)), grid(step(random)), scale * grid(step(random)));
                boxes[i].m_WorldMin += d;
                boxes[i].m_WorldMax += d;
                told.UpdateObject(boxes[i], i);
                untold.UpdateObject(boxes[i], i);
            }
        }
    };
    auto count = [&](uint32_t first, uint32_t stop) {
        return static_cast<uint32_t>(std::count(live.begin() + first, live.begin() + stop, true));
    };
    // Items and probes apart or not, as their groups should be.
    auto expectSame = [&](bool itemsApart, bool probesApart) {
        EXPECT_EQ(filtering.m_events, reporting.m_events);
        EXPECT_EQ(InSlotOrder(told.GetPairManager()), InSlotOrder(untold.GetPairManager()));
        const uint32_t apart =
            (itemsApart ? count(0, kFirstProbe) : 0) + (probesApart ? count(kFirstProbe, kFirstCrate) : 0);
        EXPECT_EQ(told.GetNumBoxesApart(), apart);
        ExpectConsistent(told, count(0, boxes.size()) - apart);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            for (uint32_t k = 0; live[i] && k < eSAP_NUM_AXES; ++k) {
                EXPECT_EQ(told.GetMin(i, static_cast<eSAPAxis>(k)), untold.GetMin(i, static_cast<eSAPAxis>(k)));
                EXPECT_EQ(told.GetMax(i, static_cast<eSAPAxis>(k)), untold.GetMax(i, static_cast<eSAPAxis>(k)));
            }
        }
        for (const EmAABB& query : {Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), Box(0, 0, 0, 0, 0, 0)}) {
            EmCollisionPairManager foundTold, foundUntold;
            told.GetIndividualPairs(foundTold, query, 0);
            untold.GetIndividualPairs(foundUntold, query, 0);
            EXPECT_EQ(InSlotOrder(foundTold), InSlotOrder(foundUntold));
        }
    };
    for (uint32_t i = 0; i < kFirstRacer; ++i)
        add(i);
    moveAll(10);
    expectSame(true, true);
    EXPECT_GT(Pairs(told).size(), 0u); // crates with crates, probes with items

    for (uint32_t i = kFirstRacer; i < boxes.size(); ++i)
        add(i);
    moveAll(10);
    expectSame(true, true);
    bool racerWithItem = false;
    bool probeWithItem = false;
    for (const auto& [a, b] : Pairs(told)) {
        racerWithItem = racerWithItem || (b >= kFirstRacer && a < kFirstProbe);
        probeWithItem = probeWithItem || (a < kFirstProbe && b >= kFirstProbe && b < kFirstCrate);
    }
    EXPECT_TRUE(racerWithItem);
    EXPECT_TRUE(probeWithItem);

    // The items fall to 19 and rejoin the shared axes, then the probes to
    // 15, which ends the keys; each step drives the racers on.
    std::vector<uint32_t> removed;
    for (uint32_t i = 0; i < kFirstProbe; ++i) {
        if (i % 16 != 0) {
            remove(i);
            removed.push_back(i);
        }
    }
    moveAll(5);
    expectSame(false, true);
    for (uint32_t i = kFirstProbe; i < kFirstCrate; i += 4) {
        for (uint32_t j = i; j < i + 3; ++j) {
            remove(j);
            removed.push_back(j);
        }
    }
    moveAll(5);
    expectSame(false, false);

    // Brought back, the last freed first: the probes pass 40 and leave the
    // shared axes again, and so do the items.
    while (!removed.empty()) {
        add(removed.back());
        removed.pop_back();
        if (removed.size() == 270) { // every probe back, 30 items
            moveAll(2);
            expectSame(false, true);
        }
    }
    moveAll(5);
    expectSame(true, true);

    remove(kFirstRacer);
    moveAll(5);
    expectSame(true, true);

    for (uint32_t i = boxes.size(); i-- > 0;)
        if (live[i])
            remove(i);
    EXPECT_EQ(filtering.m_events, reporting.m_events);
    EXPECT_EQ(told.GetPairManager().GetNumPairs(), 0u);
    EXPECT_EQ(told.GetNumBoxesApart(), 0u);
    ExpectConsistent(told, 0);
}

// Neighbour swaps on plain arrays, each axis's minimum sorted before its
// maximum, reporting what RacerRule records: the events a move must report,
// in order, and where every end point must end.
class TwoSortModel {
public:
    using Event = std::tuple<bool, uint32_t, uint32_t>;

    TwoSortModel(const EmCollisionSweepAndPrune& sap, const std::vector<uint32_t>& kinds) : m_kinds(kinds)
    {
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            const SAPEndPointArray& points = sap.GetEndPoints(static_cast<eSAPAxis>(k));
            m_axes[k].assign(points.Data(), points.Data() + points.Size());
        }
    }

    void Move(uint32_t a, const EmAABB& box)
    {
        const float mins[] = {box.m_WorldMin.x, box.m_WorldMin.y, box.m_WorldMin.z};
        const float maxs[] = {box.m_WorldMax.x, box.m_WorldMax.y, box.m_WorldMax.z};
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            MoveEnd(k, a, false, mins[k]);
            MoveEnd(k, a, true, maxs[k]);
        }
    }

    std::vector<Event> m_events;
    std::vector<SAPEndPoint> m_axes[eSAP_NUM_AXES];

private:
    uint32_t PositionOf(uint32_t k, uint32_t a, bool isMax) const
    {
        for (uint32_t p = 0; p < m_axes[k].size(); ++p)
            if (m_axes[k][p].GetIndex() == a && m_axes[k][p].IsMax() == isMax)
                return p;
        ADD_FAILURE() << "no end point";
        return 0;
    }

    bool OverlapOnOtherAxes(uint32_t a, uint32_t b, uint32_t k) const
    {
        for (uint32_t j = 0; j < eSAP_NUM_AXES; ++j) {
            if (j != k && (PositionOf(j, a, true) < PositionOf(j, b, false) ||
                           PositionOf(j, b, true) < PositionOf(j, a, false)))
                return false;
        }
        return true;
    }

    void MoveEnd(uint32_t k, uint32_t a, bool isMax, float value)
    {
        std::vector<SAPEndPoint>& points = m_axes[k];
        uint32_t p = PositionOf(k, a, isMax);
        if (value == points[p].m_fValue)
            return;
        const bool up = value > points[p].m_fValue;
        points[p].m_fValue = value;
        while (up ? p + 1 < points.size() && !(value < points[p + 1].m_fValue)
                  : p > 0 && !(value > points[p - 1].m_fValue)) {
            const uint32_t q = up ? p + 1 : p - 1;
            const uint32_t b = points[q].GetIndex();
            if (points[q].IsMax() != isMax && b != a && RacerRule::Allows(m_kinds[a], m_kinds[b])) {
                if (isMax != up)
                    m_events.push_back({false, a, b});
                else if (OverlapOnOtherAxes(a, b, k))
                    m_events.push_back({true, a, b});
            }
            std::swap(points[p], points[q]);
            p = q;
        }
    }

    std::vector<uint32_t> m_kinds;
};

// Probes and items as vertical rays (no width on x and z, often on one
// x or z, and on a quarter-unit grid so that end points tie) among crates
// and racers: each move reports the events of sorting every minimum and
// then its maximum, in that order, and leaves every end point where those
// sorts leave it, though a ray's two end points side by side are carried
// past the same run together.
TEST(SweepAndPruneInterface, RaysOfNoWidthReportTheEventsOfSortingEachEndInTurn)
{
    std::mt19937 random(1217);
    std::uniform_int_distribution<int> cell(-6, 6);
    auto grid = [](int i) { return 0.25f * static_cast<float>(i); };
    std::vector<std::unique_ptr<KindObject>> objects;
    std::vector<uint32_t> kinds;
    std::vector<EmAABB> boxes;
    auto randomBox = [&](uint32_t kind) {
        const float x = grid(cell(random)), y = grid(cell(random)), z = grid(cell(random));
        if (kind == 60 || kind == 100)
            return Box(x, y, z, x, y + grid(1 + random() % 8), z);
        return Box(x, y, z, x + grid(1 + random() % 6), y + grid(1 + random() % 6), z + grid(1 + random() % 6));
    };
    RacerRule rule(true);
    EmCollisionSweepAndPrune sap(&rule);
    for (uint32_t i = 0; i < 60; ++i) {
        const uint32_t kind = i < 30 ? 60 : i < 40 ? 100 : i < 52 ? 50 : 1;
        objects.push_back(std::make_unique<KindObject>(kind));
        kinds.push_back(kind);
        boxes.push_back(randomBox(kind));
        ASSERT_EQ(sap.AddObject(&boxes.back(), objects.back().get()), i);
    }
    uint32_t events = 0;
    for (int s = 0; s < 400; ++s) {
        const uint32_t i = random() % boxes.size();
        boxes[i] = random() % 4 == 0 ? Box(0, 0, 0, 0, 0, 0) : randomBox(kinds[i]);
        TwoSortModel model(sap, kinds);
        rule.m_events.clear();
        sap.UpdateObject(boxes[i], i);
        model.Move(i, boxes[i]);
        ASSERT_EQ(rule.m_events, model.m_events) << "step " << s;
        events += rule.m_events.size();
        for (uint32_t k = 0; k < eSAP_NUM_AXES; ++k) {
            const SAPEndPointArray& points = sap.GetEndPoints(static_cast<eSAPAxis>(k));
            for (uint32_t p = 0; p < points.Size(); ++p) {
                ASSERT_EQ(points[p].m_uIndexAndMax, model.m_axes[k][p].m_uIndexAndMax) << "step " << s << " axis " << k;
                ASSERT_EQ(points[p].m_fValue, model.m_axes[k][p].m_fValue);
            }
        }
        ExpectConsistent(sap, boxes.size());
    }
    EXPECT_GT(events, 400u);
}

} // namespace
