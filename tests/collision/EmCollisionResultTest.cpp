/*
 * Checks how contact points between two collision objects are added, refreshed, replaced, updated
 * and dropped, and which pairs may collide at all. The Results tests attach two boxes to a world,
 * fetch their shared result and feed it contacts through Touch, then read the stored points or run
 * the pair store's update. Moving tests call SetPosition, then DoPhysicsUpdate, then
 * UpdateResults, in that order. TriangleContacts instead builds a short-lived result for each
 * contact and uses a callback to attach the mesh triangle, so that surface and vehicle rules come
 * into play.
 */
#include "collision/narrowphase/EmCollisionResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CollisionMeshFixture.h"
#include "FakeBody.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeTriangle.h"
#include "collision/narrowphase/EmCollisionResultPairManager.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using CB = CollidableBody;
using P = EmCollisionPoint;

// Two awake bodies with one box object each, A above B, in a world.
class Results : public CollisionTest {
protected:
    Results()
    {
        // Both records carry the same values, so the materials of a pair are easy to predict:
        // restitution 0.5 * 0.5 = 0.25 and friction 0.4 * 0.4 = 0.16.
        for (auto* setup : {m_recordA.get(), m_recordB.get()}) {
            setup->m_fRestitution = 0.5f;
            setup->m_fDynamicFriction = 0.4f;
        }
        m_objSetupA.m_uPhysObjectType = 0x4;
        m_objSetupB.m_uPhysObjectType = 0x8;
        m_bodyA->m_pSetupObject = m_recordA.get();
        m_bodyB->m_pSetupObject = m_recordB.get();
        // B stays at the origin, so its top face at y = 1 meets A's underside. A world contact at
        // y = 1 is therefore y = -1 relative to A and unchanged relative to B.
        m_bodyA->SetPosition(KoVector3(0, 2, 0));
        m_a = m_bodyA->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetupA, &m_world);
        m_b = m_bodyB->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetupB, &m_world);
        for (FakeBody* body : {m_bodyA.get(), m_bodyB.get()}) {
            body->SetFlag(CB::kAtRest, false);
            body->SetFlag(CB::kAutoMove, false); // placed by hand
            body->SetIsActive(true);
        }
        // The result belongs to the world's store, and its slot outlives the pair. That is why
        // tests can still read m_result after the pair count has fallen to zero.
        m_result = m_world.FindResult(m_a, m_b, nullptr);
    }

    // A contact on A's underside at (x, 1, z) with B's point `depth` above it.
    EmCollisionPoint* Touch(float x, float z, float depth, EmCollisionObject* second = nullptr)
    {
        const KoVector3 onA(x, 1, z);
        const KoVector3 onB(x, 1 + depth, z);
        return m_result->AddNewPoint(second != nullptr ? second : m_b, KoVector3(0, 1, 0), onA, onB, depth);
    }

    // Members are destroyed in reverse order, so the bodies go before the setups they point to and
    // before the world their objects were attached to. Keep the world first and the bodies after
    // the setups.
    EmCollisionWorld m_world;
    std::unique_ptr<CollidableBodySetup> m_recordA = std::make_unique<CollidableBodySetup>(Hash("A"));
    std::unique_ptr<CollidableBodySetup> m_recordB = std::make_unique<CollidableBodySetup>(Hash("B"));
    EmCollisionObjSetup m_objSetupA{1}, m_objSetupB{2};
    std::unique_ptr<FakeBody> m_bodyA = std::make_unique<FakeBody>();
    std::unique_ptr<FakeBody> m_bodyB = std::make_unique<FakeBody>();
    EmCollisionObject* m_a;
    EmCollisionObject* m_b;
    EmCollisionResult* m_result;
};

