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

} // namespace
