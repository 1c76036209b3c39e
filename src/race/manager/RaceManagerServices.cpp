/*
 * Connects the race to the subsystems that reach it through service interfaces: rendering, race
 * flow, racers, track, control, cameras and audio. Install registers this object, its member
 * services and a table of render hooks; Remove withdraws them again. In between, a call is passed
 * on to the held manager, to the static state of RaceHandler and the camera managers, or to the
 * racer it was given. Many lookups can find nothing, and then answer with null, false, zero or -1,
 * so callers must know which of these means absent. The render hooks differ in that they look up
 * the current manager through RaceManager::s_pInstance.
 */
#include "race/manager/RaceManagerServices.h"

#include "camera/BKTCameraManager.h"
#include "camera/BKTCameraPostProcessController.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/TrackCameraManager.h"
#include "control/ai/AIProfileManager.h"
#include "engine/effects/KoRaceHooks.h"
#include "engine/effects/RenderWiiCharacterShadowMaps.h"
#include "foundation/VornHash.h"
#include "framework/ScriptObject.h"
#include "race/BKTHost.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/GhostData.h"
#include "race/RaceMission.h"
#include "race/handler/RaceProgressServices.h"
#include "race/RacerInfo.h"
#include "race/RivalManager.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "racer/services/RacerProgressServices.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/RevengeManagerBase.h"
#include "resources/setup/RacerSetup.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "vehicle/Vehicle.h"

namespace {

// The shadow-casting models of each racer slot, held for the frame the
// shadow maps ask in.
struct ShadowModels {
    // The array sizes match the capacity handed to GetShadowModels, so the two must change
    // together.
    KoRaceShadowModel racer[RenderWiiCharacterShadowMaps::kMaxInstances];
    KoRaceShadowModel revenge[RenderWiiCharacterShadowMaps::kMaxInstances];
};
// Casters are given pointers into this table, so it has to outlive GetShadowCaster; arrays local
// to that function would dangle. One slot per racer keeps casters apart, but asking again for the
// same racer overwrites its slot.
ShadowModels s_shadowModels[kMaxRacers];

// What the shadow maps need of active racer `index`.
bool GetShadowCaster(uint32_t index, KoRaceShadowCaster* caster)
{
    // The hook is a plain function with no object behind it, hence the static instance. The index
    // is checked against the active count before the lookup: with 3 active racers, index 3 fails.
    const RaceManager* manager = RaceManager::s_pInstance;
    const Racer* racer = manager != nullptr && index < manager->GetNumActiveRacers() ? manager->GetRacer(index) : nullptr;
    // On failure the caster is left as it was. Past this point it is reset first, so whatever the
    // steps below skip keeps its default and not the last racer's value.
    if (racer == nullptr || caster == nullptr)
        return false;
    *caster = KoRaceShadowCaster();
    caster->visibleOrForced = racer->m_visibleThisFrame != 0 || racer->m_bForcePassVisibilityTest;
    caster->bodyVisible = racer->GetFlag(CollidableBody::kVisible);
    // An ordered comparison: states from kRacer_Active upwards count as active, so the order of
    // that enum matters here.
    caster->active = racer->m_eState >= RacerBody::kRacer_Active;
    // A racer without a revenge manager is treated as having revenge switched off.
    const eRevengeMode_t mode =
        racer->m_pRevengeManager != nullptr ? racer->m_pRevengeManager->m_eRevengeMode : kRevengeOff;
    // The cutscene and the ending count as well as the playing phase; other modes do not.
    caster->revengeMode = mode == kRevengeCutscene || mode == kRevengePlaying || mode == kRevengeEnding;
    if (const RacerSetup* setup = racer->GetRacerSetup(); setup != nullptr)
        caster->shadowRadius = setup->m_fShadowRadius;
    if (racer->GetControlType() == kControlType_Ghost)
        caster->ghostPlaying = racer->GetGhostData() != nullptr && racer->GetGhostData()->IsPlaying();
    // The index has passed the active count, but the table has its own limit of kMaxRacers. Beyond
    // it, or without a render component, the function still succeeds and the caster keeps its
    // default model lists.
    if (const RacerRenderComponent* render = racer->m_pRenderComponent; render != nullptr && index < kMaxRacers) {
        ShadowModels& models = s_shadowModels[index];
        caster->models = models.racer;
        // The first argument picks the set: false fills the normal models, true the revenge
        // models. Each set has its own buffer because the caster refers to both at once.
        caster->numModels = render->GetShadowModels(false, models.racer, RenderWiiCharacterShadowMaps::kMaxInstances);
        caster->revengeModels = models.revenge;
        caster->numRevengeModels =
            render->GetShadowModels(true, models.revenge, RenderWiiCharacterShadowMaps::kMaxInstances);
    }
    return true;
}

// The hooks capture nothing and look up the instance on every call, so the table can be built once
// and still follow the manager as it comes and goes. With no manager they answer false or 0.
KoRaceHooks MakeRaceHooks()
{
    KoRaceHooks hooks;
    hooks.renderThisFrame = [] { return RaceManager::s_pInstance != nullptr && RaceManager::s_pInstance->IsRenderThisFrame(); };
    hooks.raceInitialised = [] { return RaceManager::s_pInstance != nullptr && RaceManager::s_pInstance->IsRaceInitialised(); };
    hooks.numActiveRacers = [] {
        return RaceManager::s_pInstance != nullptr ? RaceManager::s_pInstance->GetNumActiveRacers() : 0u;
    };
    hooks.getShadowCaster = GetShadowCaster;
    // Read when asked, so a later change of the flag takes effect without installing the hooks
    // again.
    hooks.hideCircuit = [] { return RaceManager::g_bHideCircuit; };
    return hooks;
}

} // namespace

