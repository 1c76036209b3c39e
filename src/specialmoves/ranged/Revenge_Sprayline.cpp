/*
 * Runs a special move in which the owner skates on rails and sprays racers from a launched can
 * item. The cutscene launches the can and starts its loop sound unheard; in the active phase the
 * button picks an animation state, and the animation callback switches the can's collision. Hits
 * come back as messages and fill a table indexed by racer id, which ReleaseRacer empties when a
 * racer boosts or the phase ends. Rails mode and the swapped models outlast the active phase and
 * are put back in OnEndEnding, so both end steps have to run.
 */
#include "specialmoves/ranged/Revenge_Sprayline.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "audio/al2/XoAL2_Noise.h"
#include "camera/effects/RacerEffectEvent.h"
#include "engine/debug/KoDebugPrims.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/random/MTRandom.h"
#include "framework/FEMessagePort.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/determinism/AmmoLaunchData.h"
#include "items/Item.h"
#include "items/gadgets/RacerGadgets.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "specialmoves/RevengeManager.h"
#include "vehicle/Vehicle.h"

const KoFloatInVec Revenge_Sprayline::ms_fvSprayRange{150.0f};

namespace {

constexpr uint32_t kSprayPromptFlags = 12;
constexpr uint32_t kSprayInvulnerability = 2;
constexpr uint32_t kSprayLoopSound = 0xA7E1AD94u;
constexpr uint32_t kSprayHitEffect = 4; // "EffectEvent_RevengeHit_Skatto"
constexpr uint32_t kSprayCanObject = Hash("MAIN");
constexpr uint32_t kSprayHud = Hash("hud");
// A single bit of the renderer's override flags. It is set with OR and cleared with its
// complement, so the other bits keep their values.
constexpr uint32_t kSprayAimOverride = 0x1; // the animation's aim comes from the move
// Levels in hundredths of a decibel: the loop sounds only while spraying.
constexpr uint16_t kSpraySilent = 10000;
// The number is an attenuation, so larger is quieter: 0 leaves the sound as it is and 10000 lowers
// it by 100 dB.
constexpr uint16_t kSprayFull = 0;
constexpr float kSprayAcrossMin = 0.1f;
constexpr float kSprayAcrossMax = 0.9f;
constexpr float kSprayRailsAccelMul = 0.1f;
constexpr float kSprayPi = 3.14159265f;
constexpr float kSpraySweep = 0.5f; // the sweep's reach either side of the stick
// Toward the stick at 0.9 a second within +-0.2; back to the centre alike.
constexpr RevengeRailsSteering kSpraySteering{RevengeRailsSteering::kTowardInput, 0.9f, true, true, 0.2f};

void PostSprayHud(uint32_t message, const VrnScriptVM::VMValue& value) { FEMessagePort::Post(0, kSprayHud, message, value); }

} // namespace

void Revenge_Sprayline::Create(Racer* owner)
{
    Revenge_Base::Create(owner);
    m_uiPromtFlags = kSprayPromptFlags;
    m_uiInvulnFlag = kSprayInvulnerability;
    std::fill(std::begin(m_pAffectedRacers), std::end(m_pAffectedRacers), nullptr);
    m_uiAffectedRacers = 0;
    fTimer = 0.0f;
    m_fFOVMul = 1.0f;
    // The sound is kept once obtained, so a second Create does not ask for another. It may still
    // be null, hence the tests before each use.
    if (m_pRevengeLoop == nullptr)
        m_pRevengeLoop = ObtainAudioItem(kSprayLoopSound, false);
    m_CameraOffsets.fMinDist = -5.0f;
    m_CameraOffsets.fElevation = -0.0349066f; // -2 degrees
    m_CameraOffsets.vPosition = KoVector3(0.0f, -1.0f, 0.0f);
    m_CameraOffsets.vTarget = KoVector3(0.0f, -1.0f, 0.0f);
}

void Revenge_Sprayline::GetAIInput(RevengeInput* input) const
{
    if (input == nullptr)
        return;
    // A computer racer sprays for the whole phase and never steers.
    *input = RevengeInput{};
    // With the stick left at its default, the aim of a computer racer swings evenly about the
    // centre, from -0.5 to 0.5.
    input->bBtnDn = true;
    input->bBtnPressed = true;
}

void Revenge_Sprayline::SetCanCollision(bool on) const
{
    if (m_pSpraycanItem != nullptr)
        m_pSpraycanItem->SetEmCollisionObjectActiveFlag(kSprayCanObject, on);
}

