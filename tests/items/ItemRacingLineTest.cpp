#include <algorithm>
#include <cmath>
#include <string>

#include "ItemHarbour.h"
#include "TTYCapture.h"
#include "collision/shapes/EmCollShapeInfinte.h"
#include "items/Item.h"
#include "items/gadgets/LeadingRacer.h"
#include "resources/setup/ItemSetup.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

// Rockets with their racing-line tracker on the harbour, placed on the road
// and moved by hand.
class ItemRacingLine : public ItemHarbour {
protected:
    static constexpr float kUp = 0.5f; // metres over the road

    void SetUp() override
    {
        ItemHarbour::SetUp();
        // The racers' places on the road, and so their race order.
        for (uint32_t r = 0; r < kRacers; ++r)
            manager->GetRacer(r)->GetRacingLineTracker()->UpdatePosition(manager->GetRacer(r)->m_vPosition);
        RaceHandler::UpdateRacerInfos();
    }

    // A rocket of racer `owner` on its tracker, `ahead` metres down the
    // road from that racer (negative: back), heading down the road at
    // `step` metres a logic step.
    Item* RocketOnRoad(uint32_t owner, float ahead, float step)
    {
        Racer& racer = *manager->GetRacer(owner);
        const KoMatrix44 at = racer.GetWorldTransform();
        Item* rocket = ItemManager::LaunchNewDynamicItem(Hash("Rocket_Standard"), &at, &racer, step);
        EXPECT_NE(rocket, nullptr);
        EXPECT_NE(rocket->m_pNavTracker, nullptr);
        NavRacingLineTracker& tracker = *racer.GetRacingLineTracker();
        NavRacingLineLocation there;
        const KoVector3 point = tracker.GetPointDownRacingLine(ahead, &there, nullptr, nullptr, false);
        KoVector3 up(0.0f, 1.0f, 0.0f);
        there.GetTrackUp(&up);
        KoVector3 dir(0.0f, 0.0f, 1.0f);
        there.GetTrackDir(&dir);
        rocket->SetPosition(point + up * kUp);
        rocket->m_vOldPosition = rocket->m_vPosition;
        rocket->m_pNavTracker->UpdatePosition(rocket->m_vPosition);
        rocket->m_vLinearVelocity = dir * (step / GameTime::ms_fLogicTime.v);
        rocket->m_fSpeed = KoFloatInVec(step);
        rocket->m_fMaxSpeed = KoFloatInVec(step);
        rocket->m_vGroundContactNormal = up;
        return rocket;
    }
    static KoVector3 StepOf(const Item& item) { return item.m_vLinearVelocity * GameTime::ms_fLogicTime.v; }

    RocketProfile m_profile; // rockets carry a racing-line tracker
};

// The launcher's aim walks 0, +3, -3, 0, +3 segments from the tracker's:
// ahead of where it stands, then behind, then back.
TEST_F(ItemRacingLine, TheLauncherAimCyclesAheadAndBehind)
{
    Item* turret = RocketOnRoad(0, 40.0f, 0.0f);
    KoVector3 dir;
    ASSERT_NE(turret->m_pNavTracker->GetBestValidLocation(), nullptr);
    turret->m_pNavTracker->GetBestValidLocation()->GetTrackDir(&dir);
    turret->PickNewLauncherTarget(true, false);
    EXPECT_EQ(turret->m_iCurrentTargetPoint, 0);
    const KoVector3 home = turret->m_vTargetPos;
    const int expected[] = {1, -1, 0, 1};
    const float side[] = {1.0f, -1.0f, 0.0f, 1.0f}; // along the road from the first aim
    for (int i = 0; i < 4; ++i) {
        turret->PickNewLauncherTarget(false, false);
        EXPECT_EQ(turret->m_iCurrentTargetPoint, expected[i]) << i;
        const float along = (turret->m_vTargetPos - home).DotProduct(dir).v;
        if (side[i] == 0.0f)
            EXPECT_NEAR(along, 0.0f, 1e-3f) << i;
        else
            EXPECT_GT(along * side[i], 5.0f) << i;
    }
}