TEST_F(Results, APointIsStoredInBothCentreOfMassFramesWithItsCombinedMaterials)
{
    ASSERT_NE(m_result, nullptr);
    EXPECT_TRUE(m_result->m_bNewResult);
    EXPECT_EQ(m_result->m_pObjA, m_a);
    // Set before Touch because the materials are combined when a point is added. Only restitution
    // is scaled, 0.5 * 0.5 * 2 = 0.5; friction stays at 0.16.
    m_bodyB->m_fRestitutionMultiplier = 2.0f;
    EmCollisionPoint* p = Touch(0.5f, 0.25f, 0.1f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_result->m_uValidPoints, 1u);
    EXPECT_VEC3_NEAR(p->m_vLocalRelOnA, 0.5f, -1, 0.25f, 1e-6f); // A's centre is at (0, 2, 0)
    EXPECT_VEC3_NEAR(p->m_vLocalRelOnB, 0.5f, 1.1f, 0.25f, 1e-6f);
    EXPECT_VEC3_NEAR(p->m_vRelOnA, 0.5f, -1, 0.25f, 1e-6f);
    EXPECT_NEAR(p->m_fPenetration, 0.1f, 1e-6f);
    EXPECT_NEAR(p->m_vRawNormal.w, 0.1f, 1e-6f);
    EXPECT_EQ(p->m_normal.m_vDir, KoVector3(0, 1, 0));
    EXPECT_EQ(p->m_uFlags, P::kAllowProcess | P::kReactionForA | P::kReactionForB);
    EXPECT_EQ(p->m_colour, 0xFF00FF00u);
    EXPECT_NEAR(p->m_fRestitution, 0.5f * 0.5f * 2.0f, 1e-6f);
    EXPECT_NEAR(p->m_fTangentFriction.v, 0.16f, 1e-6f);
    EXPECT_NEAR(p->m_fBinormalFriction.v, 0.16f, 1e-6f);

    // Seen from B's side: the same contact, normal and points turned round.
    EmCollisionPoint* q = m_result->AddNewPoint(m_a, KoVector3(0, -1, 0), KoVector3(-0.5f, 1.1f, 0),
                                                KoVector3(-0.5f, 1, 0), 0.1f);
    // Naming A as the second object makes AddNewPoint swap the sides: the normal (0, -1, 0) is
    // negated, and the point passed second, at y = 1, becomes the one on A. The depth keeps its
    // sign.
    EXPECT_EQ(q->m_normal.m_vDir, KoVector3(0, 1, 0));
    EXPECT_VEC3_NEAR(q->m_vPointA, -0.5f, 1, 0, 1e-6f);
    EXPECT_NEAR(q->m_fPenetration, 0.1f, 1e-6f);
}

TEST_F(Results, BodiesWithoutACollidableRecordUseTheRecordDefaults)
{
    m_bodyA->m_pSetupObject = nullptr;
    // A has no setup at all and B has one of an unrelated type, so both ways of lacking a
    // collidable record are covered. Each side then counts as restitution 0.25, giving 0.0625.
    struct Plain : BaseSetup {};
    auto plain = std::make_unique<Plain>();
    m_bodyB->m_pSetupObject = plain.get();
    EmCollisionPoint* p = Touch(0, 0, 0.1f);
    EXPECT_NEAR(p->m_fRestitution, 0.25f * 0.25f, 1e-6f);
    EXPECT_NEAR(p->m_fTangentFriction.v, 0.25f, 1e-6f);
}

TEST_F(Results, ANearContactRefreshesItsPointAndKeepsItsNormalImpulse)
{
    EmCollisionPoint* p = Touch(0, 0, 0.1f);
    p->m_normal.m_fAccumulatedImpulse = 3.0f;
    p->m_normal.m_fInvDenominator = 0.5f;
    p->m_tangent.m_fAccumulatedImpulse = 1.0f;
    p->m_fLife = 0.4f;
    // On A this lies about 0.014 from the stored point, which counts as near. B's point moves by
    // more than 0.05 because the depth changes, and that does not prevent the match.
    EmCollisionPoint* again = Touch(0.01f, 0.01f, 0.05f);
    EXPECT_EQ(again, p);
    EXPECT_EQ(m_result->m_uValidPoints, 1u);
    // A refresh rewrites the point but carries over the normal's accumulated impulse and inverse
    // denominator. The tangent impulse and the life start again from zero.
    EXPECT_EQ(again->m_normal.m_fAccumulatedImpulse.v, 3.0f);
    EXPECT_EQ(again->m_normal.m_fInvDenominator.v, 0.5f);
    EXPECT_EQ(again->m_tangent.m_fAccumulatedImpulse.v, 0.0f);
    EXPECT_EQ(again->m_fLife, 0.0f);
    EXPECT_NEAR(again->m_vLocalRelOnA.x, 0.01f, 1e-6f);

    EmCollisionPoint* apart = Touch(0.03f, 0, 0.05f); // 0.02 away is not near
    EXPECT_EQ(apart, &m_result->m_points[1]);
    EXPECT_EQ(apart->m_normal.m_fAccumulatedImpulse.v, 0.0f);
}

