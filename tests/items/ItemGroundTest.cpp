#include "ItemFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "../collision/CollisionMeshFixture.h"
#include "../collision/FakeBody.h"
#include "collision/shapes/EmCollShapeBox.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "collision/shapes/EmCollShapeMesh.h"
#include "collision/world/EmCollisionWorld.h"
#include "race/RaceMission.h"

namespace {

constexpr float kOffset = 0.5f; // the mover's follow height

// A mission where weapons do not glance off walls.
class NoReboundMission : public RaceMission {
public:
    bool bReboundBullets() const override { return false; }
};

// A little course in a collision world: a floor of road 9 m square (the
// strip x >= 7 is grass, not drivable) and, across it at z = 6 facing the
// start, three 4 m high walls: a plain wall (x 0..2), water (x 3..5) and a
// reset strip (x 6..8). The mover follows the ground 0.5 m up, its script
// keeps the last state it was told.
class ItemGround : public ItemFixture {
protected:
    ItemGround()
    {
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        ResetSurfaceTypes();
        std::string text = "road { } grass { g_drivable 0 } wall { g_drivable 0 } water { g_drivable 0 } "
                           "reset { g_drivable 0 g_reset true }";
        text.push_back('\0');
        m_surfaceText.assign(text.begin(), text.end());
        ParseSurfaceDefinitionText(m_surfaceText.data());
        LookupSurface(Hash("water"))->bWater = true; // no surface file makes water

        m_file = std::make_unique<LinkedMeshFile>(std::vector<ViffPayload>{Course()});
        m_setup = std::make_unique<EmCollisionObjSetup>(1);
        m_setup->m_uPhysObjectType = 0x1;
        m_ground = new FakeBody(kTypeCircuit);
        m_ground->SetFlag(CollidableBody::kAutoMove, false);
        m_ground->Attach(new EmCollShapeMesh(LinkedMeshFile::Find("course.CollisionData")), m_setup.get(), &m_world);
        m_ground->SetIsActive(true);
        g_pCollisionWorld = &m_world;

        ItemSetup* setup = SetupManager::RegisterItemSetup("Mover", nullptr);
        setup->m_uBehaviourScriptNameHash = Hash("Watcher");
        setup->m_fFollowGroundOffset = kOffset;
        setup->m_bFollowGround = true;
    }
    ~ItemGround() override
    {
        // The items' rays leave the world before it goes.
        ItemManager::Cleanup(false);
        delete m_ground;
        g_pCollisionWorld = nullptr;
        RaceHandler::SetRaceMission(nullptr);
        ResetSurfaceTypes();
    }

    // An active mover that went from `from` to `to` in the last step, at
    // 10 m/s that way.
    Item* Moved(const KoVector3& from, const KoVector3& to)
    {
        Item* item = Make("Mover");
        item->Activate(false, false);
        item->m_vOldPosition = from;
        item->m_vPosition = to;
        item->m_vLinearVelocity = (to - from).GetNormalised() * 10.0f;
        item->m_fSpeed = KoFloatInVec(10.0f * kStep);
        return item;
    }
    // A mover resting at `at`: no travel, only the look down.
    Item* At(const KoVector3& at)
    {
        Item* item = Make("Mover");
        item->Activate(false, false);
        item->m_vOldPosition = at;
        item->m_vPosition = at;
        return item;
    }
    static uint32_t LastState() { return static_cast<uint32_t>(Global("lastState")); }

