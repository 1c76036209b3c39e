/*
 * Turns the time the special-move button is held into a punch level and, on release, strikes the
 * racers ahead. UpdateRevenge charges step by step in m_fBuildTime and m_ePowerLevel; ReleasePunch
 * spends both and starts the cooldown that blocks the next charge. The animation states they
 * request report back to AnimationStateChanged, which leads from charge start to charge and from a
 * punch back to the ride. Rails are set up in OnBeginRevenge and dropped in OnEndEnding, so
 * steering goes on through the ending.
 */
#include "specialmoves/contact/Revenge_Ridgeclaw.h"

#include <algorithm>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/RacerCameraEffect.h"
#include "camera/effects/RacerEffectEvent.h"
#include "engine/tree/KoRenderInstance.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "objects/BKTDynamicObject.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kRidgeclawPromptFlags = 16;
constexpr uint32_t kRidgeclawInvulnerability = 32;
constexpr uint32_t kRidgeclawLoopSound = 0xBFC03B70u;
constexpr uint32_t kRidgeclawFist = Hash("locator_GlowingFist");
constexpr float kRidgeclawForcedReleaseTime = 0.5f; // seconds left of the phase
constexpr float kRidgeclawAcrossMin = 0.1f;
constexpr float kRidgeclawAcrossMax = 0.9f;
constexpr float kRidgeclawRailsAccelMul = 1.0f / 3.0f;
constexpr RevengeRailsSteering kRidgeclawSteering{RevengeRailsSteering::kByRate, 0.75f};
constexpr RevengeRailsSteering kRidgeclawChargingSteering{RevengeRailsSteering::kByRate, 0.375f};

// What a punch of each level does to the racers ahead and to the puncher.
struct RidgeclawPunch {
    float keepSpeed; // the victim's speed kept (levels 1 and 2)
    Racer::ShuntCollSeverity_t shunt;
    bool flip;
    uint32_t hitEffect; // racer effect slot
    uint32_t victimWobble;
    float victimWobbleMag;
    uint32_t ownWobble;
    float ownWobbleMag;
    uint32_t ownAnim;
};
// Indexed by level minus one, so the rows must stay in level order. The third row flips its
// victims, and ReleasePunch then reads neither its 1.0 nor its Unknown severity.
constexpr RidgeclawPunch kRidgeclawPunches[] = {
    {0.97f, Racer::kShuntCollSeverity_Med, false, 7, Hash("WBL_QUAKE_PULSE"), 0.5f, Hash("WBL_IMPACT"), 0.5f,
     Revenge_Ridgeclaw::kAnimSmallPunch},
    {0.85f, Racer::kShuntCollSeverity_Heavy, false, 6, Hash("WBL_QUAKE_PULSE"), 1.0f, Hash("WBL_IMPACT"), 0.85f,
     Revenge_Ridgeclaw::kAnimBigPunch},
    {1.0f, Racer::kShuntCollSeverity_Unknown, true, 5, Hash("WBL_QUAKE_PULSE"), 1.25f, Hash("WBL_IMPACT_REPEAT"), 1.0f,
     Revenge_Ridgeclaw::kAnimBigPunch},
};

// A racer without a camera, or whose camera lacks this effect, simply gets no wobble. The
// magnitude is set before the effect begins.
void StartRidgeclawWobble(const Racer& racer, uint32_t wobble, float magnitude)
{
    RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(&racer);
    RacerCameraEffect* effect = camera != nullptr ? camera->GetEffect(wobble) : nullptr;
    if (effect == nullptr)
        return;
    effect->m_fMagMul = magnitude;
    effect->Begin(true);
}

} // namespace

void Revenge_Ridgeclaw::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kRidgeclawPromptFlags;
    m_uiInvulnFlag = kRidgeclawInvulnerability;
    m_ePowerLevel = 0;
    m_fFiringCooldownTimer = 0.0f;
    m_fBuildTime = 0.0f;
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kRidgeclawLoopSound, false);
    m_pRevengeVFX = nullptr;
}

bool Revenge_Ridgeclaw::IsComputerDriven() const { return !IsPlayerDriven(); }

