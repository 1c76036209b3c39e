// One gadget use applied alike on every console: its shots launched from
// the record the event carries, boosts, the item seal and the special move,
// the randomiser resolved, and the shot counted off the slot.
#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/game/CommentaryManager.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "framework/MsgID.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/GadgetWeighting.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "platform/DebugChannels.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/RaceSwitches.h"

namespace {

using namespace Gadget;
using MissionRule = RacerProgressServices::MissionRule;

constexpr float kDegrees20 = 0.349066f;
constexpr float kDegrees10 = 0.174533f;
constexpr float kBulletSpacing = 1.0f;
constexpr float kMortarSpacing = 8.0f;
constexpr float kMineSpacing = 6.0f;
constexpr float kMortarSpin = 18.849556f; // radians a second about its own sideways axis
constexpr uint32_t kMortarTriggerFlag = 0x80;
constexpr float kItemSealTime = 10.0f;
// The kinds an online randomiser may give, by their index in the kind table.
constexpr uint32_t kOnlineAwardable[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21};

// One use under way: the record, the shots launched so far (by shot).
struct GadgetUse {
    Racer& racer;
    AmmoLaunchData& data;
    bool steerDown;
    bool badLaunch;
    // The weapons whose firing by the secondary input the achievements hear of.
    bool secondaryInputWeapon;
    Item* shots[3] = {};
};

// Bullets and rockets: aimed with the stick, their secondary-input firing counts.
bool IsSecondaryInputWeapon(uint32_t kind)
{
    return kind == kBullitSingle || kind == kBullit3Shot || kind == kRocketSingle || kind == kScreenFlipSingle ||
           kind == kRocket3Shot || kind == kRocketManual;
}

// What an action leaves to the common end step.
enum class After { CountShot, Done };

// One shot from the record's current position: shot 0 is the use's main
// item, shots 1 and 2 the extra ones of a super launch, numbered alike on
// every console.
Item* Shoot(GadgetUse& use, uint32_t shot, float yaw)
{
    Item* item = RacerGadgets::LaunchWeapon(use.racer, use.data, yaw, use.badLaunch, shot == 0);
    if (item == nullptr)
        return nullptr;
    const uint32_t counter = shot == 0 ? use.data.uItemCounter
                                       : ItemManager::GetItemCountWhenIncreasedBy(use.data.uItemCounter, 2 * shot);
    item->SetCollidableUniqueID(static_cast<uint16_t>(counter), static_cast<uint16_t>(use.racer.m_uRacerID));
    use.shots[shot] = item;
    if (use.secondaryInputWeapon && use.steerDown)
        RacerProgressServices::Get().AchievementNotification(
            RacerProgressServices::Achievement::SecondaryInputWeaponFired, use.racer, nullptr,
            item->m_collidableUniqueID.collidableUID);
    return item;
}

// The right-hand (left for bullets and rockets) vector of the launch.
KoVector3 Side(const AmmoLaunchData& data) { return data.qLaunchRotation.GetAsMatrix33().GetRowX(); }

// The two extra shots of a super launch, at `offset` either side of the
// main one and turned by `yaw` away from it; the record's position and
// target come back as they were. Three weapons out, the achievements hear
// of the triple.
template <typename Extra>
void ExtraShots(GadgetUse& use, float offset, float yaw, Extra&& setUp)
{
    const KoVector3 centre = use.data.vLaunchPosition;
    const KoVector3 side = Side(use.data) * offset;
    const std::pair<float, float> shots[2] = {{1.0f, yaw}, {-1.0f, -yaw}};
    for (uint32_t i = 0; i < 2; ++i) {
        use.data.vLaunchPosition = centre + side * shots[i].first;
        if (Item* item = Shoot(use, i + 1, shots[i].second))
            setUp(*item, i + 1);
    }
    use.data.vLaunchPosition = centre;
    if (use.shots[0] == nullptr || use.shots[1] == nullptr || use.shots[2] == nullptr)
        return;
    const uint16_t ids[3] = {use.shots[0]->m_collidableUniqueID.collidableUID,
                             use.shots[1]->m_collidableUniqueID.collidableUID,
                             use.shots[2]->m_collidableUniqueID.collidableUID};
    RacerProgressServices::Get().TripleShotFired(use.racer, ids);
}

// Back down the track a rocket meets the field head on: half the life.
void HalveLifeBackDownTrack(Item& rocket)
{
    if (rocket.Get(Item::kFiredBackDownTrack))
        rocket.m_fLifeSpanRemaining *= 0.5f;
}

void RocketSetUp(Racer& racer, Item& rocket)
{
    float across = 0.5f;
    if (racer.m_pControl != nullptr)
        across = std::clamp(racer.m_pControl->m_RacingLineTracker.m_locationCurrent.m_fAcrossSeg, 0.0f, 1.0f);
    rocket.m_fTrackWidth = across;
    rocket.Set(Item::kTrackWidthReturnToCentre, true);
    rocket.m_vScale = KoVector3(1.0f, 1.0f, 1.0f);
    rocket.m_fOffsetRadius = 0.0f;
    HalveLifeBackDownTrack(rocket);
}

void MortarSetUp(Item& mortar)
{
    if (mortar.m_bWorldTransformDirty)
        mortar.BuildWorldTransform();
    mortar.m_vRotationalVelocity = mortar.m_mWorldTransform.GetRowX().AsKoVector3() * kMortarSpin;
    mortar.m_uTriggerFlags |= kMortarTriggerFlag;
    mortar.ForceToTargetGravity();
}

void ScaleSpeed(Item& item, float factor)
{
    item.m_fSpeed = KoFloatInVec(item.m_fSpeed.v * factor);
    const KoVector3 v = item.m_vLinearVelocity * factor;
    item.m_vLinearVelocity = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v
                                                                                           : KoVector3(0.0f, 0.0f, 0.0f);
}

After OneShot(GadgetUse& use)
{
    Shoot(use, 0, 0.0f);
    return After::CountShot;
}

After Bullets(GadgetUse& use)
{
    Shoot(use, 0, 0.0f);
    if (use.data.bSuperLaunch)
        ExtraShots(use, kBulletSpacing, kDegrees20, [](Item&, uint32_t) {});
    else
        use.racer.m_fGadgetReuseTime = RacerGadgets::kReuseAfterShot;
    return After::CountShot;
}

After Rocket(GadgetUse& use)
{
    if (Item* rocket = Shoot(use, 0, 0.0f))
        RocketSetUp(use.racer, *rocket);
    return After::CountShot;
}

After Rockets(GadgetUse& use)
{
    Item* rocket = Shoot(use, 0, 0.0f);
    if (!use.data.bSuperLaunch) {
        if (rocket != nullptr)
            RocketSetUp(use.racer, *rocket);
        use.racer.m_fGadgetReuseTime = RacerGadgets::kReuseAfterShot;
        return After::CountShot;
    }
    // Three lanes: the middle, then the sides by the way it was fired. The
    // middle one keeps its whole life; only the side ones, fired back down
    // the track, live half theirs.
    if (rocket != nullptr) {
        rocket->m_fTrackWidth = 0.5f;
        rocket->Set(Item::kTrackWidthReturnToCentre, false);
    }
    const bool sameWay = use.data.bLaunchedBackwards == use.data.bFiredBackDownTrack;
    const uint32_t target = use.data.uTargetRacerIdx;
    use.data.uTargetRacerIdx = AmmoLaunchData::kNoTarget;
    ExtraShots(use, kBulletSpacing, kDegrees10, [&](Item& extra, uint32_t shot) {
        extra.m_fTrackWidth = (shot == 1) == sameWay ? 0.3f : 0.7f;
        extra.Set(Item::kTrackWidthReturnToCentre, false);
        extra.m_fOffsetRadius = 0.0f;
        HalveLifeBackDownTrack(extra);
    });
    use.data.uTargetRacerIdx = target;
    return After::CountShot;
}

After ManualRocket(GadgetUse& use)
{
    Racer& racer = use.racer;
    Item* rocket = Shoot(use, 0, 0.0f);
    if (rocket != nullptr)
        RocketSetUp(racer, *rocket);
    if (use.badLaunch) {
        RacerGadgets::ClearGadgets(racer);
        RacerGadgets::PostGadgetMessage(racer, Hash("HUD_GADGET_OFF"), false);
        RacerGadgets::RestoreInfiniteGadget(racer);
        return After::Done;
    }
    // The racer holds the rocket's detonator while it flies.
    if (racer.m_uGadgetTypeHash == kRocketDetonator && racer.m_pManualRocketItem != rocket) {
        RacerGadgets::ClearGadgets(racer);
        RacerGadgets::PostGadgetMessage(racer, Hash("HUD_GADGET_OFF"), false);
        RacerGadgets::RestoreInfiniteGadget(racer);
    }
    racer.m_pManualRocketItem = rocket;
    RacerGadgets::ClearGadgets(racer);
    const bool unlimited = RaceManager::s_pInstance != nullptr &&
                           (RaceManager::s_pInstance->GetCheats() & kCheatUnlimitedPickups) != 0;
    RacerGadgets::AddGadgets(racer, kRocketDetonator, unlimited ? kUnlimitedUse : 0, RacerGadgets::kReuseAfterAward, true);
    RacerGadgets::PostGadgetMessage(racer, Hash("HUD_GADGET_ON"), false);
    return After::Done;
}

After Detonator(GadgetUse& use)
{
    if (Item* rocket = use.racer.m_pManualRocketItem) {
        rocket->SetPosition(use.data.vLaunchPosition);
        rocket->m_qRotation = use.data.qLaunchRotation;
        rocket->m_bWorldTransformDirty = true;
        rocket->ChangeUpdateState(Item::kState_Collided, false, false, true);
    }
    return After::CountShot;
}

After Mortar(GadgetUse& use)
{
    if (Item* mortar = Shoot(use, 0, 0.0f))
        MortarSetUp(*mortar);
    return After::CountShot;
}

After Mortars(GadgetUse& use)
{
    Item* mortar = Shoot(use, 0, 0.0f);
    if (mortar != nullptr)
        MortarSetUp(*mortar);
    if (!use.data.bSuperLaunch) {
        use.racer.m_fGadgetReuseTime = RacerGadgets::kReuseAfterShot;
        return After::CountShot;
    }
    // A spread of three lobbed to different distances.
    if (mortar != nullptr)
        ScaleSpeed(*mortar, 1.2f);
    ExtraShots(use, -kMortarSpacing, 0.0f, [](Item& extra, uint32_t shot) {
        MortarSetUp(extra);
        ScaleSpeed(extra, shot == 1 ? 1.0f : 1.4f);
    });
    return After::CountShot;
}

After Mines(GadgetUse& use)
{
    Shoot(use, 0, 0.0f);
    if (use.data.bSuperLaunch)
        ExtraShots(use, -kMineSpacing, 0.0f, [](Item&, uint32_t) {});
    else
        use.racer.m_fGadgetReuseTime = RacerGadgets::kReuseAfterShot;
    return After::CountShot;
}

After Dash(GadgetUse& use)
{
    if (use.data.bSuperLaunch)
        use.racer.TriggerSuperDash(use.steerDown);
    else
        use.racer.TriggerDash(use.steerDown, KoFloatInVec(0.0f), true);
    return After::CountShot;
}

After SuperDash(GadgetUse& use)
{
    use.racer.TriggerSuperDash(use.steerDown);
    return After::CountShot;
}

After ItemSeal(GadgetUse& use)
{
    RaceManager* race = RaceManager::s_pInstance;
    for (uint32_t id = 0; race != nullptr && id < race->GetNumActiveRacers(); ++id)
        if (Racer* other = race->GetRacer(id); other != nullptr && other != &use.racer)
            other->SetNewStatusEffect(RacerBody::kStatusItemSeal, KoFloatInVec(kItemSealTime), true, 0);
    return After::CountShot;
}

After Revenge(GadgetUse& use)
{
    Racer& racer = use.racer;
    CommentaryManager::TriggerRevengeUsed(racer.m_uRacerID);
    ++racer.m_uRevengeUseCount;
    racer.TriggerRevenge();
    racer.m_uRevengeControlConfig = racer.m_uRevengeButtonBashHUDFlags = 0;
    racer.m_fRevengeButtonTimer = racer.m_fRevengeButtonBashTime = 0.0f;
    racer.m_uRevengeButtonTextureHash = racer.m_uRevengeButtonTextures[0] = racer.m_uRevengeButtonTextures[1] = 0;
    return After::CountShot;
}

bool OnlineAwardable(uint32_t kind)
{
    const uint32_t index = IndexOf(kind);
    return std::find(std::begin(kOnlineAwardable), std::end(kOnlineAwardable), index) != std::end(kOnlineAwardable);
}

// The kind the randomiser stops on, drawn on the controlling console.
uint32_t ChooseAward(Racer& racer)
{
    const RacerProgressServices& mission = RacerProgressServices::Get();
    if (RaceHandler::GetGameType() == kGameType_Mission) {
        if (mission.HasMissionRule(MissionRule::BattleArena))
            return GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_Health);
        if (mission.HasMissionRule(MissionRule::CaptureTheFlag) || mission.HasMissionRule(MissionRule::Grab) ||
            mission.HasMissionRule(MissionRule::KingOfTheHill))
            return GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_FirstColumn);
        return GadgetWeighting::PickRandomGadgetFromGroup(Hash("GadgetGroup_MissionSpecific"), false);
    }
    if (Circuit::ms_bIsArena)
        return GadgetWeighting::AwardRandomGadget(
            racer, mission.HasMissionRule(MissionRule::BattleArena) ? kGadgetAward_Health : kGadgetAward_RacePosition);
    if (mission.HasMissionRule(MissionRule::BattleRace)) {
        // People attack; the computer attacks only from behind them.
        const RaceManager* race = RaceManager::s_pInstance;
        const Racer* human = race != nullptr ? race->GetFirstHumanRacer() : nullptr;
        const RacerInfo* mine = RaceHandler::GetRacerInfo(racer.m_uRacerID);
        const RacerInfo* theirs = human != nullptr ? RaceHandler::GetRacerInfo(human->m_uRacerID) : nullptr;
        const bool behind = mine != nullptr && theirs != nullptr && mine->m_uCurrentPosition > theirs->m_uCurrentPosition;
        const bool attack = racer.IsControlType_Human() || behind;
        return GadgetWeighting::PickRandomGadgetFromGroup(
            Hash(attack ? "GadgetGroup_Offensive" : "GadgetGroup_Defensive"), false);
    }
    uint32_t kind = GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_RacePosition);
    // Online, only kinds that travel in the events may come out; the
    // re-draw gives up like the weighted draw does.
    for (uint32_t draw = 1; racer.IsInOnlineMatch() && !OnlineAwardable(kind); ++draw) {
        if (draw == GadgetWeighting::kMaxDraws)
            return 0;
        kind = GadgetWeighting::AwardRandomGadget(racer, kGadgetAward_RacePosition);
    }
    return kind;
}

