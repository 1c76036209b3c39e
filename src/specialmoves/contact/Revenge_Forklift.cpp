/*
 * Puts the owner in a forklift that rides rails, steers sideways and swings its forks at the press
 * of a button. UpdateRevenge turns a press into the attack state, OnMsg judges collisions by that
 * state, and AnimationStateChanged moves on from each finished animation. The two meet in
 * m_bCelebrate: a hit during a swing sets it, and the end of the swing reads it to choose between
 * celebrating and driving on. Vehicle and loop sound end with the active phase, while the rails
 * and the boost last until OnEndEnding.
 */
#include "specialmoves/contact/Revenge_Forklift.h"

#include "audio/al2/XoAL2_Noise.h"
#include "camera/BKTCameraManager.h"
#include "camera/effects/RacerEffectEvent.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "racer/Racer.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

namespace {

constexpr uint32_t kForkliftPromptFlags = 2;
constexpr uint32_t kForkliftInvulnerability = 2;
constexpr uint32_t kForkliftLoopSound = 0x09CF91CFu;
constexpr uint32_t kForkliftHitEffect = 13; // "EffectEvent_RevengeHit_SorelForklift"
constexpr uint32_t kForkliftCelebrationShake = Hash("WBL_DEFAULT");
constexpr uint32_t kForkliftEndingAnim = 0x9268B9EFu;
constexpr uint32_t kForkliftAutoAnim = Hash("Auto");
constexpr uint32_t kForkliftLoopForever = 0x7FFFFFFFu;
constexpr int32_t kForkliftAIAttackChance = 50; // one step in this many swings the forks
constexpr float kForkliftCameraBack = 5.0f;
constexpr float kForkliftAcrossMin = 0.1f;
constexpr float kForkliftAcrossMax = 0.9f;
constexpr RevengeRailsSteering kForkliftSteering{RevengeRailsSteering::kTowardInput, 1.0f};

void BeginForkliftHit(Racer& racer)
{
    if (RacerEffectEvent* hit = racer.m_effectEvents[kForkliftHitEffect]; hit != nullptr)
        hit->Begin(false);
}

} // namespace

void Revenge_Forklift::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kForkliftPromptFlags;
    m_uiInvulnFlag = kForkliftInvulnerability;
    m_CameraOffsets.fMinDist = 0.0f;
    m_CameraOffsets.vPosition = KoVector3(0.0f, 0.0f, kForkliftCameraBack);
    // Obtained only once, so a repeated Create keeps the item it has.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kForkliftLoopSound, false);
}

// Plays on one of the move's models alone; without a render component nothing happens.
void Revenge_Forklift::PlayOnModel(uint32_t animHash, uint32_t loopCount, uint32_t model)
{
    RacerRenderComponent* render = m_pParentRacer != nullptr ? m_pParentRacer->m_pRenderComponent : nullptr;
    if (render == nullptr)
        return;
    render->PlayAnimationOnSingleRevengeModel(animHash, 1.0f, 0.0f, loopCount, model);
}

void Revenge_Forklift::GetAIInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    *input = RevengeInput{};
    // The cast can make the value negative, but a remainder of 0 means a multiple of 50 for either
    // sign. At 60 steps a second that is about 1.2 presses a second, and UpdateRevenge ignores
    // those that fall into a running swing.
    if (static_cast<int32_t>(RandGame.getRandMT_uint32_t()) % kForkliftAIAttackChance == 0) {
        input->bBtnDn = true;
        input->bBtnPressed = true;
    }
}

void Revenge_Forklift::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    if (m_pParentRacer == nullptr)
        return;
    if (RacerEffectEvent* boost = m_pParentRacer->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr) {
        boost->End();
        // Kept disabled through the whole move; OnEndEnding enables it again, and without that the
        // racer would lose the effect for good.
        boost->m_bEnabled = false;
    }
}

void Revenge_Forklift::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    LaunchDefaultRevengeBoost();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    owner->SetUseRevengeVehicle(true);
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr) {
        // In the air the rails are not started here, but the settings below are written all the
        // same.
        if (!owner->IsAirborne())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_RailsAccelMul = 0.5f * GameTime::ms_fLogicTime.v;
        vehicle->m_fRailsAcrossMin = kForkliftAcrossMin;
        vehicle->m_fRailsAcrossMax = kForkliftAcrossMax;
        // Starts from where the racer is relative to the racing line, rather than from an offset
        // left over from earlier.
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    StartLoopSound(m_pRevengeLoop);
}

