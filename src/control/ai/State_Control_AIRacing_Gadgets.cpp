/*
 * Decides, step by step, whether an AI racer does a stunt or uses the gadget it holds, and turns
 * the decision into button presses on its control data. UpdateGadgets() is a chain of early
 * returns: held and forced fire first, then the conditions on the racer, the dump of a gadget kept
 * too long, the waits, the aim and a chance roll, and last Fire(). The order matters, since an
 * early return also leaves the timers further down standing still. The cease-fire timer is shared
 * between AI racers, while the other timers belong to one racer's state.
 */
#include <algorithm>
#include <cmath>

#include "control/ai/AIGadgetType.h"
#include "control/ai/AIProfiles.h"
#include "control/ControlGameServices.h"
#include "control/ControlItemServices.h"
#include "control/ai/State_Control_AIRacing.h"
#include "foundation/maths/KoMatrix44.h"
#include "framework/GameTime.h"
#include "racer/Racer.h"
#include "track/nav/NavRacingLineTracker.h"
#include "vehicle/engine/BKTCarEngine.h"

namespace {

constexpr uint32_t kGadgetEventColour = 0xFF7F00FFu;
constexpr float kGadgetEventLifetime = 2.0f;
// A stunt is tried only below this mini-boost level.
constexpr int32_t kStuntMiniBoostLimit = 3;
// Seconds of air left that make a stunt worth it.
constexpr float kStuntMinTimeToLanding = 1.0f;
// How long the fire button stays down to fire the rest of a three-shot.
constexpr float kThreeShotHoldTime = 2.0f;
// 0-based race positions that dump: the leader its missiles, the last its mines.
constexpr uint32_t kDumpMissilePosition = 0;
constexpr uint32_t kDumpMinePosition = 7;
// Best distances before any racer is found.
constexpr float kNoneAhead = 9999.0f;

using Role = AIGadgetType::Role;

// What the AI logs when it fires each role, ahead and behind.
const char* FireText(Role role, bool behind)
{
    switch (role) {
    case AIGadgetType::BULLET:
        return behind ? "UpdateGadgets() - Bullit - Backwards" : "UpdateGadgets() - Bullit - Forwards";
    case AIGadgetType::ROCKET:
        return behind ? "UpdateGadgets() - Rocket - Backwards" : "UpdateGadgets() - Rocket - Forwards";
    case AIGadgetType::MORTAR:
        return "UpdateGadgets() - Mortar - Forwards";
    case AIGadgetType::MINE:
        return behind ? "UpdateGadgets() - Mine - Backwards" : "UpdateGadgets() - Mine - Forwards";
    case AIGadgetType::HORN:
        return "UpdateGadgets() - Gadget_SuperHorn";
    case AIGadgetType::DASH:
        return "UpdateGadgets() - Gadget_Dash";
    case AIGadgetType::SHIELD:
        return "UpdateGadgets() - Gadget_Shield";
    case AIGadgetType::ITEM_SEAL:
        return "UpdateGadgets() - Item_Seal";
    case AIGadgetType::SPECIAL_MOVE:
        return "UpdateGadgets() - BUTTON_ACTION";
    case AIGadgetType::MANUAL_ROCKET:
        return "UpdateGadgets() - Rocket_Manual";
    case AIGadgetType::DETONATOR:
        return "UpdateGadgets() - Rocket_Detonator";
    case AIGadgetType::UNAIMED:
        break;
    }
    return nullptr;
}

} // namespace

void State_Control_AIRacing::AddEvent(const char* text, uint32_t colour, float lifetime) const
{
    m_pRacer->AddHistoryEvent(text, RacerPosition(), colour, lifetime);
}

void State_Control_AIRacing::AddGadgetEvent(const char* text) const
{
    AddEvent(text, kGadgetEventColour, kGadgetEventLifetime);
}

void State_Control_AIRacing::UpdateCeaseFire()
{
    // Shared by every AI racer: counted down once a step, whoever comes first.
    const int32_t step = static_cast<int32_t>(GameTime::ms_uiFrameCount);
    // Without this return the timer would run once per AI racer, so with eight of them a 4-second
    // cease-fire would last half a second.
    if (ms_iCeaseFireUpdateFrame == step)
        return;
    ms_iCeaseFireUpdateFrame = step;
    if (ms_fCeaseFireTimeout > 0.0f)
        ms_fCeaseFireTimeout -= GameTime::ms_fLastFrameTime;
}