After Randomiser(GadgetUse& use)
{
    Racer& racer = use.racer;
    const uint32_t kind = ChooseAward(racer);
    const RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID);
    const char* name = NameOf(kind);
    DebugTTYPrint(tty::kGame, "Gadgets: racer %u in place %u drew %s\n", static_cast<unsigned>(racer.m_uRacerID),
                  info != nullptr ? static_cast<unsigned>(info->m_uCurrentPosition + 1) : 0u,
                  name != nullptr ? name : "nothing");
    RacerGadgets::ClearGadgets(racer);
    // A draw the HUD cannot show is given as the randomiser again; where the
    // randomiser is used the moment it is given, that would resolve it again
    // without end, so the slot stays empty instead.
    if ((kind == kRandomiser || !RacerGadgets::IsHudGadget(kind)) && RacerGadgets::RandomiserUsedAtOnce())
        return After::Done;
    const bool unlimited = RaceManager::s_pInstance != nullptr &&
                           (RaceManager::s_pInstance->GetCheats() & kCheatUnlimitedPickups) != 0;
    RacerGadgets::AddGadgets(racer, kind, unlimited ? kUnlimitedUse : 0, RacerGadgets::kReuseAfterAward, true);
    if (racer.GetViewNumber() >= 0) {
        RacerGadgets::PostGadgetMessage(racer, Hash("HUD_GADGET_ON"), true);
        RacerGadgets::PostGadgetMessage(racer, Hash("HUD_GADGET_SELECTED"), false);
    }
    return After::Done;
}

