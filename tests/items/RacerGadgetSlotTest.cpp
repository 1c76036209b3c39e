#include <cmath>
#include <ios>
#include <vector>

#include "ItemHarbour.h"
#include "ItemProfileWorkbook.h"
#include "framework/GameTime.h"
#include "items/gadgets/DebugGadgets.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/GadgetWeighting.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerNetServices.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"

namespace {

using namespace Gadget;

// Racer 1 belongs to another console; `online` makes it an online match.
class TwoConsoles : public RacerNetServices {
public:
    bool IsLocal(uint32_t id) const override { return id != 1; }
    bool IsLocalControl(uint32_t id) const override { return id != 1; }
    bool IsInOnlineMatch() const override { return online; }
    bool online = false;
};

// The harbour race with its gadget events running through the race's event
// manager, as in a game: gadgets given and used here arrive through it.
class GadgetSlotHarbour : public ItemHarbour {
protected:
    void TearDown() override
    {
        RacerNetServices::Set(nullptr);
        manager->SetCheats(0);
        ItemHarbour::TearDown();
    }
    Racer& RacerAt(uint32_t id) { return *manager->GetRacer(id); }
    ControlData& Buttons(Racer& racer) { return racer.m_pControl->m_ControlData; }
    static void SetButton(ControlData& c, ControlData::Button b, ControlData::ButtonState state)
    {
        c.m_aButtonState[b] = state;
    }
    // One logic step of the racer's gadget handling, with the game clock.
    static void GadgetStep(Racer& racer)
    {
        ++GameTime::ms_uiLogicFrameCount;
        RacerGadgets::UpdateGadgets(racer);
    }
    static uint32_t Fired() { return ItemManager::GetCounts().fired; }
    // Shot `shot` (0 the main one) of a use by `racer` whose record had
    // item counter `counter`, by the unique id every console gives it.
    static Item* Shot(const Racer& racer, uint16_t counter, uint32_t shot)
    {
        CollidableUniqueID id;
        id.collidableUID = static_cast<uint16_t>((racer.m_uRacerID << 11) |
                                                 ItemManager::GetItemCountWhenIncreasedBy(counter, 2 * shot));
        return ItemManager::FindItemFromCollidableUniqueID(id, false);
    }
};

// The held gadget shows over the racer and goes with it; while an
// affliction runs, the affliction's icon keeps its place.
TEST_F(GadgetSlotHarbour, TheHeldGadgetShowsOverTheRacer)
{
    Racer& racer = RacerAt(2);
    ASSERT_NE(racer.m_pRenderComponent, nullptr);
    const RacerRenderComponent& render = *racer.m_pRenderComponent;
    ASSERT_TRUE(RacerGadgets::AddGadgets(racer, kMineSingle, 0, 0.25f, true));
    EXPECT_EQ(render.GetOverHeadIconHash(false), kMineSingle);
    RacerGadgets::ClearGadgets(racer);
    EXPECT_EQ(render.GetOverHeadIconHash(false), RacerRenderComponent::kNoIcon);
    racer.SetNewStatusEffect(Racer::kStatusScreenFlip, KoFloatInVec(2.0f), true, 0);
    ASSERT_TRUE(RacerGadgets::AddGadgets(racer, kMineSingle, 0, 0.25f, true));
    EXPECT_EQ(render.GetOverHeadIconHash(false), RacerRenderComponent::kScreenFlipIcon);
}

// A pickup of the kind held refills it to its count and never adds; another
// kind is refused unless new pickups override, and an unlimited pickup is
// remembered and comes back, with its own reuse delay, once the slot
// empties.
TEST_F(GadgetSlotHarbour, PickupsRefillOverrideAndBringTheUnlimitedGadgetBack)
{
    Racer& racer = RacerAt(2);
    ASSERT_TRUE(RacerGadgets::AddGadgets(racer, kRocket3Shot, 0, 0.25f, true));
    EXPECT_EQ(racer.m_uGadgetTypeHash, kRocket3Shot);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 3);
    racer.m_iGadgetAmmoCount = 1;
    RacerGadgets::AddGadgets(racer, kRocket3Shot, 0, 0.25f, true);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 3);
    RacerGadgets::AddGadgets(racer, kRocket3Shot, 2, 0.25f, true);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 1);
    EXPECT_FALSE(RacerGadgets::OnReceiveEventItemPickup(racer, kMineSingle, 0));
    EXPECT_EQ(racer.m_uGadgetTypeHash, kRocket3Shot);

    racer.m_bOnGadgetPickupNewOverridesOld = true;
    ASSERT_TRUE(RacerGadgets::AddGadgetsInfinite(racer, kDashSingle, 0.5f));
    EXPECT_EQ(racer.m_uGadgetTypeHash, kDashSingle);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, -1);
    EXPECT_EQ(racer.m_uGadgetTypeHashInfinite, kDashSingle);
    RacerGadgets::AddGadgets(racer, kItemSeal, 0, 0.25f, true);
    EXPECT_EQ(racer.m_uGadgetTypeHash, kItemSeal);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 1);
    RacerGadgets::UseCurrentGadget(racer, 0, false, false);
    EXPECT_EQ(racer.m_uGadgetTypeHash, kDashSingle);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, -1);
    EXPECT_EQ(racer.m_fGadgetReuseTime, 0.5f);

    RacerGadgets::ClearInfiniteGadget(racer);
    EXPECT_EQ(racer.m_uGadgetTypeHash, 0u);
    EXPECT_EQ(racer.m_uGadgetTypeHashInfinite, 0u);
}

