/*
 * These tests build small scenes of colliding boxes and step the collision world by hand, then
 * check which contacts it keeps and what it tells the bodies. Most of them add a pair of
 * overlapping boxes, call Update, and read the counters in FakeBody along with the stored results
 * and their point flags. Tests of network play also hand the world a fake game, which answers
 * questions about launchers, local control and item hashes and records the events sent. Results
 * outlive a step, so the expected counts depend on how many times Update has run and on whether
 * Setup came in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "CollisionWorldFixture.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionAlgorithm.h"

namespace {

using CB = CollidableBody;
using P = EmCollisionPoint;

// The fake game reports these as item hashes. In the handling tests the first makes a contact with
// the item ignored and the second has it handled locally, even where the other facts of the row
// would lead to a network event.
constexpr uint32_t kIgnoredItem = 0xE8C0A2EAu;
constexpr uint32_t kLocalItem = 0x382D0BCAu;

// A shape of the infinite type, which nothing collides with.
class InfiniteShape final : public EmCollShapeInfinte {
public:
    // The type is what puts this shape in the last row and column of the algorithm table. The
    // other overrides are fillers with neutral answers.
    eEmCollShapeType GetType() const override { return eINFINITE_TYPE; }
    void UpdateAABB(const KoMatrix44&, EmAABB& box) const override { box.Reset(); }
    void GetLocalInertia(float, KoVector3& inertia) const override { inertia = KoVector3(0, 0, 0); }
    void DebugRender(uint32_t, const KoMatrix44&) const override {}
    void GetLocalSupporVert(const KoVector3&, KoVector3& v) const override { v = KoVector3(0, 0, 0); }
};

TEST_F(CollisionWorldTest, TheAlgorithmTableByShapeTypes)
{
    EmCollShapeBox box(KoVector3(1, 1, 1));
    EmCollShapeTriangle triangle;
    EmCollShapeSphere sphere(1);
    EmCollShapeCylinder cylinder(1, 1);
    // No mesh data is needed, because the test only looks algorithms up and never collides the
    // shapes.
    EmCollShapeMesh mesh(nullptr);
    EmCollShapeGroup group(0);
    EmCollAttachedShapeGroup attached(0);
    InfiniteShape infinite;
    // The order must follow eEmCollShapeType, since the loop below casts the index i to a shape
    // type and expects the same answer as for shapes[i].
    const EmCollShape* shapes[eNUM_TYPES] = {&box, &triangle, &sphere, &cylinder, &mesh, &group, &attached, &infinite};
    // One sample pair yields the algorithm for each letter of the table. The loop then compares
    // pointers, so it relies on the world handing out the same algorithm object for every pair of
    // a kind.
    const EmCollisionAlgorithm* convexConvex = m_world.FindAlgorithm(&box, &sphere);
    const EmCollisionAlgorithm* convexConcave = m_world.FindAlgorithm(&mesh, &cylinder);
    const EmCollisionAlgorithm* groups = m_world.FindAlgorithm(&group, &box);
    const EmCollisionAlgorithm* attachedGroups = m_world.FindAlgorithm(&attached, &box);
    // Rows: the first shape's type; C convex-convex, M convex-concave, G
    // group, A attached group, - none.
    const char* const table[eNUM_TYPES] = {
        "CCCCMGA-", "CCCCMGA-", "CCCCMGA-", "CCCCMGA-", "MMMM-GA-", "GGGGGGGG", "AAAAAGAA", "-----GA-",
    };
    // Both orders of a pair are looked up, and the order can matter. Row 6, column 5 (attached
    // group against group) gives G, as does row 5, column 6, so the plain group wins either way.
    // Mesh against mesh, row 4, column 4, has no algorithm, while the infinite shape in row 7
    // still gets one against the two group types.
    for (uint32_t i = 0; i < eNUM_TYPES; ++i) {
        for (uint32_t j = 0; j < eNUM_TYPES; ++j) {
            const EmCollisionAlgorithm* found = m_world.FindAlgorithm(shapes[i], shapes[j]);
            const char expected = table[i][j];
            const EmCollisionAlgorithm* wanted = expected == 'C'   ? convexConvex
                                                 : expected == 'M' ? convexConcave
                                                 : expected == 'G' ? groups
                                                 : expected == 'A' ? attachedGroups
                                                                   : nullptr;
            EXPECT_EQ(found, wanted) << i << " " << j;
            // The overload that takes a bare type in place of the first shape must agree with the
            // one that takes two shapes.
            EXPECT_EQ(m_world.FindAlgorithm(static_cast<eEmCollShapeType>(i), shapes[j]), wanted);
        }
    }
    // The expected pointers come from the same lookup as the found ones, so a lookup that returned
    // null throughout would match every cell. These two checks rule that out, and also that C and
    // M are one algorithm.
    EXPECT_NE(convexConvex, nullptr);
    EXPECT_NE(convexConvex, convexConcave);
}

TEST_F(CollisionWorldTest, ANewTouchingResultCallsEachBodyOnce)
{
    // The centres are 1.9 apart and the half heights add up to 2, which leaves the overlap of 0.1
    // expected below.
    FakeBody* a = AddBox(KoVector3(0, 1.9f, 0), 0x4);
    FakeBody* b = AddBox(KoVector3(0, 0, 0), 0x8);
    a->m_vLinearVelocity = KoVector3(0, -5, 0);
    m_world.Update();
    EmCollisionResult* result = OnlyResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_uValidPoints, 4u); // face on face: the four corners
    // Handling the contact locally clears the mark. That is why the second Update below leaves the
    // counters at 1 although the boxes still touch.
    EXPECT_FALSE(result->m_bNewResult);
    EXPECT_EQ(a->m_detected, 1);
    EXPECT_EQ(b->m_detected, 1);
    EXPECT_EQ(a->m_responses, 1);
    EXPECT_EQ(b->m_responses, 1);
    // A step lasts 0.02 s, so a velocity of -5 scales to a move of -0.1. The point's life after
    // one step is the same 0.02.
    EXPECT_VEC3_NEAR(a->m_vScaledLinearVelocity, 0, -0.1f, 0, 1e-6f);
    EXPECT_NEAR(result->m_points[0].m_fLife, 0.02f, 1e-7f);
    EXPECT_NEAR(result->m_points[0].m_fPenetration, 0.1f, 1e-3f);

    m_world.Update(); // still touching: nothing new
    EXPECT_EQ(a->m_detected, 1);
    EXPECT_EQ(b->m_responses, 1);
    EXPECT_EQ(NumResults(), 1u);

    Place(a, KoVector3(0, 5, 0)); // apart: the result goes
    m_world.Update();
    EXPECT_EQ(NumResults(), 0u);
}

TEST_F(CollisionWorldTest, RestingAndStaticBodiesMeetOnlyThroughAStaticCollider)
{
    struct Case {
        uint32_t flagsA, flagsB;
        bool contact;
    };
    // Two bodies that are each static or at rest make no contact unless one of them, on either
    // side, is also a static collider. The last row shows that a single body with neither flag is
    // enough for a contact.
    const Case cases[] = {
        {CB::kIsStatic, CB::kIsStatic, false},
        {CB::kAtRest, CB::kIsStatic, false},
        {CB::kAtRest | CB::kIsStaticCollider, CB::kIsStatic, true},
        {CB::kIsStatic, CB::kIsStatic | CB::kIsStaticCollider, true},
        {0, CB::kIsStatic, true},
    };
    for (const Case& c : cases) {
        // Each row puts its pair in the same two places and counts the results of the whole world,
        // so the bodies of the row before must be gone first.
        m_bodies.clear();
        FakeBody* a = AddBox(KoVector3(0, 1.9f, 0), 0x4);
        FakeBody* b = AddBox(KoVector3(0, 0, 0), 0x8);
        // The flags are added to those AddBox has set, not put in their place.
        a->m_uFlags |= c.flagsA;
        b->m_uFlags |= c.flagsB;
        m_world.Update();
        EXPECT_EQ(NumResults(), c.contact ? 1u : 0u) << c.flagsA << " " << c.flagsB;
        EXPECT_EQ(a->m_detected, c.contact ? 1 : 0);
        // Stored results are dropped here so that a contact of this row cannot count in the next
        // one.
        m_world.Setup(false);
    }
}

TEST_F(CollisionWorldTest, CollideTypesMustAdmitEachOther)
{
    FakeBody* a = AddBox(KoVector3(0, 1.9f, 0), 0x4);
    FakeBody* b = AddBox(KoVector3(0, 0, 0), 0x8);
    // Each mask is tested against the other body's type: a is 0x4 and b is 0x8. The mask 0x2 lacks
    // a's bit, and consent from one side is not enough. The later 0x6 is 0x2 with 0x4 added, which
    // admits a.
    SetupOf(a).m_uPhysCollideTypesFlag = 0x8; // a takes b
    SetupOf(b).m_uPhysCollideTypesFlag = 0x2; // b does not take a
    m_world.Update();
    EXPECT_EQ(NumResults(), 0u);
    SetupOf(b).m_uPhysCollideTypesFlag = 0x6;
    // Neither box has moved, so this also shows that the masks count on each step and not only
    // when the overlap begins.
    m_world.Update();
    EXPECT_EQ(NumResults(), 1u);
}

// Bodies answer with reaction bits; the response filter can veto the pair.
TEST_F(CollisionWorldTest, ReactionBitsAndTheResponseFilter)
{
    struct Case {
        // The bits are what each body returns from CollisionDetected, and responseA is the mask of
        // types that A responds to. The reacts fields expect a response call, the reactionFor
        // fields expect a point flag, and dead means the result is gone after the step.
        uint32_t bitsA, bitsB, responseA;
        bool reactsA, reactsB, reactionForA, reactionForB, dead;
    };
    // In the last row the mask 0x2 lacks B's type 0x8. That stops the response calls for both
    // bodies, yet both reaction flags stay set and the result lives on, unlike in the rows with
    // reaction bits.
    const Case cases[] = {
        {0, 0, 0xFFFFFFFF, true, true, true, true, false},
        {0x4, 0, 0xFFFFFFFF, false, true, false, true, false},  // A ignores the contact
        {0x8, 0, 0xFFFFFFFF, true, false, true, false, false},  // A makes B ignore it
        {0, 0x4, 0xFFFFFFFF, true, false, true, false, false},  // B ignores it
        {0, 0x8, 0xFFFFFFFF, false, true, false, true, false},  // B makes A ignore it
        {0x1, 0, 0xFFFFFFFF, true, true, true, true, true},     // A's results die
        {0, 0x1, 0xFFFFFFFF, true, true, true, true, true},     // B's results die
        {0x2, 0, 0xFFFFFFFF, true, true, true, true, true},     // A kills B's results
        {0, 0x2, 0xFFFFFFFF, true, true, true, true, true},     // B kills A's results
        {0, 0, 0x2, false, false, true, true, true},            // A does not respond to B's type
    };
    for (const Case& c : cases) {
        m_bodies.clear();
        m_world.Setup(false);
        // The box added last is the broad-phase pair's first object, and so
        // the result's A.
        FakeBody* b = AddBox(KoVector3(0, 0, 0), 0x8);
        FakeBody* a = AddBox(KoVector3(0, 1.9f, 0), 0x4);
        a->m_reaction = c.bitsA;
        b->m_reaction = c.bitsB;
        SetupOf(a).m_uPhysResponseTypesFlag = c.responseA;
        EmCollisionResultPairManager& store = m_world.GetResults();
        m_world.Update();
        const std::string label = std::to_string(c.bitsA) + "/" + std::to_string(c.bitsB);
        // Both bodies are asked in every row, even where one then ignores the contact or has the
        // result killed, because their answers are what decides the rest.
        EXPECT_EQ(a->m_detected, 1) << label;
        EXPECT_EQ(b->m_detected, 1) << label;
        EXPECT_EQ(a->m_responses, c.reactsA ? 1 : 0) << label;
        EXPECT_EQ(b->m_responses, c.reactsB ? 1 : 0) << label;
        EXPECT_EQ(store.GetNumPairs(), c.dead ? 0u : 1u) << label;
        // A dead pair has left the store, so there is no point whose flags could be read.
        if (c.dead)
            continue;
        const P& point = OnlyResult()->m_points[0];
        EXPECT_EQ(point.GetFlag(P::kReactionForA), c.reactionForA) << label;
        EXPECT_EQ(point.GetFlag(P::kReactionForB), c.reactionForB) << label;
        // The flag is set as soon as one side does not react. For bits 4/0 only B reacts, so it is
        // expected; for 0/0 both react and it is not.
        EXPECT_EQ(point.GetFlag(P::kIgnorePenError), !(c.reactionForA && c.reactionForB)) << label;
    }
}

// The choice of handling, one row per situation. Types: 0x2 racer, 0x4, 0x8,
// 0x10 and 0x40 item kinds; T holds for 0x2 against 0x4, for 0x4 against 0x8,
// not for 0x2 against 0x1 nor for 0x10 against 0x10.
TEST_F(CollisionWorldTest, TheHandlingChoice)
{
    // Launching racers: r0 and r2 have number 1, r1 number 4. Local control
    // bits: 1 r0, 2 r1, 4 r2, 8 the pair's own racer body.
    struct Case {
        const char* what;
        ECollidableBodyType kindA, kindB;
        uint32_t typeA, typeB;
        uint32_t hashA, hashB;
        // An index into racers, or -1 for an item without a launcher.
        int launcherA, launcherB;
        uint32_t local;
        bool invulnerable;
        ECollisionHandleMethod expected;
    };
    const ECollidableBodyType R = kTypeRacer, I = kTypeItem, C = kTypeCircuit;
    // For two items the launcher with the lower number decides. With launchers r0 (number 1) and
    // r1 (number 4), local control of r0 gives a network event, while control of r1 alone gives
    // ignore, so only one side reports the contact. In the row with equal numbers r0 and r2 both
    // have 1, and control of r2, the second item's launcher, is enough to send. The type
    // 0x60000004 must act as 0x4 once its high marks are removed.
    const Case cases[] = {
        {"items, one ignored", I, I, 0x4, 0x8, 0, kIgnoredItem, 0, 1, 15, false, kHandleIgnore},
        {"items, one local", I, I, 0x4, 0x8, kLocalItem, 0, 0, 1, 15, false, kHandleLocally},
        {"items, lower racer local", I, I, 0x4, 0x8, 0, 0, 0, 1, 1, false, kHandleNetworkEvent},
        {"items, lower racer remote", I, I, 0x4, 0x8, 0, 0, 0, 1, 2, false, kHandleIgnore},
        {"items, equal numbers: second's", I, I, 0x4, 0x8, 0, 0, 0, 2, 4, false, kHandleNetworkEvent},
        {"items, one launcher", I, I, 0x4, 0x8, 0, 0, -1, 1, 2, false, kHandleNetworkEvent},
        {"items, no launcher", I, I, 0x4, 0x8, 0, 0, -1, -1, 15, false, kHandleLocally},
        {"items, T false", I, I, 0x10, 0x10, 0, 0, 0, 1, 15, false, kHandleLocally},
        {"items, marks cleared", I, I, 0x60000004, 0x8, 0, 0, 0, 1, 1, false, kHandleNetworkEvent},
        {"racer item, ignored item", R, I, 0x2, 0x4, 0, kIgnoredItem, -1, -1, 15, false, kHandleIgnore},
        {"item racer, ignored item", I, R, 0x4, 0x2, kIgnoredItem, 0, -1, -1, 15, false, kHandleIgnore},
        {"racer item, local item", R, I, 0x2, 0x4, 0, kLocalItem, -1, -1, 15, false, kHandleLocally},
        {"racer item, local racer", R, I, 0x2, 0x4, 0, 0, -1, -1, 8, false, kHandleNetworkEvent},
        {"racer item, remote racer", R, I, 0x2, 0x4, 0, 0, -1, -1, 7, false, kHandleIgnore},
        {"racer item, T false", R, I, 0x2, 0x1, 0, 0, -1, -1, 15, false, kHandleLocally},
        {"invulnerable, item 0x40", R, I, 0x2, 0x40, 0, 0, -1, -1, 15, true, kHandleIgnore},
        {"invulnerable, item 0x4", R, I, 0x2, 0x4, 0, 0, -1, -1, 15, true, kHandleNetworkEvent},
        {"racer racer", R, R, 0x2, 0x4, 0, 0, -1, -1, 15, false, kHandleLocally},
        {"circuit item", C, I, 0x1, 0x4, 0, kIgnoredItem, -1, -1, 15, false, kHandleLocally},
    };
    CollisionGameServices::Set(&m_game);
    FakeBody* racers[3] = {AddBox(KoVector3(100, 0, 0), 0x2, kTypeRacer), AddBox(KoVector3(200, 0, 0), 0x2, kTypeRacer),
                           AddBox(KoVector3(300, 0, 0), 0x2, kTypeRacer)};
    m_game.racerIds = {{racers[0], 1}, {racers[1], 4}, {racers[2], 1}};
    for (const Case& c : cases) {
        // The bodies of earlier rows stay in the same places. That does no harm, because the
        // choice is asked for directly and Update never runs in this test.
        FakeBody* a = AddBox(KoVector3(0, 0, 0), c.typeA, c.kindA);
        FakeBody* b = AddBox(KoVector3(50, 0, 0), c.typeB, c.kindB);
        // In a pair without a racer this falls to b, so a local mask of 15 marks an item as local
        // in those rows.
        FakeBody* racerBody = c.kindA == kTypeRacer ? a : b;
        m_game.hashes = {{a, c.hashA}, {b, c.hashB}};
        // A missing entry stands for an item without a launcher, so entries from the row before
        // must not linger.
        m_game.launchers.clear();
        if (c.launcherA >= 0)
            m_game.launchers[a] = racers[c.launcherA];
        if (c.launcherB >= 0)
            m_game.launchers[b] = racers[c.launcherB];
        m_game.local.clear();
        for (int i = 0; i < 3; ++i)
            if ((c.local & (1u << i)) != 0)
                m_game.local.insert(racers[i]);
        if ((c.local & 8) != 0)
            m_game.local.insert(racerBody);
        m_game.respotted.clear();
        if (c.invulnerable)
            m_game.respotted.insert(racerBody);
        EXPECT_EQ(m_world.GetCollisionHandleMethod(a, b, ObjectOf(a), ObjectOf(b)), c.expected) << c.what;
    }
    // The invulnerability flags count from bit 8 to bit 15.
    FakeBody* racer = AddBox(KoVector3(0, 0, 0), 0x2, kTypeRacer);
    FakeBody* item = AddBox(KoVector3(50, 0, 0), 0x40, kTypeItem);
    // With the racer under local control, a contact that invulnerability does not stop becomes a
    // network event, which tells the two outcomes apart.
    m_game.local = {racer};
    m_game.respotted.clear();
    // The values are the two ends of the range, bits 8 and 15, and their outer neighbours, bits 7
    // and 16. Only the first two fall within the mask 0xFF00.
    for (uint32_t flags : {0x100u, 0x8000u, 0x80u, 0x10000u}) {
        m_game.invulnerability[racer] = flags;
        const bool invulnerable = (flags & 0xFF00) != 0;
        EXPECT_EQ(m_world.GetCollisionHandleMethod(racer, item, ObjectOf(racer), ObjectOf(item)),
                  invulnerable ? kHandleIgnore : kHandleNetworkEvent)
            << flags;
    }

    CollisionGameServices::Set(nullptr); // no game facts: every contact is handled here
    EXPECT_EQ(m_world.GetCollisionHandleMethod(racer, item, ObjectOf(racer), ObjectOf(item)), kHandleLocally);
}

TEST_F(CollisionWorldTest, ANetworkContactIsSentOnceWhileItLastsAndAgainAfterAPause)
{
    CollisionGameServices::Set(&m_game);
    FakeBody* racer = AddBox(KoVector3(0, 1.9f, 0), 0x2, kTypeRacer);
    FakeBody* item = AddBox(KoVector3(0, 0, 0), 0x4, kTypeItem);
    m_game.local.insert(racer);
    // The capture has to be open before the first Update, since the count below covers the first
    // send as well as the one after the pause.
    TTYCapture tty(CB::kEventChannel);
    for (int step = 0; step < 3; ++step)
        m_world.Update();
    // Three steps in contact send a single event, because the world remembers the pair while the
    // contact lasts. The bodies are still told on every step, hence the count of 3 for each below.
    ASSERT_EQ(m_game.sent.size(), 1u);
    const FakeGame::Sent& sent = m_game.sent[0];
    // Which body comes first depends on the order of the pair in the broad phase, so either order
    // is accepted.
    EXPECT_TRUE((sent.a == racer && sent.b == item) || (sent.a == item && sent.b == racer));
    EXPECT_EQ(sent.indexA, 0);
    EXPECT_EQ(racer->m_detected, 0); // not handled locally
    EXPECT_EQ(racer->m_network, 3);
    EXPECT_EQ(item->m_network, 3);
    const P& point = OnlyResult()->m_points[0];
    EXPECT_FALSE(point.GetFlag(P::kReactionForA));
    EXPECT_FALSE(point.GetFlag(P::kReactionForB));
    EXPECT_TRUE(point.GetFlag(P::kIgnorePenError));
    EXPECT_TRUE(OnlyResult()->m_bNewResult); // handled again every step

    Place(racer, KoVector3(0, 5, 0)); // one step apart: forgotten
    m_world.Update();
    Place(racer, KoVector3(0, 1.9f, 0));
    m_world.Update();
    EXPECT_EQ(m_game.sent.size(), 2u);
    EXPECT_EQ(CountOf(tty.Take(), "Sending collision event between 0x"), 2);

    // Dropping the remembered pairs of one object has the same effect as a pause: the boxes still
    // touch, yet the next step sends again.
    m_world.RemoveNetFrameCollidingPairsWith(ObjectOf(item));
    m_world.Update();
    EXPECT_EQ(m_game.sent.size(), 3u);
}

TEST_F(CollisionWorldTest, AFullNetworkTableSendsEveryStep)
{
    CollisionGameServices::Set(&m_game);
    std::vector<FakeBody*> racers;
    for (int i = 0; i < 21; ++i) {
        // A spacing of 10 keeps the pairs apart, so each racer touches only its own item and there
        // are exactly 21 contacts.
        racers.push_back(AddBox(KoVector3(i * 10.0f, 1.9f, 0), 0x2, kTypeRacer));
        AddBox(KoVector3(i * 10.0f, 0, 0), 0x4, kTypeItem);
        m_game.local.insert(racers.back());
    }
    m_world.Update();
    EXPECT_EQ(m_game.sent.size(), 21u);
    m_world.Update();
    // The first step sent 21 events and filled the 20 entries. In the second step those 20 pairs
    // are found and stay silent, while the one left over is sent again: 21 + 1 = 22.
    EXPECT_EQ(m_game.sent.size(), 22u); // the 21st pair has no entry
    uint32_t used = 0;
    // An entry counts as used when its first object is set.
    for (uint32_t i = 0; i < EmCollisionWorld::kNumNetFrameCollidingPairs; ++i)
        used += m_world.GetNetFrameCollidingPair(i).pObject1 != nullptr ? 1 : 0;
    EXPECT_EQ(used, 20u);
}

TEST_F(CollisionWorldTest, IgnoredContactsTellTheBodiesEveryStep)
{
    CollisionGameServices::Set(&m_game);
    FakeBody* racer = AddBox(KoVector3(0, 1.9f, 0), 0x2, kTypeRacer);
    FakeBody* item = AddBox(KoVector3(0, 0, 0), 0x4, kTypeItem);
    m_game.hashes[item] = kIgnoredItem;
    m_world.Update();
    m_world.Update();
    EXPECT_EQ(racer->m_detected, 0);
    // The result stays marked as new, so two steps give two calls to each body. A contact handled
    // locally would have told them once.
    EXPECT_EQ(racer->m_ignored, 2);
    EXPECT_EQ(item->m_ignored, 2);
    EXPECT_TRUE(OnlyResult()->m_bNewResult);
    EXPECT_TRUE(OnlyResult()->m_points[0].GetFlag(P::kIgnorePenError));
}

TEST_F(CollisionWorldTest, SetupForgetsEveryResultAndKeepsTheStorage)
{
    AddBox(KoVector3(0, 1.9f, 0), 0x4);
    AddBox(KoVector3(0, 0, 0), 0x8);
    m_world.Update();
    ASSERT_EQ(NumResults(), 1u);
    // The bodies stay in the world and keep overlapping, so the next Update finds the contact
    // again without anything being added.
    m_world.Setup(true);
    EXPECT_EQ(NumResults(), 0u);
    // The one result has moved to the free list, while the reserved capacity is untouched.
    EXPECT_EQ(m_world.GetResults().GetNumFreeResults(), 1u);
    EXPECT_EQ(m_world.GetResults().GetCapacity(), EmCollisionWorld::kReservedResults);
    m_world.Update();
    EXPECT_EQ(NumResults(), 1u);
    EXPECT_EQ(m_world.GetResults().GetNumResultSlots(), 1u); // the freed slot again
}

} // namespace

namespace {

// A box that records where it is drawn.
class DrawnBox final : public EmCollShapeConvex {
public:
    DrawnBox() : EmCollShapeConvex(true) {}
    eEmCollShapeType GetType() const override { return eBOX_TYPE; }
    void GetLocalInertia(float, KoVector3& inertia) const override { inertia = KoVector3(1, 1, 1); }
    uint32_t GetNumVerts() const override { return 0; }
    void GetLocalVertex(uint32_t, KoVector3&) const override {}
    void GetLocalSupporVert(const KoVector3&, KoVector3& v) const override { v = KoVector3(0, 0, 0); }
    void DebugRender(uint32_t colour, const KoMatrix44& m) const override { drawn.push_back({colour, m}); }
    struct Drawn {
        uint32_t colour;
        KoMatrix44 at;
    };
    // DebugRender is const, so the record it adds to has to be mutable.
    mutable std::vector<Drawn> drawn;
};

TEST_F(CollisionWorldTest, DebugDrawingFollowsTheSwitchesAndTheGroups)
{
    FakeBody* track = AddBox(KoVector3(0, 0, 0), 0x1, kTypeCircuit);
    auto* plain = new DrawnBox();
    ObjectOf(track)->SetShape(plain);
    ObjectOf(track)->m_debugColor = 0x12345678;
    FakeBody* item = AddBox(KoVector3(5, 0, 0), 0x8);
    auto* group = new EmCollShapeGroup(1);
    auto* child = new DrawnBox();
    // The child sits 2 above the group's origin and the item's body stands at x = 5, so the child
    // is expected to be drawn at (5, 2, 0).
    group->AddShape(Translation(0, 2, 0), child);
    ObjectOf(item)->SetShape(group);

    // The switches are static and shared by the whole program, so each one is set here and none is
    // left to its earlier value.
    EmCollisionWorld::g_bShowCollisionTrack = EmCollisionWorld::g_bShowCollisionItems =
        EmCollisionWorld::g_bShowCollisionRacers = false;
    m_world.DebugRender();
    EXPECT_TRUE(plain->drawn.empty()); // every switch off
    EmCollisionWorld::g_bShowCollisionTrack = true;
    m_world.DebugRender();
    ASSERT_EQ(plain->drawn.size(), 1u);
    EXPECT_EQ(plain->drawn[0].colour, 0x12345678u);
    // The item's switch is still off, and a group that is not drawn does not draw its children
    // either.
    EXPECT_TRUE(child->drawn.empty());
    EmCollisionWorld::g_bShowCollisionItems = true;
    m_world.DebugRender();
    ASSERT_EQ(child->drawn.size(), 1u);
    EXPECT_EQ(child->drawn[0].at.GetRowW().AsKoVector3(), KoVector3(5, 2, 0)); // child × world
    // This takes away drawing in two ways: the track's body becomes inactive, and the item's
    // object is told not to draw. Both switches are on, yet the counts stay at 2 and 1, the 2
    // coming from the two earlier calls with the track shown.
    track->SetFlag(CB::kActive, false);
    ObjectOf(item)->SetDebugRender(false);
    m_world.DebugRender();
    EXPECT_EQ(plain->drawn.size(), 2u);
    EXPECT_EQ(child->drawn.size(), 1u);
    // The track and item switches were turned on during the test, so only this one is still off.
    EmCollisionWorld::g_bShowCollisionRacers = true; // the program's defaults again
}

} // namespace