// The measure of slot i is the squared cross product the design names: with
// the corners p0..p3 of a square on A's underside and q at its centre they
// are 4, 4, 16 and 4.
TEST_F(Results, AFifthPointReplacesThePointWhoseLossCostsLeastArea)
{
    // The corners run round the square, so slot 0 is (-1, -1) and slot 2 is (1, 1). Neighbours are
    // 2 apart, far too distant for any of them to refresh another.
    const float xs[4] = {-1, 1, 1, -1}, zs[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
        Touch(xs[i], zs[i], i == 2 ? 0.3f : 0.1f);
    // GetInsertIndex takes a position relative to A, hence y = -1 here, while Touch writes the
    // same spot at world y = 1.
    const KoVector3 centre(0, -1, 0);
    // Slot 2, the deepest stored point, is kept; the others tie: slot 0.
    EXPECT_EQ(m_result->GetInsertIndex(centre, 0.05f), 0);
    // Deeper than every stored point: slot 2 may go, and has the largest.
    EXPECT_EQ(m_result->GetInsertIndex(centre, 0.5f), 2);
    EmCollisionPoint* p = Touch(0, 0, 0.05f);
    EXPECT_EQ(p, &m_result->m_points[0]);
    EXPECT_EQ(m_result->m_uValidPoints, 4u);

    // All four stored at one spot: every measure is zero and the new point
    // is discarded.
    for (EmCollisionPoint& stored : m_result->m_points)
        stored.m_vLocalRelOnA = KoVector3(0.5f, -1, 0.5f);
    // The new depth of 0.5 exceeds every stored one, so no slot is protected, yet a measure of
    // zero never wins. The index is -1, and AddNewPoint turns that into a null return, which
    // callers must expect once four points are stored.
    EXPECT_EQ(m_result->GetInsertIndex(KoVector3(-0.5f, -1, 0), 0.5f), -1);
    EXPECT_EQ(Touch(-0.5f, 0, 0.5f), nullptr);
    EXPECT_EQ(m_result->m_uValidPoints, 4u);
}

// Step 10: a point added to a result takes the reaction flags slot 0 had
// before the call, even when it is itself written into slot 0.
TEST_F(Results, NewPointsTakeTheResultsReactionFlags)
{
    const float xs[4] = {-1, 1, 1, -1}, zs[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i)
        Touch(xs[i], zs[i], 0.1f);
    m_result->m_points[0].SetFlag(P::kReactionForA, false);
    m_result->m_points[0].SetFlag(P::kReactionForB, false);
    // About 0.014 from the corner at (-1, -1), so this rewrites slot 0 itself. The reaction flags
    // have to be read before the slot is overwritten, or the new point would come out with both
    // set again.
    EmCollisionPoint* p = Touch(-0.99f, -0.99f, 0.1f); // refreshes slot 0
    EXPECT_EQ(p, &m_result->m_points[0]);
    EXPECT_FALSE(p->GetFlag(P::kReactionForA));
    EXPECT_FALSE(p->GetFlag(P::kReactionForB));
    EXPECT_TRUE(p->GetFlag(P::kAllowProcess));

    // Only the count is cleared, so slot 0 still holds its old flags with both reactions off. An
    // empty result must ignore those leftovers and start from the defaults.
    m_result->m_uValidPoints = 0;
    EXPECT_TRUE(Touch(0, 0, 0.1f)->GetFlag(P::kReactionForA)); // first point of an empty result
}

TEST_F(Results, UpdateMovesPointsAndDropsThoseThatSeparateSlideOrLivedOnce)
{
    EmCollisionResultPairManager& store = m_world.GetResults();
    // The points sit at x = -1, -0.5, 0 and 0.5. A life above zero marks them as older than this
    // step, which makes the update move and test them.
    for (int i = 0; i < 4; ++i)
        Touch(-1.0f + i * 0.5f, 0, 0.1f)->m_fLife = 0.02f;
    m_result->m_points[3].m_fLife = 0.0f; // written this step: kept as it is
    m_result->m_points[2].SetFlag(P::kActiveOnlyThisUpdate, true);

    // A rises 0.05: every point separates by less than the breaking distance.
    m_bodyA->SetPosition(KoVector3(0, 2.05f, 0));
    m_bodyA->DoPhysicsUpdate();
    store.UpdateResults();
    ASSERT_EQ(m_result->m_uValidPoints, 3u);
    // A's point rises from 1 to 1.05 while B's stays at 1.1, so 0.05 of the depth of 0.1 remains.
    EXPECT_NEAR(m_result->m_points[0].m_fPenetration, 0.05f, 1e-5f);
    EXPECT_NEAR(m_result->m_points[0].m_vPointA.y, 1.05f, 1e-5f);
    EXPECT_NEAR(m_result->m_points[0].m_vRawNormal.w, 0.05f, 1e-5f);
    EXPECT_NEAR(m_result->m_points[2].m_vLocalRelOnA.x, 0.5f, 1e-6f); // the last moved into slot 2
    EXPECT_NEAR(m_result->m_points[2].m_fPenetration, 0.1f, 1e-6f);   // and not refreshed

    // Sideways by 0.03: the points slide apart and go; the fresh one stays.
    m_result->m_points[2].m_fLife = 0.02f;
    m_bodyA->SetPosition(KoVector3(0.03f, 2.05f, 0));
    m_bodyA->DoPhysicsUpdate();
    store.UpdateResults();
    EXPECT_EQ(m_result->m_uValidPoints, 0u);
    EXPECT_EQ(store.GetNumPairs(), 0u);
    EXPECT_EQ(store.GetNumFreeResults(), 1u);

    // Separating by more than 0.02 drops a point too.
    EmCollisionResult* again = m_world.FindResult(m_a, m_b, nullptr);
    EXPECT_EQ(again, m_result); // the freed slot, reused
    Touch(0, 0, 0.1f)->m_fLife = 0.02f;
    // A is lifted by 0.15 without moving sideways, so a depth of 0.1 becomes a gap of 0.05. That
    // exceeds the limit by separation alone, with no slide involved.
    m_bodyA->SetPosition(KoVector3(0.03f, 2.2f, 0));
    m_bodyA->DoPhysicsUpdate();
    store.UpdateResults();
    EXPECT_EQ(store.GetNumPairs(), 0u);
}

TEST_F(Results, PairsThatCanNoLongerCollideLoseEveryPoint)
{
    EmCollisionResultPairManager& store = m_world.GetResults();
    Touch(0, 0, 0.1f);
    Touch(0.5f, 0, 0.1f);
    // Both points were just written, which would keep them through an ordinary update. Failing the
    // pair filter overrides that and clears them all.
    m_bodyB->SetFlag(CB::kGhosted, true);
    store.UpdateResults();
    EXPECT_EQ(store.GetNumPairs(), 0u);
    EXPECT_EQ(m_result->m_uValidPoints, 0u);
}

TEST_F(Results, DeadPairsAreCountedPerMarkAndRemovedOnce)
{
    EmCollisionResultPairManager& store = m_world.GetResults();
    auto bodyC = std::make_unique<FakeBody>();
    EmCollisionObject* c = bodyC->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetupB, &m_world);
    m_world.FindResult(m_b, c, nullptr);
    m_world.FindResult(m_a, c, nullptr);
    ASSERT_EQ(store.GetNumPairs(), 3u);
    EmCollisionPair& first = store.GetPair(0);
    store.MarkSingleResultDead(&first);
    // Marking one pair twice raises the counter to 2, since it counts marks and not pairs. Removal
    // still takes out a single pair and resets the counter, leaving 2 of the 3.
    store.MarkSingleResultDead(&first);
    EXPECT_EQ(store.GetNumDead(), 2u);
    store.RemovedDeadResults();
    EXPECT_EQ(store.GetNumDead(), 0u);
    EXPECT_EQ(store.GetNumPairs(), 2u);

    // With the A and B pair gone, both remaining pairs contain c, once beside B and once beside A.
    store.MarkAllResultsDead(c);
    EXPECT_EQ(store.GetNumDead(), 2u);
    store.RemovedDeadResults();
    EXPECT_EQ(store.GetNumPairs(), 0u);
    EXPECT_EQ(store.GetNumFreeResults(), 3u);
    for (uint32_t i = 0; i < store.GetNumPairs(); ++i)
        EXPECT_FALSE(store.GetPair(i).m_bDead);
}

