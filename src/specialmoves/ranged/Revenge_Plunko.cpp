/*
 * Drops items on the road ahead of racers at a steady interval while the owner rides on rails.
 * UpdateRevenge steers, counts m_fDropTimer down and passes the racer picked by ChooseTarget to
 * FireItem, which finds a spot on the racing line and launches the item there in the owner's name.
 * OnMsg handles hits and collisions, and its hit reaction clip gives way to the active clip
 * through AnimationStateChanged. The boost launched as the phase begins is reset in OnEndEnding.
 */
#include "specialmoves/ranged/Revenge_Plunko.h"

#include <algorithm>

#include "camera/effects/RacerEffectEvent.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/gadgets/RacerGadgets.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "specialmoves/RevengeManager.h"
#include "track/nav/NavData.h"
#include "track/nav/NavRacingLineLocation.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kPlunkoInvulnerability = 32;
constexpr float kPlunkoAcrossMin = 0.1f;
constexpr float kPlunkoAcrossMax = 0.9f;
// Toward the stick at 1 a second, within +-0.9; back to the centre at 1.
constexpr RevengeRailsSteering kPlunkoSteering{RevengeRailsSteering::kTowardInput, 1.0f};

} // namespace

void Revenge_Plunko::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_fDropTimer = 0.0f;
    m_uiInvulnFlag = kPlunkoInvulnerability;
}

void Revenge_Plunko::EnableSpeedBoostEffect(bool enabled) const
{
    if (m_pParentRacer == nullptr)
        return;
    // End is called only when switching off; switching on just sets the flag and does not start
    // the effect.
    if (RacerEffectEvent* boost = m_pParentRacer->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr) {
        if (!enabled)
            boost->End();
        boost->m_bEnabled = enabled;
    }
}

void Revenge_Plunko::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    EnableSpeedBoostEffect(false);
}

void Revenge_Plunko::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    LaunchDefaultRevengeBoost();
    EnableSpeedBoostEffect(true);
    Racer* owner = m_pParentRacer;
    if (owner != nullptr && owner->m_pVehicle != nullptr) {
        Vehicle& vehicle = *owner->m_pVehicle;
        // An owner in the air does not enter rails mode here, so OnEndEnding checks the mode
        // before stopping it.
        if (!owner->IsAirborne())
            vehicle.StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle.m_RailsMaxSpeed = GetRevengeMaxSpeedMultiplier().v * GetVehicleTopSpeedPerFrame();
        vehicle.m_RailsAccelMul = GameTime::ms_fLogicTime;
        vehicle.m_fRailsAcrossMin = kPlunkoAcrossMin;
        vehicle.m_fRailsAcrossMax = kPlunkoAcrossMax;
        vehicle.m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    // Starting from zero, the timer goes negative on the first update with a positive dt, so the
    // first item drops at once.
    m_fDropTimer = 0.0f;
}

void Revenge_Plunko::Steer(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kPlunkoSteering, input.fLR, dt);
}

void Revenge_Plunko::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    Steer(dt);
    m_fDropTimer -= dt.v;
    if (m_fDropTimer >= 0.0f)
        return;
    // The timer is set afresh instead of being added to, so a long step produces one drop and no
    // burst of missed ones.
    m_fDropTimer = kDropInterval;
    FireItem(ChooseTarget());
}

// Picks at random among the places ahead of the owner. The owner itself is the answer when it
// leads, when it has no race info or when the lookup fails, so its items then land on its own
// path.
Racer* Revenge_Plunko::ChooseTarget() const
{
    Racer* owner = m_pParentRacer;
    const RacerInfo* info = RaceHandler::GetRacerInfo(owner);
    const uint32_t p = info != nullptr ? info->m_uCurrentPosition : 0;
    if (p == 0)
        return owner;
    const uint32_t draw = RandGame.getRandMT_uint32_t();
    // The remainder lies between 0 and p - 1, and so does the resulting position. With p = 3 and a
    // draw of 7, the remainder is 1 and the position is 3 - 1 - 1 = 1. The return for p == 0 above
    // prevents a division by zero.
    const RacePosition* ahead = RaceHandler::GetRacerInPosition(static_cast<int32_t>(p - 1 - draw % p));
    Racer* found = ahead != nullptr && RaceManager::s_pInstance != nullptr
                       ? RaceManager::s_pInstance->GetRacer(ahead->racer_id)
                       : nullptr;
    return found != nullptr ? found : owner;
}

