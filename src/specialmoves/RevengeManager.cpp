/*
 * Runs one racer's special move as a state machine: Idle, Prepare, Cutscene, Playing, Ending and
 * back to Idle. The move itself is a Revenge_Base object made by CreateRevenge; the manager keeps
 * the mode and timers and handles camera, sounds, autopilot and HUD around it. Update advances the
 * timers and ends the Playing phase, while Cutscene and Ending are left when
 * RevengeAnimationStateChanged hears that their animation stopped. Reset is the common way back to
 * Idle, both after creation and after a move. Until CreateRevenge has set both the owner and the
 * move, the phase methods do nothing and the getters return neutral values.
 */
#include "specialmoves/RevengeManager.h"

#include <algorithm>
#include <new>

#include "audio/game/CommentaryManager.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "platform/DebugChannels.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerRaceServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "resources/setup/RacerSetup.h"
#include "specialmoves/Revenge_Base.h"
#include "vehicle/Vehicle.h"

namespace {

// Indexed by the mode's value, so the order must follow the enum. The assertion below catches a
// wrong count but not two names swapped.
constexpr const char* kRevengeModeNames[] = {"Off", "Idle", "Prepare", "Cutscene", "Playing", "Ending"};
static_assert(std::size(kRevengeModeNames) == kRevengeEnding + 1);

// The special-move animation ids the manager itself plays, and "none".
constexpr uint32_t kManagerCutsceneAnimation = 0;
constexpr uint32_t kManagerEndingAnimation = 1;
constexpr uint32_t kManagerNoAnimation = 0xFFFFFFFFu;
// The special-move models' animations: the active one loops for ever, the
// activation and end ones play once.
constexpr uint32_t kManagerLoopForEver = 0x7FFFFFFF;
constexpr uint32_t kManagerPlayOnce = 0;

// A failed allocation gives the caller null instead of an exception.
RevengeManagerBase* CreateRevengeManager(Racer* owner) { return new (std::nothrow) RevengeManager(owner); }

} // namespace

RevengeManager::RevengeManager(Racer* racer) : m_pRacer(racer) {}

RevengeManager::~RevengeManager() { delete m_pRevenge; }

const char* RevengeManager::GetModeName(eRevengeMode_t mode)
{
    return mode < std::size(kRevengeModeNames) ? kRevengeModeNames[mode] : "?";
}

// Only stores the mode and logs real changes. Timers, sounds, camera and animation are left to the
// callers, so a new transition has to set them itself.
void RevengeManager::SetMode(eRevengeMode_t mode)
{
    if (mode != m_eRevengeMode && m_pRacer != nullptr)
        DebugTTYPrint(tty::kGame, "Special move: racer %u: %s\n", m_pRacer->m_uRacerID, GetModeName(mode));
    m_eRevengeMode = mode;
}

// A second call keeps the existing move. A racer without a setup, or a type for which CreateMove
// returns null, stays without a move, and the other methods allow for that.
void RevengeManager::CreateRevenge()
{
    m_pOwnerRacer = m_pRacer;
    const RacerSetup* setup = m_pOwnerRacer != nullptr ? m_pOwnerRacer->GetRacerSetup() : nullptr;
    if (setup == nullptr || m_pRevenge != nullptr)
        return;
    m_pRevenge = CreateMove(setup->m_RevengeParams.eType);
    if (m_pRevenge == nullptr)
        return;
    m_pRevenge->Create(m_pOwnerRacer);
    // Reset needs both the owner and the move, so it comes last; it puts the new move into Idle.
    Reset();
}

void RevengeManager::DestroyRevenge()
{
    // Cleared before Destroy runs, so a call from there back into a method that checks the owner
    // does nothing.
    m_pOwnerRacer = nullptr;
    if (m_pRevenge == nullptr)
        return;
    m_pRevenge->Destroy();
    delete m_pRevenge;
    m_pRevenge = nullptr;
}

void RevengeManager::RestoreRacerCamera()
{
    const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(m_pOwnerRacer);
    // The view's camera is handed back only while the racer still races;
    // after its finish the results cameras own the view.
    if (RaceHandler::GetIsFinished(m_pOwnerRacer) || view == BKTCameraManager::kNoView)
        return;
    if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_pOwnerRacer); camera != nullptr)
        KoCameraManager::SetCamera(camera, view);
}