TEST_F(Results, LeavingTheWorldDropsAnObjectsResults)
{
    EmCollisionResultPairManager& store = m_world.GetResults();
    auto bodyC = std::make_unique<FakeBody>();
    EmCollisionObject* c = bodyC->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_objSetupB, &m_world);
    // c is passed second here and first in the next call, so removal has to find it whichever way
    // round the pair was requested.
    m_world.FindResult(m_b, c, nullptr);
    m_world.FindResult(c, m_a, nullptr);
    m_world.Remove(c);
    ASSERT_EQ(store.GetNumPairs(), 1u);
    EXPECT_EQ(EmCollisionResultPairManager::Object2(store.GetPair(0)), m_b);
    EXPECT_EQ(m_world.FindResult(m_a, m_a, nullptr), nullptr); // an object with itself
    EXPECT_EQ(store.GetResultCapacity(), EmCollisionWorld::kReservedResults);
    EXPECT_EQ(store.GetCapacity(), EmCollisionWorld::kReservedResults);
}

// The pair filter's rules, each broken once from a pair that collides.
enum class Break {
    Nothing, NoBody, SameBody, NoShape, OverrideShape, NetControl, BothResting, StaticCollider, OneResting,
    Ghosted, InactiveBody, NoActiveCollisions, InactiveObject, BIgnoresA, AIgnoresB, NoRecord,
};