After Showtime(GadgetUse& use)
{
    Circuit* circuit = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetCircuit() : nullptr;
    if (circuit != nullptr) {
        if (RaceSwitches::g_bTrackEvents_GadgetTriggered)
            circuit->ResetShowtimeGadgetPickup();
        circuit->TriggerTrackEvents(true, use.racer.m_uRacerID, false);
    }
    return After::Done;
}

constexpr std::pair<uint32_t, After (*)(GadgetUse&)> kGadgetActions[] = {
    {kBullitSingle, OneShot},     {kBullit3Shot, Bullets},     {kRocketSingle, Rocket},
    {kScreenFlipSingle, Rocket},  {kRocket3Shot, Rockets},     {kRocketManual, ManualRocket},
    {kRocketDetonator, Detonator}, {kMortarSingle, Mortar},    {kMortar3Shot, Mortars},
    {kMineSingle, OneShot},       {kMine3Shot, Mines},         {kRainbowSingle, OneShot},
    {kSuperHornSingle, OneShot},  {kShield, OneShot},          {kDashSingle, Dash},
    {kDash3Shot, Dash},           {kDashSuper, SuperDash},     {kItemSeal, ItemSeal},
    {kRevenge, Revenge},          {kRandomiser, Randomiser},   {kShowtime, Showtime},
};

} // namespace