// Callers must have checked m_pOwnerRacer already; only the render component may be missing here.
void RevengeManager::PlayOnRevengeModels(const uint32_t* animHashes, uint32_t loopCount)
{
    if (RacerRenderComponent* render = m_pOwnerRacer->m_pRenderComponent; render != nullptr)
        render->PlayAnimationOnRevengeModels(animHashes, 1.0f, 0.0f, loopCount);
}

// True silences the sound and false lets it be heard again. As above, the owner must already be
// known to exist.
void RevengeManager::SetRevengeSounds(bool engineOff, bool surfaceOff)
{
    if (Vehicle* vehicle = m_pOwnerRacer->m_pVehicle; vehicle != nullptr) {
        vehicle->m_bRevengeEngineSoundDisable = engineOff;
        vehicle->m_bRevengeSurfaceSoundDisable = surfaceOff;
    }
}

void RevengeManager::Reset()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    // Zero means that no duration has been chosen yet. A leftover value would make
    // RevengeBeginPlaying reuse the last move's length instead of calling ChooseDuration.
    m_fvRevengeDuration = 0.0f;
    // The flag is false only after a cutscene took the view, so an ordinary reset leaves the
    // camera alone.
    if (!m_bRevengeInGameCamera) {
        m_bRevengeInGameCamera = true;
        RestoreRacerCamera();
    }
    m_pRevenge->ResetRevenge();
    m_fvRevengeTimer = 0.0f;
    m_fvInternalRevengeTimer = 0.0f;
    m_pOwnerRacer->SetRevengeAnimationControl(kManagerNoAnimation);
    m_pOwnerRacer->m_revengeAnimationControl.m_uFlags |= Racer::kRevengeAnimReset;
    SetMode(kRevengeIdle);
    m_bCancelRevenge = false;
    m_bOverrideResetRevengeCutSceneCamera = false;
    if (m_pOwnerRacer->m_pVehicle != nullptr)
        m_pOwnerRacer->m_pVehicle->m_bRevengeEngineSoundDisable = false;
    m_pOwnerRacer->ClearRevengeButtonBashHUD(true);
    if (m_pOwnerRacer->m_pRenderComponent != nullptr)
        m_pOwnerRacer->m_pRenderComponent->DisableObject(RacerRenderComponent::kRevengeModel, Revenge_Base::kAllModels);
}

// Update starts the move only while m_fvRevengeTimer is exactly 0, so the timer must be cleared
// here.
void RevengeManager::PrepareForRevenge()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    m_fvRevengeTimer = 0.0f;
    m_fvInternalRevengeTimer = 0.0f;
    SetMode(kRevengePrepare);
    m_bCancelRevenge = false;
}

void RevengeManager::BeginRevengeEvent()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    m_bCancelRevenge = false;
    // A setup with a cutscene time of 0 goes straight to Playing, so OnBeginCutscene and the
    // autopilot switch are skipped. Otherwise the rest happens when the animation reports its
    // start, which counts only in Cutscene mode.
    if (m_pOwnerRacer->GetRacerSetup()->m_RevengeParams.fRevengeCutsceneTime.v > 0.0f) {
        SetMode(kRevengeCutscene);
        m_pOwnerRacer->SetRevengeAnimationControl(kManagerCutsceneAnimation);
    } else {
        RevengeBeginPlaying();
    }
}

float RevengeManager::ChooseDuration() const
{
    const RevengeParams& params = m_pOwnerRacer->GetRacerSetup()->m_RevengeParams;
    const uint32_t n = RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetNumActiveRacers() : 0;
    const RacerInfo* info = RaceHandler::GetRacerInfo(m_pOwnerRacer);
    // With a single racer the division below would be by zero, so it gets the maximum, as does a
    // racer without race info.
    if (n <= 1 || info == nullptr)
        return params.fRevengeActiveTimeMax.v;
    // A position past the last racer (a racer outside the listed ones)
    // counts as the last, so the length stays between the two.
    const uint32_t p = std::min(info->m_uCurrentPosition, n - 1);
    // Positions count from 0. With 5 racers, a minimum of 6 and a maximum of 10, position 0 gives
    // t = 0 and 6, position 2 gives 0.5 and 8, and position 4 gives 1 and 10.
    const float t = static_cast<float>(p) / static_cast<float>(n - 1);
    return (1.0f - t) * params.fRevengeActiveTimeMin.v + t * params.fRevengeActiveTimeMax.v;
}

