#include <cmath>
#include <memory>

#include "ItemHarbour.h"
#include "ItemProfileWorkbook.h"
#include "audio/game/CommentaryManager.h"
#include "control/Control.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/GadgetWeighting.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "resources/setup/ItemSetup.h"
#include "track/nav/NavRacingLineTracker.h"

namespace {

constexpr float kStep = 0.02f;                        // the logic step of the harbour race
constexpr float kFrameMaxNoSetup = 550.0f * 0.277778f * kStep; // ammunition without a set-up

class RacerGadgetsHarbour : public ItemHarbour {
protected:
    Racer& RacerAt(uint32_t id) { return *manager->GetRacer(id); }
};

// Which ammunition a gadget launches, from which attach point and which
// way: mines drop from the rear below 50 mph, mortars ignore the steer-down
// flag, a rocket fired back leaves from the rear, kinds without ammunition
// give none.
TEST_F(RacerGadgetsHarbour, GadgetsPickTheirAmmunitionAttachPointAndDirection)
{
    struct Case {
        uint32_t gadget;
        bool backward;
        float mph;
        uint32_t ammo;
        AmmoAttachPoint_t attach;
        AmmoFireDirection_t direction;
    };
    const Case cases[] = {
        {Gadget::kMineSingle, false, 49.0f, Ammo::kMineStandard, kAmmoAttachRear, kAmmoFireBackwardGround},
        {Gadget::kMine3Shot, false, 50.0f, Ammo::kMineStandard, kAmmoAttachCentre, kAmmoFireBackwardGround},
        {Gadget::kRainbowSingle, true, 80.0f, Ammo::kRainbow, kAmmoAttachCentre, kAmmoFireBackwardGround},
        {Gadget::kMortarSingle, true, 0.0f, Ammo::kMortarStandard, kAmmoAttachFront, kAmmoFireForwardGround},
        {Gadget::kRocketSingle, false, 0.0f, Ammo::kRocketStandard, kAmmoAttachFront, kAmmoFireForwardGround},
        {Gadget::kRocket3Shot, true, 0.0f, Ammo::kRocketStandard, kAmmoAttachRear, kAmmoFireBackwardGround},
        {Gadget::kBullit3Shot, true, 0.0f, Ammo::kBullitStandard, kAmmoAttachRear, kAmmoFireBackwardGround},
        {Gadget::kShield, true, 0.0f, Ammo::kShield, kAmmoAttachCentre, kAmmoFireStatic},
        {Gadget::kSuperHornSingle, false, 0.0f, Ammo::kSuperHorn, kAmmoAttachCentre, kAmmoFireStatic},
        {Gadget::kDashSingle, true, 0.0f, 0u, kAmmoAttachFront, kAmmoFireForwardGround},
    };
    Racer& racer = RacerAt(0);
    for (const Case& c : cases) {
        racer.m_fSpeedMPH = KoFloatInVec(c.mph);
        uint32_t ammo = 1;
        AmmoAttachPoint_t attach = kAmmoAttachUser2;
        AmmoFireDirection_t direction = kAmmoFireStatic;
        RacerGadgets::GetAmmoInfoFromGadgetType(racer, c.gadget, c.backward, false, ammo, attach, direction);
        EXPECT_EQ(ammo, c.ammo) << std::hex << c.gadget;
        EXPECT_EQ(attach, c.attach) << std::hex << c.gadget;
        EXPECT_EQ(direction, c.direction) << std::hex << c.gadget;
    }
}

// A racer standing still launches at 1.3 x 0.2 a step; a kind without a
// set-up flies at most 550 km/h; the racer's own id is no target.
TEST_F(RacerGadgetsHarbour, AStandingRacerLaunchesAtTheMinimumSpeed)
{
    Racer& racer = RacerAt(2);
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    AmmoLaunchData data;
    RacerGadgets::GetAmmoLaunchData(racer, 0x12345678, racer.m_uRacerID, kAmmoAttachFront, kAmmoFireForwardGround,
                                    data);
    EXPECT_FLOAT_EQ(data.fLaunchSpeed.v, 0.26f);
    EXPECT_NEAR(data.fMaxSpeed.v, kFrameMaxNoSetup, 1e-5f);
    EXPECT_EQ(data.uTargetRacerIdx, AmmoLaunchData::kNoTarget);
    EXPECT_NEAR(data.vLinearVelocity.GetLength().v, 0.26f, 1e-5f);
    EXPECT_FALSE(data.bLaunchedBackwards);
    EXPECT_TRUE(data.bFaceTravelDirection);

    // Moving 30 m/s: 0.6 m a step, launched at 1.3 x that.
    racer.m_vLinearVelocity = KoVector3(0.0f, 0.0f, 30.0f);
    RacerGadgets::GetAmmoLaunchData(racer, 0x12345678, 5, kAmmoAttachFront, kAmmoFireForwardGround, data);
    EXPECT_NEAR(data.fLaunchSpeed.v, 1.3f * 0.6f, 1e-5f);
    EXPECT_EQ(data.uTargetRacerIdx, 5u);
}

// Speeds and motion by ammunition kind, from explicit launch values: a
// bullet at 1.3 x the larger of 1.3 x launch speed and the frame maximum,
// a mine lobbed up and back slowly without facing its travel, and a shot
// backwards turned half a turn about the up vector.
TEST_F(RacerGadgetsHarbour, LaunchRecordsByAmmunitionKind)
{
    const KoVector3 forward(0.0f, 0.0f, 1.0f);
    const KoVector3 up(0.0f, 1.0f, 0.0f);
    const KoQuaternion facing = KoQuaternionConstants::g_IDENTITY;
    AmmoLaunchData data;
    const ItemSetup* bullet = SetupManager::FindItemSetup(Ammo::kBullitStandard);
    ASSERT_NE(bullet, nullptr);
    const float bulletMax = bullet->m_fMaxSpeedKPH * 0.277778f * kStep;
    for (const float launch : {0.1f, 20.0f}) {
        RacerGadgets::GetAmmoLaunchDataGeneric(Ammo::kBullitStandard, 1, KoVector3(0, 0, 0), forward, up, facing,
                                               launch, nullptr, false, data);
        EXPECT_NEAR(data.fLaunchSpeed.v, 1.3f * std::max(1.3f * launch, bulletMax), 1e-4f) << launch;
        EXPECT_TRUE(data.bForceToGround);
        EXPECT_NEAR(data.vLinearVelocity.z, data.fLaunchSpeed.v, 1e-4f);
    }

    RacerGadgets::GetAmmoLaunchDataGeneric(Ammo::kMortarStandard, 1, KoVector3(0, 0, 0), forward, up, facing, 0.5f,
                                           nullptr, false, data);
    const ItemSetup* mortar = SetupManager::FindItemSetup(Ammo::kMortarStandard);
    ASSERT_NE(mortar, nullptr);
    const float mortarMax = mortar->m_fMaxSpeedKPH * 0.277778f * kStep;
    EXPECT_NEAR(data.fLaunchSpeed.v, 0.5f + mortarMax, 1e-4f);
    EXPECT_FALSE(data.bFaceTravelDirection);

    const ItemSetup* mine = SetupManager::FindItemSetup(Ammo::kMineStandard);
    ASSERT_NE(mine, nullptr);
    const float mineMax = mine->m_fMaxSpeedKPH * 0.277778f * kStep;
    RacerGadgets::GetAmmoLaunchDataGeneric(Ammo::kMineStandard, 1, KoVector3(0, 0, 0), -forward, up, facing, 0.5f,
                                           nullptr, true, data);
    EXPECT_NEAR(data.fLaunchSpeed.v, 0.1f * mineMax, 1e-5f);
    const KoVector3 lob = KoVector3(0.0f, 0.5f, -1.0f).GetNormalised() * (0.1f * mineMax);
    EXPECT_NEAR(data.vLinearVelocity.y, lob.y, 1e-5f);
    EXPECT_NEAR(data.vLinearVelocity.z, lob.z, 1e-5f);
    EXPECT_FALSE(data.bFaceTravelDirection);
    EXPECT_FALSE(data.bForceToGround);
    EXPECT_TRUE(data.bLaunchedBackwards);
    const KoMatrix33 turned = data.qLaunchRotation.GetAsMatrix33();
    EXPECT_NEAR(turned.GetRowX().x, -1.0f, 1e-3f);
    EXPECT_NEAR(turned.GetRowY().y, 1.0f, 1e-3f);
    EXPECT_NEAR(turned.GetRowZ().z, -1.0f, 1e-3f);
}

// On the sample disc: a single rocket's record launches a pooled
// "Rocket_Standard" from racer 0's front, which flies along the harbour's
// racing line covering its speed each step; once it is gone, the next
// launch takes the same item again.
TEST_F(RacerGadgetsHarbour, ARocketGadgetLaunchesAPooledRocketAlongTheRacingLine)
{
    RocketProfile profile;
    DiscItemScripts scripts;
    Racer& racer = RacerAt(0);
    uint32_t ammo = 0;
    AmmoAttachPoint_t attach;
    AmmoFireDirection_t direction;
    RacerGadgets::GetAmmoInfoFromGadgetType(racer, Gadget::kRocketSingle, false, false, ammo, attach, direction);
    AmmoLaunchData data;
    RacerGadgets::GetAmmoLaunchData(racer, ammo, AmmoLaunchData::kNoTarget, attach, direction, data);
    EXPECT_FALSE(data.bFiredBackDownTrack);
    Item* rocket = RacerGadgets::LaunchWeapon(racer, data, 0.0f, false, true);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->GetSetupObjNameHash(), Hash("Rocket_Standard"));
    EXPECT_EQ(rocket->GetLaunchRacer(), &racer);
    EXPECT_TRUE(rocket->GetFlag(CollidableBody::kActive));
    EXPECT_TRUE(rocket->Get(Item::kMainLaunchWeapon));
    const KoVector3 offset = rocket->m_vPosition - data.vLaunchPosition;
    EXPECT_LT(std::hypot(offset.x, offset.z), 0.01f); // grounded below its muzzle
    ASSERT_NE(rocket->m_pNavTracker, nullptr);

