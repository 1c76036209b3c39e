// The racer's gadget slot: giving gadgets (a pickup event every console
// applies), the buttons that use them, and the use itself, which the
// controlling console turns into an activate event.
#include <cmath>

#include "audio/game/CommentaryManager.h"
#include "collision/narrowphase/EmCollisionRayCastResult.h"
#include "collision/world/EmCollisionWorld.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/StateID.h"
#include "framework/determinism/DeterministicEventFactory.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "framework/determinism/GameplayEvents.h"
#include "items/gadgets/GadgetKinds.h"
#include "items/gadgets/GadgetWeighting.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/ItemMotionMaths.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "resources/setup/GameSetup.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/services/RacerToolServices.h"
#include "racer/RevengeManagerBase.h"
#include "track/circuit/Circuit.h"

namespace {

using namespace Gadget;

// Network item events print on this channel.
constexpr uint32_t kGadgetEventChannel = 0x4000;
// Disabled-flag bits: 0 refuses pickups and use, 1 refuses use.
constexpr uint32_t kDisabledGadgets = 0x3;
// Shares bit 0 with kDisabledGadgets, so a racer refused pickups is refused use as well, while bit
// 1 alone still lets gadgets be picked up.
constexpr uint32_t kDisabledPickups = 0x1;
// The muzzle must be reachable from the kart's middle through these.
constexpr uint32_t kMuzzleRayMask = 0x20000801;
// The controller configuration's mapping that, when unmapped, leaves
// steering up and down to the stick and the pad's up and down.
constexpr uint32_t kMotionFireMapping = 12;
// The stick has to go beyond this in either direction. Exactly 0.9 or -0.9 does not count, so a
// moderate lean leaves the launch direction alone.
constexpr float kSteerAxis = 0.9f;
// The invulnerability bit a shield gives; using another gadget drops it.
constexpr uint32_t kShieldedInvulnerability = 0x40;

// With no race manager this reads as no cheats, so callers can test bits without a null check of
// their own.
uint32_t RaceCheats()
{
    return RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetCheats() : 0;
}

// The cast is unchecked, so Event must be the class the factory builds for this type. The result
// can be null, and the caller owns it until it goes to SendGadgetEvent.
template <typename Event>
Event* NewGadgetEvent(Determinism::EventType type)
{
    return static_cast<Event*>(DeterministicEventFactory().Create(type));
}

// Takes the event over: the caller must not touch it afterwards. Without an event manager the
// event goes back to the factory, so it is dropped rather than leaked.
void SendGadgetEvent(DeterministicEvent* event)
{
    DeterministicEventManager* events =
        RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetEventManager() : nullptr;
    if (events != nullptr)
        events->SendEvent(event);
    else
        DeterministicEventFactory().Destroy(event);
}

// The steer flags of a use from the stick and the pad, when the controller
// leaves them to those.
void SteerFlags(const Racer& racer, bool& down, bool& up)
{
    // Cleared before the early returns, because the caller ORs its own button flags into these
    // whether or not a stick was read.
    down = up = false;
    if (racer.m_pControl == nullptr)
        return;
    const ControlData& c = racer.m_pControl->m_ControlData;
    if (c.GetConfig()[kMotionFireMapping] != 0)
        return;
    down = c.GetUpDownFloat() < -kSteerAxis || c.IsButtonHeld(ControlData::BUTTON_DOWN);
    up = c.GetUpDownFloat() > kSteerAxis || c.IsButtonHeld(ControlData::BUTTON_UP);
}

// The racer a homing rocket fired now aims at: the lock-on ahead when it
// flies up the track, else the one behind; -1 for none.
uint32_t HomingTarget(Racer& racer, bool steerDown)
{
    // An arena counts as facing up whichever way the kart points, so the tracker is not asked for
    // a direction there.
    bool facingUp = Circuit::ms_bIsArena;
    KoVector3 trackDir;
    // A racer without a control, or a tracker with no direction to give, also counts as facing up.
    // A kart exactly side-on has a dot product of 0 and does too.
    if (!facingUp)
        facingUp = racer.m_pControl == nullptr || !racer.m_pControl->m_RacingLineTracker.GetTrackDir(&trackDir) ||
                   racer.GetWorldTransform().GetRowZ().AsKoVector3().DotProduct(trackDir).v >= 0.0f;
    // Facing up without steering down gives false != true, so the target ahead. Steering down
    // gives true != true, so the one behind. A kart facing back down the track swaps the two:
    // steering down then picks the racer ahead.
    const bool upTrack = steerDown != facingUp;
    const Racer* target = upTrack ? racer.m_pNearestTargetRacerForwards : racer.m_pNearestTargetRacerBackwards;
    return target != nullptr ? target->m_uRacerID : AmmoLaunchData::kNoTarget;
}

// The held gadget's icon over the racer; an affliction's icon keeps its
// place while one runs.
void ShowGadgetIcon(Racer& racer, uint32_t icon)
{
    if (racer.m_pRenderComponent != nullptr && racer.m_uStatusEffectFlag == 0)
        racer.m_pRenderComponent->ShowOverHeadIcon(icon, false);
}

// A driven racer's fire buttons: the horn without a gadget, a fresh
// three-shot gadget's held launch, or the gadget fired.
void FireFromButtons(Racer& racer, const ControlData& c, uint32_t kind, bool allowed, bool press, bool pressAlt)
{
    if (kind == 0) {
        if ((press || pressAlt) && racer.m_pVehicle != nullptr)
            racer.m_pVehicle->Audio_TriggerHorn();
    } else if (allowed && IsThreeShot(kind) && racer.m_uGadgetAmmoUsed == 0) {
        // Held past a third of a second, a fresh three-shot gadget
        // fires every shot at once; released sooner, one.
        const auto button = racer.m_bSuperLaunchUsingAltButton ? ControlData::BUTTON_FIRE_BACKWARDS
                                                                : ControlData::BUTTON_FIRE;
        // The hold starts at one frame's time instead of zero, since a value above zero is what
        // marks a hold as running. If both buttons go down together the main one is taken, and
        // only the chosen button is watched from then on.
        if (racer.m_fSuperLaunchHoldTime <= 0.0f && (press || pressAlt)) {
            racer.m_bSuperLaunchUsingAltButton = !press;
            racer.m_fSuperLaunchHoldTime = ItemMotion::Dt();
        } else if (racer.m_fSuperLaunchHoldTime > 0.0f && c.IsButtonReleased(button)) {
            // An early release fires with m_bUsingSuperLaunch still unset, so one shot goes.
            // UseCurrentGadget also zeroes the hold time, which ends the hold.
            RacerGadgets::UseCurrentGadget(racer, 0, !racer.m_bSuperLaunchUsingAltButton,
                                           racer.m_bSuperLaunchUsingAltButton);
        } else if (racer.m_fSuperLaunchHoldTime > 0.0f && c.IsButtonHeld(button)) {
            racer.m_fSuperLaunchHoldTime += ItemMotion::Dt();
            if (racer.m_fSuperLaunchHoldTime > RacerGadgets::kSuperLaunchHold) {
                // Has to be set before the call: UseCurrentGadget copies it into the launch data,
                // then clears it along with the hold time, so the launch cannot repeat while the
                // button stays down.
                racer.m_bUsingSuperLaunch = true;
                RacerGadgets::UseCurrentGadget(racer, 0, !racer.m_bSuperLaunchUsingAltButton,
                                               racer.m_bSuperLaunchUsingAltButton);
            }
        }
    } else if (allowed && (press || pressAlt)) {
        // A three-shot gadget with a shot already used lands here as well, and fires one shot per
        // press without waiting for a release.
        racer.m_bUsingSuperLaunch = false;
        RacerGadgets::UseCurrentGadget(racer, 0, press, pressAlt);
    }
}

} // namespace

