#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "SpecialMoveHarbour.h"
#include "collision/body/CollidableBody.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/SetupManager.h"
#include "specialmoves/ranged/Revenge_Plunko.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kPlunkoRacer = 0;
constexpr uint32_t kPlunkoKind = 22;

class ItemDrop : public SpecialMoveHarbour {
protected:
    void SetUp() override
    {
        SpecialMoveHarbour::SetUp();
        // The dropped item's set-up, as a race with the racer brings it.
        ASSERT_NE(SetupManager::RequestItemSetupLoad(Revenge_Plunko::kDropAmmo), nullptr);
        SetupManager::DoPostLoadTasks();
        // On the track's racing line, as their first steps place them.
        for (uint32_t id = 0; id < kRacers; ++id)
            RacerOf(id).m_pControl->m_RacingLineTracker.UpdatePosition(RacerOf(id).m_vPosition);
        ParamsOf(kPlunkoRacer).fRevengeActiveTimeMin = 30.0f;
        ParamsOf(kPlunkoRacer).fRevengeActiveTimeMax = 30.0f;
        drop = &UseMove<Revenge_Plunko>(kPlunkoRacer, kPlunkoKind);
    }
    // The owner's place in the race order (0 leads).
    uint32_t Place() const { return RaceHandler::GetRacerInfo(&const_cast<ItemDrop*>(this)->RacerOf(kPlunkoRacer))->m_uCurrentPosition; }
    // Dynamic items of the drop's set-up, active or all.
    static std::vector<Item*> Dropped(bool activeOnly)
    {
        std::vector<Item*> found;
        for (int32_t volume = 0; volume < ItemManager::GetItemSingleListCount(); ++volume)
            for (Item* item = ItemManager::GetDynamicList(volume)->GetFirst(); item != nullptr;
                 item = ItemManager::ItemList::GetNext(item))
                if (item->GetSetupObjNameHash() == Revenge_Plunko::kDropAmmo &&
                    (!activeOnly || item->GetFlag(CollidableBody::kActive)))
                    found.push_back(item);
        return found;
    }
    Revenge_Plunko* drop = nullptr;
};

// From a fixed seed the targets spread evenly over the racers ahead, never
// the owner or a racer behind it; the leader targets itself.
TEST_F(ItemDrop, TargetsAreEvenOverTheRacersAheadAndTheLeaderTargetsItself)
{
    RacerInfo& info = *RaceHandler::GetRacerInfo(&RacerOf(kPlunkoRacer));
    info.m_uCurrentPosition = 0;
    EXPECT_EQ(drop->ChooseTarget(), &RacerOf(kPlunkoRacer));

    info.m_uCurrentPosition = 4;
    RandGame.initRandMT(1234);
    std::array<int, kRacers> hits{};
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        Racer* target = drop->ChooseTarget();
        ASSERT_NE(target, nullptr);
        ++hits[target->m_uRacerID];
    }
    for (uint32_t place = 0; place < kRacers; ++place) {
        const uint32_t id = RaceHandler::GetRacerInPosition(static_cast<int32_t>(place))->racer_id;
        SCOPED_TRACE(place);
        if (place < 4) {
            EXPECT_NEAR(hits[id], kDraws / 4, kDraws / 20);
        } else if (id != kPlunkoRacer) {
            EXPECT_EQ(hits[id], 0);
        }
    }
}

// A standing target still gets its item 5 m ahead along the road, lying on
// it under the owner's name; a moving one gets it 5 s of its travel ahead.
TEST_F(ItemDrop, TheItemLandsFiveSecondsOrAtLeastFiveMetresAheadOfTheTarget)
{
    Racer& target = RacerOf(3);
    KoVector3 dir(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(target.m_pControl->m_RacingLineTracker.GetTrackDir(&dir));
    struct Case {
        float speed; // metres a second
        float ahead; // metres
    };
    for (const Case& c : {Case{0.0f, 5.0f}, Case{0.5f, 5.0f}, Case{4.0f, 20.0f}}) {
        SCOPED_TRACE(c.speed);
        target.m_fSpeed = KoFloatInVec(c.speed * GameTime::ms_fLogicTime.v);
        const uint32_t number = ItemManager::GetItemCreateCount();
        drop->FireItem(&target);
        Item* item = ItemManager::FindItemFromCollidableUniqueID(
            CollidableUniqueID{static_cast<uint16_t>(number | kPlunkoRacer << 11)}, false);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetLaunchRacer(), &RacerOf(kPlunkoRacer));
        const float along = (item->m_vPosition - target.m_vPosition).DotProduct(dir).v;
        EXPECT_NEAR(along, c.ahead, 1.0f);
    }
}

// Items drop from the first active step and every half second after it;
// when the active phase ends every dropped item expires.
TEST_F(ItemDrop, ItemsDropEveryHalfSecondAndExpireWhenThePhaseEnds)
{
    DiscItemScripts scripts;
    Begin(kPlunkoRacer);
    ASSERT_EQ(ManagerOf(kPlunkoRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(RacerOf(kPlunkoRacer).m_pVehicle->m_eRailsMode, Vehicle::RM_UNIT_OFFSET);
    ManagerOf(kPlunkoRacer).Update();
    EXPECT_EQ(Dropped(true).size(), 1u);
    EXPECT_FLOAT_EQ(drop->m_fDropTimer, Revenge_Plunko::kDropInterval);
    const int steps = static_cast<int>(1.0f / GameTime::ms_fLogicTime.v);
    for (int i = 0; i < steps; ++i)
        ManagerOf(kPlunkoRacer).Update();
    EXPECT_EQ(Dropped(true).size(), 3u);
    ManagerOf(kPlunkoRacer).CancelRevenge();
    for (int i = 0; i < 4 && ManagerOf(kPlunkoRacer).m_eRevengeMode == kRevengePlaying; ++i)
        ManagerOf(kPlunkoRacer).Update();
    ASSERT_NE(ManagerOf(kPlunkoRacer).m_eRevengeMode, kRevengePlaying);
    EXPECT_EQ(Dropped(true).size(), 0u);
    EXPECT_GE(Dropped(false).size(), 3u);
}

// A confirmed hit tells the racer hit and plays the reaction; a hit on
// traffic does neither. A racer rammed is flipped.
TEST_F(ItemDrop, HitsTellTheRacerAndReactButNotForTrafficAndRamsFlip)
{
    Begin(kPlunkoRacer);
    Racer& hit = RacerOf(3);
    Message confirm{};
    confirm.m_eType = MSG_HIT_SUCCESS;
    confirm.m_pFrom = &hit;
    hit.m_bIsTraffic = true;
    Playing(kPlunkoRacer, Revenge_Plunko::kAnimActive);
    RacerOf(kPlunkoRacer).m_revengeAnimationControl.m_uAnimationId = Revenge_Plunko::kAnimActive;
    drop->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 0);
    EXPECT_EQ(RacerOf(kPlunkoRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_Plunko::kAnimActive);
    hit.m_bIsTraffic = false;
    drop->OnMsg(&confirm);
    EXPECT_EQ(Queued(MSG_HIT_BY_REVENGE, hit), 1);
    EXPECT_EQ(RacerOf(kPlunkoRacer).m_revengeAnimationControl.m_uAnimationId, Revenge_Plunko::kAnimHitReaction);

    Racer& rammed = RacerOf(2);
    Calm(rammed);
    Message_RacerCollision touch = Contact(MSG_RACER_COLLISION, &rammed);
    drop->OnMsg(&touch);
    EXPECT_EQ(rammed.m_eLargeCollision, RacerBody::kLargeCollFlipOut);
}

} // namespace