    RaceSteps(2);
    const float start = rocket->m_pNavTracker->GetTrackDist();
    const KoVector3 from = rocket->m_vPosition;
    RaceSteps(25);
    ASSERT_TRUE(rocket->GetFlag(CollidableBody::kActive));
    const float covered = rocket->m_pNavTracker->GetTrackDistTo(start);
    EXPECT_GT(std::fabs(covered), 25.0f * rocket->m_fSpeed.v * 0.8f);
    EXPECT_LT((rocket->m_vPosition - from).GetLength().v, 25.0f * rocket->m_fSpeed.v * 1.05f);

    rocket->ChangeUpdateState(Item::kState_Deactivated, true, false, true);
    RacerGadgets::GetAmmoLaunchData(racer, ammo, AmmoLaunchData::kNoTarget, attach, direction, data);
    EXPECT_EQ(RacerGadgets::LaunchWeapon(racer, data, 0.0f, false, true), rocket);
}

// A bad launch goes off where it stands, without collisions.
TEST_F(RacerGadgetsHarbour, ABadLaunchGoesOffAtOnce)
{
    Racer& racer = RacerAt(1);
    AmmoLaunchData data;
    RacerGadgets::GetAmmoLaunchData(racer, Ammo::kRocketStandard, AmmoLaunchData::kNoTarget, kAmmoAttachFront,
                                    kAmmoFireForwardGround, data);
    Item* rocket = RacerGadgets::LaunchWeapon(racer, data, 0.0f, true, true);
    ASSERT_NE(rocket, nullptr);
    EXPECT_FALSE(rocket->GetFlag(CollidableBody::kHasActiveCollisions));
    EXPECT_EQ(RacerGadgets::LaunchWeapon(racer, AmmoLaunchData{}, 0.0f, false, true), nullptr); // no kind
}