// True means the request was taken, not that the racer now holds the gadget: it is also returned
// for a racer another console controls and when no event could be made. Only the randomiser and
// the detonator, applied here directly, report what really happened.
bool RacerGadgets::AddGadgets(Racer& racer, uint32_t kind, uint32_t used, float reuse, bool countTowardsRecords)
{
    // Every gift becomes unlimited under this cheat, and the override flag lets it replace a
    // gadget already held, which OnReceiveEventItemPickup would otherwise refuse.
    if ((RaceCheats() & kCheatUnlimitedPickups) != 0) {
        racer.m_bOnGadgetPickupNewOverridesOld = true;
        used = kUnlimitedUse;
    }
    // Done before the kinds are told apart, so a kind swapped for the randomiser also takes the
    // direct path below.
    if (!IsHudGadget(kind))
        kind = kRandomiser;
    if (!racer.IsLocalControl())
        return true; // its own console gives it
    // The randomiser sends no event and stays on this console. Both flags follow the result, so a
    // refused or instantly used randomiser leaves the racer not choosing.
    if (kind == kRandomiser) {
        const bool given = OnReceiveEventItemPickup(racer, kind, used);
        racer.m_bRandomiserItem = racer.m_bChoosingGadget = given;
        return given;
    }
    if (kind == kRocketDetonator)
        return OnReceiveEventItemPickup(racer, kind, used);
    if (countTowardsRecords)
        RacerProgressServices::Get().IncrementItemsCollected(racer);
    // The event carries no reuse time, so it is stored here, on the controlling console, before
    // sending.
    racer.m_fGadgetReuseTime = reuse;
    auto* event = NewGadgetEvent<NetworkItemPickupEvent>(Determinism::EVENT_ITEM_PICKUP);
    if (event == nullptr)
        return true;
    event->m_uRacerID = static_cast<uint8_t>(racer.m_uRacerID);
    event->m_uGadgetTypeHash = kind;
    event->m_uGadgetAmmoAlreadyUsed = used;
    DebugTTYPrint(kGadgetEventChannel, "Sending add gadget event. Type 0x%x.\n", kind);
    SendGadgetEvent(event);
    return true;
}

