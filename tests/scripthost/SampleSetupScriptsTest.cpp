/*
 * Runs the sample disc's set-up scripts and checks the setups they register, then builds a
 * collision body from one of them. LoadSampleSetups writes tables and the script package to a test
 * disc, mounts it and runs the start-up load; the tests then find setups by name hash and compare
 * their fields. The natives must be installed and the resource manager created before loading.
 * Setups are destroyed while the disc still exists, and the resource manager goes last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "SampleSetups.h"
#include "SetupTestTables.h"
#include "TTYCapture.h"
#include "TestDisc.h"
#include "AnimationFixtures.h"
#include "RenderStateFixture.h"
#include "../collision/FakeBody.h"
#include "collision/body/CollidableBody.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "objects/BKTDynamicObject.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/setup/VMSetupManager.h"

namespace {

using SM = SetupManager;

// The set-up package as the build makes it; the disc holds two scripts.
std::vector<uint8_t> SamplePackage()
{
    EXPECT_EQ(SampleSetupScripts().size(), 2u);
    return SampleSetupPackage();
}

// Registers the setups of the sample disc's set-up scripts, with tables
// that only name their files.
void LoadSampleSetups(TestDisc& disc)
{
    // The tables and the package are written before the disc is mounted, and the start-up load
    // reads them from there.
    for (const char* file : kSetupTableFiles)
        disc.Write(std::string("Resource/") + file + ".dat", TableNamingItsFile(file));
    disc.Write("Scripts/SetupObjects.sbn", SamplePackage());
    disc.Mount();
    TTYCapture tty(tty::kScript);
    // A failed ASSERT returns from this helper only. The calling test carries on and meets the
    // missing setups at its own checks.
    ASSERT_TRUE(RunSetupStartupLoad());
    EXPECT_EQ(tty.Take(), ""); // every native found and given the kinds it reads
}

// Lists the file names in the order in which the setup holds them, so the comparisons below check
// the order as well as the names.
std::vector<std::string> Files(const BaseSetup& setup)
{
    std::vector<std::string> files;
    for (const ResourceLoadInfo* r = setup.m_ResourceLoadInfoList.GetFirst(); r != nullptr;
         r = setup.m_ResourceLoadInfoList.GetNext(r))
        files.push_back(r->m_szFilename);
    return files;
}

// The sample disc's set-up scripts, compiled from the script language, give
// the setups the disc has always had.
TEST(SampleSetupScripts, RegisterTheSampleDiscsSetups)
{
    // The scripts call these natives while they load, and a native that is not found would be
    // logged, which LoadSampleSetups treats as a failure.
    InstallSetupManagerNatives();
    GameTime::SetLogicFrameRate(50);
    ResourceManager::Create();
    {
        // The inner scope ends the disc's life before ResourceManager::Destroy runs.
        TestDisc disc;
        LoadSampleSetups(disc);

        for (const char* name : {"blaze", "marla"}) {
            const RacerSetup* racer = SM::FindRacerSetup(Hash(name));
            ASSERT_NE(racer, nullptr) << name;
            EXPECT_STREQ(racer->m_sName, name);
            // Both names follow one pattern: blaze needs "Racers/blaze.vif" and "blaze.axml".
            EXPECT_EQ(Files(*racer), (std::vector<std::string>{std::string("Racers/") + name + ".vif",
                                                               std::string(name) + ".axml"}));
            ASSERT_NE(racer->m_pAnimNodeDictionary, nullptr);
            EXPECT_NE(racer->m_pAnimNodeDictionary->FindByHash(Hash("idle")), nullptr);
        }
        const KoVector3& attach = SM::FindRacerSetup(Hash("blaze"))->m_VehicleParams.avAttachPoints[0];
        EXPECT_EQ(attach.y, 0.8f);
        EXPECT_EQ(attach.z, -1.2f);
        // The attach point set for blaze must not carry over to the next racer; marla's height
        // stays 0.
        EXPECT_EQ(SM::FindRacerSetup(Hash("marla"))->m_VehicleParams.avAttachPoints[0].y, 0.0f);
        const OcclusionShadowParams& shadow = SM::FindRacerSetup(Hash("marla"))->m_OcclusionShadowParams;
        EXPECT_EQ(shadow.vBodyScale.x, 0.6f);
        EXPECT_EQ(shadow.vBodyScale.y, 1.0f);
        EXPECT_EQ(shadow.eWheelPos, kShadowWheelInside);

        const TrackSetup* track = SM::FindTrackSetup(Hash("harbour_easy"));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(Files(*track),
                  (std::vector<std::string>{"Items/lensflare.vif", "Tracks/harbour", "HARBOUR",
                                            "Tracks/harbour_cameras.vif", "Items/effects.vif"}));
        EXPECT_STREQ(track->m_sTrackName, "harbour_easy"); // names its AI target-speed file
        EXPECT_EQ(track->m_uBehaviourScriptNameHash, Hash("harbour_track"));
        // Passing null asks for the first entry of the list, and passing an entry asks for the one
        // after it. The shape lists work the same way.
        const EmCollisionObjSetup* ground = track->GetNextEmCollisionObjSetup(nullptr);
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->m_uNameHash, Hash("ground"));
        EXPECT_TRUE(ground->m_bIsDrivable);
        // Compared for equality, not by mask: the drivable flag has to be added to the track
        // piece's own bit, and no other bit may be set.
        EXPECT_EQ(ground->m_uPhysObjectType, 0x1u | kPhysObjectType_Drivable); // a track piece
        const EmCollisionShapeSetup* mesh = ground->GetNextEmCollisionShapeSetup(nullptr);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->m_eShapeType, eMESH_TYPE);
        EXPECT_STREQ(mesh->m_szMeshName, "track");

        const ItemSetup* rocket = SM::FindItemSetup(Hash("Rocket_Standard"));
        ASSERT_NE(rocket, nullptr);
        EXPECT_EQ(Files(*rocket), (std::vector<std::string>{"Items/rocket.vif", "Scripts/ItemScripts.sbn"}));
        // The behaviour script is found by hash, and here it has the same name as the setup
        // itself.
        EXPECT_EQ(rocket->m_uBehaviourScriptNameHash, Hash("Rocket_Standard"));
        EXPECT_EQ(rocket->m_fMass.v, 40.0f);
        EXPECT_EQ(rocket->m_uModelForestNameHash, Hash("rocket_model"));
        EXPECT_TRUE(rocket->m_bFollowGround);
        EXPECT_EQ(rocket->m_fFollowGroundOffset, 0.5f);
        EXPECT_EQ(rocket->m_fLifespanTime, 6.0f);
        EXPECT_EQ(rocket->m_fMaxSpeedKPH, 300.0f);
        const EmCollisionShapeSetup* sphere = rocket->GetNextEmCollisionObjSetup(nullptr)->GetNextEmCollisionShapeSetup(nullptr);
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->m_eShapeType, eSPHERE_TYPE);
        EXPECT_EQ(sphere->m_vExtents.x, 0.4f);

        const ItemSetup* mine = SM::FindItemSetup(Hash("Mine_Standard"));
        ASSERT_NE(mine, nullptr);
        EXPECT_FALSE(mine->m_bHasRespawnTime);
        EXPECT_EQ(mine->m_fLifespanTime, 10.0f);
        EXPECT_EQ(mine->m_uModelForestNameHash, Hash("mine_model"));
        const EmCollisionObjSetup* body = mine->GetNextEmCollisionObjSetup(nullptr);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->m_uNameHash, Hash("MAIN"));
        // A group shape stands for geometry that is taken from the model later. The second test in
        // this file shows what it becomes for the mine: a single box.
        EXPECT_EQ(body->GetNextEmCollisionShapeSetup(nullptr)->m_eShapeType, eGROUP_TYPE); // from the model

        const GameSetup* race = SM::FindGameSetup(Hash("SingleRace"));
        ASSERT_NE(race, nullptr);
        // The requests are gathered in list order and compared as one vector, so a missing, extra
        // or reordered item fails. Twelve item setups are expected, some of them known here only
        // by hash.
        std::vector<uint32_t> requested;
        for (const SetupLoadRequestInfo* r = race->m_SetupLoadRequestInfoList.GetFirst(); r != nullptr;
             r = race->m_SetupLoadRequestInfoList.GetNext(r)) {
            requested.push_back(r->m_uSetupNameHash);
            EXPECT_EQ(r->m_uClassTypeFlag, kClass_ItemSetup);
        }
        EXPECT_EQ(requested, (std::vector<uint32_t>{Hash("Rocket_Standard"), Hash("Mine_Standard"), Hash("Bullit_Standard"),
                                                    Hash("Rocket_Manual"), Hash("Rocket_Screen_Flip"),
                                                    Hash("Mortar_Standard"), 0x831875D1u, 0x5C647F4Bu, Hash("Shield"),
                                                    0xD3ED6613u, 0x588F818Fu, Hash("ItemBox")}));

        // The item box: a sphere round its model that comes back five
        // seconds after it is taken.
        const ItemSetup* box = SM::FindItemSetup(Hash("ItemBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->m_bHasRespawnTime);
        EXPECT_EQ(box->m_fRespawnTime, 5.0f);
        EXPECT_EQ(box->m_uModelTreeNameHash, Hash("itembox"));
        const EmCollisionShapeSetup* boxSphere = box->GetNextEmCollisionObjSetup(nullptr)->GetNextEmCollisionShapeSetup(nullptr);
        ASSERT_NE(boxSphere, nullptr);
        EXPECT_EQ(boxSphere->m_eShapeType, eSPHERE_TYPE);
        EXPECT_NE(SM::FindItemSetup(Hash("GenericTrackObject")), nullptr);

        // The flag wavers' set-ups, registered by hash, share the gadgets'
        // models.
        for (const uint32_t hash : {0xD3ED6613u, 0x588F818Fu}) {
            const ItemSetup* waver = SM::FindItemSetup(hash);
            ASSERT_NE(waver, nullptr) << std::hex << hash;
            EXPECT_EQ(Files(*waver), std::vector<std::string>{"Items/allgadgets.vif"});
            EXPECT_EQ(waver->m_uModelForestNameHash, Hash("allGadgets.Forest"));
            EXPECT_EQ(waver->m_uModelTreeNameHash, Hash("flagwaver"));
        }
        EXPECT_EQ(SM::FindItemSetup(0x588F818Fu)->m_fMaxSpeedKPH, 60.0f);
        // The setups are released while the disc and the resource manager still exist.
        SM::Destroy();
    }
    ResourceManager::Destroy();
}

// The sample mine's model has no collision volumes: its body is one box
// round the casing and the lamp, raised by 0.1 m.
class SampleMine : public RenderStateTest {};

TEST_F(SampleMine, TheMinesBodyIsOneBoxRoundItsModel)
{
    InstallSetupManagerNatives();
    GameTime::SetLogicFrameRate(50);
    // The collision cache is created and filled in advance, before the body below makes its
    // collision objects.
    EmCollisionCache::CreateCache();
    EmCollisionCache::Preallocate();
    ResourceManager::Create();
    {
        TestDisc disc;
        LoadSampleSetups(disc);
        LoadedForest model(model::BuildForest(ContentModel("mine")));
        ASSERT_NE(model.forest, nullptr);
        std::unique_ptr<BKTDynamicObject> mine(BKTDynamicObject::CreateObject(model.forest, Hash("mine"), "mine"));
        ASSERT_NE(mine, nullptr);
        // Placed at the origin without rotation, so the sizes and offsets checked below are those
        // of the model itself.
        mine->UpdatePosition(KoVector3(0, 0, 0), KoQuaternion(KoVector4(0, 0, 0, 1)), true);
        mine->PrepareForRendering(KoFloatInVec(1.0f), 0);
        auto body = std::make_unique<FakeBody>();
        // The setup has to be in place before the collision objects are made: the resulting object
        // refers back to the setup's "MAIN" entry.
        body->m_pSetupObject = SM::FindItemSetup(Hash("Mine_Standard"));
        ASSERT_NE(body->m_pSetupObject, nullptr);
        body->SetupAllNoTypeCollisionObjects(mine.get());

        ASSERT_EQ(body->m_uEmCollisionObjectNum, 1u);
        const EmCollisionObject* o = body->GetCollisionObjectFromIndex(0);
        EXPECT_EQ(o->m_pSetupObj->m_uNameHash, Hash("MAIN"));
        // The type is asserted first because the cast below is unchecked and is valid only for a
        // box.
        ASSERT_EQ(o->m_pShape->GetType(), eBOX_TYPE);
        // The casing spans x and z -0.3..0.3, y 0..0.1; the lamp sits 0.12 up.
        const KoVector3 half = static_cast<const EmCollShapeBox*>(o->m_pShape)->m_vHalfExtents;
        // The box reaches from y 0 to 0.12, the top of the lamp, so its half height is 0.06 and
        // its centre lies at 0.06. Raised by 0.1, the centre comes to 0.16. In x and z it runs
        // from -0.3 to 0.3, which gives half extents of 0.3 and a centre of 0.
        const KoVector4 at = o->m_mLocalTransform.GetRowW();
        for (const auto& [value, expected] : {std::pair{half.x, 0.3f}, {half.y, 0.06f}, {half.z, 0.3f}, {at.x, 0.0f},
                                              {at.y, 0.16f}, {at.z, 0.0f}})
            EXPECT_NEAR(value, expected, 1e-6f);
        EXPECT_EQ(o->m_pBranchAttachmentTransform, nullptr) << "the mine has no \"Collide_Node\" or \"Root\"";
        // Freed by hand and in this order: the body was built from the mine and refers to its
        // setup, so both go before SM::Destroy. Left to the end of the scope, they would be
        // destroyed after the setups.
        body.reset();
        mine.reset();
        SM::Destroy();
    }
    ResourceManager::Destroy();
}

} // namespace