void Apply(Break rule, FakeBody& a, FakeBody& b, EmCollisionObject& oa, EmCollisionObject& ob, EmCollShape* spare)
{
    switch (rule) {
    case Break::Nothing: break;
    case Break::NoBody: oa.m_pBody = nullptr; break;
    case Break::SameBody: ob.m_pBody = &a; break;
    case Break::NoShape: ob.DeleteShape(); break;
    case Break::OverrideShape: ob.DeleteShape(); ob.m_pShapeOverride = spare; break;
    case Break::NetControl: b.SetFlag(CB::kCollisionUnderNetControl, true); break;
    // At rest and static both count as not moving, so this pair has nothing to collide. The next
    // case differs only in B's static collider flag, which lets the same pair through.
    case Break::BothResting: a.SetFlag(CB::kAtRest, true); b.SetFlag(CB::kIsStatic, true); break;
    case Break::StaticCollider:
        a.SetFlag(CB::kAtRest, true);
        b.SetFlag(CB::kIsStatic, true);
        b.SetFlag(CB::kIsStaticCollider, true);
        break;
    case Break::OneResting: b.SetFlag(CB::kIsStatic, true); break;
    case Break::Ghosted: a.SetFlag(CB::kGhosted, true); break;
    case Break::InactiveBody: b.SetFlag(CB::kActive, false); break;
    case Break::NoActiveCollisions: a.SetFlag(CB::kHasActiveCollisions, false); break;
    case Break::InactiveObject: ob.m_bIsActive = false; break;
    // The mask ~0x4 clears just A's type bit, so B refuses A. In the next case A accepts 0x4 only
    // and refuses B's 0x8; a refusal from either side is enough.
    case Break::BIgnoresA: ob.m_pSetupObj->m_uPhysCollideTypesFlag = ~0x4u; break;
    case Break::AIgnoresB: oa.m_pSetupObj->m_uPhysCollideTypesFlag = 0x4; break;
    case Break::NoRecord: oa.m_pSetupObj = nullptr; break;
    }
}