void RevengeManager::RevengeBeginPlaying()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    PlayOnRevengeModels(m_pOwnerRacer->GetRacerSetup()->m_RevengeParams.auRevengeModelActiveAnimHash, kManagerLoopForEver);
    m_fvRevengeTimer = 0.0f;
    if (RaceManager::s_pInstance != nullptr)
        RaceManager::s_pInstance->TriggerRevengeWarning();
    if (Vehicle* vehicle = m_pOwnerRacer->m_pVehicle; vehicle != nullptr) {
        const VehicleParams* params = vehicle->m_pVehicleParams;
        // A sound keeps playing only if the vehicle's parameters ask for it with a non-zero value;
        // without parameters both are silenced.
        SetRevengeSounds(params == nullptr || params->uAudioNeedsEngineRevenge == 0,
                         params == nullptr || params->uAudioNeedsSurfaceRevenge == 0);
    }
    CommentaryManager::UpdateRevengeActivationComments(0);
    // A mission rule may have chosen the length already.
    if (m_fvRevengeDuration.v == 0.0f)
        m_fvRevengeDuration = ChooseDuration();
    m_fvRevengeTimer = 0.0f;
    m_pRevenge->OnBeginRevenge();
    // Read after OnBeginRevenge, so flags the move sets there still count.
    if (m_pRevenge->m_uiPromtFlags != 0)
        m_pOwnerRacer->ShowRevengeButtonBashHUD();
    // Set last: during OnBeginRevenge the mode is still the earlier one, and
    // RevengeItemPostPhysicsUpdate forwards nothing yet.
    SetMode(kRevengePlaying);
}

// Called once per logic step. Each step handles the mode it finds on entry, so a mode change made
// here is acted on in the next step.
void RevengeManager::Update()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    const KoFloatInVec dt = GameTime::ms_fLogicTime;
    switch (m_eRevengeMode) {
    case kRevengeOff:
        break;
    case kRevengeIdle:
        m_bIsRevengeEventSent = false;
        m_pRevenge->RevengeIdle(dt);
        break;
    case kRevengePrepare:
        // The move can hold its own start back through RestrictBegin; the test is repeated each
        // step until it lets go.
        if (!m_pRevenge->RestrictBegin() && m_fvRevengeTimer.v == 0.0f)
            m_pOwnerRacer->OnReceiveEventRevenge();
        break;
    case kRevengeCutscene:
        m_pRevenge->UpdateCutscene(dt);
        // Time is counted here but does not end the cutscene. The internal timer is not cleared
        // when play begins, so the absolute cap includes the cutscene: one of 3 with a cap of 20
        // leaves about 17 of play.
        m_fvRevengeTimer = m_fvRevengeTimer.v + dt.v;
        m_fvInternalRevengeTimer = m_fvInternalRevengeTimer.v + dt.v;
        break;
    case kRevengePlaying: {
        // Outside missions the absolute cap ends a move that keeps holding
        // its ending back; in a mission only the move can let it end.
        const bool capped =
            m_fvInternalRevengeTimer.v > m_pOwnerRacer->GetRacerSetup()->m_RevengeParams.fvRevengeTimeAbsoluteMax.v &&
            RaceHandler::GetGameType() != static_cast<uint32_t>(RacerRaceServices::kGameMission);
        // The cap only overrides RestrictEnding and never shortens the duration. With a duration
        // of 8 and a cap of 20, a move that holds its ending back runs on from 8 until the
        // internal timer passes 20.
        const bool due = m_fvRevengeTimer.v >= m_fvRevengeDuration.v && (!m_pRevenge->RestrictEnding() || capped);
        // Tested before UpdateRevenge, so the move gets no further update in the step that ends
        // it. A cancel ignores both the duration and RestrictEnding.
        if (due || m_bCancelRevenge) {
            EndActivePhase();
            break;
        }
        m_pRevenge->UpdateRevenge(dt);
        // With g_bPermanentRevenge set both timers stand still, so time alone does not end the
        // move; ForceEndRevengePlaying and CancelRevenge still can.
        if (!Racer::g_bPermanentRevenge) {
            m_fvInternalRevengeTimer = m_fvInternalRevengeTimer.v + dt.v;
            // Held at the duration, so the timer does not run past it while the ending is held
            // back, and the >= test above stays true.
            m_fvRevengeTimer = std::min(m_fvRevengeTimer.v + dt.v, m_fvRevengeDuration.v);
        }
        break;
    }
    case kRevengeEnding:
        m_pRevenge->UpdateEnding(dt);
        break;
    }
}