// What gets registered is the address of this object and of its members, so it must stay alive and
// in place until Remove.
void RaceManagerServices::Install()
{
    SetRaceHooks(MakeRaceHooks());
    RaceHandlerServices::Set(this);
    RacerRaceServices::Set(this);
    TrackGameServices::Set(&m_track);
    ControlGameServices::Set(&m_control);
    CameraGameServices::Set(&m_camera);
    SetAudioGameState(&m_audio);
}

// Clears every registration without checking whose it is. When one services object replaces
// another, remove the old one before installing the new one, or the new one is withdrawn too.
void RaceManagerServices::Remove()
{
    SetRaceHooks({});
    RaceHandlerServices::Set(nullptr);
    RacerRaceServices::Set(nullptr);
    TrackGameServices::Set(nullptr);
    ControlGameServices::Set(nullptr);
    CameraGameServices::Set(nullptr);
    SetAudioGameState(nullptr);
}

Racer* RaceManagerServices::GetRacer(uint32_t id) { return m_manager.GetRacer(id); }

Racer* RaceManagerServices::GetRacer(uint32_t id) const { return m_manager.GetRacer(id); }

// The index is passed on unchecked: -1 becomes 4294967295, and its meaning is left to the manager.
void RaceManagerServices::ChangeControlState(RacerBody::RacerControlsState_t state, int32_t racer)
{
    // -1 (every racer) is past any racer index.
    m_manager.ChangeControlState(state, static_cast<uint32_t>(racer));
}

uint32_t RaceManagerServices::GetNumHumanRacers() const { return m_manager.GetNumHumanRacers(); }

uint32_t RaceManagerServices::GetNumActiveRacers() const { return m_manager.GetNumActiveRacers(); }

BKTObjectFactory* RaceManagerServices::GetObjectFactory() const { return m_manager.GetObjectFactory(); }

bool RaceManagerServices::IsCarViewerActive() const { return m_manager.IsCarViewerActive(); }

bool RaceManagerServices::IsApprovalViewerActive() const { return m_manager.IsApprovalViewerActive(); }

void RaceManagerServices::SetDisableCommentary(bool disable) { m_manager.SetDisableCommentary(disable); }

const Circuit* RaceManagerServices::GetCircuit() const { return m_manager.GetCircuit(); }

float RaceManagerServices::GetTrackDist(const Racer& racer) const { return racer.GetTrackDist(); }

float RaceManagerServices::GetLastTrackDist(const Racer& racer) const { return racer.GetLastTrackDist(); }

void RaceManagerServices::SetLastTrackDist(Racer& racer, float distance) { racer.SetLastTrackDist(distance); }