void State_Control_AIRacing::StartCeaseFire() const
{
    ms_fCeaseFireTimeout = Rand(Aggression().m_fCeaseFireTimeMin, Aggression().m_fCeaseFireTimeMax);
}

Racer* State_Control_AIRacing::Leader() const
{
    const ControlGameServices& race = ControlGameServices::Get();
    for (uint32_t id = 0; id < race.GetNumRacers(); ++id) {
        Racer* racer = race.GetRacer(id);
        if (racer != nullptr && race.GetCurrentPosition(id) == 0)
            return racer;
    }
    return nullptr;
}

void State_Control_AIRacing::UpdateGadgets()
{
    const float dt = GameTime::ms_fLastFrameTime;
    const AIProfile_Aggression& aggression = Aggression();
    ControlData& record = *m_pControlData;
    const AIGadgetType* gadget = AIGadgetType::Find(m_pRacer->m_uGadgetTypeHash);
    m_fGadgetHeldTime = gadget != nullptr ? m_fGadgetHeldTime + dt : 0.0f;
    UpdateCeaseFire();
    record.ReleaseButton(ControlData::BUTTON_DOWN);
    // This comes before the releases below, which would cut the burst short. Once the timer has
    // run out, a later step gets to them and lets the button go.
    if (m_fGadgetHoldButton > 0.0f) {
        // The rest of a three-shot goes while the button stays down.
        m_fGadgetHoldButton -= dt;
        record.PressButton(ControlData::BUTTON_FIRE);
        return;
    }
    // UpdateConditionalJunctions() sets this flag when a marker calls for the gadget the racer
    // holds. It is tested ahead of the behaviour, crash and speed checks, so none of them can hold
    // the shot back, and it is cleared at once to give a single shot.
    if (m_bForceGadgetToFire) {
        m_bForceGadgetToFire = false;
        AddGadgetEvent("UpdateGadgets() - Forced to fire");
        record.PressButton(ControlData::BUTTON_FIRE);
        m_fGadgetTimeout = Rand(aggression.m_fWeaponTimeoutMin, aggression.m_fWeaponTimeoutMax);
        return;
    }
    // Released before the checks below, so a press from the step before does not last when one of
    // them returns.
    record.ReleaseButton(ControlData::BUTTON_STUNT);
    record.ReleaseButton(ControlData::BUTTON_FIRE);
    if (!Behaviour().m_bCanUseGadgets)
        return;
    const bool detonator = gadget != nullptr && gadget->m_eRole == AIGadgetType::DETONATOR;
    // Just spun: nothing but the detonation of a rocket already flying.
    if (!detonator && m_fTimeSinceLastCrash < aggression.m_fGadgetNotAllowedTimeout)
        return;
    const bool airborne = m_pRacer->IsAirborne();
    // TryStunt() reads the air time, so it must be brought up to date first.
    m_fAirborneTime = airborne ? m_fAirborneTime + dt : 0.0f;
    // A stunt ends the step, so no gadget is used along with it. TryStunt() stands before the
    // speed test because it also runs its own timers, which must go on at low speed.
    if (!detonator && (TryStunt() || GetRacerSpeedMps() < aggression.m_fWeaponSpeedMpsMin))
        return;
    if (gadget == nullptr)
        return;
    if (gadget->m_eRole == AIGadgetType::MINE && airborne)
        return;
    if (gadget->m_eRole == AIGadgetType::DASH && (airborne || !m_pRacingLineTracker->IsBoostAllowed()))
        return;
    // Dumping skips the timeout, the cease-fire and the aim, so it has to be tried before them.
    if (TryDump(*gadget))
        return;

    // Locked on to, a boost or shield is used sooner.
    const bool targeted = m_pRacer->m_pTargetedByItem != nullptr || m_pRacer->m_uTargetedByRacerFlag != 0;
    // This comes on top of the normal countdown below: with a multiplier of 2 the wait runs three
    // times as fast.
    if ((gadget->m_eRole == AIGadgetType::DASH || gadget->m_eRole == AIGadgetType::SHIELD) && targeted)
        m_fGadgetTimeout -= aggression.m_fWeaponLockonTimeoutMultiplier * dt;
    if (detonator)
        m_fGadgetTimeout = 0.0f;
    if (m_fGadgetTimeout > 0.0f) {
        m_fGadgetTimeout -= dt;
        return;
    }
    // Returning before the new timeout is drawn leaves the old one run out, so the gadget gets its
    // chance as soon as the cease-fire ends.
    if (!gadget->IsExempt() && gadget->m_eRole != AIGadgetType::SPECIAL_MOVE && ms_fCeaseFireTimeout > 0.0f)
        return;
    // Drawn before the checks that follow, so a missing target or a failed roll costs a whole new
    // wait. Otherwise the chance would be rolled again on the very next step and would soon
    // succeed.
    m_fGadgetTimeout = Rand(aggression.m_fWeaponTimeoutMin, aggression.m_fWeaponTimeoutMax);

    bool behind = false;
    if (gadget->m_eRole == AIGadgetType::MANUAL_ROCKET && !MayLaunchManualRocket())
        return;
    if (detonator && !ShouldDetonate())
        return;
    AIGadgetType::AimSet set;
    if (gadget->GetAimSet(aggression, &set) && !FindTarget(set, &behind))
        return;
    if (gadget->m_eRole == AIGadgetType::SPECIAL_MOVE) {
        // With a race length of 6000 and a progress limit of 0.75, the special move is not used
        // beyond 4500.
        if (Rand(0.0f, 1.0f) > aggression.m_fRevengeFireChance ||
            m_pRacer->GetRaceDist() >
                ControlGameServices::Get().GetTotalRaceLength() * aggression.m_fRevengeMaxRaceProgress)
            return;
    } else if (gadget->m_eRole != AIGadgetType::MANUAL_ROCKET && !detonator &&
               Rand(0.0f, 1.0f) > aggression.m_fWeaponFireChance) {
        // The manual rocket and its detonator skip this roll, as their own checks have already
        // decided.
        return;
    }
    Fire(*gadget, behind);

    if (gadget->m_bThreeShot && Rand(0.0f, 1.0f) < aggression.m_fTripleShotChance)
        m_fGadgetHoldButton = kThreeShotHoldTime;
    if (m_pRacer->m_iGadgetAmmoCount > 1)
        m_fGadgetTimeout = aggression.m_fWeaponUsedDelayAttacks;
    // The type is looked up again after the shot, so the exemption is judged on what the racer
    // holds now; no known gadget counts as not exempt.
    const AIGadgetType* now = AIGadgetType::Find(m_pRacer->m_uGadgetTypeHash);
    if (now == nullptr || !now->IsExempt())
        StartCeaseFire();
    m_fGadgetHeldTime = 0.0f;
}