// The override cheat makes every pickup unlimited and lets it replace the
// held gadget; a kind the HUD does not know arrives as the randomiser.
TEST_F(GadgetSlotHarbour, TheCheatAndUnknownKinds)
{
    Racer& racer = RacerAt(3);
    manager->SetCheats(kCheatUnlimitedPickups);
    RacerGadgets::AddGadgets(racer, kMineSingle, 0, 0.25f, true);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, -1);
    RacerGadgets::AddGadgets(racer, kRocketSingle, 0, 0.25f, true);
    EXPECT_EQ(racer.m_uGadgetTypeHash, kRocketSingle);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, -1);
    manager->SetCheats(0);

    Racer& other = RacerAt(4);
    RacerGadgets::AddGadgets(other, 0x12345678, 0, 0.25f, true);
    EXPECT_EQ(other.m_uGadgetTypeHash, kRandomiser);
    EXPECT_TRUE(other.m_bChoosingGadget);
    EXPECT_TRUE(other.m_bRandomiserItem);
}

// A fresh three-shot gadget: released before a third of a second it fires
// one shot; held longer it fires all three and empties the slot.
TEST_F(GadgetSlotHarbour, HoldingTheButtonFiresEveryShotAtOnce)
{
    Racer& racer = RacerAt(5);
    ControlData& c = Buttons(racer);
    for (const bool hold : {false, true}) {
        RacerGadgets::ClearGadgets(racer);
        RacerGadgets::AddGadgets(racer, kMine3Shot, 0, 0.25f, true);
        ASSERT_EQ(racer.m_iGadgetAmmoCount, 3);
        const uint32_t fired = Fired();
        SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_PRESSED);
        GadgetStep(racer);
        SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_HELD);
        for (int step = 0; step < (hold ? 15 : 10); ++step) // 0.32 s held at most
            GadgetStep(racer);
        EXPECT_EQ(Fired(), fired) << hold; // nothing yet
        if (!hold)
            SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_RELEASED);
        GadgetStep(racer);
        SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_OFF);
        EXPECT_EQ(Fired(), fired + 1) << hold;
        EXPECT_EQ(racer.m_iGadgetAmmoCount, hold ? 0 : 2) << hold;
        EXPECT_EQ(racer.m_uGadgetTypeHash, hold ? 0u : kMine3Shot) << hold;
        EXPECT_EQ(racer.m_uGadgetAmmoUsed, hold ? 0u : 1u) << hold;
    }
}

