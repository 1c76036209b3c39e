#include <gtest/gtest.h>

#include <set>

#include "SpecialMoveHarbour.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "racer/Racer.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/ranged/Revenge_ZombieCharge.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kZombieRacer = 0;
constexpr uint32_t kZombieKind = 17;

class ZombieCharge : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Revenge_ZombieCharge::kDropItem), nullptr);
        SetupManager::DoPostLoadTasks();
        Racer& racer = RacerOf(kZombieRacer);
        racer.m_pControl->m_RacingLineTracker.UpdatePosition(racer.m_vPosition);
        ParamsOf(kZombieRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kZombieRacer).fRevengeActiveTimeMax = 30.0f;
        zombie = &UseMove<Revenge_ZombieCharge>(kZombieRacer, kZombieKind);
    }
    uint32_t AnimAsked() { return RacerOf(kZombieRacer).m_revengeAnimationControl.m_uAnimationId; }
    // One step with the button pressed afresh, the clip `anim` playing.
    void PressIn(uint32_t anim)
    {
        Playing(kZombieRacer, anim);
        RacerOf(kZombieRacer).m_revengeAnimationControl.m_uAnimationId = anim;
        ControlData& data = RacerOf(kZombieRacer).m_pControl->m_ControlData;
        data.ReleaseButton(ControlData::BUTTON_FIRE);
        data.OnUpdate();
        data.PressButton(ControlData::BUTTON_FIRE);
        ManagerOf(kZombieRacer).Update();
    }
    // The active dropped item; null when there is none.
    static Item* Dropped()
    {
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;
                 item = ItemManager::ItemList::GetNext(item))
                if (item->GetSetupObjNameHash() == Revenge_ZombieCharge::kDropItem &&
                    item->GetFlag(CollidableBody::kActive))
                    return item;
        return nullptr;
    }
    Revenge_ZombieCharge* zombie = nullptr;
};

// A press from idle attacks; the attack's end drops the item 40 m ahead,
// twice its size, under the charger's name; the follow-through's end
// starts the cool-down, during which presses do nothing, as they do in a
// jump.
TEST_F(ZombieCharge, AnAttackDropsAnItemAheadAndPressesWaitForTheCoolDown)
{
    Racer& racer = RacerOf(kZombieRacer);
    Player(kZombieRacer);
    Begin(kZombieRacer);
    ASSERT_EQ(ManagerOf(kZombieRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(racer.m_pVehicle->m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    for (uint32_t jump : {Revenge_ZombieCharge::kAnimTakeOff, Revenge_ZombieCharge::kAnimAirborne}) {
        PressIn(jump);
        EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimLanding) << "down, so it lands; no attack";
    }
    PressIn(Revenge_ZombieCharge::kAnimIdle);
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimAttack);

    // Back on the road's racing line, as the racer's next step places it.
    racer.m_pControl->m_RacingLineTracker.UpdatePosition(racer.m_vPosition);
    const uint32_t number = ItemManager::GetItemCreateCount();
    ManagerOf(kZombieRacer).RevengeAnimationStateChanged(Revenge_ZombieCharge::kAnimAttack, false);
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimFollowThrough);
    ASSERT_GT(ItemManager::GetItemCreateCount(), number);
    Item* item = Dropped();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_collidableUniqueID.GetRacerOwner(), kZombieRacer);
    EXPECT_EQ(item->GetLaunchRacer(), &racer);
    EXPECT_EQ(item->m_vScale, KoVector3(2.0f, 2.0f, 2.0f));
    KoVector3 dir(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(racer.m_pControl->m_RacingLineTracker.GetTrackDir(&dir));
    EXPECT_NEAR((item->m_vPosition - racer.m_vPosition).DotProduct(dir).v, 40.0f, 2.0f);

    ManagerOf(kZombieRacer).RevengeAnimationStateChanged(Revenge_ZombieCharge::kAnimFollowThrough, false);
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimIdle);
    EXPECT_FLOAT_EQ(zombie->m_fAttackCooldown, Revenge_ZombieCharge::ms_fAttackCooldown);
    PressIn(Revenge_ZombieCharge::kAnimIdle);
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimIdle) << "in the cool-down";
    while (zombie->m_fAttackCooldown > 0.0f)
        ManagerOf(kZombieRacer).Update();
    PressIn(Revenge_ZombieCharge::kAnimIdle);
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimAttack);
}