bool State_Control_AIRacing::TryStunt()
{
    const float dt = GameTime::ms_fLastFrameTime;
    const AIProfile_Behaviour& behaviour = Behaviour();
    // Both timers stand still on steps where UpdateGadgets() returns before this call, such as
    // just after a crash or with a detonator in hand.
    if (m_fStuntTimeout > 0.0f)
        m_fStuntTimeout -= dt;
    if (m_fBeepHornTimeout > 0.0f)
        m_fBeepHornTimeout -= dt;
    const BKTCarEngine* engine = m_pRacer->GetVehicleEngine();
    if (m_fAirborneTime <= behaviour.m_fStuntsAirTimeMin || m_fStuntTimeout > 0.0f ||
        (engine != nullptr && engine->m_iCurrentMiniBoostLevel >= kStuntMiniBoostLimit) ||
        Rand(0.0f, 1.0f) > behaviour.m_fStuntsChance || !m_pRacingLineTracker->IsStuntsAllowed())
        return false;
    // A special jump is always worth a stunt.
    if (m_pRacer->EstimateTimeToLanding() <= kStuntMinTimeToLanding &&
        (m_pRacer->m_uTriggerFlags & RacerBody::kTriggerSpecialJump) == 0)
        return false;
    m_pControlData->PressButton(ControlData::BUTTON_STUNT);
    m_fStuntTimeout = Rand(behaviour.m_fStuntsTimeoutMin, behaviour.m_fStuntsTimeoutMax);
    return true;
}