// A Racer converts to a MessageReceiver, so the caller gets the same object through its messaging
// interface.
MessageReceiver* RaceManagerServices::GetMessageReceiver(Racer& racer) { return &racer; }

// The presets the cameras' post-process controllers blend.
PostEffectDefinitionList<BloomParameters> RaceManagerTrackServices::GetBloomDefinitions()
{
    return BloomController::List();
}

PostEffectDefinitionList<FogParameters> RaceManagerTrackServices::GetFogDefinitions() { return FogController::List(); }

PostEffectDefinitionList<ExposureParameters> RaceManagerTrackServices::GetExposureDefinitions()
{
    return ExposureController::List();
}

void RaceManagerServices::ShakeCamera(Racer& racer, uint32_t effectName, bool restart)
{
    BKTCameraManager::ShakeCamera(&racer, effectName, restart);
}

bool RaceManagerServices::IsControlType_Human(const Racer& racer) const { return racer.IsControlType_Human(); }

bool RaceManagerServices::IsControlType_Remote(const Racer& racer) const { return racer.IsControlType_Remote(); }

bool RaceManagerServices::IsGhostCar(const Racer& racer) const
{
    return racer.GetControlType() == kControlType_Ghost;
}

bool RaceManagerServices::HasReceivedRaceResults(const Racer& racer) const { return racer.m_bReceivedRaceResults; }
bool RaceManagerServices::HasReceivedArbitratedRaceResults(const Racer& racer) const
{
    return racer.m_bReceivedArbitratedRaceResults;
}

// Without a master controller callback, pad 0 counts as the master, so a racer on pad 0 passes and
// one on pad 1 does not. A racer with no control is never on it.
bool RaceManagerServices::IsOnMasterController(const Racer& racer) const
{
    const int32_t master = RaceManager::ms_pfnMasterController != nullptr ? RaceManager::ms_pfnMasterController() : 0;
    return racer.m_pControl != nullptr && racer.m_pControl->m_ControlData.m_uiPadNum == static_cast<uint32_t>(master);
}

StateID RaceManagerServices::GetControlStateID(const Racer& racer) const { return racer.GetControlStateID(); }

void RaceManagerServices::ResetHudMarkerArray(Racer& racer)
{
    if (racer.m_pControl != nullptr)
        racer.m_pControl->ResetHudMarkerArray();
}

const RacerSetup* RaceManagerServices::GetRacerSetup(const Racer& racer) const { return racer.GetRacerSetup(); }

// The call needs a vector to write to, but its content is dropped; users of this service get no
// point back.
void RaceManagerServices::CalculateGadgetAttachmentPoint(Racer& racer)
{
    KoVector3 wheels;
    racer.CalculateGadgetAttachmentPoint(true, wheels);
}

void RaceManagerServices::ResetRumble(Racer& racer)
{
    if (racer.m_pVehicle != nullptr)
        racer.m_pVehicle->Rumble_Reset();
}

// Gives -1 while no race is in progress, even though RaceHandler can be asked at any time. The
// track service's GetGameType has no such test.
int32_t RaceManagerServices::GetGameType() const
{
    return m_manager.IsRaceInProgress() ? static_cast<int32_t>(RaceHandler::GetGameType()) : -1;
}

bool RaceManagerServices::IsRacing() const { return RaceHandler::GetIsRacing(); }

bool RaceManagerServices::IsCountdown() const { return RaceHandler::GetIsCountdown(); }

bool RaceManagerServices::IsPreRaceBuildup() const { return RaceHandler::GetIsPreRaceBuildup(); }

bool RaceManagerServices::IsFinished(const Racer& racer) const { return RaceHandler::GetIsFinished(&racer); }

int32_t RaceManagerServices::GetFinalPositionForRacerId(uint32_t id) const
{
    return RaceHandler::GetFinalPositionForRacerId(id);
}

uint32_t RaceManagerServices::GetRacePosition(uint32_t id) const { return RaceHandler::GetCurrentPosition(id); }

// Goes from position to race entry to racer id to racer, and either lookup can end in null.
// Position 0 is the leader, as GetLeaderTrackDistance also assumes.
Racer* RaceManagerServices::GetRacerInPosition(uint32_t position) const
{
    const RacePosition* at =
        position < RaceHandler::GetNumRacers() ? RaceHandler::GetRacerInPosition(static_cast<int32_t>(position)) : nullptr;
    return at != nullptr ? m_manager.GetRacer(at->racer_id) : nullptr;
}