// Depends on the timer that UpdateRevenge advances. With a hold time of 3.0 the button reads down
// up to and including 3.0; the first step past it reads up, UpdateRevenge zeroes the timer, and
// the step after holds again. The timer also runs during the cooldown, so that half second comes
// out of the next charge.
void Revenge_Ridgeclaw::GetAIInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    // Held for the hold time, then let go for one step.
    input->bBtnDn = !(m_fAiButtonTimer > m_fAiButtonDownTime);
}

void Revenge_Ridgeclaw::SetRidingLook(bool riding)
{
    SetKartTraces(!riding);
}

void Revenge_Ridgeclaw::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    if (m_pParentRacer == nullptr)
        return;
    // The fist model is looked up at each cut-scene; SetFistVisibility does nothing while it is
    // null.
    if (const RacerRenderComponent* render = m_pParentRacer->m_pRenderComponent; render != nullptr)
        m_pRevengeVFX = render->FindObject(RacerRenderComponent::kRevengeModel, 0);
    SetRidingLook(true);
}

void Revenge_Ridgeclaw::OnBeginRevenge()
{
    m_fAiButtonDownTime = ms_fBuildTimeUpper;
    m_fAiButtonTimer = 0.0f;
    Revenge_Base::OnBeginRevenge();
    Racer* owner = m_pParentRacer;
    if (owner != nullptr && owner->m_pVehicle != nullptr) {
        Vehicle* vehicle = owner->m_pVehicle;
        // In the air only the start of rails mode is skipped; the limits below are written either
        // way.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_fRailsAcrossMin = kRidgeclawAcrossMin;
        vehicle->m_fRailsAcrossMax = kRidgeclawAcrossMax;
        vehicle->m_bRailsInAirMode = true;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
        vehicle->m_RailsAccelMul = kRidgeclawRailsAccelMul;
    }
    // A charge left from an earlier use must not carry over, or the first step could release it as
    // a punch.
    m_fBuildTime = 0.0f;
    m_ePowerLevel = 0;
    m_fFiringCooldownTimer = 0.0f;
    StartLoopSound(m_pRevengeLoop);
}

void Revenge_Ridgeclaw::UpdateRevenge(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    bool held = input.bBtnDn;
    if (IsComputerDriven()) {
        // Timed by the frame, as the computer's hold was tuned.
        m_fAiButtonTimer += GameTime::ms_fLastFrameTime;
        if (!held)
            m_fAiButtonTimer = 0.0f;
    }
    // In the last half second the charge goes off, so none is lost.
    if (const RevengeManager* manager = GetManager(); manager != nullptr) {
        // Treating the button as up both lets a charge go and stops a new one from starting. A
        // charge of 0.1 s still has to grow to 0.25 s before it goes off.
        const float remaining = manager->m_fvRevengeDuration.v - manager->m_fvRevengeTimer.v;
        if (remaining < kRidgeclawForcedReleaseTime && !Revenge_Base::RestrictEnding())
            held = false;
    }
    // Input during the cooldown builds nothing, but a button kept down through it begins charging
    // on the first step after.
    if (m_fFiringCooldownTimer <= 0.0f) {
        if (held) {
            m_fBuildTime += dt.v;
            // Level 1 comes with the first step held. The chain moves up one level a step at most:
            // at 1.3 s level 1 becomes 2, and 3 waits until the total reaches 3.0 s.
            if (m_ePowerLevel == 0 && m_fBuildTime > 0.0f) {
                SetAnimState(kAnimChargeStart);
                SetAnimRestart();
                m_ePowerLevel = 1;
            } else if (m_ePowerLevel == 1 && m_fBuildTime >= ms_fBuildTimeLower) {
                m_ePowerLevel = 2;
            } else if (m_ePowerLevel == 2 && m_fBuildTime >= ms_fBuildTimeUpper) {
                m_ePowerLevel = 3;
            }
        } else if (m_fBuildTime > 0.0f) {
            // Finishes a tap's charge with the button up: let go at 0.1 s, it keeps adding dt
            // until 0.25 s is reached and punches on the next step. Pressing again meanwhile
            // resumes the same charge.
            if (m_fBuildTime < ms_fMinimumBuildTime)
                m_fBuildTime += dt.v;
            else
                ReleasePunch();
        }
    } else {
        m_fFiringCooldownTimer = std::max(0.0f, m_fFiringCooldownTimer - dt.v);
    }
    PlaceSoundAtOwner(m_pRevengeLoop);
    SteerRails(held ? kRidgeclawChargingSteering : kRidgeclawSteering, input.fLR, dt);
}