void RevengeManager::EndActivePhase()
{
    // A cancelled cutscene also comes through here, and then OnBeginRevenge never ran, so there is
    // nothing for OnEndRevenge to close.
    if (m_eRevengeMode == kRevengePlaying)
        m_pRevenge->OnEndRevenge();
    m_fvRevengeTimer = 0.0f;
    // Without an ending cutscene the move returns to Idle at once. With one, Reset waits until the
    // ending animation reports its stop.
    if (m_pOwnerRacer->GetRacerSetup()->m_RevengeParams.fRevengeCutsceneEndTime.v > 0.0f) {
        m_pRevenge->OnBeginEnding();
        m_pOwnerRacer->m_revengeAnimationControl.m_uFlags |= Racer::kRevengeAnimRestart;
        m_pOwnerRacer->SetRevengeAnimationControl(kManagerEndingAnimation);
        SetMode(kRevengeEnding);
    } else {
        Reset();
    }
    if (RaceManager::s_pInstance != nullptr)
        RaceManager::s_pInstance->LockRevenge(RaceManager::g_fInterRevengeTimeout);
    // The sounds come back now, so they are heard during the ending animation too.
    SetRevengeSounds(false, false);
    m_pOwnerRacer->ClearRevengeButtonBashHUD(true);
}

void RevengeManager::ForceEndRevengePlaying()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr || m_eRevengeMode != kRevengePlaying)
        return;
    // One past the duration passes the >= test even for a duration of 0. The move ends in the next
    // Update, and RestrictEnding can still delay it.
    m_fvRevengeTimer = m_fvRevengeDuration.v + 1.0f;
}

// Only raises a flag. In Playing the next Update acts on it, in Cutscene the end of the animation
// does, and in Ending the Reset that follows clears it. Idle and Prepare ignore a cancel.
void RevengeManager::CancelRevenge()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    if (m_eRevengeMode == kRevengeCutscene || m_eRevengeMode == kRevengePlaying || m_eRevengeMode == kRevengeEnding)
        m_bCancelRevenge = true;
}

// The calls come in pairs, on when the cutscene starts and off when it stops. The caller must have
// checked the owner.
void RevengeManager::SetAutopilot(bool on)
{
    // Only the console that drives the racer hands its controller over.
    if (!m_pOwnerRacer->IsControlType_Human() || m_pOwnerRacer->IsControlType_Remote())
        return;
    MessageManager::Send(on ? MSG_SWITCH_AUTOPILOT_ON : MSG_SWITCH_AUTOPILOT_OFF, nullptr, m_pOwnerRacer->m_pControl,
                         0, 1);
}

// Moves the state machine on when an animation starts or stops. Each manager id counts only in its
// own mode, so a late report of the cutscene animation during Playing changes nothing in the
// manager.
void RevengeManager::RevengeAnimationStateChanged(uint32_t id, bool started)
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    RacerRenderComponent* render = m_pOwnerRacer->m_pRenderComponent;
    const RevengeParams& params = m_pOwnerRacer->GetRacerSetup()->m_RevengeParams;
    if (id == kManagerCutsceneAnimation && m_eRevengeMode == kRevengeCutscene) {
        if (started) {
            m_pRevenge->OnBeginCutscene();
            SetAutopilot(true);
            // Records that the cutscene has the view, so that the end of the cutscene or Reset
            // knows to give it back.
            m_bRevengeInGameCamera = false;
            if (render != nullptr)
                render->EnableObject(RacerRenderComponent::kRevengeModel, Revenge_Base::kAllModels);
            PlayOnRevengeModels(params.auRevengeModelActivateAnimHash, kManagerPlayOnce);
        } else {
            m_fvRevengeTimer = 0.0f;
            SetAutopilot(false);
            m_pRevenge->OnEndCutscene();
            m_fvRevengeTimer = 0.0f;
            if (!m_bCancelRevenge)
                RevengeBeginPlaying();
            else
                EndActivePhase();
            // After a cancelled cutscene EndActivePhase may already have gone through Reset, which
            // restored the camera and set the flag, so it is not restored twice. With the override
            // set, the cutscene camera stays until Reset.
            if (!m_bOverrideResetRevengeCutSceneCamera && !m_bRevengeInGameCamera) {
                m_bRevengeInGameCamera = true;
                RestoreRacerCamera();
            }
        }
    } else if (id == kManagerEndingAnimation && m_eRevengeMode == kRevengeEnding) {
        if (started) {
            PlayOnRevengeModels(params.auRevengeModelEndAnimHash, kManagerPlayOnce);
            m_fvRevengeTimer = 0.0f;
        } else {
            m_pOwnerRacer->SetRevengeAnimationControl(kManagerNoAnimation);
            m_pRevenge->OnEndEnding();
            m_fvRevengeTimer = 0.0f;
            // Comes after OnEndEnding, so the move still sees Ending mode in that call.
            Reset();
        }
    }
    // The move hears of every report, including ids the manager does not handle, and after the
    // manager has changed mode.
    m_pRevenge->AnimationStateChanged(id, started);
}