// The reuse time is kept in a field of its own so that RestoreInfiniteGadget can hand the gadget
// back with the same time. Passing kUnlimitedUse is what makes the pickup remember the kind.
bool RacerGadgets::AddGadgetsInfinite(Racer& racer, uint32_t kind, float reuse)
{
    racer.m_fInfiniteGadgetReuseTime = reuse;
    return AddGadgets(racer, kind, kUnlimitedUse, reuse, true);
}

// Returns true only if the slot ends up holding this kind. The kind already held is refilled; a
// different one needs an empty slot or the override flag.
bool RacerGadgets::OnReceiveEventItemPickup(Racer& racer, uint32_t kind, uint32_t used)
{
    if ((racer.m_uDisabledFlags & kDisabledPickups) != 0 ||
        (racer.m_pRevengeManager->GetIsRevengeOn() && !racer.m_pRevengeManager->GetAllowWeaponPickup()))
        return false;
    if (racer.m_uGadgetTypeHash != kind) {
        if (racer.m_uGadgetTypeHash != 0 && !racer.m_bOnGadgetPickupNewOverridesOld)
            return false;
        // These act at once and never enter the slot, hence the false result. The kind goes in as
        // an override, so whatever is in the slot does not matter, and UseCurrentGadget does
        // nothing on consoles that do not control the racer.
        if (kind == kShowtime || kind == kTickingBomb || (kind == kRandomiser && RandomiserUsedAtOnce())) {
            UseCurrentGadget(racer, kind, false, false);
            return false;
        }
        // Read before ClearGadgets zeroes the kind. The HUD message is for an empty slot filling,
        // not for one gadget replacing another.
        const bool wasEmpty = racer.m_uGadgetTypeHash == 0;
        ClearGadgets(racer);
        racer.m_uGadgetTypeHash = kind;
        if (wasEmpty && HasHud(racer))
            PostGadgetMessage(racer, Hash("HUD_GADGET_ON"), false);
    }
    // A refill sets the count; it does not add.
    const int32_t before = racer.m_iGadgetAmmoCount;
    racer.m_iGadgetAmmoCount = AmmoOf(kind);
    if (used == kUnlimitedUse) {
        // A count of -1 marks endless ammo. The remembered kind survives ClearGadgets, which is
        // how the gadget can be given back later.
        racer.m_iGadgetAmmoCount = -1;
        racer.m_uGadgetTypeHashInfinite = kind;
    } else {
        // For a kind whose full count is 3, a pickup with 1 already used leaves 2.
        racer.m_iGadgetAmmoCount -= static_cast<int32_t>(used);
    }
    if (kind == kRevenge)
        CommentaryManager::TriggerRevengePickup(racer.m_uRacerID);
    if (kind != kRandomiser && kind != kRocketDetonator)
        ItemManager::CountAward();
    UpdateAmmoCounter(racer, before, racer.m_iGadgetAmmoCount);
    SetGadgetPicture(racer);
    ShowGadgetIcon(racer, kind);
    racer.RequestReaction(Hash("AddGadget"), nullptr, 0.0f);
    return true;
}