// An item launches ammunition from itself: at once, named by the record's
// counter and its owner (31 for none), or as a gameplay event that
// launches it when it is applied, with the launching item as launcher.
TEST_F(RacerGadgetsHarbour, ItemsLaunchAmmunitionAtOnceOrByEvent)
{
    Racer& racer = RacerAt(0);
    Item* rocket = Fire();
    ASSERT_NE(rocket, nullptr);
    const auto named = [](const Item* item, uint16_t counter, uint16_t owner) {
        return item != nullptr && item->m_collidableUniqueID.GetCollidableIdx() == (counter & 0x7FFu) &&
               item->m_collidableUniqueID.GetRacerOwner() == owner;
    };
    uint16_t counter = static_cast<uint16_t>(ItemManager::GetItemCreateCount());
    Item* mine = rocket->LaunchNewWeaponAtBranch(Ammo::kMineStandard, 0, &racer, AmmoLaunchData::kNoTarget, 0.5f, false);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(named(mine, counter, static_cast<uint16_t>(racer.m_uRacerID)));
    EXPECT_EQ(mine->GetLaunchRacer(), &racer);
    EXPECT_NEAR((mine->m_vPosition - rocket->m_vPosition).GetLength().v, 0.0f, 2.0f); // grounded below it

    counter = static_cast<uint16_t>(ItemManager::GetItemCreateCount());
    EXPECT_EQ(rocket->LaunchNewWeaponAtBranch(Ammo::kMineStandard, 0, nullptr, AmmoLaunchData::kNoTarget, 0.5f, true),
              nullptr);
    CollidableUniqueID id;
    id.collidableUID = static_cast<uint16_t>((31u << 11) | (counter & 0x7FFu));
    const Item* byEvent = ItemManager::FindItemFromCollidableUniqueID(id, false);
    ASSERT_NE(byEvent, nullptr);
    EXPECT_EQ(byEvent->m_pLaunchItem, rocket);
    EXPECT_EQ(byEvent->GetSetupObjNameHash(), Ammo::kMineStandard);
}