    EmCollisionWorld m_world;
    std::unique_ptr<EmCollisionObjSetup> m_setup; // the ground's
    FakeBody* m_ground = nullptr;

private:
    static ViffPayload Course()
    {
        CollisionMeshSource m;
        m.name = "course.CollisionData";
        const auto quad = [&m](std::array<float, 3> p, std::array<float, 3> a, std::array<float, 3> b,
                               const char* surface) {
            // Faces along a x b.
            const uint32_t i = static_cast<uint32_t>(m.vertices.size());
            m.vertices.push_back(p);
            m.vertices.push_back({p[0] + a[0], p[1] + a[1], p[2] + a[2]});
            m.vertices.push_back({p[0] + b[0], p[1] + b[1], p[2] + b[2]});
            m.vertices.push_back({p[0] + a[0] + b[0], p[1] + a[1] + b[1], p[2] + a[2] + b[2]});
            m.triangles.push_back({{i, i + 1, i + 2}, surface, 0x0001});
            m.triangles.push_back({{i + 2, i + 1, i + 3}, surface, 0x0001});
        };
        for (int z = 0; z < 9; ++z)
            for (int x = 0; x < 9; ++x)
                quad({float(x), 0, float(z)}, {0, 0, 1}, {1, 0, 0}, x >= 7 ? "grass" : "road");
        quad({0, 0, 6}, {0, 4, 0}, {2, 0, 0}, "wall");
        quad({3, 0, 6}, {0, 4, 0}, {2, 0, 0}, "water");
        quad({6, 0, 6}, {0, 4, 0}, {2, 0, 0}, "reset");
        ViffPayload payload;
        std::string error;
        EXPECT_TRUE(BuildCollisionMeshPayload(m, {}, &payload, &error)) << error;
        return payload;
    }

