/*
 * Builds bodies from set-up records and checks the collision objects, shapes, transforms and
 * inverse inertia that come out. A test fills a CollidableBodySetup with object records, hangs
 * shapes on them through AddShape, and hands the result to SetupCollidableBody, which creates the
 * objects in the world that g_pCollisionWorld points to. That global therefore has to be set
 * before a body is built and still be set when the fixture's body goes. The later tests use the
 * finished objects: look-ups by name hash, one-shot transform overrides and the estimate of a
 * bounding sphere.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../framework/TTYCapture.h"
#include "CollisionMeshFixture.h"
#include "FakeBody.h"
#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/VornHash.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

using CB = CollidableBody;

// The meaning of extents depends on the type: half sizes for a box, while a sphere takes its
// radius from x alone. The new shape record is returned so that a caller can go on to give it a
// mesh name.
EmCollisionShapeSetup* AddShape(EmCollisionObjSetup* os, eEmCollShapeType type, const KoVector3& extents,
                                const KoVector3& offset = KoVector3(0, 0, 0))
{
    EmCollisionShapeSetup* s = os->AddEmCollisionShapeSetup(type);
    s->m_vExtents = extents;
    s->m_vOffset = offset;
    return s;
}

// The record holds its name as a new[] array, so the old one is released with delete[] before the
// new one takes its place. The extra byte copies the terminator. The buffer has to be writable,
// since the name reads back in lower case after the set-up.
void SetMeshName(EmCollisionShapeSetup* s, const std::string& name)
{
    delete[] s->m_szMeshName;
    s->m_szMeshName = new char[name.size() + 1];
    std::memcpy(s->m_szMeshName, name.c_str(), name.size() + 1);
}

// Bodies built from set-up records into the global world.
class BodyObjects : public CollisionMeshTest {
protected:
    // Members are constructed before this body runs, so the global points to a finished world.
    BodyObjects() { g_pCollisionWorld = &m_world; }
    ~BodyObjects() override
    {
        // Left to the member destructors, the body would go only after the line below had cleared
        // the global. Resetting it here lets its objects go while the world can still be reached.
        m_body.reset();
        g_pCollisionWorld = nullptr;
    }

    EmCollisionWorld m_world;
    std::unique_ptr<CollidableBodySetup> m_setup = std::make_unique<CollidableBodySetup>(Hash("Crate"));
    std::unique_ptr<FakeBody> m_body = std::make_unique<FakeBody>();
};

// One shape becomes the object's shape directly, while two shapes in one record are wrapped in a
// group. The scale of 2 shows which transforms take it up.
TEST_F(BodyObjects, ABoxObjectAndAGroupOfTwoSpheres)
{
    m_setup->m_fScaleFactor = 2.0f;
    m_setup->m_fMass = 12.0f;
    EmCollisionObjSetup* first = m_setup->AddEmCollisionObjSetup(Hash("lid"));
    AddShape(first, eBOX_TYPE, KoVector3(1, 2, 3), KoVector3(0, 1, 0));
    EmCollisionObjSetup* second = m_setup->AddEmCollisionObjSetup(Hash("wheels"));
    AddShape(second, eSPHERE_TYPE, KoVector3(0.5f, 0, 0), KoVector3(-1, 0, 0));
    AddShape(second, eSPHERE_TYPE, KoVector3(0.5f, 0, 0), KoVector3(1, 0, 0));
    m_body->m_pSetupObject = m_setup.get();
    m_body->SetupCollidableBody(m_setup.get(), true);

    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 2u);
    EXPECT_EQ(m_world.GetNumObjects(), 2u);
    EmCollisionObject* lid = m_body->GetCollisionObjectFromIndex(0);
    EmCollisionObject* wheels = m_body->GetCollisionObjectFromIndex(1);
    EXPECT_EQ(lid->m_pBody, m_body.get());
    EXPECT_EQ(lid->m_pWorld, &m_world);
    EXPECT_FALSE(lid->IsInBroadPhase()); // until the body is active
    EXPECT_EQ(lid->m_pShape->GetType(), eBOX_TYPE);
    // translate(0, 1, 0) times the scale: rows and translation doubled.
    EXPECT_EQ(lid->m_mLocalTransform.GetRowX().x, 2.0f);
    EXPECT_EQ(lid->m_mLocalTransform.GetRowW().AsKoVector3(), KoVector3(0, 2, 0));
    // The body stands at the origin unrotated, so world and local transforms agree.
    EXPECT_EQ(lid->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 2, 0));

    ASSERT_EQ(wheels->m_pShape->GetType(), eGROUP_TYPE);
    // The cast holds only because the assertion above has established the type.
    const auto* group = static_cast<const EmCollShapeGroup*>(wheels->m_pShape);
    ASSERT_EQ(group->GetNumShapes(), 2u);
    // In a group the offset stays in the entry, and unscaled: (1, 0, 0) and not (2, 0, 0). The
    // object that carries the group has no offset of its own.
    EXPECT_EQ(group->GetEntry(1).m_mLocalTransform.GetRowW().AsKoVector3(), KoVector3(1, 0, 0));
    EXPECT_EQ(wheels->m_mLocalTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 0));

    // Inertia from the first object's shape for the record's mass.
    KoVector3 moments;
    lid->m_pShape->GetLocalInertia(12.0f, moments);
    // The body stores the inverse, so the diagonal holds reciprocals of the moments and the other
    // elements are zero.
    EXPECT_NEAR(m_body->m_mBodyInvInertia.m_vRowX.x, 1.0f / moments.x, 1e-6f);
    EXPECT_NEAR(m_body->m_mBodyInvInertia.m_vRowZ.z, 1.0f / moments.z, 1e-6f);
    EXPECT_EQ(m_body->m_mBodyInvInertia.m_vRowX.y, 0.0f);

    // Activating the body brings both of its objects into the broad phase; creating them only put
    // them in the world.
    m_body->SetIsActive(true);
    EXPECT_TRUE(lid->IsInBroadPhase());
    EXPECT_TRUE(wheels->IsInBroadPhase());
}

TEST_F(BodyObjects, TrackPiecesAreMadeWithoutShapesOthersAreNot)
{
    m_setup->AddEmCollisionObjSetup(Hash("nothing")); // no shapes, not track: none
    EmCollisionObjSetup* track = m_setup->AddEmCollisionObjSetup(Hash("ground"));
    // This type value is what gets an object built from a record that has no shape.
    track->m_uPhysObjectType = 0x1;
    EmCollisionObjSetup* model = m_setup->AddEmCollisionObjSetup(Hash("model"));
    AddShape(model, eGROUP_TYPE, KoVector3(1, 1, 1)); // from the render model: none here
    EmCollisionObjSetup* offsetPiece = m_setup->AddEmCollisionObjSetup(Hash("kerb"));
    offsetPiece->m_uPhysObjectType = 0x1;
    AddShape(offsetPiece, eBOX_TYPE, KoVector3(1, 1, 1), KoVector3(5, 0, 0));
    m_body->SetupCollidableBody(m_setup.get(), true);
    // Four records give two objects, ground and kerb. Indices into the body's objects therefore
    // don't match indices into the record, and the look-ups below go by name.
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 2u);
    EmCollisionObject* ground = m_body->FindEmCollisionObjectByNameHash(Hash("ground"));
    ASSERT_NE(ground, nullptr);
    // An object may exist with a null shape, so code that reads m_pShape has to allow for it.
    EXPECT_EQ(ground->m_pShape, nullptr);
    EXPECT_EQ(ground->m_mLocalTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 0));
    EXPECT_EQ(m_body->m_mBodyInvInertia.m_vRowY, KoVector3(0, 1, 0)); // shapeless first: identity
    // A track piece ignores its shape's offset.
    EXPECT_EQ(m_body->FindEmCollisionObjectByNameHash(Hash("kerb"))->m_mLocalTransform.GetRowW().AsKoVector3(),
              KoVector3(0, 0, 0));
    EXPECT_EQ(m_body->FindEmCollisionObjectByNameHash(Hash("model")), nullptr);
}

TEST_F(BodyObjects, MeshesAreFoundByTheirLowerCasedName)
{
    // The mesh has to be loaded before the set-up, which is when the name is looked up.
    LinkedMeshFile file({Payload(Grid("tunnel.CollisionData", 1))});
    EmCollisionObjSetup* os = m_setup->AddEmCollisionObjSetup(Hash("tunnel"));
    os->m_uPhysObjectType = 0x1;
    EmCollisionShapeSetup* s = AddShape(os, eMESH_TYPE, KoVector3(0, 0, 0));
    // The set-up lower-cases the name and appends ".CollisionData", which is 14 characters, so
    // "Tunnel" finds "tunnel.CollisionData".
    SetMeshName(s, "Tunnel");
    EmCollisionShapeSetup* missing = AddShape(m_setup->AddEmCollisionObjSetup(Hash("missing")), eMESH_TYPE,
                                              KoVector3(0, 0, 0));
    SetMeshName(missing, "NoSuchMesh");
    EmCollisionShapeSetup* tooLong = AddShape(m_setup->AddEmCollisionObjSetup(Hash("long")), eMESH_TYPE,
                                              KoVector3(0, 0, 0));
    SetMeshName(tooLong, std::string(114, 'a')); // 114 + 14 + 1 > 128
    TTYCapture tty(tty::kGame);
    m_body->SetupCollidableBody(m_setup.get(), true);
    EXPECT_STREQ(s->m_szMeshName, "tunnel");
    EmCollisionObject* o = m_body->FindEmCollisionObjectByNameHash(Hash("tunnel"));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->m_pShape, nullptr);
    EXPECT_EQ(o->m_pShape->GetType(), eMESH_TYPE);
    // A mesh that can't be found still leaves an object, with a null shape. That differs from the
    // group shape without a render model, which gives no object.
    EXPECT_EQ(m_body->FindEmCollisionObjectByNameHash(Hash("missing"))->m_pShape, nullptr);
    EXPECT_EQ(m_body->FindEmCollisionObjectByNameHash(Hash("long"))->m_pShape, nullptr);
    // One message for two failures: the name that is merely unknown doesn't count as too long.
    EXPECT_EQ(CountOf(tty.Take(), "is too long"), 1);

    // The longest name that fits is looked up.
    auto body = std::make_unique<FakeBody>();
    CollidableBodySetup record(Hash("Fits"));
    EmCollisionShapeSetup* fits = AddShape(record.AddEmCollisionObjSetup(Hash("fits")), eMESH_TYPE, KoVector3(0, 0, 0));
    // 113 + 14 + 1 = 128 just fits. No such mesh is loaded, so only the absence of the message is
    // checked.
    SetMeshName(fits, std::string(113, 'a'));
    TTYCapture quiet(tty::kGame);
    body->SetupCollidableBody(&record, true);
    EXPECT_EQ(CountOf(quiet.Take(), "is too long"), 0);
}

TEST_F(BodyObjects, BranchObjectsKeepScaleOneAndOnlyTheFirstGivesInertia)
{
    m_setup->m_fScaleFactor = 3.0f;
    EmCollisionObjSetup* first = m_setup->AddEmCollisionObjSetup(Hash("first"));
    AddShape(first, eBOX_TYPE, KoVector3(1, 1, 1), KoVector3(0, 0, 1));
    EmCollisionObjSetup* arm = m_setup->AddEmCollisionObjSetup(Hash("arm"));
    // Attachment to a branch is what exempts this object from the record's scale: its offset stays
    // (0, 0, 1) where the scale of 3 would make it (0, 0, 3).
    arm->m_uAttachedTo_BranchNameHash = Hash("arm_bone");
    AddShape(arm, eBOX_TYPE, KoVector3(50, 50, 50), KoVector3(0, 0, 1));
    m_body->SetupCollidableBody(m_setup.get(), true);
    EmCollisionObject* a = m_body->FindEmCollisionObjectByNameHash(Hash("arm"));
    EXPECT_EQ(a->m_mLocalTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 1));
    EXPECT_EQ(a->m_mLocalTransform.GetRowX().x, 1.0f);
    KoVector3 moments;
    // No mass is set on this record, so the expected value rests on a default of 1000. Had the
    // arm's box of half size 50 been counted, the inverse would come out far smaller.
    m_body->GetCollisionObjectFromIndex(0)->m_pShape->GetLocalInertia(1000.0f, moments);
    EXPECT_NEAR(m_body->m_mBodyInvInertia.m_vRowX.x, 1.0f / moments.x, 1e-9f);
    EXPECT_VEC3_NEAR(m_body->GetWorldCentreOfMass(), 0, 0, 3, 1e-6f); // the first object's, scaled
}

TEST_F(BodyObjects, ABodyThatMovesTheCentreOfMassToItsOrigin)
{
    struct Racerish : FakeBody {
        // Returning true asks the set-up to move the centre of mass to the point written here,
        // given in the body's space.
        bool ShouldMoveCOM(KoVector3* point) const override
        {
            *point = KoVector3(0, 0, 0);
            return true;
        }
    };
    auto body = std::make_unique<Racerish>();
    AddShape(m_setup->AddEmCollisionObjSetup(Hash("hull")), eBOX_TYPE, KoVector3(1, 1, 1), KoVector3(0, 2, 0));
    body->SetupCollidableBody(m_setup.get(), true);
    EmCollisionObject* hull = body->GetCollisionObjectFromIndex(0);
    // The box sits at (0, 2, 0) in the body, so its own centre of mass has to be (0, -2, 0) for
    // the two to add up to the origin.
    EXPECT_VEC3_NEAR(hull->m_pShape->m_vLocalCOM, 0, -2, 0, 1e-6f);
    EXPECT_VEC3_NEAR(body->GetWorldCentreOfMass(), 0, 0, 0, 1e-6f);
}

TEST_F(BodyObjects, AZeroMomentGivesNoTurnAboutThatAxis)
{
    // A box without size has three zero moments. Their reciprocals would be infinite, so the
    // inverse gets 0 for such an axis and a message is printed for it, three in all here.
    AddShape(m_setup->AddEmCollisionObjSetup(Hash("plate")), eBOX_TYPE, KoVector3(0, 0, 0));
    TTYCapture tty(tty::kGame);
    m_body->SetupCollidableBody(m_setup.get(), true);
    EXPECT_EQ(m_body->m_mBodyInvInertia.m_vRowX, KoVector3(0, 0, 0));
    EXPECT_EQ(CountOf(tty.Take(), "zero moment of inertia"), 3);
}

// Two objects share a name hash. The calls by name act on the first one, and the second is checked
// to stay as it was.
TEST_F(BodyObjects, LookUpsByNameTakeTheFirstOfAName)
{
    EmCollisionObjSetup* a = m_setup->AddEmCollisionObjSetup(Hash("twin"));
    AddShape(a, eBOX_TYPE, KoVector3(1, 1, 1));
    EmCollisionObjSetup* b = m_setup->AddEmCollisionObjSetup(Hash("twin"));
    AddShape(b, eBOX_TYPE, KoVector3(1, 1, 1), KoVector3(0, 9, 0));
    m_body->SetupCollidableBody(m_setup.get(), true);
    EmCollisionObject* first = m_body->GetCollisionObjectFromIndex(0);
    EmCollisionObject* second = m_body->GetCollisionObjectFromIndex(1);
    const uint32_t twin = Hash("twin");
    EXPECT_EQ(m_body->FindEmCollisionObjectByNameHash(twin), first);
    EXPECT_EQ(m_body->FindEmCollisionObjectByNameHash(Hash("none")), nullptr);

    m_body->SetEmCollisionObjectActiveFlag(twin, false);
    EXPECT_FALSE(first->m_bIsActive);
    EXPECT_TRUE(second->m_bIsActive);
    m_body->SetEmCollisionActiveFlagPerRacer(twin, 3, false);
    m_body->SetEmCollisionActiveFlagPerRacer(twin, 9, false);
    EXPECT_FALSE(m_body->GetEmCollisionActiveFlagPerRacer(twin, 3));
    // Flags are kept per racer and start out true: clearing racer 3 leaves racer 4 alone. A name
    // that isn't found reads as false, the same answer as a cleared flag.
    EXPECT_TRUE(m_body->GetEmCollisionActiveFlagPerRacer(twin, 4));
    EXPECT_FALSE(m_body->GetEmCollisionActiveFlagPerRacer(twin, 9));
    EXPECT_FALSE(m_body->GetEmCollisionActiveFlagPerRacer(Hash("none"), 0));
    auto proxy = std::make_unique<FakeBody>();
    m_body->SetEmCollisionObject_CollisionResponseProxy(twin, proxy.get());
    EXPECT_EQ(first->m_pBodyProxy, proxy.get());
    EXPECT_EQ(second->m_pBodyProxy, nullptr);

    // An override places the object once.
    m_body->OverrideCollisionTransform(Translation(0, 0, 7), twin);
    m_body->UpdateAllEmCollisionObjectWorldTransform();
    EXPECT_EQ(first->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 7));
    // The first update used the override up, so this one puts the object back on its local
    // transform at the origin. The twin stays at y = 9 throughout.
    m_body->UpdateAllEmCollisionObjectWorldTransform();
    EXPECT_EQ(first->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 0, 0));
    EXPECT_EQ(second->m_mWorldTransform.GetRowW().AsKoVector3(), KoVector3(0, 9, 0));

    EXPECT_TRUE(m_body->ResetNetFrameCollidingPairs(twin));
    EXPECT_FALSE(m_body->ResetNetFrameCollidingPairs(Hash("none")));
    // The reset needs a world as well as a known name; without one it returns false instead of
    // reading through the null pointer.
    g_pCollisionWorld = nullptr;
    EXPECT_FALSE(m_body->ResetNetFrameCollidingPairs(twin));
    // Restored because the fixture's destructor expects the world to be reachable while the body
    // goes.
    g_pCollisionWorld = &m_world;
}

TEST_F(BodyObjects, CollisionSphereOfTheMainObjects)
{
    KoVector3 centre(7, 7, 7);
    m_setup->AddEmCollisionObjSetup(Hash("lid"))->AddEmCollisionShapeSetup(eSPHERE_TYPE)->m_vExtents.x = 9.0f;
    m_body->SetupCollidableBody(m_setup.get(), true);
    // Failure is reported as radius 0 and leaves the caller's centre untouched, so the radius has
    // to be tested before the centre is used.
    EXPECT_EQ(m_body->EstimateCollisionSphere(centre).v, 0.0f) << "no object named MAIN";
    EXPECT_EQ(centre, KoVector3(7, 7, 7));

    struct Case {
        std::vector<std::vector<std::pair<eEmCollShapeType, KoVector3>>> objects; // shapes at the origin
        float radius;
    };
    // A box of half sizes (1, 2, 2) reaches its corner at sqrt(1 + 4 + 4) = 3. In the second case
    // the group's box decides and its sphere of 5 adds nothing. In the third the first MAIN
    // sphere, 0.5, stands although a second one has radius 4.
    const Case cases[] = {
        {{{{eBOX_TYPE, KoVector3(1, 2, 2)}}}, 3.0f},
        {{{{eBOX_TYPE, KoVector3(1, 2, 2)}, {eSPHERE_TYPE, KoVector3(5, 0, 0)}}}, 3.0f}, // a group: box, then sphere
        {{{{eSPHERE_TYPE, KoVector3(0.5f, 0, 0)}}, {{eSPHERE_TYPE, KoVector3(4, 0, 0)}}}, 0.5f},
    };
    for (const Case& c : cases) {
        // The body is replaced before the record, so the old body is gone by the time the record
        // it was built from is freed.
        m_body = std::make_unique<FakeBody>();
        m_setup = std::make_unique<CollidableBodySetup>(Hash("Crate"));
        for (const auto& shapes : c.objects) {
            EmCollisionObjSetup* os = m_setup->AddEmCollisionObjSetup(Hash("MAIN"));
            for (const auto& [type, extents] : shapes)
                AddShape(os, type, extents);
        }
        m_body->SetupCollidableBody(m_setup.get(), true);
        EXPECT_NEAR(m_body->EstimateCollisionSphere(centre).v, c.radius, 1e-5f);
        EXPECT_VEC3_NEAR(centre, 0, 0, 0, 1e-6f);
    }

    // A second box widens the sphere to hold every corner of both.
    m_body = std::make_unique<FakeBody>();
    m_setup = std::make_unique<CollidableBodySetup>(Hash("Crate"));
    AddShape(m_setup->AddEmCollisionObjSetup(Hash("MAIN")), eBOX_TYPE, KoVector3(1, 1, 1));
    AddShape(m_setup->AddEmCollisionObjSetup(Hash("MAIN")), eBOX_TYPE, KoVector3(1, 1, 1), KoVector3(4, 0, 0));
    m_body->SetupCollidableBody(m_setup.get(), true);
    const float radius = m_body->EstimateCollisionSphere(centre).v;
    // The boxes span x from -1 to 5 with y and z at ±1, so the tightest sphere has radius sqrt(9 +
    // 1 + 1), about 3.32. The bounds leave room for an estimate that is a little wider.
    EXPECT_GT(radius, 3.0f);
    EXPECT_LT(radius, 4.0f);
    // The x values are the faces of both boxes: -1 and 1 for the first, 3 and 5 for the second.
    // The factor on the squared radius allows for rounding at corners that lie on the sphere.
    for (float x : {-1.0f, 1.0f, 3.0f, 5.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f})
                EXPECT_LE((KoVector3(x, y, z) - centre).GetLengthSquared().v, radius * radius * 1.0001f);
}

} // namespace