// The car viewer's gadget button gives a gadget in the same step in which
// the racer reads the button: that press does not fire it, the next does.
TEST_F(GadgetSlotHarbour, AGadgetTheCarViewerJustGaveIsNotFiredByThatPress)
{
    struct CarViewer : RacerToolServices {
        bool HasCarViewerJustReceivedItem() const override { return justGave; }
        bool justGave = true;
    } viewer;
    RacerToolServices::Set(&viewer);
    manager->SetCarViewerActive(true);
    Racer& racer = RacerAt(0);
    ControlData& c = Buttons(racer);
    ASSERT_TRUE(RacerGadgets::AddGadgets(racer, kMineSingle, 0, 0.25f, true));
    const uint32_t fired = Fired();
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_PRESSED);
    GadgetStep(racer);
    EXPECT_EQ(Fired(), fired);
    EXPECT_EQ(racer.m_uGadgetTypeHash, kMineSingle);
    viewer.justGave = false;
    GadgetStep(racer);
    EXPECT_EQ(Fired(), fired + 1);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_OFF);
    manager->SetCarViewerActive(false);
    RacerToolServices::Set(nullptr);
}

// After a single shot of a three-shot gadget the next waits out the reuse
// delay, which counts down only while the slot holds something.
TEST_F(GadgetSlotHarbour, TheReuseDelayHoldsTheNextShot)
{
    Racer& racer = RacerAt(6);
    ControlData& c = Buttons(racer);
    RacerGadgets::AddGadgets(racer, kMine3Shot, 0, 0.25f, true);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_PRESSED);
    GadgetStep(racer);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_RELEASED);
    GadgetStep(racer); // a tap: one shot
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 2);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_PRESSED);
    EXPECT_NEAR(racer.m_fGadgetUseTimeout, RacerGadgets::kReuseAfterShot - 0.02f, 1e-5f); // one step run down
    GadgetStep(racer); // pressed again, in the delay
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 2);
    EXPECT_FALSE(RacerGadgets::CanFireAtThisTime(racer));
    for (int step = 0; step < 6; ++step)
        GadgetStep(racer);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 1) << "the delay ran out and the next shot went";
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_OFF);

    RacerGadgets::ClearGadgets(racer);
    racer.m_fGadgetUseTimeout = 0.1f;
    GadgetStep(racer);
    EXPECT_EQ(racer.m_fGadgetUseTimeout, 0.1f);
}

// Another console's racer, a traffic car and the flag carrier use nothing
// here; this console gives its own racers gadgets only.
TEST_F(GadgetSlotHarbour, OnlyTheControllingConsoleUsesAndGives)
{
    TwoConsoles consoles;
    RacerNetServices::Set(&consoles);
    Racer& remote = RacerAt(1);
    RacerGadgets::OnReceiveEventItemPickup(remote, kMineSingle, 0); // as its console's event would
    const uint32_t fired = Fired();
    RacerGadgets::UseCurrentGadget(remote, 0, false, false);
    EXPECT_EQ(remote.m_uGadgetTypeHash, kMineSingle);
    RacerGadgets::ClearGadgets(remote);
    EXPECT_TRUE(RacerGadgets::AddGadgets(remote, kRocketSingle, 0, 0.25f, true));
    EXPECT_EQ(remote.m_uGadgetTypeHash, 0u);
    // Its buttons, pressed or held through a launch, act on its own console.
    RacerGadgets::OnReceiveEventItemPickup(remote, kMine3Shot, 0);
    ControlData& c = Buttons(remote);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_PRESSED);
    GadgetStep(remote);
    EXPECT_EQ(remote.m_fSuperLaunchHoldTime, 0.0f);
    remote.m_fSuperLaunchHoldTime = 0.02f;
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_HELD);
    for (int step = 0; step < 20; ++step)
        GadgetStep(remote);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_OFF);
    EXPECT_EQ(remote.m_fSuperLaunchHoldTime, 0.02f);
    EXPECT_EQ(remote.m_iGadgetAmmoCount, 3);
    RacerGadgets::ClearGadgets(remote);

    Racer& traffic = RacerAt(2);
    RacerGadgets::AddGadgets(traffic, kMineSingle, 0, 0.25f, true);
    traffic.m_bIsTraffic = true;
    RacerGadgets::UseCurrentGadget(traffic, 0, false, false);
    traffic.m_bIsTraffic = false;
    RacerGadgets::UseCurrentGadget(traffic, kFlagCarrier, false, false);
    EXPECT_EQ(traffic.m_uGadgetTypeHash, kMineSingle);
    EXPECT_EQ(Fired(), fired);
}