// With fewer than two gadgets in the mission, or no setup, there is nothing to choose between: a
// count of 1 gives true, 2 gives false. Outside missions the randomiser takes the slot as usual.
bool RacerGadgets::RandomiserUsedAtOnce()
{
    if (RaceHandler::GetGameType() != kGameType_Mission)
        return false;
    const GameSetup* mission = GadgetWeighting::CurrentGameSetup();
    return mission == nullptr || mission->GetNumMissionGadgets() < 2;
}

// The exact comparison with zero works because UpdateGadgets clamps the timeout to 0. An empty
// slot can still pass, so callers test the kind themselves.
bool RacerGadgets::CanFireAtThisTime(const Racer& racer)
{
    return (racer.m_uDisabledFlags & kDisabledGadgets) == 0 && !racer.HasStatusEffect(RacerBody::kStatusItemSeal) &&
           racer.m_uGadgetTypeHash != kRandomiser && racer.m_fGadgetUseTimeout == 0.0f &&
           racer.GetControlStateID() != STATE_Control_Respot;
}

// The kind and the permission are read once near the top, while the timeout runs down at the end.
// A timeout that reaches zero in this update therefore allows firing from the next one.
void RacerGadgets::UpdateGadgets(Racer& racer)
{
    UpdateGadgetHUD(racer);
    const uint32_t kind = racer.m_uGadgetTypeHash;
    const bool allowed = CanFireAtThisTime(racer);
    if (allowed && (kind == kRocketSingle || kind == kRocket3Shot || kind == kScreenFlipSingle))
        UpdateLockOn(racer);
    if (racer.m_pControl != nullptr) {
        const ControlData& c = racer.m_pControl->m_ControlData;
        // The car viewer's gadget button just gave this gadget: that press
        // does not fire it.
        const RaceManager* race = RaceManager::s_pInstance;
        const bool justReceived = race != nullptr && race->IsCarViewerActive() &&
                                  RacerToolServices::Get().HasCarViewerJustReceivedItem();
        const bool press = c.IsButtonPressed(ControlData::BUTTON_FIRE) && !justReceived;
        const bool pressAlt = c.IsButtonPressed(ControlData::BUTTON_FIRE_BACKWARDS);
        // Whether this console drives the racer scans every racer: it is
        // asked only when a press or a held launch could act.
        const bool launchHeld = allowed && IsThreeShot(kind) && racer.m_uGadgetAmmoUsed == 0 &&
                                racer.m_fSuperLaunchHoldTime > 0.0f;
        if ((press || pressAlt || launchHeld) && racer.IsLocalControl())
            FireFromButtons(racer, c, kind, allowed, press, pressAlt);
    }
    // The slot is read again because firing may have changed it. The timeout only runs down while
    // a gadget is held.
    if (racer.m_uGadgetTypeHash != 0)
        racer.m_fGadgetUseTimeout = std::fmax(racer.m_fGadgetUseTimeout - ItemMotion::Dt(), 0.0f);
}