uint32_t RaceManagerServices::GetRaceTime() const { return RaceHandler::GetRaceTime(); }

float RaceManagerServices::GetEventTimeInSeconds() const { return RaceHandler::GetEventTimeInSeconds(); }

uint32_t RaceManagerServices::GetRivalForRacerId(uint32_t id) const { return RivalManager::hGetRivalForRacerId(id); }

// Ghosts of other types give false and leave both outputs untouched. The create id is written into
// the caller's buffer, whereas storeData is merely pointed at what the ghost returns.
bool RaceManagerServices::GetGhostAvatar(const GhostData& ghost, uint8_t* createId, const uint8_t*& storeData) const
{
    const eGhostType type = ghost.GetType();
    if (type != GHOST_TYPE_GAMECLIP && type != GHOST_TYPE_FILE && type != GHOST_TYPE_LEADERBOARD)
        return false;
    ghost.GetMiiCreateID(createId);
    storeData = ghost.GetMiiStoreData();
    return true;
}

// The meaning of the result depends on the racer and the game type. Non-human racers get their
// final position whatever the mode. A human gets a mission rank in a mission, a grade of 0, 2 or 3
// in a time trial, and the final position otherwise.
uint32_t RaceManagerServices::GetEndOfRaceResult(const Racer& racer) const
{
    const auto finalPosition = static_cast<uint32_t>(RaceHandler::GetFinalPositionForRacerId(racer.m_uRacerID));
    if (!racer.IsControlType_Human())
        return finalPosition;
    const RacerInfo* info = RaceHandler::GetRacerInfo(racer.m_uRacerID);
    switch (RaceHandler::GetGameType()) {
    case kGameType_Mission:
        // The mission rank counts only for a lone human; with two human racers each gets a final
        // position instead.
        return info != nullptr && m_manager.GetNumHumanRacers() == 1 ? info->m_uMissionRank : finalPosition;
    case kGameType_TimeTrial: {
        // A best lap of 0 means none was set. It has to be caught here, since 0 would beat any
        // stored record below.
        if (info == nullptr || info->m_uBestLap == 0)
            return 3;
        const uint32_t record = RaceProgressServices::Get().GetBestLapTime(GhostData::CircuitHash());
        const Racer* ghost = m_manager.GetTargetGhostRacer();
        // Either condition earns 0: beating the record, or having a target ghost with data.
        // Against a record of 62000, a lap of 61000 gives 0; a lap of 63000 gives 2 without such a
        // ghost and 0 with one. Equalling the record is not beating it.
        return info->m_uBestLap < record || (ghost != nullptr && ghost->GetGhostData() != nullptr) ? 0 : 2;
    }
    default:
        return finalPosition; // a race, an online race or a tournament's round
    }
}

// Takes the racer from the race info's own pointer and not from the manager, so an id without race
// info gives null.
Racer* RaceManagerServices::GetRacerInfoRacer(uint32_t id) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    return info != nullptr ? info->m_pMyRacer : nullptr;
}

float RaceManagerServices::GetRaceDist(uint32_t id) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(id);
    return info != nullptr ? info->GetCurrentTrackDistance() : 0.0f;
}

// Returns -1 when there is no leader, because 0 can be a real distance. The value comes from the
// racer's own track distance, while GetRaceDist reads the race info and falls back to 0.
float RaceManagerServices::GetLeaderTrackDistance() const
{
    const RacePosition* leader = RaceHandler::GetNumRacers() != 0 ? RaceHandler::GetRacerInPosition(0) : nullptr;
    const Racer* racer = leader != nullptr ? m_manager.GetRacer(leader->racer_id) : nullptr;
    return racer != nullptr ? racer->GetTrackDist() : -1.0f;
}

void RaceManagerServices::SetRaceTimerActive(bool active) { RaceHandler::SetRaceTimerActive(active); }

bool RaceManagerServices::IsExitFromPause() const { return m_manager.IsExitFromPause(); }

bool RaceManagerServices::IsRetryFromPause() const { return m_manager.IsRetryFromPause(); }