void Revenge_Sprayline::OnBeginCutscene()
{
    Revenge_Base::OnBeginCutscene();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    AmmoLaunchData record;
    RacerGadgets::GetAmmoLaunchData(*owner, kSprayCanAmmo, AmmoLaunchData::kNoTarget, kAmmoAttachCentre,
                                    kAmmoFireStatic, record);
    // The launch can yield no item. The move then still runs, and the places that use the can test
    // for null.
    m_pSpraycanItem = RacerGadgets::LaunchWeapon(*owner, record, 0.0f, false, true);
    if (m_pSpraycanItem != nullptr) {
        m_pSpraycanItem->SetCollidableUniqueID(record.uItemCounter, static_cast<uint16_t>(owner->m_uRacerID));
        // The can exists from the cutscene on but must not hit anyone yet; the spray clip turns
        // its collision on.
        SetCanCollision(false);
    }
    SetKartTraces(false);
    if (m_pRevengeLoop != nullptr) {
        // The volume is lowered before the start so that nothing is heard. From here the loop
        // keeps running and UpdateRevenge only changes its level.
        m_pRevengeLoop->SetVolume(kSpraySilent);
        StartLoopSound(m_pRevengeLoop);
    }
    m_fFOVMul = 1.0f;
}

void Revenge_Sprayline::AnimationStateChanged(uint32_t state, bool started)
{
    switch (state) {
    case 0:
        if (started) {
            // The kart stays visible until this clip ends, and it is hidden only if the active
            // phase really follows.
            ShowModels(RacerRenderComponent::kRevengeModel, true);
        } else if (CutsceneLedToActivePhase()) {
            SetAnimState(kAnimSkate);
            ShowModels(RacerRenderComponent::kVehicleModel, false);
        }
        break;
    case 1:
        // The one flag picks both the model and its visibility: the start shows the vehicle, the
        // end hides the revenge model.
        ShowModels(started ? RacerRenderComponent::kVehicleModel : RacerRenderComponent::kRevengeModel, started);
        break;
    case kAnimSkate:
        if (started)
            SetCanCollision(false);
        break;
    case kAnimSpray:
        // Collision follows the clip rather than the button, so whatever ends the spray clip, a
        // take-off included, also stops the can from hitting.
        SetCanCollision(started);
        break;
    case kAnimTakeOff:
        if (!started)
            SetAnimState(kAnimInAir);
        break;
    case kAnimLand:
        if (!started)
            SetAnimState(kAnimSkate);
        break;
    default:
        break;
    }
}

void Revenge_Sprayline::OnBeginRevenge()
{
    Revenge_Base::OnBeginRevenge();
    std::fill(std::begin(m_pAffectedRacers), std::end(m_pAffectedRacers), nullptr);
    m_uiAffectedRacers = 0;
    if (Vehicle* vehicle = m_pParentRacer != nullptr ? m_pParentRacer->m_pVehicle : nullptr) {
        vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        // These limits are set once per use. When Skate has to restart rails mode later, it sets
        // the speed again but not the across limits or the acceleration.
        vehicle->m_RailsMaxSpeed = GetVehicleTopSpeedPerFrame() * GetRevengeMaxSpeedMultiplier().v;
        vehicle->m_fRailsAcrossMin = kSprayAcrossMin;
        vehicle->m_fRailsAcrossMax = kSprayAcrossMax;
        vehicle->m_RailsAccelMul = kSprayRailsAccelMul;
        vehicle->m_fRailsOffset = GetRailsOffsetFromRacingLine();
    }
    m_fAimAngle = 0.0f;
    fTimer = 0.0f;
}

// An id out of range or an empty slot does nothing, which lets OnEndRevenge call this for the
// whole table without checking.
void Revenge_Sprayline::ReleaseRacer(uint32_t id, uint32_t hudMessage)
{
    Racer* racer = id < kMaxAffectedRacers ? m_pAffectedRacers[id] : nullptr;
    if (racer == nullptr)
        return;
    // The slot and the count change together, as they do in OnMsg. Once the slot is empty the same
    // racer can be hit again.
    m_pAffectedRacers[id] = nullptr;
    --m_uiAffectedRacers;
    if (RacerEffectEvent* hit = racer->m_effectEvents[kSprayHitEffect]; hit != nullptr)
        hit->End();
    // Undoes what OnMsg did for this kind of racer: a computer racer gets its autopilot message
    // and no HUD message, a player the reverse.
    if (!racer->IsControlType_Human()) {
        if (racer->m_pControl != nullptr)
            MessageManager::Send(MSG_SWITCH_AUTOPILOT_ERRATIC_OFF, m_pParentRacer, racer->m_pControl, 0, 1);
        return;
    }
    VrnScriptVM::VMValue value;
    value = static_cast<unsigned int>(id);
    PostSprayHud(hudMessage, value);
}