// The network-safe homing weapon finds the racer ahead and asks for it by
// event; its target changes only when the event comes back, and while its
// new-target delay runs it asks for nothing and keeps none.
TEST_F(ItemRacingLine, NetworkHomingAsksForItsTargetByEvent)
{
    ItemSetup* setup = SetupManager::FindItemSetup(Hash("Rocket_Standard"));
    setup->m_uMovementTypeHash = Item::kMove_HomingRacer;
    uint32_t last = 0; // the racer at the back of the grid
    for (uint32_t r = 1; r < kRacers; ++r)
        if (manager->GetRacer(r)->GetRacingLineTracker()->GetTrackDist() <
            manager->GetRacer(last)->GetRacingLineTracker()->GetTrackDist())
            last = r;
    Item* rocket = RocketOnRoad(last, 0.0f, 0.5f);
    rocket->SetCollidableUniqueID(static_cast<uint16_t>(rocket->m_uUniqueID), static_cast<uint16_t>(last));

    rocket->SetNewTargetDelay(1.0f);
    {
        TTYCapture tty(0x4000);
        rocket->UpdateMovement(0);
        const std::string said = tty.Take();
        EXPECT_NE(said.find("changing target racer to racer"), std::string::npos) << said;
        EXPECT_EQ(said.find("Sending"), std::string::npos) << said;
    }
    EXPECT_EQ(rocket->m_uChangeTargetCount, 0u);
    EXPECT_EQ(rocket->m_pTargetRacer, nullptr);

    rocket->SetNewTargetDelay(0.0f);
    {
        TTYCapture tty(0x4000);
        rocket->UpdateMovement(0);
        const std::string said = tty.Take();
        EXPECT_NE(said.find("Sending item change target racer"), std::string::npos) << said;
    }
    EXPECT_EQ(rocket->m_uChangeTargetCount, 1u);
    // Offline the event comes back at once: the target is the one it names.
    ASSERT_NE(rocket->m_pTargetRacer, nullptr);
    EXPECT_NE(rocket->m_pTargetRacer, manager->GetRacer(last));
}

// The special move's corkscrew rocket flies straight on at launch and
// heads wholly for its corkscrew point from a second on, at its speed.
TEST_F(ItemRacingLine, TheCorkscrewOpensOverTheFirstSecond)
{
    ItemSetup* corkscrew = SetupManager::RegisterItemSetup("#63a9d61e", nullptr);
    corkscrew->m_bHasLifespanTime = true;
    corkscrew->m_fLifespanTime = 4.0f;
    Item* rocket = RocketOnRoad(0, 30.0f, 0.5f);
    rocket->m_fTimeScale = 3.0f;
    rocket->m_fOffsetRadius = 4.0f;
    rocket->m_fFollowGroundOffset = KoFloatInVec(1.0f);
    const KoVector3 start = rocket->m_vLinearVelocity;
    Viff::NavData::NavRacingLine* line = rocket->m_pNavTracker->GetBestValidRacingLine();
    ASSERT_NE(line, nullptr);

    rocket->m_fLifeSpanRemaining = 4.0f; // just launched
    EXPECT_FALSE(rocket->UpdateHomingMissileFollowRacingLine(line, corkscrew, 0.5f, true));
    EXPECT_NEAR((rocket->m_vLinearVelocity - start).GetLength().v, 0.0f, 1e-3f);

    rocket->m_vLinearVelocity = start;
    rocket->m_fLifeSpanRemaining = 3.0f; // a second on
    rocket->UpdateHomingMissileFollowRacingLine(line, corkscrew, 0.5f, true);
    EXPECT_NEAR(StepOf(*rocket).GetLength().v, 0.5f, 1e-4f);
    // Up off the road and round: no longer the way it was going.
    EXPECT_LT(StepOf(*rocket).GetNormalised().DotProduct(start.GetNormalised()).v, 0.99f);
}

// An assist ball closer than 3 m to its racer is put 3 m off and slowed
// to two thirds of the racer's speed.
TEST_F(ItemRacingLine, AnAssistBallIsKeptThreeMetresOffItsRacer)
{
    ItemSetup* setup = SetupManager::FindItemSetup(Hash("Rocket_Standard"));
    setup->m_fAcceleration = 1.0f / GameTime::ms_fLastFrameTime; // takes the speed it wants at once
    Racer& racer = *manager->GetRacer(0);
    racer.m_fSpeed = KoFloatInVec(0.6f);
    Item* ball = Fire();
    ASSERT_NE(ball, nullptr);
    delete ball->m_pNavTracker; // beside its racer, not steered along the road
    ball->m_pNavTracker = nullptr;
    const KoVector3 side = racer.GetWorldTransform().GetRowX().AsKoVector3().GetNormalised();
    ball->SetPosition(racer.m_vPosition + side * 1.0f);
    ball->m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    ball->UpdateMovement(Item::kMove_OrbitopAssist);
    // Pushed out along the side; the ground may only lift or lower it.
    EXPECT_NEAR((ball->m_vPosition - racer.m_vPosition).DotProduct(side).v, 3.0f, 1e-2f);
    EXPECT_NEAR(ball->m_fSpeed.v, 0.66f * 0.6f, 1e-4f);
}