// Translates the camera manager's kNoView into -1, so test for a negative result before using it
// as an index.
int32_t RaceManagerServices::GetViewNumber(const Racer& racer) const
{
    const uint32_t view = BKTCameraManager::GetViewNumberFromRacer(&racer);
    return view == BKTCameraManager::kNoView ? -1 : static_cast<int32_t>(view);
}

uint32_t RaceManagerServices::GetNumViews() const { return KoCameraManager::ms_uNumViews; }

uint32_t RaceManagerServices::GetNumPlayers() const { return BKTCameraManager::ms_uNumPlayers; }

int32_t RaceManagerServices::GetCurrentView() const { return static_cast<int32_t>(KoCameraManager::ms_CurrentView); }

Racer* RaceManagerServices::GetLocalRacer(uint32_t view) const { return RaceManager::GetLocalRacer(view); }

// Compares identity. With no camera in slot 0 or no target, the target is null and can match no
// racer.
bool RaceManagerServices::IsFirstRacerCameraTarget(const Racer& racer) const
{
    return GetFirstRacerCameraTarget() == &racer;
}

Racer* RaceManagerServices::GetFirstRacerCameraTarget() const
{
    const RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[0];
    return camera != nullptr ? camera->GetTarget() : nullptr;
}

uint32_t RaceManagerServices::GetNumLaps() const { return RaceHandler::GetNumLaps(); }

// The reason is written only on true. The bound must be tested first, since the finisher entry is
// read straight away.
bool RaceManagerServices::GetFinishReason(uint32_t place, uint32_t& reason) const
{
    if (place >= RaceHandler::GetNumFinishers())
        return false;
    reason = RaceHandler::GetFinisher(static_cast<int32_t>(place))->reason;
    return true;
}

Racer* RaceManagerServices::GetFinisherRacer(uint32_t place) const
{
    if (place >= RaceHandler::GetNumFinishers())
        return nullptr;
    return m_manager.GetRacer(RaceHandler::GetFinisher(static_cast<int32_t>(place))->racer_id);
}

uint32_t RaceManagerServices::GetNumFinishers() const { return RaceHandler::GetNumFinishers(); }

// Without a host the value is dropped, not kept for later.
void RaceManagerServices::AddHeatGuageValue(uint32_t id, float value)
{
    if (BKTHost::s_pInstance != nullptr)
        BKTHost::s_pInstance->AddHeatGuageValue(id, value);
}

// The amounts are read from the host's static values on each call, so no host instance is needed.
// An event outside the four cases gives 0.
float RaceManagerServices::GetRageAmount(RageEvent event) const
{
    switch (event) {
    case RageEvent::SpinOut: return BKTHost::ms_fRage_Spinout;
    case RageEvent::FlipOut: return BKTHost::ms_fRage_Flipout;
    case RageEvent::Flatten: return BKTHost::ms_fRage_Flatten;
    case RageEvent::Respot: return BKTHost::ms_fRage_Respot;
    }
    return 0.0f;
}

TriggerManager* RaceManagerTrackServices::GetTriggerManager() { return m_manager.GetTriggerManager(); }

Circuit* RaceManagerTrackServices::GetCircuit() const { return m_manager.GetCircuit(); }

uint32_t RaceManagerTrackServices::GetNumLocalPlayers() const { return RaceManager::ms_uNumLocalHumans; }

// First means local player 0. GetFirstLocalRacerPosition searches in another way, so the two need
// not settle on the same racer.
bool RaceManagerTrackServices::GetFirstLocalRacer(uint32_t& racerId) const
{
    const Racer* racer = RaceManager::GetLocalRacer(0);
    if (racer == nullptr)
        return false;
    racerId = racer->m_uRacerID;
    return true;
}

uint32_t RaceManagerTrackServices::GetRacerCurrentLap(uint32_t racerId) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(m_manager.GetRacer(racerId));
    return info != nullptr ? info->m_uCurrentLap : 0u;
}

uint32_t RaceManagerTrackServices::GetRacerTrackEventFlag(uint32_t racerId) const
{
    const Racer* racer = m_manager.GetRacer(racerId);
    return racer != nullptr ? racer->m_uTrackEventFlag : 0u;
}