bool State_Control_AIRacing::TryDump(const AIGadgetType& gadget)
{
    const AIProfile_Aggression& aggression = Aggression();
    ControlData& record = *m_pControlData;
    // The longer limit applies in any place, the shorter one only to the leader's missile and to a
    // dropped gadget at position 7. With limits of 20 and 10 seconds, a leader's missile is due
    // after 10 and a mid-field racer's after 20.
    if (gadget.m_eRole != AIGadgetType::DETONATOR && m_fGadgetHeldTime > aggression.m_fWeaponDumpTimeout) {
        AddGadgetEvent("UpdateGadgets() - Dumped at longer time limit");
        record.PressButton(ControlData::BUTTON_FIRE);
    } else if (m_fGadgetHeldTime > aggression.m_fWeaponFrontBackDumpTimeout) {
        const uint32_t position = ControlGameServices::Get().GetCurrentPosition(m_pRacer->m_uRacerID);
        if (gadget.IsMissile() && position == kDumpMissilePosition) {
            // The leader's missile goes backwards where it can hit someone.
            if (Rand(0.0f, 1.0f) < aggression.m_fWeaponFireBackwardsChance) {
                AddGadgetEvent("UpdateGadgets() - Dumped missile time limit - Backwards");
                record.PressButton(ControlData::BUTTON_FIRE_BACKWARDS);
            } else if (aggression.m_fWeaponFireBackwardsChance <= 0.0f) {
                // Forwards is used only where the profile never fires backwards. With a positive
                // chance a failed roll presses nothing, yet the held time below restarts, so the
                // missile is kept for another full limit.
                AddGadgetEvent("UpdateGadgets() - Dumped missile time limit - Forwards");
                record.PressButton(ControlData::BUTTON_FIRE);
            }
        } else if (gadget.IsDropped() && position == kDumpMinePosition) {
            // The last racer's mine goes ahead where someone may drive into it.
            AddGadgetEvent("UpdateGadgets() - Dumped mine time limit");
            record.PressButton(ControlData::BUTTON_UP);
            record.PressButton(ControlData::BUTTON_FIRE);
        } else {
            return false;
        }
    } else {
        return false;
    }
    m_fGadgetTimeout = Rand(aggression.m_fWeaponTimeoutMin, aggression.m_fWeaponTimeoutMax);
    if (!gadget.IsExempt())
        StartCeaseFire();
    m_fGadgetHeldTime = 0.0f;
    return true;
}

bool State_Control_AIRacing::MayLaunchManualRocket()
{
    const AIProfile_Aggression& aggression = Aggression();
    const uint32_t place = ControlGameServices::Get().GetCurrentPosition(m_pRacer->m_uRacerID) + 1;
    const Racer* leader = Leader();
    if (place == 1 || leader == nullptr || leader == m_pRacer ||
        m_pRacer->GetTrackDistTo(leader) < aggression.m_fWeaponManualRocketSafeRange)
        return false;
    // These values are set up at launch for ShouldDetonate() to count down while the rocket flies.
    m_fRocketManualAbortTimeout =
        Rand(aggression.m_fWeaponManualRocketAbortTimeMin, aggression.m_fWeaponManualRocketAbortTimeMax);
    m_fRocketManualLowerReqTimeout = aggression.m_fWeaponManualRocketLowerTgtReqTime;
    // Far back, the rocket waits for a crowd; near the front one racer will do.
    const int32_t most = aggression.m_iWeaponManualRocketTgtReqMax;
    // With a maximum of 5, place 7 or worse asks for 5 racers, places 4 to 6 for 3, and places 2
    // and 3 for 1.
    m_iRocketManualRacersRequired = place >= 7 ? most : place >= 4 ? (most + 1) / 2 : 1;
    return true;
}