void Revenge_Ridgeclaw::ReleasePunch()
{
    Racer* owner = m_pParentRacer;
    const RacerInfo* mine = owner != nullptr ? RaceHandler::GetRacerInfo(owner) : nullptr;
    RaceManager* race = RaceManager::s_pInstance;
    // A tap released before any level (the charge started at once) counts
    // as level 1.
    const uint32_t level = std::clamp<uint32_t>(m_ePowerLevel, 1, 3);
    const RidgeclawPunch& punch = kRidgeclawPunches[level - 1];
    if (mine != nullptr && race != nullptr) {
        for (uint32_t i = 0; i < race->GetNumActiveRacers(); ++i) {
            Racer* other = race->GetRacer(i);
            const RacerInfo* theirs = other != nullptr && other != owner ? RaceHandler::GetRacerInfo(other) : nullptr;
            // A higher position number means further back, so a puncher in third hits first and
            // second and passes over fourth.
            if (theirs == nullptr || theirs->m_uCurrentPosition > mine->m_uCurrentPosition)
                continue;
            if (punch.flip) {
                other->FlipOut(true);
            } else {
                other->ImpedeVelocity(punch.keepSpeed);
                other->Shunt(punch.shunt, Racer::kShuntCollDir_Back);
            }
            if (RacerEffectEvent* hit = other->m_effectEvents[punch.hitEffect]; hit != nullptr)
                hit->Begin(false);
            StartRidgeclawWobble(*other, punch.victimWobble, punch.victimWobbleMag);
            MessageManager::Send(MSG_HIT_BY_REVENGE, owner, other, 0, 1);
        }
    }
    if (owner != nullptr)
        StartRidgeclawWobble(*owner, punch.ownWobble, punch.ownWobbleMag);
    SetAnimState(punch.ownAnim);
    SetAnimRestart();
    // Spent even when nobody was ahead. A build time left standing would fire another punch once
    // the cooldown ended with the button up.
    m_ePowerLevel = 0;
    m_fBuildTime = 0.0f;
    m_fFiringCooldownTimer = ms_fFiringCooldownDelay;
}

// The rails are dropped only in OnEndEnding, so the stick must keep working here; the button is
// ignored and the steering stays at the normal rate.
void Revenge_Ridgeclaw::UpdateEnding(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kRidgeclawSteering, input.fLR, dt);
}

void Revenge_Ridgeclaw::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

void Revenge_Ridgeclaw::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    if (m_pParentRacer == nullptr)
        return;
    // The rails acceleration stays at the ride's: the next rails set their own.
    if (Vehicle* vehicle = m_pParentRacer->m_pVehicle; vehicle != nullptr) {
        vehicle->m_RailsMaxSpeed = 1.0f;
        vehicle->StopRailsMode();
    }
    // Undoes what the ride hid: the kart model from AnimationStateChanged and the traces from
    // OnBeginCutscene.
    ShowModels(RacerRenderComponent::kVehicleModel, true);
    SetRidingLook(false);
}

void Revenge_Ridgeclaw::SetFistVisibility(bool on)
{
    if (m_pRevengeVFX != nullptr)
        m_pRevengeVFX->SetBranchVisibility(kRidgeclawFist,
                                           on ? KoRenderInstance::VOT_AUTO : KoRenderInstance::VOT_ALWAYS_OFF, true);
}

void Revenge_Ridgeclaw::AnimationStateChanged(uint32_t id, bool started)
{
    switch (id) {
    case 0: // the cut-scene
        if (!started) {
            if (CutsceneLedToActivePhase()) {
                SetAnimState(kAnimRide);
                ShowModels(RacerRenderComponent::kVehicleModel, false);
            }
        }
        break;
    case 1: // the ending
        if (started)
            ShowModels(RacerRenderComponent::kVehicleModel, true);
        break;
    case kAnimChargeStart:
        if (started)
            SetFistVisibility(true);
        else
            SetAnimState(kAnimCharge);
        break;
    // Punches of levels 2 and 3 both use this state. Unlike the small punch it does not touch the
    // fist, which stays as the charge set it.
    case kAnimBigPunch:
        if (!started)
            SetAnimState(kAnimRide);
        break;
    case kAnimSmallPunch:
        if (started)
            SetFistVisibility(false);
        else
            SetAnimState(kAnimRide);
        break;
    default:
        break;
    }
}