// Uses the override if it is not zero, else the slot. Neither the timeout nor the disabled flags
// are checked here, so a caller that cares must ask CanFireAtThisTime first. The instant kinds in
// OnReceiveEventItemPickup come in without that check.
void RacerGadgets::UseCurrentGadget(Racer& racer, uint32_t override, bool upPressed, bool downPressed)
{
    const uint32_t slot = racer.m_uGadgetTypeHash;
    const uint32_t kind = override != 0 ? override : slot;
    // A respotting racer may still use the randomiser, since that launches nothing into the world.
    if (!racer.IsLocalControl() || racer.m_bIsTraffic || kind == 0 || kind == kFlagCarrier ||
        (racer.GetControlStateID() == STATE_Control_Respot && slot != kRandomiser))
        return;
    if ((racer.m_uInvulnerabilityFlags & kShieldedInvulnerability) != 0 && slot != kRandomiser)
        racer.ExpireAttachedShields();
    bool steerDown;
    bool steerUp;
    SteerFlags(racer, steerDown, steerUp);
    steerDown |= downPressed;
    steerUp |= upPressed;
    racer.m_bUsedGadget = true;
    uint32_t target = AmmoLaunchData::kNoTarget;
    if (kind == kRocketSingle || kind == kRocket3Shot || slot == kScreenFlipSingle)
        target = HomingTarget(racer, steerDown);
    // The target's id was taken above, before the lock-ons are let go.
    StopTargetingRacer(racer, racer.m_pNearestTargetRacerForwards);
    StopTargetingRacer(racer, racer.m_pNearestTargetRacerBackwards);

    uint32_t ammo = 0;
    AmmoAttachPoint_t attach;
    AmmoFireDirection_t direction;
    GetAmmoInfoFromGadgetType(racer, kind, steerDown, steerUp, ammo, attach, direction);
    AmmoLaunchData data;
    bool bad = false;
    // Zero ammo means the kind launches nothing, so the launch data keeps its defaults unless the
    // detonator fills in a place below.
    if (ammo != 0) {
        GetAmmoLaunchData(racer, ammo, target, attach, direction, data);
        // A muzzle behind a wall fires where the wall is, and goes off.
        EmCollisionRayCastResult hit;
        // The ray spans exactly the offset from the racer to the muzzle, so a hit means something
        // stands between them. Static launches and those from the centre skip the test.
        if (direction != kAmmoFireStatic && attach != kAmmoAttachCentre && g_pCollisionWorld != nullptr &&
            g_pCollisionWorld->RayCast(hit, racer.m_vPosition, data.vLaunchPosition - racer.m_vPosition,
                                       kMuzzleRayMask)) {
            data.vLaunchPosition = hit.m_vContactPoint;
            bad = true;
        }
    } else if (kind == kRocketDetonator && racer.m_pManualRocketItem != nullptr) {
        // The detonator sends the place and rotation of the rocket being steered, as this console
        // sees them.
        data.vLaunchPosition = racer.m_pManualRocketItem->m_vPosition;
        data.qLaunchRotation = racer.m_pManualRocketItem->m_qRotation;
    }
    data.bSuperLaunch = racer.m_bUsingSuperLaunch;

    // Applied directly without an event, matching the way AddGadgets gives it.
    if (kind == kRandomiser) {
        OnReceiveEventItemActivate(racer, kind, steerDown, steerUp, data, false);
    } else if (auto* event = NewGadgetEvent<NetworkItemActivateEvent>(bad ? Determinism::EVENT_RACER_ACTIVATE_BAD_ITEM
                                                                    : Determinism::EVENT_RACER_ACTIVATE_ITEM)) {
        event->m_uRacerID = static_cast<uint8_t>(racer.m_uRacerID);
        event->m_uGadgetTypeHash = kind;
        event->m_bSteerDown = steerDown;
        event->m_bSteerUp = steerUp;
        event->SetLaunchData(data);
        DebugTTYPrint(kGadgetEventChannel, "Sending item activate event. Gadget type: 0x%x. Ammo type: 0x%x.\n", kind, ammo);
        SendGadgetEvent(event);
    }
    // Cleared only after the flag was copied into the launch data, and for every kind, so the next
    // use starts as a single shot.
    racer.m_bUsingSuperLaunch = false;
    racer.m_fSuperLaunchHoldTime = 0.0f;

    // Looked up from the slot as it stands now, not from the copy taken at the top.
    const HudGadgetSetup* row =
        FindHudGadgetSetup(racer, racer.m_uGadgetTypeHash, racer.m_iGadgetAmmoCount, true);
    if (row != nullptr && row->uGadgetAmmoRemainingCount != 0 && row->uGadgetNameHash != kRevenge &&
        RaceManager::s_pInstance != nullptr && RaceManager::s_pInstance->GetHudController() != nullptr) {
        SetGadgetPicture(racer);
        if (HasHud(racer))
            PostGadgetMessage(racer, Hash("HUD_GADGET_SELECTED"), false);
    }
}