// Each drop carries an id of its own under the charger's name: a racer
// running into one is reported by that id, so two drops sharing one would
// send the hit to the wrong item, or to none.
TEST_F(ZombieCharge, EachDropIsNamedForTheRacersItMeets)
{
    Racer& racer = RacerOf(kZombieRacer);
    Player(kZombieRacer);
    Begin(kZombieRacer);
    std::set<Item*> drops;
    for (int attack = 0; attack < 2; ++attack) {
        racer.m_pControl->m_RacingLineTracker.UpdatePosition(racer.m_vPosition);
        ManagerOf(kZombieRacer).RevengeAnimationStateChanged(Revenge_ZombieCharge::kAnimAttack, false);
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;
                 item = ItemManager::ItemList::GetNext(item))
                if (item->GetSetupObjNameHash() == Revenge_ZombieCharge::kDropItem &&
                    item->GetFlag(CollidableBody::kActive))
                    drops.insert(item);
    }
    ASSERT_EQ(drops.size(), 2u);
    for (Item* item : drops) {
        EXPECT_EQ(item->m_collidableUniqueID.GetRacerOwner(), kZombieRacer);
        EXPECT_EQ(ItemManager::FindItemFromCollidableUniqueID(item->m_collidableUniqueID, false), item);
    }
}

// Without an item to drop the attack still runs through and the cool-down
// starts.
TEST_F(ZombieCharge, AnAttackWithoutAnItemStillEndsInTheCoolDown)
{
    Player(kZombieRacer);
    Begin(kZombieRacer);
    const bool pools = ItemManager::g_bDynamicPoolManagement;
    ItemManager::g_bDynamicPoolManagement = false; // no new items
    const uint32_t number = ItemManager::GetItemCreateCount();
    ManagerOf(kZombieRacer).RevengeAnimationStateChanged(Revenge_ZombieCharge::kAnimAttack, false);
    ItemManager::g_bDynamicPoolManagement = pools;
    EXPECT_EQ(ItemManager::GetItemCreateCount(), number);
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimFollowThrough);
    ManagerOf(kZombieRacer).RevengeAnimationStateChanged(Revenge_ZombieCharge::kAnimFollowThrough, false);
    EXPECT_FLOAT_EQ(zombie->m_fAttackCooldown, Revenge_ZombieCharge::ms_fAttackCooldown);
}

// Off every racing line the item stays where it left the racer instead of
// going to the world's origin.
TEST_F(ZombieCharge, OffTheRacingLineTheItemStaysByTheRacer)
{
    Racer& racer = RacerOf(kZombieRacer);
    Begin(kZombieRacer);
    racer.m_pControl->m_RacingLineTracker.m_locationCurrent.Clear();
    ManagerOf(kZombieRacer).RevengeAnimationStateChanged(Revenge_ZombieCharge::kAnimAttack, false);
    Item* item = Dropped();
    ASSERT_NE(item, nullptr);
    EXPECT_LT((item->m_vPosition - racer.m_vPosition).GetLength().v, 5.0f);
}

// Airborne, a car takes off and a motorbike never does; a jump lands as
// soon as the racer is down.
TEST_F(ZombieCharge, OnlyANonMotorbikeTakesOffAndAJumpLandsOnceDown)
{
    Racer& racer = RacerOf(kZombieRacer);
    Player(kZombieRacer);
    Begin(kZombieRacer);
    ASSERT_EQ(ManagerOf(kZombieRacer).m_eRevengeMode, kRevengePlaying);
    RacerSetup& setup = *racer.GetRacerSetup();
    const OnWheels_t type = setup.m_VehicleOnWheelsParams.eType;
    for (OnWheels_t wheels : {kCar, kMotorbike}) {
        SCOPED_TRACE(wheels);
        setup.m_VehicleOnWheelsParams.eType = wheels;
        racer.m_revengeAnimationControl.m_uAnimationId = Revenge_ZombieCharge::kAnimIdle;
        Playing(kZombieRacer, Revenge_ZombieCharge::kAnimIdle);
        racer.m_pVehicle->m_bOnGround = false;
        racer.m_pVehicle->m_fPredictedTimeToLand = 1.0f;
        ASSERT_TRUE(racer.IsAirborne());
        ManagerOf(kZombieRacer).Update();
        EXPECT_EQ(AnimAsked() == Revenge_ZombieCharge::kAnimTakeOff, wheels != kMotorbike);
    }
    // Down again, the jump lands.
    Playing(kZombieRacer, Revenge_ZombieCharge::kAnimAirborne);
    racer.m_pVehicle->m_bOnGround = true;
    ManagerOf(kZombieRacer).Update();
    EXPECT_EQ(AnimAsked(), Revenge_ZombieCharge::kAnimLanding);
    setup.m_VehicleOnWheelsParams.eType = type;
}

} // namespace