// A gadget given for the records counts as an item collected by its racer;
// one given otherwise, the randomiser's spin and a gadget for a racer that
// another console controls do not.
TEST_F(GadgetSlotHarbour, PickupsForTheRecordsCountAsItemsCollected)
{
    struct Collected : RacerProgressServices {
        void IncrementItemsCollected(Racer& racer) override { racers.push_back(&racer); }
        std::vector<Racer*> racers;
    } progress;
    RacerProgressServices::Set(&progress);
    TwoConsoles consoles;
    RacerNetServices::Set(&consoles);
    Racer& racer = RacerAt(2);
    RacerGadgets::AddGadgets(racer, kMineSingle, 0, 0.25f, true);
    RacerGadgets::AddGadgets(racer, kMineSingle, 0, 0.25f, false);
    RacerGadgets::AddGadgets(racer, kRandomiser, 0, 0.25f, true);
    RacerGadgets::AddGadgets(RacerAt(1), kMineSingle, 0, 0.25f, true);
    RacerGadgets::AddGadgetsInfinite(RacerAt(3), kDashSingle, 0.5f);
    EXPECT_EQ(progress.racers, (std::vector<Racer*>{&racer, &RacerAt(3)}));
    RacerProgressServices::Set(nullptr);
}

// Showtime and the ticking bomb act on pickup and never sit in the slot;
// the bomb, having no action, counts one shot off what the slot holds.
TEST_F(GadgetSlotHarbour, TheTickingBombActsOnPickup)
{
    Racer& racer = RacerAt(7);
    RacerGadgets::AddGadgets(racer, kMine3Shot, 0, 0.25f, true);
    racer.m_bOnGadgetPickupNewOverridesOld = true;
    const uint32_t fired = Fired();
    RacerGadgets::OnReceiveEventItemPickup(racer, kTickingBomb, 0); // handed over, not given
    EXPECT_EQ(racer.m_uGadgetTypeHash, kMine3Shot);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 2);
    EXPECT_EQ(Fired(), fired + 1);
    RacerGadgets::ClearGadgets(racer);
    EXPECT_FALSE(RacerGadgets::OnReceiveEventItemPickup(racer, kTickingBomb, 0));
    EXPECT_EQ(racer.m_uGadgetTypeHash, 0u);
}

// Used on the open road, a rocket leaves its racer's muzzle through the
// activate event as a good launch, its item named by the record's counter.
TEST_F(GadgetSlotHarbour, ARocketUsedOnTheRoadIsAGoodLaunch)
{
    for (const uint32_t id : {0u, 4u}) {
        Racer& racer = RacerAt(id);
        RacerGadgets::AddGadgets(racer, kRocketSingle, 0, 0.25f, true);
        const auto counter = static_cast<uint16_t>(ItemManager::GetItemCreateCount());
        RacerGadgets::UseCurrentGadget(racer, 0, false, false);
        EXPECT_EQ(racer.m_uGadgetTypeHash, 0u) << id;
        const Item* rocket = Shot(racer, counter, 0);
        ASSERT_NE(rocket, nullptr) << id;
        EXPECT_EQ(rocket->GetLaunchRacer(), &racer);
        EXPECT_TRUE(rocket->GetFlag(CollidableBody::kHasActiveCollisions)) << id;
        EXPECT_TRUE(rocket->GetFlag(CollidableBody::kActive)) << id;
    }
}