// The lock-on takes the nearest racer ahead on the grid and marks it as
// targeted by the racer; stopping clears the mark. Ids of 8 or more never
// index the marks.
TEST_F(RacerGadgetsHarbour, LockOnMarksTheRacerAheadAndStoppingClearsIt)
{
    for (uint32_t id = 0; id < kRacers; ++id)
        RacerAt(id).m_pControl->UpdatePosition(); // the trackers find the grid
    uint32_t locked = 0;
    for (uint32_t id = 0; id < kRacers; ++id) {
        Racer& racer = RacerAt(id);
        RacerGadgets::UpdateLockOn(racer);
        Racer* target = racer.m_pNearestTargetRacerForwards;
        if (target == nullptr)
            continue;
        ++locked;
        EXPECT_NE(target, &racer);
        EXPECT_TRUE(RacerGadgets::GetIsTargetedByRacer(*target, &racer)) << id;
        EXPECT_GT(racer.m_pControl->m_RacingLineTracker.GetTrackDistTo(&target->m_pControl->m_RacingLineTracker),
                  0.0f)
            << id;
    }
    EXPECT_GT(locked, 0u);
    for (uint32_t id = 0; id < kRacers; ++id) {
        Racer& racer = RacerAt(id);
        Racer* target = racer.m_pNearestTargetRacerForwards;
        RacerGadgets::StopTargetingRacer(racer, target);
        EXPECT_EQ(racer.m_pNearestTargetRacerForwards, nullptr);
    }
    for (uint32_t id = 0; id < kRacers; ++id)
        EXPECT_EQ(RacerAt(id).m_uTargetedByRacerFlag, 0u) << id;

    Racer& traffic = RacerAt(7);
    RacerAt(1).m_uTargetedByRacerFlag = 0xFFFFFFFFu;
    traffic.m_uRacerID = 8;
    EXPECT_FALSE(RacerGadgets::GetIsTargetedByRacer(RacerAt(1), &traffic));
    traffic.m_uRacerID = 7;
    EXPECT_FALSE(RacerGadgets::GetIsTargetedByRacer(RacerAt(1), nullptr));
}

// A racer is warned (and the commentary told) once per item that homes on
// it: the same item again, or none, warns nobody.
TEST_F(RacerGadgetsHarbour, ANewHomingItemWarnsItsTargetOnce)
{
    Racer& racer = RacerAt(5);
    Item* first = Fire();
    Item* second = Fire();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const float before = CommentaryManager::fRaceActivity;
    RacerGadgets::SetTargetedByItem(racer, first);
    EXPECT_EQ(CommentaryManager::fRaceActivity, before + 1.0f);
    RacerGadgets::SetTargetedByItem(racer, first);
    EXPECT_EQ(CommentaryManager::fRaceActivity, before + 1.0f);
    RacerGadgets::SetTargetedByItem(racer, second);
    EXPECT_EQ(CommentaryManager::fRaceActivity, before + 2.0f);
    EXPECT_EQ(racer.m_pTargetedByItem, second);
    RacerGadgets::SetTargetedByItem(racer, nullptr);
    EXPECT_EQ(CommentaryManager::fRaceActivity, before + 2.0f);
    EXPECT_EQ(racer.m_pTargetedByItem, nullptr);
}