void Revenge_Plunko::FireItem(Racer* target)
{
    if (target == nullptr || target->m_pControl == nullptr || m_pParentRacer == nullptr)
        return;
    const NavRacingLineTracker& tracker = target->m_pControl->m_RacingLineTracker;
    // Speed is held per logic step, so this turns it into speed per second to match the time-ahead
    // value.
    const float speed = target->m_fSpeed.v / GameTime::ms_fLogicTime.v;
    // The lead grows with the target's speed. A stopped target would give 0, so the minimum keeps
    // the item from landing on top of it.
    const float distance = std::max(kMinDropDistance, s_fvStartTimeAhead.v * speed);
    NavRacingLineLocation drop;
    // This point is the fallback for when the segment or its link is missing. The call also fills
    // in `drop`, which the steps below read.
    KoVector3 point = tracker.GetPointDownRacingLineWithCollision(distance, &drop, nullptr, nullptr, false);
    const Viff::NavData::NavRacingLineSeg* seg =
        drop.m_pRacingLine != nullptr ? drop.m_pRacingLine->GetSegment(drop.m_uiSeg) : nullptr;
    if (seg != nullptr && seg->m_pLink) {
        // Anywhere across the racing line's band there.
        const float lo = seg->m_pLink->m_fRacingLineLimitLeft;
        const float hi = seg->m_pLink->m_fRacingLineLimitRight;
        // With limits 0.2 and 0.8, a draw of 0.5 lands at 0.2 + 0.5 * 0.6 = 0.5.
        point = drop.GetPositionOnRacinglineSurface(lo + RandGame.getRandMT_float() * (hi - lo), nullptr);
    }
    KoVector3 up(0.0f, 1.0f, 0.0f);
    drop.GetTrackUp(&up);
    const KoVector3 side = drop.m_vLeftToRightNormal;
    KoQuaternion rotation;
    // The cross product supplies a third axis at right angles to the other two, so the item lies
    // level with the road's slope and bank.
    rotation.SetTo(KoMatrix33(side, up, side.CrossProduct(up)));

    Racer& owner = *m_pParentRacer;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(owner, kDropAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachCentre,
                                    kAmmoFireForwardGround, record);
    // These overrides must follow GetAmmoLaunchData, which fills the record for a launch from the
    // owner. They move the launch to the drop point and take away its speed, so the item starts at
    // rest there.
    record.vLaunchPosition = point;
    record.vLaunchUpVector = up;
    record.qLaunchRotation = rotation;
    record.vLinearVelocity = KoVector3(0.0f, 0.0f, 0.0f);
    record.fLaunchSpeed = KoFloatInVec(0.0f);
    record.fMaxSpeed = KoFloatInVec(0.0f);
    record.bForceToGround = true;
    record.bFaceTravelDirection = false;
    // The id uses the owner's racer id, not the target's.
    if (Item* item = RacerGadgets::LaunchWeapon(owner, record, 0.0f, false, true); item != nullptr)
        item->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner.m_uRacerID));
}

void Revenge_Plunko::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    if (message->m_eType == MSG_HIT_SUCCESS) {
        // The confirmation comes from the racer hit; traffic is not told.
        auto* hit = static_cast<Racer*>(message->m_pFrom);
        // Traffic returns here and so triggers no reaction clip. A null sender is sent no message
        // but still reaches the clip change below.
        if (hit != nullptr && hit->m_bIsTraffic)
            return;
        if (hit != nullptr)
            MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
        // Only the active clip gives way, so hits in quick succession do not restart a reaction
        // already playing.
        if (GetAnimState() == kAnimActive) {
            SetAnimState(kAnimHitReaction);
            SetAnimRestart();
        }
    } else if (message->m_eType == MSG_RACER_COLLISION) {
        // Bumping into a racer during the move flips that racer out, with no item involved.
        if (Racer* other = GetCollidingRacer(*message); other != nullptr)
            other->FlipOut(true);
    }
}

void Revenge_Plunko::AnimationStateChanged(uint32_t id, bool started)
{
    if (started)
        return;
    // Once the manager is in its ending mode, a finished reaction no longer leads back to the
    // active clip.
    const RevengeManager* manager = GetManager();
    if ((id == 0 && CutsceneLedToActivePhase()) ||
        (id == kAnimHitReaction && manager != nullptr && manager->m_eRevengeMode != kRevengeEnding))
        SetAnimState(kAnimActive);
}

void Revenge_Plunko::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    // The items are found by their ammo type, so no list of drops has to be kept.
    ItemManager::ChangeStateOfAllItemsOfSetupType(kDropAmmo, Item::kState_Expire, false, false, false, true);
}

void Revenge_Plunko::UpdateEnding(const KoFloatInVec& dt)
{
    // The ending only steers; the drop timer is not touched and nothing more is dropped.
    if (m_pParentRacer != nullptr)
        Steer(dt);
}

void Revenge_Plunko::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    if (m_pParentRacer != nullptr && m_pParentRacer->m_pVehicle != nullptr &&
        m_pParentRacer->m_pVehicle->m_eRailsMode != Vehicle::RM_OFF)
        m_pParentRacer->m_pVehicle->StopRailsMode();
    ResetDefaultRevengeBoost();
    EnableSpeedBoostEffect(true);
}