// A bad launch of a three-shot gadget fired singly launches one item that
// goes off at once and still counts one shot; a super-launched three-shot
// mine leaves three mines six metres apart and empties the slot.
TEST_F(GadgetSlotHarbour, BadLaunchesAndSuperLaunchedMines)
{
    Racer& racer = RacerAt(0);
    RacerGadgets::AddGadgets(racer, kMine3Shot, 0, 0.25f, true);
    AmmoLaunchData data;
    RacerGadgets::GetAmmoLaunchData(racer, Ammo::kMineStandard, AmmoLaunchData::kNoTarget, kAmmoAttachRear,
                                    kAmmoFireBackwardGround, data);
    RacerGadgets::OnReceiveEventItemActivate(racer, kMine3Shot, false, false, data, true);
    Item* bad = Shot(racer, data.uItemCounter, 0);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->GetFlag(CollidableBody::kHasActiveCollisions));
    EXPECT_EQ(Shot(racer, data.uItemCounter, 1), nullptr);
    EXPECT_EQ(racer.m_iGadgetAmmoCount, 2);
    bad->ChangeUpdateState(Item::kState_Deactivated, true, false, true);

    RacerGadgets::AddGadgets(racer, kMine3Shot, 0, 0.25f, true);
    RacerGadgets::GetAmmoLaunchData(racer, Ammo::kMineStandard, AmmoLaunchData::kNoTarget, kAmmoAttachRear,
                                    kAmmoFireBackwardGround, data);
    data.bSuperLaunch = true;
    RacerGadgets::OnReceiveEventItemActivate(racer, kMine3Shot, false, false, data, false);
    const KoVector3 side = data.qLaunchRotation.GetAsMatrix33().GetRowX();
    const float across[3] = {0.0f, -6.0f, 6.0f};
    for (uint32_t shot = 0; shot < 3; ++shot) {
        const Item* mine = Shot(racer, data.uItemCounter, shot);
        ASSERT_NE(mine, nullptr) << shot;
        EXPECT_NEAR((mine->m_vPosition - data.vLaunchPosition).DotProduct(side).v, across[shot], 0.2f) << shot;
    }
    EXPECT_EQ(racer.m_uGadgetTypeHash, 0u);
    EXPECT_EQ(racer.m_uGadgetAmmoUsed, 0u); // the slot was emptied
    EXPECT_EQ(racer.m_fGadgetUseTimeout, 0.0f);
}

// A super-launched three-shot rocket flies in three lanes: the middle, and
// 0.3 and 0.7 of the track's width on the sides the record's two backward
// flags decide. Fired back down the track, the side rockets live half their
// life and the middle one all of it.
TEST_F(GadgetSlotHarbour, SuperLaunchedRocketsTakeThreeLanes)
{
    Racer& racer = RacerAt(0);
    struct Case {
        bool backwards;
        bool backDownTrack;
        float second;
    };
    const float life = SetupManager::FindItemSetup(Ammo::kRocketStandard)->m_fLifespanTime;
    for (const Case c : {Case{false, false, 0.3f}, Case{true, false, 0.7f}, Case{true, true, 0.3f},
                         Case{false, true, 0.7f}}) {
        RacerGadgets::AddGadgets(racer, kRocket3Shot, 0, 0.25f, true);
        AmmoLaunchData data;
        RacerGadgets::GetAmmoLaunchData(racer, Ammo::kRocketStandard, AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                        kAmmoFireForwardGround, data);
        data.bSuperLaunch = true;
        data.bLaunchedBackwards = c.backwards;
        data.bFiredBackDownTrack = c.backDownTrack;
        RacerGadgets::OnReceiveEventItemActivate(racer, kRocket3Shot, false, false, data, false);
        Item* rockets[3] = {Shot(racer, data.uItemCounter, 0), Shot(racer, data.uItemCounter, 1),
                            Shot(racer, data.uItemCounter, 2)};
        for (Item* rocket : rockets)
            ASSERT_NE(rocket, nullptr) << c.backwards;
        EXPECT_EQ(rockets[0]->m_fTrackWidth, 0.5f);
        EXPECT_EQ(rockets[1]->m_fTrackWidth, c.second) << c.backwards;
        EXPECT_EQ(rockets[2]->m_fTrackWidth, 1.0f - c.second) << c.backwards;
        EXPECT_FLOAT_EQ(rockets[0]->m_fLifeSpanRemaining, life);
        for (const Item* side : {rockets[1], rockets[2]})
            EXPECT_FLOAT_EQ(side->m_fLifeSpanRemaining, c.backDownTrack ? life / 2.0f : life) << c.backwards;
        for (Item* rocket : rockets) {
            EXPECT_FALSE(rocket->Get(Item::kTrackWidthReturnToCentre));
            rocket->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
        }
        EXPECT_EQ(racer.m_uGadgetTypeHash, 0u);
    }
}