// The held gadget sits 4 m above the bone's height over the wheels, set at
// once when racing starts and then eased a quarter of the way toward a
// higher point; it does not sink below the set point.
TEST_F(RacerGadgetsHarbour, TheHeldGadgetEasesAQuarterOfTheWay)
{
    Racer& racer = RacerAt(3);
    KoVector3 wheels;
    racer.m_pGadgetAttachmentBranchTransform = nullptr;
    EXPECT_EQ(RacerGadgets::CalculateGadgetAttachmentPoint(racer, true, wheels), 0.0f);
    const KoVector3 up = racer.GetWorldTransform().GetRowY().AsKoVector3().GetNormalised();
    KoMatrix44 bone = KoMatrix44Constants::g_IDENTITY;
    racer.m_pGadgetAttachmentBranchTransform = &bone;
    const auto placeBone = [&](float height) { bone.SetRowW(KoVector4(wheels + up * height, 1.0f)); };
    placeBone(2.0f);
    EXPECT_NEAR(RacerGadgets::CalculateGadgetAttachmentPoint(racer, true, wheels), 6.0f, 1e-4f);
    placeBone(10.0f);
    EXPECT_NEAR(RacerGadgets::CalculateGadgetAttachmentPoint(racer, false, wheels), 8.0f, 1e-4f);
    EXPECT_NEAR(racer.m_fOldGadgetAttachmentPoint, 6.0f, 1e-4f);
    placeBone(0.0f);
    EXPECT_NEAR(RacerGadgets::CalculateGadgetAttachmentPoint(racer, false, wheels), 8.0f - 0.25f * 2.0f, 1e-4f);
    racer.m_pGadgetAttachmentBranchTransform = nullptr;
}

// Awards: a computer racer draws from table 1 whenever it is built, a
// person from table 0; the disc's sheet arms the leader with mines and
// the last of eight with rockets.
TEST_F(RacerGadgetsHarbour, ComputerRacersDrawFromTheirOwnTable)
{
    ASSERT_TRUE(GadgetWeighting::IsSetup(0)); // built with the race from the disc
    ASSERT_TRUE(GadgetWeighting::IsSetup(1));
    const auto weight = [](uint32_t column, std::initializer_list<uint32_t> kinds) {
        int32_t sum = 0;
        const RandomGadgetWeightingEntry* e = GadgetWeighting::GetEntries(0, column);
        for (uint32_t i = 0; e != nullptr && i < GadgetWeighting::GetNumEntries(0, column); ++i)
            for (uint32_t kind : kinds)
                if (e[i].m_uGadgetTypeHash == kind && e[i].m_sRangeLow >= 0)
                    sum += e[i].m_sRangeHigh - e[i].m_sRangeLow;
        return sum;
    };
    const auto rockets = {Gadget::kRocketSingle, Gadget::kRocket3Shot};
    const auto mines = {Gadget::kMineSingle, Gadget::kMine3Shot};
    EXPECT_GT(weight(0, mines), 2 * weight(0, rockets));
    EXPECT_GT(weight(7, rockets), 2 * weight(7, mines));

    for (int32_t table = 0; table < GadgetWeighting::kNumTables; ++table)
        GadgetWeighting::CleanupGadgetWeightingArray(table);
    const ItemProfileWorkbook workbook(ItemProfileWorkbook::Sheets{
        {"Mines", "name, P1:int, P2:int, P3:int, P4:int, P5:int, P6:int, P7:int, P8:int\n"
                  "Gadget_Mine_Single, 1, 1, 1, 1, 1, 1, 1, 1\n"},
        {"Rockets", "name, P1:int, P2:int, P3:int, P4:int, P5:int, P6:int, P7:int, P8:int\n"
                    "Gadget_Rocket_Single, 1, 1, 1, 1, 1, 1, 1, 1\n"}});
    GadgetWeighting::SetupGadgetWeightingArray(0, workbook.Data(), Hash("Mines"));
    Racer& racer = RacerAt(4);
    ASSERT_TRUE(racer.IsControlType_AI());
    EXPECT_EQ(GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_RacePosition), Gadget::kMineSingle);
    GadgetWeighting::SetupGadgetWeightingArray(1, workbook.Data(), Hash("Rockets"));
    EXPECT_EQ(GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_RacePosition), Gadget::kRocketSingle);
    racer.m_pControl->m_eControlType = kControlType_Human;
    EXPECT_EQ(GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_Health), Gadget::kMineSingle);
    racer.m_pControl->m_eControlType = kControlType_Ai;
}

} // namespace