bool State_Control_AIRacing::ShouldDetonate()
{
    const float dt = GameTime::ms_fLastFrameTime;
    const AIProfile_Aggression& aggression = Aggression();
    // Each time this interval runs out one racer fewer is needed: 3 becomes 2, then 1. The floor
    // of 1 matters, since a requirement of 0 would be met by an empty blast zone.
    m_fRocketManualLowerReqTimeout -= dt;
    if (m_fRocketManualLowerReqTimeout <= 0.0f) {
        m_iRocketManualRacersRequired = std::max(1, m_iRocketManualRacersRequired - 1);
        m_fRocketManualLowerReqTimeout = aggression.m_fWeaponManualRocketLowerTgtReqTime;
    }
    // The abort time comes before the range checks, so once it has run out the rocket is detonated
    // even near its own racer or with no tracker to be found.
    m_fRocketManualAbortTimeout -= dt;
    if (m_fRocketManualAbortTimeout <= 0.0f)
        return true;
    const Item* rocket = m_pRacer->m_pManualRocketItem;
    const NavRacingLineTracker* tracker =
        rocket != nullptr ? ControlItemServices::Get().GetNavTracker(*rocket) : nullptr;
    if (tracker == nullptr || m_pRacer->GetTrackDistTo(tracker) < aggression.m_fWeaponManualRocketSafeRange)
        return false;
    const Racer* leader = Leader();
    if (leader == m_pRacer)
        return false;
    const float blast = aggression.m_fWeaponManualRocketBlastRadius;
    // In the blast zone: up to its radius behind the rocket.
    const auto inBlast = [&](const Racer& racer) {
        // With a radius of 10, a racer at -4 or 0 is in the zone, while one at -10, or at 3 ahead
        // of the rocket, is not.
        const float d = tracker->GetTrackDistTo(racer.GetTrackDist());
        return d > -blast && d <= 0.0f;
    };
    if (leader != nullptr && inBlast(*leader))
        return true;
    const ControlGameServices& race = ControlGameServices::Get();
    int32_t count = 0;
    for (uint32_t id = 0; id < race.GetNumRacers(); ++id) {
        const Racer* other = race.GetRacer(id);
        if (other != nullptr && other != m_pRacer && inBlast(*other))
            ++count;
    }
    return count >= m_iRocketManualRacersRequired;
}

bool State_Control_AIRacing::FindTarget(const AIGadgetType::AimSet& set, bool* behind) const
{
    const KoMatrix44* travel = m_pRacer->GetTravelTransform();
    if (travel == nullptr)
        return false;
    const KoVector3 side = travel->GetRowX().AsKoVector3();
    const KoVector3 position = RacerPosition();
    const ControlGameServices& race = ControlGameServices::Get();
    float bestAhead = kNoneAhead, bestBehind = -kNoneAhead;
    bool foundAhead = false, foundBehind = false;
    for (uint32_t id = 0; id < race.GetNumRacers(); ++id) {
        Racer* other = race.GetRacer(id);
        if (other == nullptr || other == m_pRacer || other->m_pControl == nullptr)
            continue;
        // Only racers on a branch of the track this racer can reach.
        const Viff::NavData::NavRacingLine* line = other->m_pControl->m_RacingLineTracker.GetBestValidRacingLine();
        if (line == nullptr || m_pRacingLineTracker->FindRacingLineRef(line) == nullptr)
            continue;
        const float d = m_pRacer->GetTrackDistTo(other);
        // The dot product of the side axis with a unit vector is the sine of the sideways angle
        // from straight ahead or straight behind, so a limit of 0.5 gives 30 degrees to either
        // side. The sign of the track distance tells the two directions apart.
        const bool inCone =
            std::fabs(side.DotProduct((other->m_vPosition - position).SafeGetNormalised()).v) < set.sine;
        if (d > 0.0f) {
            if (d >= set.aheadMin && d < set.aheadMax && d < bestAhead && inCone) {
                bestAhead = d;
                foundAhead = true;
            }
        } else if (set.looksBehind && d > set.behindMax && d <= set.behindMin && d > bestBehind && inCone) {
            // Distances behind are negative, so the nearest racer has the largest value: with
            // behindMin -5 and behindMax -40, -12 qualifies and replaces -20.
            bestBehind = d;
            foundBehind = true;
        }
    }
    if (!foundAhead && !foundBehind)
        return false;
    // Both rolls must succeed, so with evenly spread rolls a backwards chance of 0.4 sends about
    // one shot in five to the rear.
    if (foundAhead && foundBehind)
        *behind = Rand(0.0f, 1.0f) > 0.5f && Rand(0.0f, 1.0f) < Aggression().m_fWeaponFireBackwardsChance;
    else
        *behind = foundBehind;
    return true;
}

void State_Control_AIRacing::Fire(const AIGadgetType& gadget, bool behind)
{
    // A null text also stands for a role without a button, so a role that gets no text in
    // FireText() is never pressed here.
    const char* text = FireText(gadget.m_eRole, behind);
    if (text == nullptr)
        return; // nothing to press for it
    AddGadgetEvent(text);
    ControlData& record = *m_pControlData;
    if (gadget.m_eRole == AIGadgetType::MINE) {
        // A mine falls behind; pushed up it is thrown ahead.
        if (!behind)
            record.PressButton(ControlData::BUTTON_UP);
        record.PressButton(ControlData::BUTTON_FIRE);
    } else {
        record.PressButton(behind ? ControlData::BUTTON_FIRE_BACKWARDS : ControlData::BUTTON_FIRE);
    }
}