// The achievements hear of a rocket fired by the secondary input (steering
// down), by its item's id, and of the three ids of a super launch; a mine
// is no secondary-input weapon.
TEST_F(GadgetSlotHarbour, FiredWeaponsTellTheAchievementsTheirIds)
{
    struct Fired : RacerProgressServices {
        void AchievementNotification(Achievement a, Racer&, Racer*, uint32_t id) override
        {
            if (a == Achievement::SecondaryInputWeaponFired)
                secondary.push_back(id);
        }
        void TripleShotFired(Racer&, const uint16_t (&ids)[3]) override { triples.push_back({ids[0], ids[1], ids[2]}); }
        std::vector<uint32_t> secondary;
        std::vector<std::vector<uint16_t>> triples;
    } progress;
    RacerProgressServices::Set(&progress);
    Racer& racer = RacerAt(0);
    const auto fire = [&](uint32_t kind, uint32_t ammo, bool steerDown, bool super) {
        RacerGadgets::AddGadgets(racer, kind, 0, 0.25f, true);
        AmmoLaunchData data;
        RacerGadgets::GetAmmoLaunchData(racer, ammo, AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                        kAmmoFireForwardGround, data);
        data.bSuperLaunch = super;
        RacerGadgets::OnReceiveEventItemActivate(racer, kind, steerDown, false, data, false);
        std::vector<uint16_t> ids;
        for (uint32_t shot = 0; shot < 3; ++shot)
            if (Item* item = Shot(racer, data.uItemCounter, shot)) {
                ids.push_back(item->m_collidableUniqueID.collidableUID);
                item->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
            }
        return ids;
    };
    const std::vector<uint16_t> rocket = fire(kRocketSingle, Ammo::kRocketStandard, false, false);
    EXPECT_TRUE(progress.secondary.empty());
    ASSERT_EQ(rocket.size(), 1u);
    const std::vector<uint16_t> steered = fire(kRocketSingle, Ammo::kRocketStandard, true, false);
    ASSERT_EQ(steered.size(), 1u);
    EXPECT_EQ(progress.secondary, (std::vector<uint32_t>{steered[0]}));
    EXPECT_TRUE(progress.triples.empty());

    const std::vector<uint16_t> mines = fire(kMine3Shot, Ammo::kMineStandard, true, true);
    ASSERT_EQ(mines.size(), 3u);
    EXPECT_EQ(progress.triples, (std::vector<std::vector<uint16_t>>{mines}));
    EXPECT_EQ(progress.secondary.size(), 1u) << "mines";
    RacerProgressServices::Set(nullptr);
}

// The item seal spares its user and seals every other racer for 10 s; the
// manual rocket leaves its racer holding the detonator.
TEST_F(GadgetSlotHarbour, TheItemSealAndTheDetonatorHandOver)
{
    Racer& user = RacerAt(2);
    RacerGadgets::AddGadgets(user, kItemSeal, 0, 0.25f, true);
    RacerGadgets::UseCurrentGadget(user, 0, false, false);
    for (uint32_t id = 0; id < kRacers; ++id) {
        EXPECT_EQ(RacerAt(id).HasStatusEffect(RacerBody::kStatusItemSeal), id != 2) << id;
        if (id != 2) {
            EXPECT_FLOAT_EQ(RacerAt(id).m_fStatusEffectTimers[RacerBody::kStatusItemSeal].v, 10.0f) << id;
        }
    }
    EXPECT_FALSE(RacerGadgets::CanFireAtThisTime(RacerAt(3)));

    RacerGadgets::AddGadgets(user, kRocketManual, 0, 0.25f, true);
    RacerGadgets::UseCurrentGadget(user, 0, false, false);
    EXPECT_EQ(user.m_uGadgetTypeHash, kRocketDetonator);
    RacerGadgets::UseCurrentGadget(user, 0, false, false);
    EXPECT_EQ(user.m_uGadgetTypeHash, 0u) << "used up like any other gadget";
}

