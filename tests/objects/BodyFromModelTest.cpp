/*
 * Checks how a body gets its collision objects from the model of the object it belongs to. The
 * fixture builds a small forest from text, places one object of it, fills a set-up with records
 * and hands both to the body. The tests then read back the shapes, the world matrices they point
 * at, the attachment branch and the object's list of logic bones. Shapes refer to matrices inside
 * the object's instance, so the object has to be posed before the set-up and must outlive the
 * body's shapes. Later tests cover records that name a branch themselves and moving a body onto a
 * branch.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../collision/FakeBody.h"
#include "../framework/TTYCapture.h"
#include "ModelText.h"
#include "ObjectFixtures.h"
#include "collision/body/CollidableBody.h"
#include "collision/CollisionGameServices.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeGroup.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "engine/forest/KoBlindData.h"
#include "foundation/VornHash.h"
#include "objects/MeshCollector.h"
#include "resources/setup/CollidableBodySetup.h"

namespace {

// Overrides nothing but the game type, so a difference between a run with it and one without comes
// from that value alone.
class ViewerServices : public CollisionGameServices {
public:
    int32_t GetGameType() const override { return kGameTypeViewer; }
};

constexpr eEmCollShapeType kModelShapes = eGROUP_TYPE; // a record's "from the model"

// Trees in text form: "crate" (root, "Collide_Node" and "Root" under it, a
// "lid" two up scaled by 2 and turned about y), "plain" (a root and "Root",
// one primitive round (-1..1, 0..1, -2..2)) and "bare" (a root alone).
const char kModels[] = R"(forest crates
material m colour 255 255 255 255
tree crate
branch Collide_Node crate at 0 1 0
branch Root crate
branch lid crate at 0 2 0
tree plain
branch Root plain
mesh plain
primitive m
vertex -1 0 -2
vertex 1 0 -2
vertex -1 1 2
vertex 1 1 2
strip 0 1 2 3
tree bare
)";

// Indices of the crate's branches in the order kModels lists them, the root first. Adding a branch
// to the text in front of another shifts these numbers.
enum CrateBranch : uint16_t { kCrate, kCollideNode, kRootBranch, kLid };

// Parses kModels and adds by hand what the text leaves out for the crate: the lid's scale and
// turn, the volumes and the maximal box. The other two trees stay as parsed, without volumes.
model::Forest Crates()
{
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value. If the parse yields no forest,
    // the at(0) below throws and the test still ends here.
    EXPECT_TRUE(model::ParseModelText(kModels, forests, error)) << error;
    model::Forest f = forests.at(0).second;
    model::Tree& crate = f.trees.at(0);
    crate.branches[kLid].scale = {2, 2, 2};
    const float h = std::sqrt(0.5f);
    // The order is x, y, z, w. With y and w both the root of a half this is 90 degrees about y,
    // and the x row becomes (0, 0, -1), since its z is -2 * y * w = -2 * 0.5.
    crate.branches[kLid].rotation = {0, h, 0, h};
    // Three volumes, two of them named MAIN: a box on the lid, a sphere on
    // the root; and one of another object.
    model::Collision box{.name = Hash("MAIN"), .type = 2, .branch = kLid};
    box.extents = {0.5f, 0.25f, 1, 0};
    box.obb[13] = 0.5f; // half a metre up the lid
    model::Collision sphere{.name = Hash("MAIN"), .type = 1, .branch = kCrate};
    sphere.sphere = {0, 0, 0, 0.75f};
    model::Collision other{.name = Hash("wheel"), .type = 2, .branch = kCrate};
    crate.collisions = {box, sphere, other};
    // An identity with its translation in elements 12 to 14, here 2 up. With half extents 3, 4, 5
    // the heights run from 2 - 4 = -2 to 2 + 4 = 6, which the group's overall box is compared
    // with.
    std::array<float, 16> obb = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    crate.blind = {{Hash("bounds"), kBlindTypeMaximalCollisionBox, model::MaximalCollisionBox(obb, {3, 4, 5, 0})}};
    return f;
}

// Holds one forest, one set-up, one object and one body for each test. The body is wired to the
// set-up only in Make, so records may be added before or after that call, as long as they precede
// the body's own set-up call.
class BodyFromModelTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        m_crates = std::make_unique<LoadedForest>(model::BuildForest(Crates()));
        ASSERT_NE(m_crates->forest, nullptr);
        // Deliberately not 1, so that a test can tell whether the record's scale reached an
        // object's local transform.
        m_setup->m_fScaleFactor = 2.0f;
    }
    void TearDown() override
    {
        // A test's services live on its own stack and are gone by now, so the global pointer must
        // not keep naming them.
        CollisionGameServices::Set(nullptr);
        // Users go before what they point at: the body's shapes refer to the object's world
        // matrices, the object's instance to the forest's tree, and the body to the set-up.
        m_body.reset();
        m_object.reset();
        m_crates.reset();
        m_setup.reset();
        ObjectTest::TearDown();
    }

    // An object of the tree placed at `at`, and the body reading `m_setup`.
    BKTDynamicObject* Make(const char* tree, const KoVector3& at = KoVector3(0, 0, 0))
    {
        // Replaces the object of an earlier call, and with it the matrices a body may already
        // point at. Call it once per test, or pass m_object on for a second set-up.
        m_object.reset(BKTDynamicObject::CreateObject(m_crates->forest, Hash(tree), tree));
        EXPECT_NE(m_object, nullptr);
        m_object->UpdatePosition(at, KoQuaternion(KoVector4(0, 0, 0, 1)), true);
        // Fills the world matrices of the branches from the pose just given; factor 1 takes the
        // latest one. Without it the positions read through World would not be those of the placed
        // object.
        m_object->PrepareForRendering(KoFloatInVec(1.0f), 0);
        m_body->m_pSetupObject = m_setup.get();
        return m_object.get();
    }
    // Adds a record whose single shape is to come from the model. The name decides which volumes
    // it takes: those whose name hash equals it.
    EmCollisionObjSetup* ModelRecord(const char* name)
    {
        EmCollisionObjSetup* os = m_setup->AddEmCollisionObjSetup(Hash(name));
        os->AddEmCollisionShapeSetup(kModelShapes);
        return os;
    }
    // Gives the address and not a copy, because the tests check that a shape or object reads this
    // very matrix and so follows the branch when it moves.
    const KoMatrix44* World(uint32_t branch) const { return &m_object->m_pInstance->m_pWorldMatrices[branch]; }
    // Copies the logic bones in their stored order, so comparisons with it check order and
    // duplicates as well as membership.
    std::vector<uint32_t> Bones() const
    {
        return {m_object->m_auLogicBones, m_object->m_auLogicBones + m_object->m_uNumLogicBones};
    }

    std::unique_ptr<LoadedForest> m_crates;
    std::unique_ptr<CollidableBodySetup> m_setup = std::make_unique<CollidableBodySetup>(Hash("crate"));
    std::unique_ptr<BKTDynamicObject> m_object;
    std::unique_ptr<FakeBody> m_body = std::make_unique<FakeBody>();
};

TEST_F(BodyFromModelTest, MatchingVolumesMakeOneAttachedGroup)
{
    ModelRecord("MAIN");
    ModelRecord("nothing"); // no volume carries its name
    m_setup->AddEmCollisionObjSetup(Hash("plain"))->AddEmCollisionShapeSetup(eBOX_TYPE); // not from the model
    BKTDynamicObject* crate = Make("crate");
    m_body->SetupAllNoTypeCollisionObjects(crate);

    // Three records give one object: "nothing" matches no volume, and the box record has its own
    // shape, which this call leaves alone.
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
    EmCollisionObject* o = m_body->GetCollisionObjectFromIndex(0);
    ASSERT_EQ(o->m_pShape->GetType(), eATTACHED_GROUP_TYPE);
    const auto& group = static_cast<const EmCollAttachedShapeGroup&>(*o->m_pShape);
    ASSERT_EQ(group.GetNumShapes(), 2u);
    // Room for all three of the tree's volumes, though the one named "wheel" is not taken.
    EXPECT_EQ(group.GetCapacity(), 3u);

    const EmCollShapeGroupEntry& lid = group.GetEntry(0);
    ASSERT_EQ(lid.m_pShape->GetType(), eBOX_TYPE);
    EXPECT_EQ(static_cast<const EmCollShapeBox*>(lid.m_pShape)->m_vHalfExtents, KoVector3(0.5f, 0.25f, 1));
    EXPECT_EQ(lid.m_pShape->m_pWorldTransformOverrideMatrix, World(kLid)) << "follows its branch";
    EXPECT_TRUE(lid.m_pShape->HasTransformOverride());
    // The volume's own placement times the branch's: half a metre up the lid
    // is a metre up in the world at scale 2.
    EXPECT_NEAR(lid.m_mLocalTransform.GetRowW().y, 3.0f, 1e-5f);

    const EmCollShapeGroupEntry& ball = group.GetEntry(1);
    ASSERT_EQ(ball.m_pShape->GetType(), eSPHERE_TYPE);
    EXPECT_EQ(static_cast<const EmCollShapeSphere*>(ball.m_pShape)->m_fRadius, 0.75f);
    EXPECT_EQ(ball.m_pShape->m_pWorldTransformOverrideMatrix, World(kCrate));

    // The group's box is the model's maximal box, 2 up.
    const EmAABB& box = group.GetOverallAABB();
    EXPECT_EQ(box.m_Min, KoVector3(-3, -2, -5));
    EXPECT_EQ(box.m_Max, KoVector3(3, 6, 5));

    EXPECT_EQ(o->m_pBranchAttachmentTransform, World(kCollideNode)) << "before \"Root\"";
    // Branch 2, "Root", is absent: no volume sits on it and "Collide_Node" was preferred for the
    // attachment.
    EXPECT_EQ(Bones(), (std::vector<uint32_t>{kCrate, kCollideNode, kLid}));
    EXPECT_EQ(o->m_mLocalTransform.GetRowX().x, 1.0f) << "attached: scale 1, not the record's 2";
}

// A model written from collision statements gives the body a group of its
// shapes, each at its branch, and the group's box, in the frame of the
// "Root" branch the body follows, holds every one of them.
TEST_F(BodyFromModelTest, CollisionStatementsGiveAGroupWhoseBoxHoldsEveryShape)
{
    const char kStack[] = R"(forest props
tree stack
branch Root stack at 1 0.5 0
branch low Root at -1 0 0
branch high Root at 0 1.5 2
branch far stack at 4 0.25 -3
collision low MAIN box 0.5 0.5 0.5
collision high MAIN sphere 0.75
collision far MAIN box 1 0.25 2
collision far other sphere 0.5
)";
    std::vector<std::pair<std::string, model::Forest>> forests;
    std::string error;
    ASSERT_TRUE(model::ParseModelText(kStack, forests, error)) << error;
    // The fixture's forest can be swapped here because no object has been made from it yet.
    m_crates = std::make_unique<LoadedForest>(model::BuildForest(forests.at(0).second));
    ASSERT_NE(m_crates->forest, nullptr);
    ModelRecord("MAIN");
    m_body->SetupAllNoTypeCollisionObjects(Make("stack", KoVector3(10, 0, 5)));

    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
    const EmCollisionObject* o = m_body->GetCollisionObjectFromIndex(0);
    ASSERT_NE(o->m_pBranchAttachmentTransform, nullptr);
    const KoVector3 root = o->m_pBranchAttachmentTransform->GetRowW().AsKoVector3();
    EXPECT_EQ(root, KoVector3(11, 0.5f, 5));
    const auto& group = static_cast<const EmCollAttachedShapeGroup&>(*o->m_pShape);
    ASSERT_EQ(group.GetNumShapes(), 3u);
    const EmAABB& box = group.GetOverallAABB();
    const KoVector3 halves[] = {KoVector3(0.5f, 0.5f, 0.5f), KoVector3(0.75f, 0.75f, 0.75f), KoVector3(1, 0.25f, 2)};
    // World places, with the object at (10, 0, 5). "Root" is at (11, 0.5, 5), so "low" is at (10,
    // 0.5, 5) and "high" at (11, 2, 7); "far" hangs from the tree's root, at (14, 0.25, 2). The
    // entries come in the order of the collision statements.
    const KoVector3 places[] = {KoVector3(10, 0.5f, 5), KoVector3(11, 2, 7), KoVector3(14, 0.25f, 2)};
    for (uint32_t i = 0; i < 3; ++i) {
        const EmCollShape& shape = *group.GetEntry(i).m_pShape;
        const KoVector3 at = shape.m_pWorldTransformOverrideMatrix->GetRowW().AsKoVector3();
        EXPECT_EQ(at, places[i]) << i;
        // Subtracting the position is enough to get into the frame of "Root", since nothing in
        // this tree or its placement is turned or scaled.
        const KoVector3 low = at - halves[i] - root, high = at + halves[i] - root;
        EXPECT_TRUE(low.x >= box.m_Min.x && low.y >= box.m_Min.y && low.z >= box.m_Min.z) << i;
        EXPECT_TRUE(high.x <= box.m_Max.x && high.y <= box.m_Max.y && high.z <= box.m_Max.z) << i;
    }
    // And no more than that, with the other object's sphere: a tree has
    // one box for all its volumes.
    EXPECT_EQ(box.m_Min, KoVector3(-1.5f, -0.75f, -5));
    // Seen from "Root", "far" is at (3, -0.25, -3). Its box gives x up to 3 + 1 = 4 and z down to
    // -3 - 2 = -5, and the other object's sphere gives y down to -0.25 - 0.5 = -0.75. "low" gives
    // x down to -1.5, and "high" gives y up to 1.5 + 0.75 = 2.25 and z up to 2.75.
    EXPECT_EQ(box.m_Max, KoVector3(4, 2.25f, 2.75f));
}

TEST_F(BodyFromModelTest, DetachedShapesFollowNothingYetKeepScaleOne)
{
    ModelRecord("MAIN");
    // Has to be set before the set-up, which decides while making the shapes whether they point at
    // branch matrices.
    m_body->SetFlag(CollidableBody::kCollisionShapesDetachAnimations, true);
    m_body->SetupAllNoTypeCollisionObjects(Make("crate"));
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
    EmCollisionObject* o = m_body->GetCollisionObjectFromIndex(0);
    const auto& group = static_cast<const EmCollAttachedShapeGroup&>(*o->m_pShape);
    for (uint32_t i = 0; i < group.GetNumShapes(); ++i) {
        EXPECT_EQ(group.GetEntry(i).m_pShape->m_pWorldTransformOverrideMatrix, nullptr);
        EXPECT_FALSE(group.GetEntry(i).m_pShape->HasTransformOverride());
    }
    EXPECT_EQ(o->m_pBranchAttachmentTransform, nullptr);
    EXPECT_TRUE(Bones().empty());
    EXPECT_EQ(o->m_mLocalTransform.GetRowX().x, 1.0f);
}

TEST_F(BodyFromModelTest, VolumesOnBranchesOutsideTheTreeAreSkipped)
{
    ModelRecord("MAIN");
    BKTDynamicObject* crate = Make("crate");
    // A volume whose branch the tree does not have (the loader refuses such
    // a file; the set-up must not trust it either).
    const_cast<KoCollisionMesh*>(crate->m_pInstance->m_pTree->m_ppCollisionMeshes.get()[0].get())->m_uBranchIndex = 99;
    // Opened before the set-up runs so that its message is captured.
    TTYCapture tty(tty::kGame);
    m_body->SetupAllNoTypeCollisionObjects(crate);
    EXPECT_NE(tty.Take().find("names branch 99"), std::string::npos);
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
    const auto& group = static_cast<const EmCollAttachedShapeGroup&>(*m_body->GetCollisionObjectFromIndex(0)->m_pShape);
    ASSERT_EQ(group.GetNumShapes(), 1u);
    // The changed volume was the first, the lid's box. The sphere moves up to entry 0, so a
    // skipped volume leaves no gap in the group.
    EXPECT_EQ(group.GetEntry(0).m_pShape->GetType(), eSPHERE_TYPE);
}

TEST_F(BodyFromModelTest, AModelWithoutVolumesGetsOneRaisedBox)
{
    ModelRecord("MAIN");
    BKTDynamicObject* plain = Make("plain", KoVector3(5, 0, 0));
    m_body->SetupAllNoTypeCollisionObjects(plain);
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
    EmCollisionObject* o = m_body->GetCollisionObjectFromIndex(0);
    ASSERT_EQ(o->m_pShape->GetType(), eBOX_TYPE);
    // Half the size of the mesh bounds: (-1..1, 0..1, -2..2) gives 1, 0.5 and 2.
    EXPECT_EQ(static_cast<const EmCollShapeBox*>(o->m_pShape)->m_vHalfExtents, KoVector3(1, 0.5f, 2));
    // From the root to the middle of the bounds, raised by 0.1 m.
    EXPECT_NEAR(o->m_mLocalTransform.GetRowW().x, 0.0f, 1e-5f);
    // The middle of 0..1 is 0.5, plus the raise of 0.1. The object's placement at x = 5 does not
    // show in the local transform, whose x stays 0.
    EXPECT_NEAR(o->m_mLocalTransform.GetRowW().y, 0.6f, 1e-5f);
    EXPECT_EQ(o->m_pBranchAttachmentTransform, World(1)) << "\"Root\" without \"Collide_Node\"";
    EXPECT_EQ(Bones(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(BodyFromModelTest, AModelWithoutMeshesGetsNoBox)
{
    ModelRecord("MAIN");
    TTYCapture tty(tty::kGame);
    m_body->SetupAllNoTypeCollisionObjects(Make("bare"));
    EXPECT_NE(tty.Take().find("no meshes"), std::string::npos);
    // With neither volumes nor meshes there is nothing to size a box from, so the record yields no
    // object at all.
    EXPECT_EQ(m_body->m_uEmCollisionObjectNum, 0u);
}

TEST_F(BodyFromModelTest, TheViewerGivesARecordlessBodyItsModel)
{
    m_body->SetupAllNoTypeCollisionObjects(Make("plain"));
    EXPECT_EQ(m_body->m_uEmCollisionObjectNum, 0u) << "not the viewer";
    EXPECT_EQ(m_setup->m_uEmCollisionObjSetupNum, 0u);

    ViewerServices viewer;
    CollisionGameServices::Set(&viewer);
    // The same object goes in again. The first call left the body and the set-up empty, so only
    // the services differ between the two runs.
    m_body->SetupAllNoTypeCollisionObjects(m_object.get());
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 1u);
    // The viewer's run adds a record to the set-up itself; the object is then made from it by the
    // usual way of a model without volumes.
    const EmCollisionObjSetup* os = m_setup->GetNextEmCollisionObjSetup(nullptr);
    EXPECT_EQ(os->m_uNameHash, Hash("MAIN"));
    EXPECT_EQ(os->m_uPhysObjectType, 0x20u);
    EXPECT_EQ(m_body->GetCollisionObjectFromIndex(0)->m_pShape->GetType(), eBOX_TYPE);
}

TEST_F(BodyFromModelTest, RecordsNamingABranchAreAttachedToIt)
{
    struct Record {
        const char* name;
        uint32_t tree, branch;
        bool attached;
    };
    // A tree hash of 0 fits whatever tree the object has, while a branch hash of 0 names no
    // branch. A record attaches only if the tree fits and the branch exists in it.
    const Record records[] = {
        {"any tree", 0, Hash("lid"), true},
        {"this tree", Hash("crate"), Hash("lid"), true},
        {"another tree", Hash("rocket"), Hash("lid"), false},
        {"no branch", 0, 0, false},
        {"unknown branch", 0, Hash("wing"), false},
    };
    for (const Record& r : records) {
        EmCollisionObjSetup* os = m_setup->AddEmCollisionObjSetup(Hash(r.name));
        os->AddEmCollisionShapeSetup(eSPHERE_TYPE)->m_vExtents = KoVector3(1, 1, 1);
        os->m_uAttachedTo_TreeNameHash = r.tree;
        os->m_uAttachedTo_BranchNameHash = r.branch;
    }
    BKTDynamicObject* crate = Make("crate");
    // Makes the objects from the records; the attachments are resolved afterwards by the separate
    // fix-up call, which needs the object's tree.
    m_body->SetupEmCollisionObjects(m_setup.get());
    ASSERT_EQ(m_body->m_uEmCollisionObjectNum, 5u);
    auto* shapeless = new EmCollisionObject(m_setup->GetNextEmCollisionObjSetup(nullptr));
    // Added at the tail, so indices 0 to 4 still match the records table.
    m_body->m_EmCollisionObjectList.AddTail(shapeless); // skipped, not asked for a type
    m_body->FixupBranchCollisionAttachments(crate);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(m_body->GetCollisionObjectFromIndex(i)->m_pBranchAttachmentTransform,
                  records[i].attached ? World(kLid) : nullptr)
            << records[i].name;
    EXPECT_EQ(shapeless->m_pBranchAttachmentTransform, nullptr);
    // Two records attach to the lid, yet it is listed once. The root is listed too, although no
    // record names it.
    EXPECT_EQ(Bones(), (std::vector<uint32_t>{kCrate, kLid}));
}

TEST_F(BodyFromModelTest, MovingOntoABranchDropsItsScale)
{
    BKTDynamicObject* crate = Make("crate", KoVector3(1, 0, 0));
    EXPECT_EQ(CollidableBody::GetBranchTransformMatrix(crate, Hash("lid")), World(kLid));
    EXPECT_EQ(CollidableBody::GetBranchTransformMatrix(crate, Hash("wing")), nullptr);
    EXPECT_EQ(CollidableBody::GetBranchTransformMatrix(nullptr, Hash("lid")), nullptr);

    // A place no branch has, so that the failed move can be seen to leave the position untouched.
    m_body->m_vPosition = KoVector3(9, 9, 9);
    EXPECT_FALSE(m_body->MoveToBranchTransform(crate, Hash("wing")));
    EXPECT_EQ(m_body->m_vPosition, KoVector3(9, 9, 9));
    EXPECT_FALSE(m_body->GetFlag(CollidableBody::kWasRepositionedThisFrame));

    // The scale and the dirty mark are set wrong on purpose: a successful move must put the scale
    // back to 1 and leave the world transform up to date.
    m_body->m_vScale = KoVector3(3, 3, 3);
    m_body->m_bWorldTransformDirty = true;
    ASSERT_TRUE(m_body->MoveToBranchTransform(crate, Hash("lid")));
    EXPECT_EQ(m_body->m_vPosition, KoVector3(1, 2, 0));
    // The old pose is set along with the new one, so no motion from (9, 9, 9) to the branch
    // remains between them.
    EXPECT_EQ(m_body->m_vOldPosition, m_body->m_vPosition);
    EXPECT_EQ(m_body->m_vScale, KoVector3(1, 1, 1));
    const KoMatrix44& m = m_body->m_mWorldTransform;
    // Had the lid's scale of 2 stayed in the matrix, the squared lengths would be 4.
    for (const KoVector4& row : {m.GetRowX(), m.GetRowY(), m.GetRowZ()})
        EXPECT_NEAR(row.AsKoVector3().GetLengthSquared().v, 1.0f, 1e-5f);
    // The lid's quarter turn about y survives.
    EXPECT_NEAR(m.GetRowX().z, -1.0f, 1e-5f);
    const KoVector4 q = m_body->m_qRotation.GetAsVector4();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // The sign is dropped because q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(m_body->m_qOldRotation.GetAsVector4(), q);
    EXPECT_FALSE(m_body->m_bWorldTransformDirty);
    EXPECT_TRUE(m_body->m_bVisVolumeDirty);
    EXPECT_TRUE(m_body->GetFlag(CollidableBody::kWasRepositionedThisFrame));
}

} // namespace