TEST_F(Results, TheFilterNeedsEveryRule)
{
    const struct {
        Break rule;
        bool collides;
    } cases[] = {
        {Break::Nothing, true},        {Break::NoBody, false},        {Break::SameBody, false},
        {Break::NoShape, false},       {Break::OverrideShape, true},  {Break::NetControl, false},
        {Break::BothResting, false},   {Break::StaticCollider, true}, {Break::OneResting, true},
        {Break::Ghosted, false},       {Break::InactiveBody, false},  {Break::NoActiveCollisions, false},
        {Break::InactiveObject, false}, {Break::BIgnoresA, false},    {Break::AIgnoresB, false},
        {Break::NoRecord, false},
    };
    for (const auto& c : cases) {
        // Apply damages what it is given, so each case gets new bodies and setups, and a broken
        // rule cannot leak into the next case.
        auto a = std::make_unique<FakeBody>(), b = std::make_unique<FakeBody>();
        EmCollisionObjSetup setupA(1), setupB(2);
        setupA.m_uPhysObjectType = 0x4;
        setupB.m_uPhysObjectType = 0x8;
        EmCollisionObject* oa = a->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &setupA, nullptr);
        EmCollisionObject* ob = b->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &setupB, nullptr);
        for (FakeBody* body : {a.get(), b.get()}) {
            body->SetFlag(CB::kAtRest, false);
            body->SetFlag(CB::kActive, true);
        }
        EmCollShapeBox spare(KoVector3(1, 1, 1));
        Apply(c.rule, *a, *b, *oa, *ob, &spare);
        EXPECT_EQ(m_world.CanObjectsCollide(oa, ob), c.collides) << static_cast<int>(c.rule);
        // The answer must not depend on argument order, so one-sided rules are also checked from
        // the other side.
        EXPECT_EQ(m_world.CanObjectsCollide(ob, oa), c.collides) << static_cast<int>(c.rule);
        // spare is declared after the bodies and so destroyed before them. Clearing the override
        // keeps the object from pointing at a dead shape while its body is torn down.
        ob->m_pShapeOverride = nullptr;
    }
}

// Contacts with a mesh triangle take the surface's restitution, and racers
// follow their vehicle's ground contact.
class TriangleContacts : public CollisionMeshTest {
protected:
    TriangleContacts()
    {
        ResetSurfaceTypes();
        std::string text = "road { g_restitution 0.8 } wall { g_drivable 0 g_restitution 0.4 }";
        // The parser receives only a pointer, so the end of the text has to be marked inside the
        // buffer.
        text.push_back('\0');
        m_text.assign(text.begin(), text.end());
        ParseSurfaceDefinitionText(m_text.data());
        CollisionMeshSource source = Grid("ground.CollisionData", 1, "road");
        // Triangle 0 stays road, with restitution 0.8, and triangle 1 becomes wall, with 0.4 and
        // not drivable. Touch(0) and Touch(1) select between them.
        source.triangles[1].surface = "wall";
        m_file = std::make_unique<LinkedMeshFile>(std::vector<ViffPayload>{Payload(source)});
        m_record->m_fRestitution = 0.5f;
        m_racer->m_pSetupObject = m_record.get();
        m_racerSetup.m_uPhysObjectType = 0x2;
        m_racerObject = m_racer->Attach(new EmCollShapeBox(KoVector3(1, 1, 1)), &m_racerSetup, nullptr);
        m_meshObject = m_track->Attach(new EmCollShapeMesh(LinkedMeshFile::Find("ground.CollisionData")),
                                       &m_trackSetup, nullptr);
        m_mesh = static_cast<EmCollShapeMesh*>(m_meshObject->m_pShape);
        EXPECT_NE(m_mesh->GetTriangles(), nullptr);
    }
    // The services pointer is global while m_vehicle lives in the fixture, so it must be reset
    // before the fixture goes or later tests would reach a destroyed object.
    ~TriangleContacts() override { CollisionGameServices::Set(nullptr); }