// Replaces the whole flag word. To add a flag, read the word with GetRacerTrackEventFlag, combine
// and write back: adding 1 to a stored 4 means passing 5, as passing 1 would lose the 4.
void RaceManagerTrackServices::SetRacerTrackEventFlag(uint32_t racerId, uint32_t flags)
{
    if (Racer* racer = m_manager.GetRacer(racerId))
        racer->m_uTrackEventFlag = flags;
}

void RaceManagerTrackServices::ClearRacerPickupsCollected(uint32_t racerId)
{
    if (Racer* racer = m_manager.GetRacer(racerId))
        racer->m_uNumPickupsCollected = 0;
}

// Turns either one racer's camera or, for kAllRacers, the camera of each view in use. A racer
// without a camera is ignored.
void RaceManagerTrackServices::SetRaceCameraRoll(uint32_t racerId, float target, float duration)
{
    if (racerId != kAllRacers) {
        if (RacerCamera* camera = BKTCameraManager::GetCameraFromRacer(m_manager.GetRacer(racerId)))
            camera->SetRotation(target, duration);
        return;
    }
    // Two limits apply: the number of views in use, and the bound of the camera array should that
    // number ever be larger. Empty slots are skipped.
    for (uint32_t view = 0; view < KoCameraManager::ms_uNumViews && view < BKTCameraManager::kMaxViews; ++view)
        if (RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[view])
            camera->SetRotation(target, duration);
}

// The state is filled only on true, from a single race info, so its three values belong to the
// same moment.
bool RaceManagerTrackServices::GetRacerLapState(uint32_t racerId, RacerLapState& state) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(m_manager.GetRacer(racerId));
    if (info == nullptr)
        return false;
    state.passedFirstCheckpoint = info->m_bCheckpointsPassed[0];
    state.onLastLap = info->IsLastLap();
    state.trackDistance = info->GetCurrentTrackDistance();
    return true;
}

bool RaceManagerTrackServices::IsMissionRuleInstalled(uint32_t scoreType) const
{
    return RaceHandler::GetRaceMission().bIsRuleInstalled(scoreType);
}

// Stricter than the audio state's version: the finish reason must be eFinish_Complete and the
// racer's own info must agree that its race is complete.
bool RaceManagerTrackServices::GetFinisher(uint32_t place, uint32_t& racerId, bool& completed) const
{
    if (place >= RaceHandler::GetNumFinishers())
        return false;
    const FinishPosition* finisher = RaceHandler::GetFinisher(static_cast<int32_t>(place));
    if (finisher == nullptr)
        return false;
    racerId = finisher->racer_id;
    const RacerInfo* info = RaceHandler::GetRacerInfo(m_manager.GetRacer(racerId));
    // Missing race info makes completed false, but the place still counts as taken and the
    // function returns true.
    completed = finisher->reason == eFinish_Complete && info != nullptr && info->IsMyRaceComplete();
    return true;
}

// The script value wraps a pointer to the live racer, tagged with the racer type, and not a
// snapshot. A missing racer gives a default VMValue.
VrnScriptVM::VMValue RaceManagerTrackServices::GetRacerScriptValue(uint32_t racerId) const
{
    Racer* racer = m_manager.GetRacer(racerId);
    return racer != nullptr ? ScriptObject::PointerValue(racer, VM::gRacerPointerType.type) : VrnScriptVM::VMValue();
}

bool RaceManagerTrackServices::SetTrackCameraEdit(uint32_t nameHash, const TrackCameraEdit& edit)
{
    return TrackCameraManager::ApplyEdit(nameHash, edit);
}

void RaceManagerTrackServices::AddTrackCamera(const char* name, const TrackCameraEdit& edit)
{
    TrackCameraManager::AddEditedCamera(name, edit);
}

// A level must have a profile and also opt in through m_bUseGravitySettings. Otherwise both scales
// stay untouched, so the caller can set its own defaults beforehand.
bool RaceManagerTrackServices::GetLevelGravity(uint32_t trackNameHash, float& gravityScale, float& doubleGravityScale) const
{
    const AIProfile_Levels* level = AIProfileManager::Find(AIProfileManager::ms_pLevels, trackNameHash);
    if (level == nullptr || !level->m_bUseGravitySettings)
        return false;
    gravityScale = level->m_fGravityNormalScale;
    doubleGravityScale = level->m_fGravityDoubleScale;
    return true;
}

