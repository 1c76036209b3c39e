#include "ItemFixture.h"

#include <cmath>

namespace {

// A set-up moved by `kind`, and one of its items launched at the origin
// moving 10 m/s along +z.
class ItemMovement : public ItemFixture {
protected:
    Item* Launch(uint32_t kind)
    {
        ItemSetup* setup = SetupManager::FindItemSetup(Hash("Mover"));
        if (setup == nullptr)
            setup = SetupManager::RegisterItemSetup("Mover", nullptr);
        setup->m_uMovementTypeHash = kind;
        setup->m_fAcceleration = 50.0f;
        Item* item = Make("Mover");
        item->SetPosition(KoVector3(0.0f, 0.0f, 0.0f));
        item->m_vOldPosition = item->m_vPosition;
        item->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 10.0f);
        return item;
    }
    GameTimeScope m_time; // 50 logic steps a second: kStep
};

// The kinds that move a thing in a straight line move it by its velocity
// for one step; an unknown kind, "none" and the credit leave it where it is.
TEST_F(ItemMovement, EachKindMovesByItsOwnRule)
{
    struct Case {
        uint32_t kind;
        float movedZ;
    };
    const Case cases[] = {
        {Item::kMove_StraightLine, 10.0f * kStep},
        {Item::kMove_None, 0.0f},
        {0x12345678, 0.0f}, // not a kind
        {Item::kMove_Credit, 0.0f},
        {Item::kMove_PhysicsOnly, 0.0f},
    };
    for (const Case& c : cases) {
        Item* item = Launch(c.kind);
        item->UpdateMovement(0);
        EXPECT_NEAR(item->m_vPosition.z, c.movedZ, 1e-5f) << std::hex << c.kind;
        EXPECT_EQ(item->m_vPosition.x, 0.0f) << std::hex << c.kind;
        EXPECT_EQ(item->m_vLinearVelocity.z, 10.0f) << std::hex << c.kind;
    }
}

// An explicit kind overrides the set-up's; the straight kind ramps the
// speed by the set-up's acceleration up to the limit and faces the way it
// goes.
TEST_F(ItemMovement, StraightRampsItsSpeedToTheLimitAndFacesItsTravel)
{
    Item* item = Launch(Item::kMove_None);
    item->m_vLinearVelocity = KoVector3(10.0f, 0.0f, 0.0f);
    item->m_fSpeed = KoFloatInVec(0.0f);
    item->m_fMaxSpeed = KoFloatInVec(1.5f);
    item->UpdateMovement(Item::kMove_Straight);
    EXPECT_FLOAT_EQ(item->m_fSpeed.v, 50.0f * kStep); // 1 m a step after one step
    EXPECT_NEAR(item->m_vLinearVelocity.x, 1.0f / kStep, 1e-3f); // speeds are distances a step
    EXPECT_NEAR(item->m_vPosition.x, 1.0f, 1e-5f);
    item->UpdateMovement(Item::kMove_Straight);
    EXPECT_FLOAT_EQ(item->m_fSpeed.v, 1.5f); // not above the limit
    // Facing +x: the item's forward (Z) row points along x.
    const KoVector3 forward = item->m_qRotation.GetAsMatrix33().GetRowZ();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(item->m_qRotation.GetAsMatrix33().GetRowY().y, 1.0f, 1e-4f);
}

// Steering along a racing line needs one: without it (or without a
// tracker) the velocity stays and the caller's ground following is kept.
TEST_F(ItemMovement, WithoutARacingLineTheHomingStepChangesNothing)
{
    Item* item = Launch(Item::kMove_TrackFollow);
    const ItemSetup* setup = item->GetItemSetup();
    for (bool follow : {true, false}) {
        EXPECT_EQ(item->UpdateHomingMissileFollowRacingLine(nullptr, setup, 0.5f, follow), follow);
        EXPECT_EQ(item->m_vLinearVelocity.z, 10.0f);
        EXPECT_EQ(item->m_vPosition.z, 0.0f);
    }
}