    std::vector<char> m_surfaceText;
    std::unique_ptr<LinkedMeshFile> m_file;
};

// What the travel ray meets decides the step: road takes the item onto it,
// a plain wall turns it back while the mission lets weapons glance off
// walls, and anything else undrivable ends it in the collided state (water
// and reset surfaces whatever the mission says).
TEST_F(ItemGround, TheTravelRayLandsOnRoadReboundsOffWallsAndOtherwiseCollides)
{
    struct Case {
        const char* what;
        KoVector3 from, to;
        bool rebounding;  // the mission's rule
        bool destroy;     // the caller's bDestroyOnUndrivable
        bool collided;
    };
    const Case cases[] = {
        {"road", {1.5f, 1.0f, 1.5f}, {1.5f, -1.0f, 1.5f}, true, true, false},
        {"wall", {1.0f, 1.0f, 5.0f}, {1.0f, 1.0f, 7.0f}, true, false, false},
        {"wall, no rebounds", {1.0f, 1.0f, 5.0f}, {1.0f, 1.0f, 7.0f}, false, false, true},
        {"wall, destroyed", {1.0f, 1.0f, 5.0f}, {1.0f, 1.0f, 7.0f}, true, true, true},
        {"water", {4.0f, 1.0f, 5.0f}, {4.0f, 1.0f, 7.0f}, true, false, true},
        {"reset", {7.0f, 1.0f, 5.0f}, {7.0f, 1.0f, 7.0f}, true, false, true},
    };
    NoReboundMission strict;
    for (const Case& c : cases) {
        RaceHandler::SetRaceMission(c.rebounding ? nullptr : &strict);
        Item* item = Moved(c.from, c.to);
        item->m_vGroundContactNormal = KoVector3(0.0f, 1.0f, 0.0f);
        EXPECT_TRUE(item->ForceToGround(false, true, c.destroy, false)) << c.what;
        EXPECT_EQ(LastState() == Item::kState_Collided, c.collided) << c.what;
        EXPECT_EQ(item->m_fHomingDistanceToCheck, 5.0f) << c.what;
        if (std::string(c.what) == "road") {
            EXPECT_NEAR(item->m_vPosition.y, kOffset, 1e-4f);
            EXPECT_NEAR(item->m_vGroundContactNormal.y, 1.0f, 1e-4f);
        } else if (std::string(c.what) == "wall") {
            // Back off the wall, half a metre out, heading the way it came.
            EXPECT_NEAR(item->m_vPosition.z, 6.0f - kOffset, 1e-4f);
            EXPECT_LT(item->m_vLinearVelocity.z, 0.0f);
            EXPECT_NEAR(item->m_vGroundContactNormal.y, 1.0f, 1e-4f); // the wall's normal is not kept
        } else {
            EXPECT_EQ(item->m_vPosition.z, c.to.z) << c.what; // left for its script
        }
        item->Deactivate(false);
    }
}

// A body's face (a hit without a triangle) is ground when it is turned up
// and a wall when it is steeper: a mover coming down onto a block lands on
// it, one running into its side is turned back or ends as at a wall.
TEST_F(ItemGround, ABodysTopIsGroundAndItsSideAWall)
{
    EmCollisionObjSetup blockSetup(1);
    blockSetup.m_uPhysObjectType = 0x800;
    blockSetup.m_uPhysCollideTypesFlag = 0x800;
    FakeBody block(kTypeItem);
    block.SetFlag(CollidableBody::kAutoMove, false);
    block.SetPosition(KoVector3(4.5f, 1.0f, 2.5f)); // on the road, 2 m on a side
    block.Attach(new EmCollShapeBox(KoVector3(1.0f, 1.0f, 1.0f)), &blockSetup, &m_world);
    block.SetIsActive(true);
    struct Case {
        const char* what;
        KoVector3 from, to;
        bool rebounding;
        bool collided;
    };
    const Case cases[] = {
        {"onto its top", {4.5f, 3.0f, 2.5f}, {4.5f, 1.5f, 2.5f}, false, false},
        {"into its side, rebounding", {4.5f, 1.0f, 0.5f}, {4.5f, 1.0f, 2.5f}, true, false},
        {"into its side", {4.5f, 1.0f, 0.5f}, {4.5f, 1.0f, 2.5f}, false, true},
    };
    NoReboundMission strict;
    for (const Case& c : cases) {
        RaceHandler::SetRaceMission(c.rebounding ? nullptr : &strict);
        Item* item = Moved(c.from, c.to);
        item->m_vGroundContactNormal = KoVector3(0.0f, 1.0f, 0.0f);
        EXPECT_TRUE(item->ForceToGround(false, true, false, false)) << c.what;
        EXPECT_EQ(LastState() == Item::kState_Collided, c.collided) << c.what;
        if (std::string(c.what) == "onto its top") {
            EXPECT_NEAR(item->m_vPosition.y, 2.0f + kOffset, 1e-3f);
            EXPECT_NEAR(item->m_vGroundContactNormal.y, 1.0f, 1e-3f);
        } else if (c.rebounding) {
            EXPECT_NEAR(item->m_vPosition.z, 1.5f - kOffset, 1e-3f);
            EXPECT_LT(item->m_vLinearVelocity.z, 0.0f);
        } else {
            EXPECT_LT(item->m_vPosition.y, 2.0f) << "not up its side";
        }
        item->Deactivate(false);
    }
}

// A step of 0.2 m or less casts no travel ray: a mover creeping through
// the wall is only looked under; a longer step meets the wall.
TEST_F(ItemGround, ShortStepsCastNoTravelRay)
{
    Item* creeping = Moved({1.0f, kOffset, 5.9f}, {1.0f, kOffset, 6.1f});
    EXPECT_TRUE(creeping->ForceToGround(false, false, true, false));
    EXPECT_NE(LastState(), Item::kState_Collided);
    EXPECT_FLOAT_EQ(creeping->m_vPosition.z, 6.1f);
    EXPECT_EQ(creeping->m_fHomingDistanceToCheck, 20.0f);

    Item* striding = Moved({1.0f, kOffset, 5.85f}, {1.0f, kOffset, 6.1f});
    EXPECT_TRUE(striding->ForceToGround(false, false, true, false));
    EXPECT_EQ(LastState(), Item::kState_Collided);
}

// How far the look down reaches: from the item's extents and follow height
// above it to 5 m below the follow height; the network offset starts it
// 2.5 m higher and makes it as much longer, the extra-long ray reaches 10 m
// further from the same start. Undrivable ground is no ground.
TEST_F(ItemGround, TheDownRayReachesAsItsOptionsSay)
{
    struct Case {
        float x, y;
        bool net, extraLong;
        bool found;
    };
    // Extents 1 and the follow height 0.5: the plain ray spans y + 1.5 down
    // to y - 5.5.
    const Case cases[] = {
        {1.5f, -2.0f, false, false, false}, // starts under the floor
        {1.5f, -2.0f, true, false, true},   // starts 2.5 higher
        {1.5f, 5.4f, false, false, true},
        {1.5f, 5.4f, true, false, true},    // and reaches as far
        {1.5f, 5.7f, false, false, false},
        {1.5f, 5.7f, true, false, false},
        {1.5f, 15.3f, false, true, true},   // 10 m further
        {1.5f, -2.0f, false, true, false},  // from the same start
        {7.5f, 1.0f, false, false, false},  // grass
    };
    for (const Case& c : cases) {
        Item* item = At({c.x, c.y, 1.5f});
        item->Set(Item::kUseExtraLongGroundCheckRay, c.extraLong);
        EXPECT_EQ(item->ForceToGround(false, false, false, c.net), c.found)
            << c.x << " " << c.y << " net " << c.net << " long " << c.extraLong;
        item->Deactivate(false);
    }
}

// An item at rest looks down from the same place every step, and its ray
// may take its last result again rather than walk the ground anew: only
// while nothing near the ray can have changed. Each case looks twice from
// the same place, changes one thing, and looks a third time.
TEST_F(ItemGround, AnItemAtRestSeesWhatChangesUnderIt)
{
    const KoVector3 onRoad(1.5f, kOffset, 1.5f);
    const KoVector3 offTheCourse(12.0f, kOffset, 1.5f); // its ray meets nothing at all
    EmCollisionObjSetup ballSetup(2);
    ballSetup.m_uPhysObjectType = 0x1;
    EmCollShapeSphere tiny(0.1f);
    struct Case {
        const char* what;
        KoVector3 at;
        bool foundBefore, found;
        float y; // after the third look
    };
    const Case cases[] = {
        {"nothing", onRoad, true, true, kOffset},
        {"nothing, off the course", offTheCourse, false, false, kOffset},
        {"moved over the grass", onRoad, true, false, kOffset},
        {"a ball put under it", onRoad, true, true, 0.5f + kOffset},
        {"a ball put under it, off the course", offTheCourse, false, true, 0.5f + kOffset},
        // Back in the world its ray's box is empty until its next cast moves it.
        {"a ball put under it, then its ray out of the world", offTheCourse, false, true, 0.5f + kOffset},
        {"the ground's shape swapped", onRoad, true, false, kOffset},
        {"the ground's type out of the ray's", onRoad, true, false, kOffset},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        Item* item = At(c.at);
        KoVector3 from = c.at;
        const auto look = [&] {
            item->m_vOldPosition = from;
            item->m_vPosition = from;
            return item->ForceToGround(false, false, false, false);
        };
        ASSERT_EQ(look(), c.foundBefore) << what;
        ASSERT_EQ(look(), c.foundBefore) << what;
        std::unique_ptr<FakeBody> ball;
        if (what.starts_with("a ball")) {
            ball = std::make_unique<FakeBody>();
            ball->SetPosition(KoVector3(c.at.x, 0.25f, c.at.z)); // its top at 0.5
            ball->Attach(new EmCollShapeSphere(0.25f), &ballSetup, &m_world);
            ball->SetIsActive(true);
        }
        if (what.ends_with("out of the world"))
            item->m_itemRay.RemoveFromSweepAndPrune(); // as when the item restarts
        if (what == "moved over the grass")
            from = KoVector3(7.5f, kOffset, 1.5f);
        else if (what == "the ground's shape swapped")
            m_ground->GetCollisionObjectFromIndex(0)->m_pShapeOverride = &tiny; // at the origin, far from the ray
        else if (what == "the ground's type out of the ray's")
            m_setup->m_uPhysObjectType = 0x2;
        EXPECT_EQ(look(), c.found) << what;
        EXPECT_NEAR(item->m_vPosition.y, c.y, 1e-4f) << what;
        m_ground->GetCollisionObjectFromIndex(0)->m_pShapeOverride = nullptr;
        m_setup->m_uPhysObjectType = 0x1;
        item->Deactivate(false);
    }
}

// A movement that asks for the ground gets it after the physics step, on
// the item's ground-check phase only, and the flag is spent either way. A
// moving item then faces its velocity, levelled on the ground; one with no
// velocity faces the world's forward.
TEST_F(ItemGround, ThePhysicsCompletionPutsAFlaggedItemOnTheGround)
{
    struct Case {
        int32_t phase, interval; // the manager's master timer stands at 0
        bool moving;
        bool dropped;
    };
    const Case cases[] = {
        {0, 0, true, true},    // every step
        {0, 4, true, true},    // on its phase
        {-4, 4, false, true},  // a whole interval past it
        {-2, 4, true, false},  // between phases
        {1, 4, true, false},   // its phase not yet reached
    };
    for (const Case& c : cases) {
        Item* item = At({1.5f, 0.2f, 1.5f}); // sunk below its follow height
        item->m_qRotation = Item::LevelledRotation(KoVector3(-1.0f, 0.0f, -1.0f), KoVector3(0.0f, 1.0f, 0.0f));
        item->m_iForceToGroundDelayStart = c.phase;
        item->m_iForceToGroundDelayWait = c.interval;
        if (c.moving)
            item->m_vLinearVelocity = KoVector3(10.0f, 0.0f, 0.0f);
        item->Set(Item::kPutOnGroundThisFrame, true);
        item->DoPhysicsCompleteUpdate(1, nullptr);
        const std::string what = std::to_string(c.phase) + "/" + std::to_string(c.interval);
        EXPECT_FALSE(item->Get(Item::kPutOnGroundThisFrame)) << what;
        EXPECT_NEAR(item->m_vPosition.y, c.dropped ? kOffset : 0.2f, 1e-4f) << what;
        const KoVector3 forward = item->m_qRotation.GetAsMatrix33().GetRowZ();
        const KoVector3 expected = !c.dropped ? KoVector3(-0.70710678f, 0.0f, -0.70710678f)
                                   : c.moving ? KoVector3(1.0f, 0.0f, 0.0f)
                                              : KoVector3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(forward.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(forward.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(forward.z, expected.z, 1e-4f) << what;
        item->Deactivate(false);
    }
}

// A mortar shell is only kept from passing through what its last step
// crossed, glancing off it, whether or not its movement asked for the
// ground.
TEST_F(ItemGround, AMortarShellIsKeptAboveTheGroundItCrossed)
{
    SetupManager::RegisterItemSetup("Mortar_Standard", nullptr)->m_fFollowGroundOffset = kOffset;
    for (const bool flagged : {false, true}) {
        Item* shell = Make("Mortar_Standard");
        shell->Activate(false, false);
        shell->m_vOldPosition = KoVector3(1.5f, 1.0f, 1.5f);
        shell->m_vPosition = KoVector3(1.6f, -1.0f, 1.5f);
        shell->m_vLinearVelocity = KoVector3(5.0f, -100.0f, 0.0f);
        shell->m_fSpeed = KoFloatInVec(2.0f);
        shell->m_iForceToGroundDelayWait = 4;
        shell->m_iForceToGroundDelayStart = 1; // off its ground-check phase: no matter
        shell->Set(Item::kPutOnGroundThisFrame, flagged);
        shell->DoPhysicsCompleteUpdate(1, nullptr);
        EXPECT_FALSE(shell->Get(Item::kPutOnGroundThisFrame)) << flagged;
        EXPECT_NEAR(shell->m_vPosition.y, kOffset, 1e-4f) << flagged;
        EXPECT_GT(shell->m_vLinearVelocity.y, 0.0f) << flagged << ": it glances up off the ground";
        shell->Deactivate(false);
    }
}

} // namespace