// Speed is written only along with a non-null result. The tracker lives inside the racer's
// control, so the pointer must not be kept beyond that control's life.
const NavRacingLineTracker* RaceManagerTrackServices::GetFirstHumanRacerTracker(float& speed) const
{
    const Racer* racer = m_manager.GetFirstHumanRacer();
    if (racer == nullptr || racer->m_pControl == nullptr)
        return nullptr;
    speed = racer->m_fSpeed.v;
    return &racer->m_pControl->m_RacingLineTracker;
}

// True means the racer was found, not that it has a tracker: a racer without a control gives true
// with a null tracker, so test that pointer separately.
bool RaceManagerTrackServices::GetRacerControl(uint32_t racerId, MessageReceiver*& racer,
                                               NavRacingLineTracker*& tracker) const
{
    Racer* found = m_manager.GetRacer(racerId);
    if (found == nullptr)
        return false;
    racer = found;
    tracker = found->m_pControl != nullptr ? &found->m_pControl->m_RacingLineTracker : nullptr;
    return true;
}

// Walks the active racers in id order and stops at the first that is both locally controlled and
// human. If ids 0 and 1 fail either test and 2 passes both, the position is that of 2. With no
// match the output is unchanged.
bool RaceManagerTrackServices::GetFirstLocalRacerPosition(KoVector3& position) const
{
    for (uint32_t id = 0; id < m_manager.GetNumActiveRacers(); ++id) {
        Racer* racer = m_manager.GetRacer(id);
        if (racer != nullptr && racer->IsLocalControl() && racer->IsControlType_Human()) {
            position = racer->m_vPosition;
            return true;
        }
    }
    return false;
}

// --- the control states -------------------------------------------------------------

StateID RaceManagerControlServices::GetCurrentRaceState() const
{
    // Outside a race the handler's state is withheld, so control code sees STATE_Undefined.
    return m_manager.IsRaceInProgress() ? RaceHandler::GetCurrentState() : STATE_Undefined;
}

int32_t RaceManagerControlServices::GetGameType() const
{
    return m_manager.IsRaceInProgress() ? static_cast<int32_t>(RaceHandler::GetGameType()) : -1;
}

// The length is 0 while no race is in progress; check for that before dividing by it.
float RaceManagerControlServices::GetTotalRaceLength() const
{
    return m_manager.IsRaceInProgress() ? RaceHandler::GetTotalRaceLength() : 0.0f;
}

uint32_t RaceManagerControlServices::GetRacerHeadTextureHash(const Racer& racer) const
{
    return HUDController::GetRacerHeadTextureHash(&racer);
}

uint32_t RaceManagerControlServices::GetCurrentPosition(uint32_t racerId) const
{
    return RaceHandler::GetCurrentPosition(racerId);
}

float RaceManagerControlServices::GetCurrentTrackDistance(uint32_t racerId) const
{
    const RacerInfo* info = RaceHandler::GetRacerInfo(racerId);
    return info != nullptr ? info->GetCurrentTrackDistance() : 0.0f;
}

Racer* RaceManagerControlServices::GetRacer(uint32_t id) const { return m_manager.GetRacer(id); }

// This is the manager's active count, the range of ids that GetRacer is walked with. The camera
// service's GetNumRacers reports RaceHandler's count instead.
uint32_t RaceManagerControlServices::GetNumRacers() const { return m_manager.GetNumActiveRacers(); }

Circuit* RaceManagerControlServices::GetCircuit() const { return m_manager.GetCircuit(); }

Racer* RaceManagerControlServices::GetLead(ControlType_t type, float* distance) const
{
    return m_manager.GetLead(type, distance);
}

Racer* RaceManagerControlServices::GetLast(ControlType_t type, float* distance) const
{
    return m_manager.GetLast(type, distance);
}

Racer* RaceManagerControlServices::GetFirstHumanRacer() const { return m_manager.GetFirstHumanRacer(); }

Racer* RaceManagerControlServices::GetFirstAIRacer() const { return m_manager.GetFirstAIRacer(); }

uint32_t RaceManagerControlServices::GetNumTraffic() const { return m_manager.GetNumActiveTraffic(); }