// Without a set-up the ground checks report nothing and move nothing.
TEST_F(ItemMovement, GroundChecksNeedASetup)
{
    Item item;
    item.m_vPosition = KoVector3(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(item.ForceToGround(true, true, false, false));
    EXPECT_FALSE(item.KeepAboveGround(true));
    EXPECT_FALSE(item.StickToTrack());
    EXPECT_EQ(item.m_vPosition.y, 2.0f);
}

// A wanderer without a variant keeps its target point however often it
// picks again, and turns toward it before it moves; the variants pick
// points round where it stands, within 90 % to all of the distance
// multiplier.
TEST_F(ItemMovement, WanderersPickPointsByTheirVariantAndTurnTowardThem)
{
    Item* item = Launch(Item::kMove_EnemyWander);
    const KoVector3 target(10.0f, 0.0f, 0.0f);
    item->m_vTargetPos = target;
    item->PickNewWanderTarget(false);
    EXPECT_EQ(item->m_vTargetPos, target);
    item->UpdateMovement(0);
    const KoVector3 forward = item->m_qRotation.GetAsMatrix33().GetRowZ();
    EXPECT_GT(forward.x, 0.0f); // turning toward +x
    EXPECT_EQ(item->m_vPosition, KoVector3(0.0f, 0.0f, 0.0f)); // not yet facing it: no step

    for (uint32_t variant : {1u, 2u, 3u}) {
        item->m_uFlagsB = (item->m_uFlagsB & ~Item::kEnemyMovementTypeMask) | (variant << 25);
        item->m_fMoveDistanceMultiplier = 4.0f;
        for (bool first : {true, false, false}) {
            item->PickNewWanderTarget(first);
            const float distance = item->m_vTargetPos.GetLength().v;
            EXPECT_GE(distance, 0.9f * 4.0f - 1e-4f) << variant;
            EXPECT_LE(distance, 4.0f + 1e-4f) << variant;
            EXPECT_GE(item->m_iCurrentTargetPoint, 0) << variant;
            EXPECT_LT(item->m_iCurrentTargetPoint, variant == 1u ? 2 : 4) << variant;
        }
    }
}

// A turn lasts whole turn animations: its angle over the angle one
// animation covers, rounded, at least one; an animation that covers no
// angle is one loop, not an endless turn.
TEST_F(ItemMovement, ATurnLastsWholeAnimationsAndAtLeastOne)
{
    struct Case {
        float anglePerLoop; // radians
        KoVector3 target;   // the item faces +z
        float seconds;      // at 0.5 s a loop
    };
    const float quarter = 1.5707963f;
    const Case cases[] = {
        {quarter / 2.0f, {10.0f, 0.0f, 0.0f}, 1.0f}, // a right angle: two loops
        {quarter, {10.0f, 0.0f, 0.0f}, 0.5f},
        {quarter, {0.0f, 0.0f, 10.0f}, 0.5f},        // straight ahead: still one
        {0.0f, {10.0f, 0.0f, 0.0f}, 0.5f},
    };
    for (const Case& c : cases) {
        Item* item = Launch(Item::kMove_EnemyWander);
        item->m_fTurnAnimAngleOfTurn = c.anglePerLoop;
        item->m_fTurnAnimLengthSecs = 0.5f;
        item->m_vTargetPos = c.target;
        item->PickNewWanderTarget(false); // no variant: the target stays
        EXPECT_FLOAT_EQ(item->m_fTurnTimer.v, c.seconds) << c.anglePerLoop;
        EXPECT_FLOAT_EQ(item->m_fTurnStartTimer.v, c.seconds) << c.anglePerLoop;
    }
}

// An assist ball that had ground keeps going 32 steps without it and goes
// on the 33rd.
TEST_F(ItemMovement, AnAssistBallWithoutGroundGoesOnTheThirtyThirdStep)
{
    Item* ball = Launch(Item::kMove_OrbitopAssist);
    ball->Activate(false, false);
    ball->m_fTurnTimer = KoFloatInVec(32.0f); // as its last grounded step left it
    for (int step = 1; step <= 32; ++step) {
        ball->UpdateMovement(0);
        ASSERT_TRUE(ball->GetFlag(CollidableBody::kActive)) << step;
    }
    ball->UpdateMovement(0);
    EXPECT_FALSE(ball->GetFlag(CollidableBody::kActive));
}

// The named kinds are the name hashes scripts and set-ups use.
TEST_F(ItemMovement, TheNamedKindsAreTheHashesOfTheirNames)
{
    struct Case {
        const char* name;
        uint32_t kind;
    };
    const Case cases[] = {
        {"ItemMove_None", Item::kMove_None},
        {"ItemMove_Enemy_Wander", Item::kMove_EnemyWander},
        {"ItemMove_Straight", Item::kMove_Straight},
        {"ItemMove_StraightLine", Item::kMove_StraightLine},
        {"ItemMove_TrackFollow", Item::kMove_TrackFollow},
        {"ItemMove_HomingRacer", Item::kMove_HomingRacer},
        {"ItemMove_Tornado", Item::kMove_Tornado},
        {"ItemMove_RocketExplosion", Item::kMove_RocketExplosion},
        {"ItemMove_Credit", Item::kMove_Credit},
        {"LauncherState_Fire", Item::kLauncherState_Fire},
        {"Rocket_Screen_Flip", 0xD86D4D61},
        {"ItemState_Main", Item::kState_Main},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hash(c.name), c.kind) << c.name;
}

} // namespace