// The blimp stretches its step to catch up with the road ahead of the
// leader only when its step is short of 60, and to drop back only when it
// is longer than 20: a step of about 1 m is stretched when the leader's
// point is ahead, never when it is behind.
TEST_F(ItemRacingLine, TheBlimpStretchesOnlyToCatchUp)
{
    Racer* leader = GetLeadingRacerThatIsntYou(manager->GetRacer(0));
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(leader, manager->GetRacer(0));
    struct Case {
        float ahead;     // metres from the leader
        bool stretched;
    };
    for (const Case c : {Case{150.0f, false}, Case{-100.0f, true}}) {
        Item* blimp = RocketOnRoad(leader->m_uRacerID, c.ahead, 1.0f);
        blimp->SetLaunchRacer(manager->GetRacer(0));
        blimp->UpdateMovement_LootzoBlimp(blimp->m_pNavTracker->GetBestValidRacingLine(), blimp->GetItemSetup());
        const float length = blimp->m_vScaledLinearVelocity.GetLength().v;
        if (c.stretched)
            EXPECT_GT(length, 1.5f) << c.ahead;
        else
            EXPECT_LE(length, 1.0f + 1e-4f) << c.ahead;
    }
}

// The special move's homing rocket locks on to the nearest racer ahead of
// it (never its launcher) and grows to six times its size over its first
// two seconds.
TEST_F(ItemRacingLine, TheSpecialMovesRocketLocksOnAheadAndGrows)
{
    uint32_t last = 0; // the racer at the back of the grid
    for (uint32_t r = 1; r < kRacers; ++r)
        if (manager->GetRacer(r)->GetRacingLineTracker()->GetTrackDist() <
            manager->GetRacer(last)->GetRacingLineTracker()->GetTrackDist())
            last = r;
    Item* rocket = RocketOnRoad(last, 0.0f, 0.5f);
    const float lifespan = rocket->GetItemSetup()->m_fLifespanTime;
    rocket->m_fLifeSpanRemaining = lifespan;
    rocket->UpdateMovement(Item::kMove_HomingDrovik);
    ASSERT_NE(rocket->m_pTargetRacer, nullptr);
    EXPECT_NE(rocket->m_pTargetRacer, manager->GetRacer(last));
    EXPECT_GT(rocket->m_pNavTracker->GetTrackDistTo(rocket->m_pTargetRacer->GetRacingLineTracker()), 0.0f);
    EXPECT_FLOAT_EQ(rocket->m_vScale.x, 1.0f);
    rocket->m_fLifeSpanRemaining = lifespan - 1.0f;
    rocket->UpdateMovement(Item::kMove_HomingDrovik);
    EXPECT_FLOAT_EQ(rocket->m_vScale.x, 3.5f);
    rocket->m_fLifeSpanRemaining = 0.5f;
    rocket->UpdateMovement(Item::kMove_HomingDrovik);
    EXPECT_FLOAT_EQ(rocket->m_vScale.y, 6.0f);
}

// The character bullet with a target racer bends a quarter of its way
// toward the racer each step and so closes on it.
TEST_F(ItemRacingLine, TheBulletClosesOnItsTarget)
{
    Item* bullet = RocketOnRoad(0, 0.0f, 0.5f);
    Racer& target = *manager->GetRacer(1);
    bullet->SetTargetRacer(&target, true);
    const float start = (target.m_vPosition - bullet->m_vPosition).GetLength().v;
    ASSERT_GT(start, 3.0f);
    float nearest = start;
    for (int step = 0; step < 100; ++step) {
        bullet->UpdateMovement(Item::kMove_Bullet);
        nearest = std::min(nearest, (target.m_vPosition - bullet->m_vPosition).GetLength().v);
    }
    EXPECT_LT(nearest, 1.0f);
    EXPECT_NEAR(StepOf(*bullet).GetLength().v, 0.5f, 0.2f); // its speed, a distance a step
}

// The blast's sphere grows by 6 % a step.
TEST_F(ItemRacingLine, ABlastGrowsItsSphereSixPercentAStep)
{
    Item* blast = RocketOnRoad(0, 10.0f, 0.0f);
    const EmCollShape* shape = blast->GetCollisionObjectFromIndex(0)->GetEffectiveShape();
    ASSERT_EQ(shape->GetType(), eSPHERE_TYPE);
    const float radius = static_cast<const EmCollShapeSphere*>(shape)->m_fRadius;
    blast->UpdateMovement(Item::kMove_RocketExplosion);
    blast->UpdateMovement(Item::kMove_RocketExplosion);
    EXPECT_NEAR(static_cast<const EmCollShapeSphere*>(shape)->m_fRadius, radius * 1.06f * 1.06f, 1e-5f);
    // Its own sphere: another rocket of its set-up keeps the set-up's size.
    Item* other = RocketOnRoad(0, 20.0f, 0.0f);
    ASSERT_NE(other, blast);
    EXPECT_FLOAT_EQ(static_cast<const EmCollShapeSphere*>(other->GetCollisionObjectFromIndex(0)->GetEffectiveShape())->m_fRadius,
                    radius);
}

} // namespace