void RacerGadgets::OnReceiveEventItemActivate(Racer& racer, uint32_t kind, bool steerDown, bool, AmmoLaunchData& data,
                                              bool badLaunch)
{
    const int32_t entryCount = racer.m_iGadgetAmmoCount;
    // The racer (its controller first) hears of the use on the next step.
    MessageManager::Send(MSG_RACER_GADGETUSED, &racer, &racer, 0, 0);
    if (kind != kRandomiser)
        ItemManager::CountFire();
    GadgetUse use{racer, data, steerDown, badLaunch, IsSecondaryInputWeapon(kind)};
    const auto* action = std::find_if(std::begin(kGadgetActions), std::end(kGadgetActions),
                                      [kind](const auto& a) { return a.first == kind; });
    // A ticking bomb, and any kind without an action, only counts a shot.
    if (action != std::end(kGadgetActions) && action->second(use) == After::Done)
        return;

    if (racer.m_iGadgetAmmoCount > 0) {
        if (data.bSuperLaunch) {
            racer.m_uGadgetAmmoUsed += static_cast<uint32_t>(racer.m_iGadgetAmmoCount);
            racer.m_iGadgetAmmoCount = 0;
        } else {
            --racer.m_iGadgetAmmoCount;
            ++racer.m_uGadgetAmmoUsed;
        }
    }
    UpdateAmmoCounter(racer, entryCount, racer.m_iGadgetAmmoCount);
    if (racer.m_iGadgetAmmoCount == 0) {
        ClearGadgets(racer);
        if (racer.GetViewNumber() >= 0)
            PostGadgetMessage(racer, Hash("HUD_GADGET_OFF"), false);
        RestoreInfiniteGadget(racer);
    } else {
        racer.m_fGadgetUseTimeout = racer.m_fGadgetReuseTime;
    }
}