void RevengeManager::DebugRender()
{
    if (m_pOwnerRacer == nullptr || m_pRevenge == nullptr)
        return;
    // Relies on Cutscene, Playing and Ending being consecutive enum values.
    if (m_eRevengeMode >= kRevengeCutscene && m_eRevengeMode <= kRevengeEnding)
        m_pRevenge->DebugRender();
    // The racer's id is compared with the view number, so view 0 shows the lines of racer 0 and
    // several racers do not print over each other.
    if (m_pOwnerRacer->m_uRacerID != KoCameraManager::ms_CurrentView ||
        RaceHandler::GetGameType() == static_cast<uint32_t>(RacerRaceServices::kGameViewer))
        return;
    const KoDebugPrintColour white = KoDebugPrintColour::stdColours[7];
    KoDebugPrint(3, 53, white, "AnimNodeRevenge Id % i", static_cast<int>(m_pRevenge->GetAnimState()));
    KoDebugPrint(3, 54, white, "Revenge State %s", GetModeName(m_eRevengeMode));
    KoDebugPrint(3, 55, white, "RevengeDuration %f Timer %f", static_cast<double>(m_fvRevengeDuration.v),
                 static_cast<double>(m_fvRevengeTimer.v));
}

void RevengeManager::OnMsg(Message* message)
{
    if (m_pOwnerRacer != nullptr && m_pRevenge != nullptr)
        m_pRevenge->OnMsg(message);
}

// Without a move the answer is true, so the racer keeps its ordinary trails; GetAllowWeaponPickup
// follows the same rule.
bool RevengeManager::GetDisplayVehicleTrails() const
{
    return m_pRevenge == nullptr || m_pRevenge->GetDisplayVehicleTrails();
}

bool RevengeManager::HasRevengePostPhysicsUpdate() const
{
    return m_pRevenge != nullptr && m_pRevenge->HasRevengePostPhysicsUpdate();
}

void RevengeManager::RevengePostPhysicsUpdate()
{
    if (m_pRevenge != nullptr)
        m_pRevenge->RevengePostPhysicsUpdate();
}

bool RevengeManager::GetAllowWeaponPickup() const
{
    return m_pRevenge == nullptr || m_pRevenge->GetAllowWeaponPickup();
}

uint32_t RevengeManager::GetPromptFlags() const { return m_pRevenge != nullptr ? m_pRevenge->m_uiPromtFlags : 0; }

void RevengeManager::LaunchedWeaponHasBeenDeactivated(Item* item)
{
    // Depends on the move's own m_bActivated and not on the mode, so a weapon can still be
    // reported outside Playing.
    if (m_pRevenge != nullptr && m_pRevenge->m_bActivated)
        m_pRevenge->LaunchedWeaponHasBeenDeactivated(item);
}

void RevengeManager::RevengeItemPostPhysicsUpdate(Item* item)
{
    if (m_pRevenge != nullptr && m_eRevengeMode == kRevengePlaying)
        m_pRevenge->RevengeItemPostPhysicsUpdate(item);
}

float RevengeManager::GetRevengeBoostFOVMul() const
{
    // As a multiplier, 1 leaves the field of view unchanged.
    return m_pRevenge != nullptr ? m_pRevenge->GetRevengeBoostFOVMul() : 1.0f;
}

uint32_t RevengeManager::GetNumRevengeObjects() const
{
    // With 0 objects, a caller looping up to this count does not reach the zero vector that
    // GetRevengeObject returns without a move.
    return m_pRevenge != nullptr ? m_pRevenge->m_uiNumRevengeObjects : 0;
}

KoVector3 RevengeManager::GetRevengeObject(uint32_t index) const
{
    return m_pRevenge != nullptr ? m_pRevenge->GetRevengeObject(index) : KoVector3(0.0f, 0.0f, 0.0f);
}

// Gives the base class the factory above, so code that knows only RevengeManagerBase can make
// these managers.
void InstallRevengeManagerCreator() { RevengeManagerBase::SetCreator(CreateRevengeManager); }

void RemoveRevengeManagerCreator() { RevengeManagerBase::SetCreator(nullptr); }