// The randomiser spins until the gadget button is pressed, which ends the
// spin that very step; the next step resolves it into a drawn gadget.
// Online it never yields a kind the events do not carry.
TEST_F(GadgetSlotHarbour, TheRandomiserSpinsStopsAndResolves)
{
    Racer& racer = RacerAt(6);
    ControlData& c = Buttons(racer);
    RacerGadgets::AddGadgets(racer, kRandomiser, 0, 0.25f, true);
    for (int step = 0; step < 5; ++step)
        GadgetStep(racer);
    EXPECT_TRUE(racer.m_bRandomiserItem);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_PRESSED);
    RacerGadgets::UpdateGadgetHUD(racer);
    SetButton(c, ControlData::BUTTON_FIRE, ControlData::BUTTON_STATE_OFF);
    EXPECT_FALSE(racer.m_bRandomiserItem);
    EXPECT_TRUE(racer.m_bChoosingGadget);
    RacerGadgets::UpdateGadgetHUD(racer);
    EXPECT_FALSE(racer.m_bChoosingGadget);
    EXPECT_NE(racer.m_uGadgetTypeHash, kRandomiser);
    EXPECT_NE(racer.m_uGadgetTypeHash, 0u);

    // A table of the detonator and mines: offline both come, online mines.
    for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
        GadgetWeighting::CleanupGadgetWeightingArray(table);
    const ItemProfileWorkbook workbook(ItemProfileWorkbook::Sheets{
        {"Sheet", "name, P1:int, P2:int, P3:int, P4:int, P5:int, P6:int, P7:int, P8:int\n"
                  "Gadget_Rocket_Detonator, 3, 3, 3, 3, 3, 3, 3, 3\n"
                  "Gadget_Mine_Single, 1, 1, 1, 1, 1, 1, 1, 1\n"}});
    GadgetWeighting::SetupGadgetWeightingArray(1, workbook.Data(), Hash("Sheet"));
    TwoConsoles consoles;
    RacerNetServices::Set(&consoles);
    for (const bool online : {false, true}) {
        consoles.online = online;
        uint32_t detonators = 0;
        for (int i = 0; i < 20; ++i) {
            manager->GetEventManager()->Reset(); // the applied events leave its window
            RacerGadgets::ClearGadgets(racer);
            AmmoLaunchData data;
            RacerGadgets::AddGadgets(racer, kRandomiser, 0, 0.25f, true);
            RacerGadgets::OnReceiveEventItemActivate(racer, kRandomiser, false, false, data, false);
            detonators += racer.m_uGadgetTypeHash == kRocketDetonator ? 1 : 0;
            ASSERT_TRUE(racer.m_uGadgetTypeHash == kRocketDetonator || racer.m_uGadgetTypeHash == kMineSingle)
                << std::hex << racer.m_uGadgetTypeHash << " online " << online;
        }
        EXPECT_EQ(detonators > 0, !online);
    }
}

// In a mission without mission gadgets the randomiser is used the moment it
// is given; when its draw gives nothing, the slot stays empty (given as the
// randomiser again, it would be used again without end).
TEST_F(GadgetSlotHarbour, AMissionsRandomiserThatDrawsNothingLeavesTheSlotEmpty)
{
    const uint32_t gameType = RaceHandler::GetGameType();
    RaceHandler::SetGameType(kGameType_Mission, 0);
    ASSERT_TRUE(RacerGadgets::RandomiserUsedAtOnce());
    Racer& racer = RacerAt(0);
    EXPECT_FALSE(RacerGadgets::AddGadgets(racer, kRandomiser, 0, 0.25f, true));
    EXPECT_EQ(racer.m_uGadgetTypeHash, 0u);
    EXPECT_FALSE(racer.m_bChoosingGadget);
    RaceHandler::SetGameType(gameType, 0);
    EXPECT_FALSE(RacerGadgets::RandomiserUsedAtOnce());
}

// The picture of the slot's content by kind and shots left: a count no row
// lists has none; overriding the flag carrier's row keeps it for any count.
TEST_F(GadgetSlotHarbour, PicturesByKindAndShotsLeft)
{
    const Racer& racer = RacerAt(0);
    struct Case {
        uint32_t kind;
        int32_t count;
        bool exact;
        uint32_t picture;
    };
    for (const Case& c : {Case{kRocket3Shot, 2, false, 0x44EF0CBE}, Case{kRocket3Shot, 0, false, 0},
                          Case{kRocket3Shot, -1, false, 0}, Case{kRocketSingle, -1, false, 0x51594515},
                          Case{kRocketSingle, 1, false, 0x51594515}, Case{kRocketSingle, 1, true, 0},
                          Case{kRocketSingle, -1, true, 0x51594515}, Case{0x12345678, 1, false, 0}}) {
        const RacerGadgets::HudGadgetSetup* row = RacerGadgets::FindHudGadgetSetup(racer, c.kind, c.count, c.exact);
        EXPECT_EQ(row != nullptr ? row->uGadgetTextureHash : 0u, c.picture) << std::hex << c.kind << " " << c.count;
    }
    const RacerGadgets::HudGadgetSetup original = *RacerGadgets::FindHudGadgetSetup(racer, kFlagCarrier, -1, false);
    RacerGadgets::OverrideHudGadgetSetup(kFlagCarrier, {kFlagCarrier, 2, 0xABCDEF01});
    const RacerGadgets::HudGadgetSetup* row = RacerGadgets::FindHudGadgetSetup(racer, kFlagCarrier, 5, false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->uGadgetAmmoRemainingCount, 0xFFFFFFFFu);
    EXPECT_EQ(row->uGadgetTextureHash, 0xABCDEF01u);
    RacerGadgets::OverrideHudGadgetSetup(kFlagCarrier, original);
}