void Revenge_Forklift::UpdateRevenge(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    // A press during a running attack is ignored.
    if (input.bBtnPressed && GetAnimState() != kAnimAttack) {
        // Each swing has to earn its own celebration, so a hit from before does not count.
        m_bCelebrate = false;
        SetAnimState(kAnimAttack);
        SetAnimRestart();
        BeginForkliftHit(*m_pParentRacer);
    }
    SteerRails(kForkliftSteering, input.fLR, dt);
    PlaceSoundAtOwner(m_pRevengeLoop);
}

// Steering goes on through the ending as the rails are still active, but a press no longer swings
// the forks.
void Revenge_Forklift::UpdateEnding(const KoFloatInVec& dt)
{
    RevengeInput input;
    GetRevengeInput(&input);
    SteerRails(kForkliftSteering, input.fLR, dt);
}

void Revenge_Forklift::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    if (m_pParentRacer != nullptr)
        m_pParentRacer->SetUseRevengeVehicle(false);
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
}

// Undoes what outlasted the active phase: the boost, the disabled boost effect, the hidden vehicle
// model and the rails.
void Revenge_Forklift::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    ResetDefaultRevengeBoost();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (RacerEffectEvent* boost = owner->m_effectEvents[Racer::kSpeedBoostEffect]; boost != nullptr)
        boost->m_bEnabled = true;
    if (m_bChangeVehicle)
        ShowModels(RacerRenderComponent::kVehicleModel, true);
    if (owner->m_pVehicle != nullptr)
        owner->m_pVehicle->StopRailsMode();
}

void Revenge_Forklift::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    // Collisions count only while the move is playing, so contact during other phases has no
    // effect.
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying)
        return;
    Racer* other = GetCollidingRacer(*message);
    if (other == nullptr)
        return;
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, other, 0, 1);
    // A swing flips the other racer, turns its screen over and earns the celebration; merely
    // driving into it spins it out.
    if (GetAnimState() == kAnimAttack) {
        other->FlipOut(true);
        BeginForkliftHit(*other);
        other->SetNewStatusEffect(RacerBody::kStatusScreenFlip, kScreenFlipSeconds, false, 0);
        m_bCelebrate = true;
    } else {
        other->SpinOut(true);
        BeginForkliftHit(*other);
    }
}

void Revenge_Forklift::AnimationStateChanged(uint32_t id, bool started)
{
    // The model indices below move up by one when the vehicle is changed: the driving loop plays
    // on model 2 or 3, the attack on 1 or 2.
    const uint32_t vehicleModel = m_bChangeVehicle ? 1 : 0;
    switch (id) {
    case 0: // the cut-scene
        if (started) {
            if (m_bChangeVehicle)
                ShowModels(RacerRenderComponent::kRevengeModel, true);
        } else if (CutsceneLedToActivePhase()) {
            // Driving starts only if the cut-scene led to the active phase; otherwise state and
            // models stay as they are.
            SetAnimState(kAnimDrive);
            SetAnimRestart();
            if (m_bChangeVehicle)
                ShowModels(RacerRenderComponent::kVehicleModel, false);
        }
        break;
    case 1: // the ending
        if (started) {
            if (m_bChangeVehicle)
                ShowModels(RacerRenderComponent::kVehicleModel, true);
            PlayOnModel(kForkliftEndingAnim, 0, 2 + vehicleModel);
        } else if (m_bChangeVehicle) {
            ShowModels(RacerRenderComponent::kRevengeModel, false);
        }
        break;
    case kAnimDrive:
        if (started)
            PlayOnModel(kForkliftAutoAnim, kForkliftLoopForever, 2 + vehicleModel);
        break;
    case kAnimAttack:
        if (started) {
            PlayOnModel(kForkliftAutoAnim, 0, 1 + vehicleModel);
        } else {
            // The flag is read first and cleared after the choice. A swing that hit goes on to the
            // celebration, whose end leads back to driving; a miss goes there directly.
            if (m_bCelebrate) {
                BKTCameraManager::ShakeCamera(m_pParentRacer, kForkliftCelebrationShake, true);
                SetAnimState(kAnimCelebrate);
            } else {
                SetAnimState(kAnimDrive);
            }
            m_bCelebrate = false;
            SetAnimRestart();
        }
        break;
    case kAnimCelebrate:
        if (!started) {
            SetAnimState(kAnimDrive);
            SetAnimRestart();
        }
        break;
    default:
        break;
    }
}
