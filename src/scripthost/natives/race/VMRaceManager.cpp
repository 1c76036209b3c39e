#include "scripthost/natives/race/VMRaceManager.h"

#include <cstring>

#include "camera/BKTCameraManager.h"
#include "control/Control.h"
#include "engine/effects/KoDynamicEnvMapWii.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/effects/RenderWiiCharacterShadowMaps.h"
#include "engine/state/KoGlobalRenderState.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/presentation/StartLineTauntController.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/race/RaceNativeRacers.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"

namespace VM {

namespace {

// Frames the race goes undrawn before clean-up may free what it draws.
constexpr int kCleanupRenderFrames = 3;
// The mission AI type that chases rather than racing.
constexpr uint32_t kChaseAIType = 0x68B256D4u;
// The difficulty a race without a track reports.
constexpr uint32_t kNoTrackDifficulty = 0x0B00B135u;

// The game set-up the settings name for this race; null when none is.
GameSetup* ChosenGameSetup()
{
    const uint32_t key = Hash("GameSetup.SetupObjectHash");
    if (!g_GameSettings.Exists(key))
        return nullptr;
    return SetupManager::FindGameSetup(static_cast<uint32_t>(g_GameSettings.Get(key).get<int>()));
}

bool HasMissionAI(const GameSetup* game) { return game != nullptr && game->m_uMissionAITypeHash != Hash("NONE"); }

void RM_SetupRace(ScriptVM*, Args* args)
{
    if (RaceManager* manager = Race())
        manager->SetupRace(Arg<uint32_t>(args, 0), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2),
                           Arg<uint32_t>(args, 3));
}

void RM_SetUseApprovalViewer(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        manager->SetApprovalViewerActive(true);
}

void RM_ClearUseApprovalViewer(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        manager->SetApprovalViewerActive(false);
}

void RM_IsApprovalViewerActive(ScriptVM*, Args* args)
{
    args->result = Race() != nullptr && Race()->IsApprovalViewerActive() ? 1 : 0;
}

void RM_AddCircuit(ScriptVM*, Args* args)
{
    const char* name = Arg<const char*>(args, 0);
    if (RaceManager* manager = Race(); manager != nullptr && name != nullptr)
        manager->AddCircuit(name);
}

void RM_AddRacer(ScriptVM*, Args* args)
{
    if (RaceManager* manager = Race())
        SetResultHandle(args,
                        manager->AddRacer(Arg<uint32_t>(args, 0), Arg<const char*>(args, 1), Arg<uint32_t>(args, 2)),
                        gRacerPointerType);
}

void RM_AddTraffic(ScriptVM*, Args* args)
{
    if (RaceManager* manager = Race())
        SetResultHandle(args,
                        manager->AddTraffic(Arg<uint32_t>(args, 0), Arg<const char*>(args, 1), Arg<uint32_t>(args, 2)),
                        gRacerPointerType);
}

void RM_AddCamera(ScriptVM*, Args* args)
{
    if (Racer* racer = ArgRaceRacer(args, 1))
        BKTCameraManager::AddRacer(racer, Arg<uint32_t>(args, 0));
}

void RM_CountFreeTrafficSpawnPoints(ScriptVM*, Args* args)
{
    const Viff::NavData::Navigation* navigation = Viff::NavData::Navigation::s_pNavigation;
    args->result = navigation != nullptr ? navigation->CountFreeTrafficSpawnPoints() : 0;
}

void RM_CleanupRace(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        manager->CleanupRace(false);
}

// Latent: the script waits here until the race is ready to start.
void RM_IsRaceInitialised(ScriptVM* vm, Args* args)
{
    const bool ready = Race() != nullptr && Race()->IsRaceInitialised();
    args->result = ready ? 1 : 0;
    // A race whose set-up failed, or an online race abandoned before it
    // ran, never initialises: INT 0 at once.
    if (!ready && (Race() == nullptr || (!Race()->HasSetupFailed() && !Race()->IsAbandoned())))
        CallAgainNextTick(vm);
}

void RM_ChangeRaceTimeLimit(ScriptVM*, Args* args) { RaceHandler::AlterTimeLimit(Arg<int32_t>(args, 0)); }
void RM_DisablePause(ScriptVM*, Args*) { RaceHandler::SetCanPause(false); }
void RM_ForceRaceComplete(ScriptVM*, Args*) { RaceHandler::ForceRaceComplete(true); }

// Split screens draw no post effects and share no sphere map; from three
// views the shadow maps are the reduced ones.
void SetRendererForViews(uint32_t views)
{
    const bool split = views >= 2;
    if (split && g_pDynamicEnvMap != nullptr)
        g_pDynamicEnvMap->ClearSphereMap();
    KoPostEffectWii::ms_bEnabled = !split;
    KoGlobalRenderState::ms_bPostEffectMultiplayerHackEnabled = split;
    const bool reduced = views >= 3;
    KoGlobalRenderState::ms_PlatformStates.m_bUseReducesdMaps = reduced;
    if (RenderWiiCharacterShadowMaps* shadows = RenderWiiCharacterShadowMaps::GetInstance())
        shadows->m_bUseReducesdMaps = reduced;
}

void RM_SetDownFromGameRenderer(ScriptVM*, Args*)
{
    SetRendererForViews(1);
    RaceManager::ms_uNumLocalHumans = 1;
}

void RM_PodiumTimeInFrames(ScriptVM*, Args* args)
{
    args->result = StartLineTauntController::GetInstance()->fPodiumTimeoutTime *
                   static_cast<float>(GameTime::ms_uiLogicRate);
}

// Latent: stops drawing the race, then waits until three frames have been
// presented without it, so that clean-up frees nothing still being drawn.
void RM_PrepareForCleanup(ScriptVM* vm, Args* args)
{
    static int s_firstFrame = 0;
    if (args->firstTime) {
        s_firstFrame = KoGlobalRenderState::ms_CurrentRenderFrame;
        if (RaceManager* manager = Race())
            manager->SetRenderingEnabled(false);
        CallAgainNextTick(vm);
    } else if (KoGlobalRenderState::ms_CurrentRenderFrame - s_firstFrame < kCleanupRenderFrames) {
        CallAgainNextTick(vm);
    }
}

// Latent: asks for the track's editor file and waits for the loads queued;
// takes the file in when it arrived.
void RM_LoadEditorFile(ScriptVM* vm, Args* args)
{
    RaceManager* manager = Race();
    if (manager == nullptr)
        return;
    if (args->firstTime) {
        manager->GetEditorFile().Load();
        CallAgainNextTick(vm);
    } else if (ResourceManager::s_pResourceManager != nullptr &&
               ResourceManager::s_pResourceManager->GetQueueLength() != 0) {
        CallAgainNextTick(vm);
    } else {
        manager->GetEditorFile().SetDataPtrs();
    }
}

void RM_UnloadEditorFile(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        manager->GetEditorFile().Unload();
}

// A mission's AI racers start in the mission's own control state and read no
// pad; any other game adds the racer as the script says.
void RM_SetUpAiForMissionMode(ScriptVM*, Args* args)
{
    RaceManager* manager = Race();
    const GameSetup* game = ChosenGameSetup();
    if (manager == nullptr || game == nullptr)
        return;
    const char* state = nullptr;
    for (const char* mission :
         {"STATE_Control_Mission_Avoid", "STATE_Control_Mission_Pickup", "STATE_Control_Mission_Shoot"})
        if (game->m_uMissionAITypeHash == Hash(mission))
            state = mission;
    if (game->m_uMissionAITypeHash == kChaseAIType)
        state = "STATE_Control_ChaseHQ";
    const uint32_t setup = Arg<uint32_t>(args, 0);
    Racer* racer = state != nullptr ? manager->AddRacer(setup, state, 0xFFFFFFFFu)
                                    : manager->AddRacer(setup, Arg<const char*>(args, 1), Arg<uint32_t>(args, 2));
    SetResultHandle(args, racer, gRacerPointerType);
}

void RM_AiSetForCurrentMission(ScriptVM*, Args* args) { args->result = HasMissionAI(ChosenGameSetup()) ? 1 : 0; }

void RM_DisableCommentary(ScriptVM*, Args*)
{
    if (RaceManager* manager = Race())
        manager->SetDisableCommentary(true);
}

// --- what the race screens read ---------------------------------------------------

// The race track's set-up; null without a race, a circuit or its set-up.
const TrackSetup* RaceTrackSetup()
{
    const Circuit* circuit = Race() != nullptr ? Race()->GetCircuit() : nullptr;
    return circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
}

// The track set-up's text `field`, or the placeholder name when the race has
// no track.
void SetResultTrackText(Args* args, char (TrackSetup::*field)[TrackSetup::kNameSize])
{
    const TrackSetup* setup = RaceTrackSetup();
    if (setup != nullptr)
        args->result = static_cast<const char*>(setup->*field);
    else
        args->result = VrnScriptVM::CreateRefString("DummyTrackNameExpert");
}

void RM_GetTrackName(ScriptVM*, Args* args) { SetResultTrackText(args, &TrackSetup::m_sTrackName); }
void RM_GetTrackFamilyName(ScriptVM*, Args* args) { SetResultTrackText(args, &TrackSetup::m_sTrackFamilyName); }

void RM_GetTrackDifficulty(ScriptVM*, Args* args)
{
    const TrackSetup* setup = RaceTrackSetup();
    args->result = setup != nullptr ? setup->m_uTrackDifficulty : kNoTrackDifficulty;
}

// The track's name, with "_4p" when this load takes its multiplayer data.
void RM_GetTrackShaderCacheName(ScriptVM*, Args* args)
{
    const TrackSetup* setup = RaceTrackSetup();
    if (setup == nullptr)
        args->result = VrnScriptVM::CreateRefString("");
    else
        args->result =
            VrnScriptVM::CreateRefStringf("%s%s", setup->m_sTrackName, setup->WillUseMultiplayerTrack() ? "_4p" : "");
}

// The tracks lit for night, known by their names.
void RM_GetIsDarkLevel(ScriptVM*, Args* args)
{
    const TrackSetup* setup = RaceTrackSetup();
    const bool dark = setup != nullptr && (std::strstr(setup->m_sTrackName, "ironspire") != nullptr ||
                                           std::strstr(setup->m_sTrackName, "gravemoor") != nullptr);
    args->result = dark ? 1 : 0;
}

void RM_GetNumViews(ScriptVM*, Args* args) { args->result = BKTCameraManager::ms_uNumPlayers; }

// Every racer of the race starts the camera effect `wobbler` (argument 0) on
// the view following it, restarting a running one when argument 1 is set.
void RM_ShakeAllRacerCameras(ScriptVM*, Args* args)
{
    for (uint32_t id = 0; id < RaceHandler::GetNumRacers(); ++id)
        if (const Racer* racer = RacerById(id))
            BKTCameraManager::ShakeCamera(racer, Arg<uint32_t>(args, 0), Arg<int32_t>(args, 1) != 0);
}

// The distance between racers 0 and 1 (arguments) that `measure` gives;
// nothing when either index names no racer.
void SetResultRacerDistance(Args* args, float (*measure)(const Racer*, const Racer*))
{
    const Racer* a = RacerById(Arg<uint32_t>(args, 0));
    const Racer* b = RacerById(Arg<uint32_t>(args, 1));
    if (a != nullptr && b != nullptr)
        args->result = measure(a, b);
}

void RM_GetTrackDistanceBetweenRacers(ScriptVM*, Args* args)
{
    SetResultRacerDistance(args, RaceManager::GetTrackDistanceBetweenRacers);
}

void RM_GetPhysicalDistanceBetweenRacers(ScriptVM*, Args* args)
{
    SetResultRacerDistance(args, RaceManager::GetPhysicalDistanceBetweenRacers);
}

void RM_GetMasterUserRacerId(ScriptVM*, Args* args)
{
    args->result = Race() != nullptr ? Race()->GetMasterUserRacerId() : 0u;
}

// Racer index argument 0's set-up name; empty for a racer without set-up,
// nothing for an index naming no racer.
void RM_GetPlayerName(ScriptVM*, Args* args)
{
    const Racer* racer = RacerById(Arg<uint32_t>(args, 0));
    if (racer == nullptr)
        return;
    const RacerSetup* setup = racer->GetRacerSetup();
    if (setup != nullptr)
        args->result = static_cast<const char*>(setup->m_sName);
    else
        args->result = VrnScriptVM::CreateRefString("");
}

void RM_IsPlayerHuman(ScriptVM*, Args* args)
{
    const Racer* racer = RacerById(Arg<uint32_t>(args, 0));
    args->result = racer != nullptr && racer->IsControlType_Human() ? 1 : 0;
}

void RM_GetGameType(ScriptVM*, Args* args) { args->result = RaceHandler::GetGameType(); }

void RM_GetNumRacers(ScriptVM*, Args* args)
{
    args->result = Race() != nullptr ? Race()->GetNumActiveRacers() : 0u;
}

void RM_GetNumHumanPlayers(ScriptVM*, Args* args)
{
    args->result = Race() != nullptr ? Race()->GetNumHumanRacers() : 0u;
}

// The racer (argument 0) shows avatar `index` (argument 1) of database kind
// `database` (argument 2), low bytes of each.
void RM_Mii_SetUpData(ScriptVM*, Args* args)
{
    if (Racer* racer = ArgRaceRacer(args, 0)) {
        racer->m_iMiiDatabaseIndex = static_cast<uint8_t>(Arg<uint32_t>(args, 1));
        racer->m_iMiiDatabase = static_cast<uint8_t>(Arg<uint32_t>(args, 2));
    }
}

constexpr NativeBinding kRaceManagerNatives[] = {
    {"RM_SetupRace", RM_SetupRace},
    {"RM_SetUseApprovalViewer", RM_SetUseApprovalViewer},
    {"RM_ClearUseApprovalViewer", RM_ClearUseApprovalViewer},
    {"RM_IsApprovalViewerActive", RM_IsApprovalViewerActive},
    {"RM_AddCircuit", RM_AddCircuit},
    {"RM_AddRacer", RM_AddRacer},
    {"RM_AddTraffic", RM_AddTraffic},
    {"RM_AddCamera", RM_AddCamera},
    {"RM_CountFreeTrafficSpawnPoints", RM_CountFreeTrafficSpawnPoints},
    {"RM_CleanupRace", RM_CleanupRace},
    {"RM_IsRaceInitialised", RM_IsRaceInitialised},
    {"RM_ChangeRaceTimeLimit", RM_ChangeRaceTimeLimit},
    {"RM_DisablePause", RM_DisablePause},
    {"RM_ForceRaceComplete", RM_ForceRaceComplete},
    {"RM_SetDownFromGameRenderer", RM_SetDownFromGameRenderer},
    {"RM_PodiumTimeInFrames", RM_PodiumTimeInFrames},
    {"RM_PrepareForCleanup", RM_PrepareForCleanup},
    {"RM_LoadEditorFile", RM_LoadEditorFile},
    {"RM_UnloadEditorFile", RM_UnloadEditorFile},
    {"RM_SetUpAiForMissionMode", RM_SetUpAiForMissionMode},
    {"RM_AiSetForCurrentMission", RM_AiSetForCurrentMission},
    {"RM_DisableCommentary", RM_DisableCommentary},
    {"RM_GetTrackName", RM_GetTrackName},
    {"RM_GetTrackFamilyName", RM_GetTrackFamilyName},
    {"RM_GetTrackDifficulty", RM_GetTrackDifficulty},
    {"RM_GetTrackShaderCacheName", RM_GetTrackShaderCacheName},
    {"RM_GetIsDarkLevel", RM_GetIsDarkLevel},
    {"RM_GetNumViews", RM_GetNumViews},
    {"RM_ShakeAllRacerCameras", RM_ShakeAllRacerCameras},
    {"RM_GetTrackDistanceBetweenRacers", RM_GetTrackDistanceBetweenRacers},
    {"RM_GetPhysicalDistanceBetweenRacers", RM_GetPhysicalDistanceBetweenRacers},
    {"RM_GetMasterUserRacerId", RM_GetMasterUserRacerId},
    {"RM_GetPlayerName", RM_GetPlayerName},
    {"RM_IsPlayerHuman", RM_IsPlayerHuman},
    {"RM_GetGameType", RM_GetGameType},
    {"RM_GetNumRacers", RM_GetNumRacers},
    {"RM_GetNumHumanPlayers", RM_GetNumHumanPlayers},
    {"RM_Mii_SetUpData", RM_Mii_SetUpData},
    {"RM_Mii_SetUpGhostData", RM_Mii_SetUpData},
};

} // namespace

} // namespace VM

void InstallRaceManagerNatives()
{
    InstallNativeFunctions(VM::kRaceManagerNatives);
    InstallRaceResultsNatives();
    InstallRaceGhostNatives();
}

void SetupRaceRenderer(bool useCameraViews)
{
    uint32_t humans = 0;
    const RaceManager* manager = RaceManager::s_pInstance;
    for (uint32_t id = 0; manager != nullptr && id < manager->GetNumActiveRacers(); ++id)
        if (const Racer* racer = manager->GetRacer(id))
            if (Control::GetControlTypeFromStateID(racer->m_idStartingState) == kControlType_Human)
                ++humans;
    RaceManager::ms_uNumLocalHumans = humans;
    VM::SetRendererForViews(useCameraViews ? BKTCameraManager::ms_uNumPlayers : humans);
}