// A special move whose prompt flags are 6 prompts by bit 1: pictures w2
// and w0 of the controller's configuration, half a second each, which
// alternate until the racer's race is complete.
TEST_F(GadgetSlotHarbour, TheSpecialMovePromptAlternatesUntilTheRaceIsComplete)
{
    class PromptingMove : public RevengeManagerBase {
        uint32_t GetPromptFlags() const override { return 6; }
    } move;
    Racer& racer = RacerAt(3);
    RevengeManagerBase* own = racer.m_pRevengeManager;
    racer.m_pRevengeManager = &move;
    racer.m_pControl->m_ControlData.m_uiConfigID = 2;
    RacerGadgets::ShowRevengeButtonBashHUD(racer);
    EXPECT_EQ(racer.m_uRevengeButtonTextures[0], 0x28E382AEu);
    EXPECT_EQ(racer.m_uRevengeButtonTextures[1], 0x6D7033EDu);
    EXPECT_EQ(racer.m_fRevengeButtonBashTime, 0.5f);
    EXPECT_EQ(racer.m_uRevengeButtonTextureHash, 0x28E382AEu);
    const auto switches = [&racer](int steps) {
        std::vector<int> at;
        for (int step = 0; step < steps; ++step) {
            const uint32_t before = racer.m_uRevengeButtonTextureHash;
            RacerGadgets::UpdateGadgetHUD(racer);
            if (racer.m_uRevengeButtonTextureHash != before)
                at.push_back(step);
        }
        return at;
    };
    const std::vector<int> at = switches(60);
    ASSERT_EQ(at.size(), 2u);
    // Half a second of 0.02 s steps, give or take the sum's rounding.
    EXPECT_GE(at[1] - at[0], 25);
    EXPECT_LE(at[1] - at[0], 26);
    EXPECT_EQ(racer.m_uRevengeButtonTextureHash, 0x28E382AEu);

    RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID);
    ASSERT_NE(info, nullptr);
    const uint32_t lap = info->m_uCurrentLap;
    info->m_uCurrentLap = info->m_uNumLaps;
    EXPECT_TRUE(switches(60).empty());
    info->m_uCurrentLap = lap;

    RacerGadgets::ClearRevengeButtonBashHUD(racer, true);
    EXPECT_EQ(racer.m_uRevengeButtonBashHUDFlags, 0u);
    EXPECT_EQ(racer.m_uRevengeButtonTextureHash, 0u);
    racer.m_pRevengeManager = own;
    racer.m_pControl->m_ControlData.m_uiConfigID = 0;
}

// The debug menu's entries: under the cheat every racer driven here gets an
// unlimited gadget (another console's racer gets nothing from this one),
// and a paused game runs again.
TEST_F(GadgetSlotHarbour, DebugGadgetsGoToEveryRacerAndResumeTheGame)
{
    ASSERT_EQ(DebugGadgets::Entries().size(), 18u);
    const DebugGadgets::Entry& mine = DebugGadgets::Entries()[8];
    EXPECT_EQ(mine.kind, kMineSingle);
    TwoConsoles consoles;
    RacerNetServices::Set(&consoles);
    manager->SetCheats(kCheatUnlimitedPickups);
    GameTime::ms_bPausedUpdate = true;
    GameTime::ms_bFrameSteppingMode = true;
    mine.callback(nullptr);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
    EXPECT_FALSE(GameTime::ms_bFrameSteppingMode);
    for (uint32_t id = 0; id < kRacers; ++id) {
        EXPECT_EQ(RacerAt(id).m_uGadgetTypeHash, id == 1 ? 0u : kMineSingle) << id;
        EXPECT_EQ(RacerAt(id).m_iGadgetAmmoCount, id == 1 ? 0 : -1) << id;
    }
}

} // namespace