// Each racer is compared with its own starting state, so racers may start in different states. One
// match is enough, and with no active racers the answer is false.
bool RaceManagerControlServices::AnyRacersInStartState() const
{
    for (uint32_t id = 0; id < m_manager.GetNumActiveRacers(); ++id) {
        const Racer* racer = m_manager.GetRacer(id);
        if (racer != nullptr && racer->GetControlStateID() == racer->m_idStartingState)
            return true;
    }
    return false;
}

// The handler marks an empty place with kNoRacerId in an 8-bit id. The wider signed result turns
// that into -1 and leaves real ids as they are: 3 stays 3.
int32_t RaceManagerControlServices::GetFinisherId(uint32_t index) const
{
    const uint8_t id = RaceHandler::GetFinisherId(index);
    return id != kNoRacerId ? id : -1;
}

// A null name and an empty one both give 0, so the hash is taken only of an actual name.
uint32_t RaceManagerControlServices::GetMissionAIWeapon() const
{
    const char* weapon = RaceHandler::GetRaceMission().szGetAIWeaponSetup();
    return weapon != nullptr && weapon[0] != '\0' ? Hash(weapon) : 0;
}

// The profile's saved scheme, as the racers read it.
uint32_t RaceManagerControlServices::GetControllerConfig(uint32_t pad) const
{
    return RacerProgressServices::Get().GetControllerConfig(pad);
}

// The game type is tested first, so the mission is consulted only in a mission and other modes
// give -1.
int32_t RaceManagerControlServices::GetMissionScoreType() const
{
    if (RaceHandler::GetGameType() != kGameType_Mission)
        return -1;
    return static_cast<int32_t>(RaceHandler::GetRaceMission().lpGetScoreType());
}

// The message is built on the stack and passed by address, so it exists only for the duration of
// this call; a receiver that needs it later must copy it. The two data pointers are handed on as
// given.
bool RaceManagerControlServices::PostMissionMessage(uint32_t type, void* dataA, void* dataB, float value)
{
    MissionMessage message{type, dataA, dataB, value};
    return RaceHandler::GetRaceMission().bPostMissionMsg(&message);
}

// --- the circuit -----------------------------------------------------------------------

// Known from the race's description on: a mission's loading asks for its
// editor file before the race is placed.
uint32_t RaceManagerTrackServices::GetGameType() const { return RaceHandler::GetGameType(); }

bool RaceManagerTrackServices::IsRacing() const { return RaceHandler::GetIsRacing(); }

uint32_t RaceManagerTrackServices::GetNumFinishers() const { return RaceHandler::GetNumFinishers(); }

uint32_t RaceManagerTrackServices::GetNumActiveRacers() const { return m_manager.GetNumActiveRacers(); }

// --- the cameras ---------------------------------------------------------------------

Racer* RaceManagerCameraServices::GetRacerInPosition(uint32_t position) const
{
    // The bound is RaceHandler's racer count, the one GetNumRacers below reports, not the active
    // count.
    const RacePosition* entry =
        position < RaceHandler::GetNumRacers() ? RaceHandler::GetRacerInPosition(static_cast<int32_t>(position)) : nullptr;
    return entry != nullptr ? m_manager.GetRacer(entry->racer_id) : nullptr;
}

// This is the racer's place in the race, not its location; the audio state's GetRacerPosition, by
// contrast, returns coordinates.
uint32_t RaceManagerCameraServices::GetRacerPosition(const Racer& racer) const
{
    return RaceHandler::GetCurrentPosition(racer.m_uRacerID);
}

uint32_t RaceManagerCameraServices::GetNumRacers() const { return RaceHandler::GetNumRacers(); }

uint32_t RaceManagerCameraServices::GetNumActiveRacers() const { return m_manager.GetNumActiveRacers(); }

bool RaceManagerCameraServices::IsRacing() const { return RaceHandler::GetIsRacing(); }

bool RaceManagerCameraServices::IsCarViewerActive() const { return m_manager.IsCarViewerActive(); }

bool RaceManagerCameraServices::IsApprovalViewerActive() const { return m_manager.IsApprovalViewerActive(); }

bool RaceManagerCameraServices::IsVideoCaptureMode() const { return m_manager.IsVideoCaptureMode(); }

const Circuit* RaceManagerCameraServices::GetCircuit() const { return m_manager.GetCircuit(); }