void Revenge_Sprayline::Skate(float lr, bool spraying, const KoFloatInVec& dt)
{
    Vehicle* vehicle = m_pParentRacer->m_pVehicle;
    if (vehicle == nullptr)
        return;
    // Rails mode can stop during the move. It is restarted when the base class allows, and
    // steering, speed and FOV wait for the next step.
    if (vehicle->m_eRailsMode == Vehicle::RM_OFF) {
        if (ShouldStartRails())
            vehicle->StartRailsMode(Vehicle::RM_UNIT_OFFSET);
        return;
    }
    if (!spraying)
        SteerRails(kSpraySteering, lr, dt);
    const float v = GetVehicleTopSpeedPerFrame();
    // Spraying drops the boost multiplier: with a multiplier of 1.5, the limit is 1.5 times top
    // speed while skating and 1.0 times while spraying.
    vehicle->m_RailsMaxSpeed = spraying ? v : v * GetRevengeMaxSpeedMultiplier().v;
    m_fFOVMul = spraying ? kSprayingFOV : kSkatingFOV;
}

void Revenge_Sprayline::UpdateAir()
{
    Racer& owner = *m_pParentRacer;
    const uint32_t anim = GetAnimState();
    const bool inAirClip = anim == kAnimInAir || anim == kAnimTakeOff;
    // Either sign of touching down ends the air clips. The return keeps a take-off from starting
    // in the same step as the landing.
    if (inAirClip && (owner.IsLanding() || !owner.IsAirborne())) {
        SetAnimState(kAnimLand);
        SetAnimRestart();
        return;
    }
    // The take-off starts once; while it and the air clip play the racer
    // stays with them.
    const RacerSetup* setup = owner.GetRacerSetup();
    // Motorbikes and vehicles that idle in the air never get the take-off clip, and neither does a
    // racer without a setup.
    if (!inAirClip && owner.IsAirborne() && setup != nullptr &&
        setup->m_VehicleOnWheelsParams.eType != kMotorbike && setup->m_eVehicleIdleMode != kInAir) {
        SetAnimState(kAnimTakeOff);
        SetAnimRestart();
    }
}

void Revenge_Sprayline::UpdateRevenge(const KoFloatInVec& dt)
{
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    // Boosting frees a racer before this step's input is handled. ReleaseRacer only clears the
    // slot, so the loop can go on over the same table.
    for (uint32_t id = 0; id < kMaxAffectedRacers; ++id)
        if (m_pAffectedRacers[id] != nullptr && m_pAffectedRacers[id]->GetIsBoosting())
            ReleaseRacer(id, kHudReleasedByBoost);
    RevengeInput input;
    GetRevengeInput(&input);
    const bool spraying = input.bBtnDn;
    Skate(input.fLR, spraying, dt);
    const uint32_t anim = GetAnimState();
    // Spraying can start only from the skate clip, so a button held through a jump takes effect
    // once the landing clip has led back to skating.
    if (spraying && anim == kAnimSkate) {
        m_fAimAngle = 0.0f;
        SetAnimState(kAnimSpray);
    } else if (!spraying && anim == kAnimSpray) {
        SetAnimState(kAnimSkate);
    }
    if (m_pRevengeLoop != nullptr) {
        PlaceSoundAtOwner(m_pRevengeLoop);
        m_pRevengeLoop->SetVolume(spraying ? kSprayFull : kSpraySilent);
    }
    if (spraying) {
        // The sweep repeats every 2 s around the stick.
        fTimer += kSprayPi * dt.v;
        // The sweep is centred on the stick and cut at the ends: with the stick at 0.8 it would
        // run from 0.3 to 1.3, and the clamp holds it at 1.0. The timer stands still while the
        // button is up, so the sweep resumes where it stopped.
        m_fAimAngle = std::clamp(input.fLR + kSpraySweep * KoSinLookup(fTimer), -1.0f, 1.0f);
        if (RacerRenderComponent* render = owner->m_pRenderComponent; render != nullptr) {
            render->m_uiAnimLogicOverrideFlags |= kSprayAimOverride;
            render->m_fvAnimLogicOverrideValues[0] = m_fAimAngle;
        }
    }
    // Comes after the spray and skate choice so that a take-off or landing requested here is the
    // last word of the step.
    UpdateAir();
}