// Empties the slot but keeps the remembered infinite kind and its reuse time. It posts no HUD
// message; callers that want one do so themselves.
void RacerGadgets::ClearGadgets(Racer& racer)
{
    racer.m_bUsingSuperLaunch = racer.m_bSuperLaunchUsingAltButton = false;
    racer.m_fSuperLaunchHoldTime = 0.0f;
    racer.m_fGadgetUseTimeout = 0.0f;
    racer.m_bRandomiserItem = racer.m_bChoosingGadget = false;
    StopTargetingRacer(racer, racer.m_pNearestTargetRacerForwards);
    StopTargetingRacer(racer, racer.m_pNearestTargetRacerBackwards);
    racer.m_uGadgetTypeHash = 0;
    racer.m_iGadgetAmmoCount = 0;
    racer.m_uGadgetAmmoUsed = 0;
    racer.m_fGadgetAttachmentPoint = racer.m_fOldGadgetAttachmentPoint = racer.m_fCurrentGadgetAttachmentPoint = 0.0f;
    ShowGadgetIcon(racer, RacerRenderComponent::kNoIcon);
}

// Also forgets the infinite kind, so a later RestoreInfiniteGadget does nothing.
void RacerGadgets::ClearInfiniteGadget(Racer& racer)
{
    ClearGadgets(racer);
    racer.m_uGadgetTypeHashInfinite = 0;
}

// Goes through AddGadgets like a fresh gift, so it counts as collected again. Empty the slot
// first: a different gadget still held would make the pickup refuse it.
void RacerGadgets::RestoreInfiniteGadget(Racer& racer)
{
    if (racer.m_uGadgetTypeHashInfinite != 0)
        AddGadgets(racer, racer.m_uGadgetTypeHashInfinite, kUnlimitedUse, racer.m_fInfiniteGadgetReuseTime, true);
}

// A held detonator belongs to the old rocket, so any change of rocket, to null as well, takes it
// away. The slot is cleared before the infinite gadget returns, as that pickup needs it empty.
void RacerGadgets::SetManualRocketItem(Racer& racer, Item* rocket)
{
    if (rocket == racer.m_pManualRocketItem)
        return;
    if (racer.m_uGadgetTypeHash == kRocketDetonator) {
        ClearGadgets(racer);
        if (HasHud(racer))
            PostGadgetMessage(racer, Hash("HUD_GADGET_OFF"), false);
        RestoreInfiniteGadget(racer);
    }
    racer.m_pManualRocketItem = rocket;
}