    // The racer's contact with triangle `index`, as the triangle callback
    // reports it: normal from the racer towards the ground.
    EmCollisionPoint* Touch(uint32_t index)
    {
        struct Stamp : EmCollisionResultCallback {
            // The triangle has to be on the point before its materials are worked out, because the
            // surface's restitution is found through it. The callback runs inside AddNewPoint,
            // early enough for that.
            void OnAddPoint(EmCollisionResult&, EmCollisionPoint* point) override { point->m_pTri = tri; }
            EmCollShapeTriangle* tri;
        } stamp;
        stamp.tri = &m_mesh->GetTriangles()[index];
        stamp.tri->m_pOwner = m_meshObject;
        EmCollisionResult result;
        result.m_pObjA = m_racerObject;
        result.m_pObjB = m_meshObject;
        result.m_pCurrCallback = &stamp;
        // The point is copied because the result holding it ends with this call. A new result each
        // time also means no contact refreshes an earlier one.
        m_point = *result.AddNewPoint(m_meshObject, KoVector3(0.6f, -0.8f, 0), KoVector3(0, 0, 0),
                                      KoVector3(0.06f, -0.08f, 0), 0.1f);
        return &m_point;
    }

    struct Vehicle : CollisionGameServices {
        bool GetVehicleGround(const CollidableBody* racer, bool& onGround, KoVector3& normal) const override
        {
            onGround = grounded;
            normal = KoVector3(0, 1, 0);
            return racer != nullptr;
        }
        bool grounded = true;
    } m_vehicle;
    std::vector<char> m_text;
    std::unique_ptr<LinkedMeshFile> m_file;
    std::unique_ptr<CollidableBodySetup> m_record = std::make_unique<CollidableBodySetup>(Hash("Kart"));
    EmCollisionObjSetup m_racerSetup{1}, m_trackSetup{2};
    std::unique_ptr<FakeBody> m_racer = std::make_unique<FakeBody>(kTypeRacer);
    std::unique_ptr<FakeBody> m_track = std::make_unique<FakeBody>(kTypeCircuit);
    EmCollisionObject* m_racerObject;
    EmCollisionObject* m_meshObject;
    EmCollShapeMesh* m_mesh;
    EmCollisionPoint m_point;
};

TEST_F(TriangleContacts, RacersFollowTheirVehicleOnTheSurface)
{
    // Without the vehicle's facts: the surface's restitution only.
    EmCollisionPoint* p = Touch(1);
    // The wall's 0.4 takes the place of a restitution from the track body and is multiplied by the
    // racer's 0.5, giving 0.2.
    EXPECT_NEAR(p->m_fRestitution, 0.4f * 0.5f, 1e-6f);
    EXPECT_VEC3_NEAR(p->m_normal.m_vDir, 0.6f, -0.8f, 0, 1e-6f);

    CollisionGameServices::Set(&m_vehicle);
    p = Touch(1); // grounded against a wall: pushed along the ground
    // Removing the part of (0.6, -0.8, 0) along the ground normal (0, 1, 0) leaves (0.6, 0, 0),
    // which is scaled back to unit length as (1, 0, 0).
    EXPECT_VEC3_NEAR(p->m_normal.m_vDir, 1, 0, 0, 1e-6f);
    EXPECT_NEAR(p->m_fRestitution, 0.2f, 1e-6f);
    p = Touch(0); // grounded on the road: as delivered
    EXPECT_VEC3_NEAR(p->m_normal.m_vDir, 0.6f, -0.8f, 0, 1e-6f);
    EXPECT_NEAR(p->m_fRestitution, 0.4f, 1e-6f);
    m_vehicle.grounded = false;
    p = Touch(0); // in the air: hardly bounces
    // The road gives 0.8 * 0.5 = 0.4, and being off the ground divides that by 256, to about
    // 0.0016. The tolerance is tighter here to suit so small a value.
    EXPECT_NEAR(p->m_fRestitution, 0.4f / 256, 1e-7f);

    // The object's type bits decide whether the vehicle rule applies. The body is still created as
    // kTypeRacer and the services are still set, yet the normal comes back as delivered.
    m_racerSetup.m_uPhysObjectType = 0x4; // not a racer: no vehicle rule
    p = Touch(1);
    EXPECT_VEC3_NEAR(p->m_normal.m_vDir, 0.6f, -0.8f, 0, 1e-6f);
}

} // namespace