void Revenge_Sprayline::OnMsg(Message* message)
{
    const RevengeManager* manager = GetManager();
    if (message == nullptr || manager == nullptr || manager->m_eRevengeMode != kRevengePlaying ||
        message->m_eType != MSG_HIT_SUCCESS || message->m_pFrom == nullptr)
        return;
    auto* hit = static_cast<Racer*>(message->m_pFrom);
    const uint32_t id = hit->m_uRacerID;
    // A racer already in the table is ignored, so a stream of hits starts the effect and reports
    // the hit once until the racer is released.
    if (hit->m_bIsTraffic || id >= kMaxAffectedRacers || m_pAffectedRacers[id] != nullptr)
        return;
    m_pAffectedRacers[id] = hit;
    ++m_uiAffectedRacers;
    if (RacerEffectEvent* effect = hit->m_effectEvents[kSprayHitEffect]; effect != nullptr)
        effect->Begin(true);
    if (!hit->IsControlType_Human()) {
        if (hit->m_pControl != nullptr)
            MessageManager::Send(MSG_SWITCH_AUTOPILOT_ERRATIC_ON, m_pParentRacer, hit->m_pControl, 0, 1);
    } else if (VrnScriptVM::VMValue pair; VrnScriptVMArrayTypeHandler::CreateArray(&pair, 2)) {
        // The HUD expects a pair here, the racer id and -1, whereas a release posts the bare id.
        // If the array cannot be created, only the HUD message is lost.
        VrnScriptVM::VMValue racer, all;
        racer = static_cast<unsigned int>(id);
        all = -1;
        VrnScriptVMArrayTypeHandler::Set(pair, 0, racer);
        VrnScriptVMArrayTypeHandler::Set(pair, 1, all);
        PostSprayHud(kHudHit, pair);
    }
    MessageManager::Send(MSG_HIT_BY_REVENGE, m_pParentRacer, hit, 0, 1);
}

void Revenge_Sprayline::OnEndRevenge()
{
    Revenge_Base::OnEndRevenge();
    // Releasing before the can expires ends the effects, erratic driving and HUD spray of racers
    // who never boosted.
    for (uint32_t id = 0; id < kMaxAffectedRacers; ++id)
        ReleaseRacer(id, kHudReleasedAtEnd);
    if (m_pRevengeLoop != nullptr)
        m_pRevengeLoop->Stop();
    if (m_pSpraycanItem != nullptr)
        m_pSpraycanItem->ChangeUpdateState(Item::kState_Expire, false, false, true);
    // UpdateEnding does not touch the aim, so the override has to be lifted here or the last angle
    // would stay in force.
    if (m_pParentRacer != nullptr && m_pParentRacer->m_pRenderComponent != nullptr)
        m_pParentRacer->m_pRenderComponent->m_uiAnimLogicOverrideFlags &= ~kSprayAimOverride;
}

void Revenge_Sprayline::UpdateEnding(const KoFloatInVec& dt)
{
    if (m_pParentRacer == nullptr)
        return;
    RevengeInput input;
    GetRevengeInput(&input);
    // The ending still steers and keeps skating speed and FOV, but passes false so that the button
    // no longer sprays.
    Skate(input.fLR, false, dt);
}

void Revenge_Sprayline::OnEndEnding()
{
    Revenge_Base::OnEndEnding();
    Racer* owner = m_pParentRacer;
    if (owner == nullptr)
        return;
    if (Vehicle* vehicle = owner->m_pVehicle; vehicle != nullptr && vehicle->m_eRailsMode != Vehicle::RM_OFF)
        vehicle->StopRailsMode();
    SetKartTraces(true);
    ShowModels(RacerRenderComponent::kVehicleModel, true);
    ShowModels(RacerRenderComponent::kRevengeModel, false);
    Item* can = m_pSpraycanItem;
    // The member is cleared before the state change, so a deactivation callback arriving during
    // that call finds nothing left to forget.
    m_pSpraycanItem = nullptr;
    if (can != nullptr)
        can->ChangeUpdateState(Item::kState_Deactivated, false, false, true);
    m_fFOVMul = 1.0f;
}

void Revenge_Sprayline::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // The pool may hand the item to someone else: the move forgets it now.
    if (item == m_pSpraycanItem)
        m_pSpraycanItem = nullptr;
}

void Revenge_Sprayline::DebugRender()
{
    constexpr uint32_t kColours[] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0xFF00FFFFu, 0x00FFFFFFu};
    constexpr float kRadius = 2.0f;
    constexpr float kStep = kSprayPi / 8.0f;
    for (const Racer* racer : m_pAffectedRacers) {
        if (racer == nullptr)
            continue;
        // Presentation draws: the drawing never moves the game's sequence.
        const uint32_t colour = kColours[RandDraw.getRandMT_uint32_t() % std::size(kColours)];
        const KoVector3& at = racer->m_vPosition;
        for (int i = 0; i < 8; ++i) {
            const float a = kStep * static_cast<float>(i);
            const KoVector3 from = at + KoVector3(kRadius * std::cos(a), 0.0f, kRadius * std::sin(a));
            const KoVector3 to = at + KoVector3(kRadius * std::cos(a + kStep), 0.0f, kRadius * std::sin(a + kStep));
            Debug_DrawLine3D(from, to, colour, colour);
        }
    }
}
