#include "app/KoApplication.h"

#include <cstdio>
#include <cstring>

#include "app/ChunkHandlers.h"
#include "app/hooks/KoDevToolsHooks.h"
#include "app/hooks/KoHudAppHooks.h"
#include "app/ScriptDebugger.h"
#include "app/avatars/MiiNetAvatars.h"
#include "app/avatars/VMSceneManagerAvatars.h"
#include "app/avatars/RacerAvatars.h"
#include "app/KoPlatform.h"
#include "app/hooks/KoUiSceneServices.h"
#include "app/hooks/KoVehicleInputHooks.h"
#include "app/ResourceManager_Audio.h"
#include "app/natives/VMApplicationPlatform.h"
#include "app/natives/VMController.h"
#include "app/natives/VMFrontendPlatform.h"
#include "app/display/WiiDisplay.h"
#include "app/display/WiiTimingBars.h"
#include "app/WiiStartUp.h"
#include "app/WiiSystemFiles.h"
#include "app/errors/WiiBlockingLoopHandler.h"
#include "app/errors/WiiErrorScreen.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/errors/WiiReset.h"
#include "app/input/VTCursorHandler.h"
#include "app/input/VrnInputManager.h"
#include "app/input/VrnInputManagerWii.h"
#include "app/movie/BKTMoviePlayer.h"
#include "app/save/SaveGameFileSystem.h"
#include "app/save/VMMemCard.h"
#include "audio/al0/XoAL0_GameHooks.h"
#include "audio/al1/XoAL1_Group.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/effects/LensFlare.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/effects/OcclusionShadow.h"
#include "camera/effects/TrailShapeExtruder.h"
#include "camera/effects/SkidMarkExtruder.h"
#include "collision/narrowphase/EmCollisionCache.h"
#include "control/ai/AIProfileManager.h"
#include "control/Control.h"
#include "control/states/ControlStates.h"
#include "devtools/viewers/CarViewerState.h"
#include "devtools/debugmenu/DebugMenu.h"
#include "devtools/viewers/VMStateObjects.h"
#include "devtools/debugmenu/DebugMenuActions.h"
#include "devtools/debugmenu/DebugMenuSetup.h"
#include "devtools/widgets/KoGui.h"
#include "devtools/windows/LightEditWindow.h"
#include "devtools/windows/VisOptionsWindow.h"
#include "devtools/DevToolsRacerServices.h"
#include "engine/debug/KoDebugPrims.h"
#include "engine/debug/KoDebugPrint.h"
#include "engine/debug/KoPlatformImmediatePrimitive.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/effects/EnvMap.h"
#include "engine/effects/PostEffect.h"
#include "engine/effects/RenderWiiCharacterShadowMaps.h"
#include "engine/forest/KoForestLibrary.h"
#include "engine/light/KoLightManager.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoInstanceUpdateManager.h"
#include "engine/material/KoRenderPrimitive.h"
#include "engine/tree/KoPrimCollector.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/state/KoPlatformRenderState.h"
#include "engine/state/WiiPerfMarkers.h"
#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "foundation/random/MTRandom.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "framework/determinism/GameplayEvents.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfileManager.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "online/NetManagerRaceServices.h"
#include "online/boards/BKTBoards.h"
#include "online/NetRacerServices.h"
#include "online/play/NetEventTally.h"
#include "online/transport/NetRejectCounters.h"
#include "online/natives/VMBoards.h"
#include "online/natives/VMNetwork.h"
#include "platform/gx/GX.h"
#include "platform/host/HostStop.h"
#include "progress/MissionPyramid.h"
#include "progress/ProgressHooks.h"
#include "progress/ProgressRaceServices.h"
#include "progress/achievements/AchievementManager.h"
#include "progress/SaveData.h"
#include "progress/missions/MissionStartup.h"
#include "race/BKTHost.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/states/RaceState.h"
#include "race/RaceTypes.h"
#include "race/states/ResultsStates.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/services/RacerGameServices.h"
#include "racer/presentation/RacerReactionsComponent.h"
#include "racer/presentation/RacerRenderComponent.h"
#include "racer/anim/RacerAnimation.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "resources/loading/VornPlatformIO.h"
#include "resources/WiiBackgroundRender.h"
#include "resources/loading/WiiDisc.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/frontend/ScriptStringGen.h"
#include "scripthost/ScriptHostNatives.h"
#include "scripthost/natives/CarViewerLink.h"
#include "scripthost/natives/VMSceneManager.h"
#include "scripthost/natives/VMTool3D.h"
#include "scripthost/natives/race/VMDynamicObject.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/world/VMKoCameraManager.h"
#include "specialmoves/RevengeManager.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/vis/SHSampleManager.h"
#include "ui/scenes/SceneManager.h"
#include "ui/viff/ViffResourceHooks.h"
#include "vehicle/services/VehicleInputHooks.h"
#include "vehicle/services/VehicleMarkServices.h"

namespace {

constexpr uint32_t kLogicRate = 50;
// Offsets the presentation seed's clock reading from the gameplay one.
constexpr uint32_t kDrawSeedOffset = 0x01234567u;
// What the game layers ask of the controllers.
KoVehicleInputHooks s_vehicleInputHooks;
KoUiSceneServices s_uiSceneServices;

// Only the integer 1 counts: a float 1.0 or any other value does not.
bool IsIntegerOne(const VrnScriptVM::VMValue& value)
{
    return (value.m_type == SCVT_INT || value.m_type == SCVT_UINT) &&
           value.m_data.valu == 1;
}

// Several play the race being set up: two or more people in a race or a
// mission, or, for debugging, two or more camera views.
bool IsMultiplayerRace()
{
    const RaceManager* race = RaceManager::s_pInstance;
    const uint32_t type = RaceHandler::GetGameType();
    if (race != nullptr && race->GetNumHumanRacers() >= 2 && (type == kGameType_Race || type == kGameType_Mission))
        return true;
    return KoApplication::s_bAllowDebugFunctionality && BKTCameraManager::ms_uNumPlayers >= 2;
}

// Each native group that exists puts its functions into the native table.
void InstallScriptNatives()
{
    InstallScriptHostNatives();
    InstallApplicationPlatformNatives();
    InstallFrontendPlatformNatives();
    InstallControllerNatives();
    InstallMemCardNatives();
    InstallStateObjectNatives();
    InstallHudAppHooks();
    InstallNetworkNatives();
    InstallBoardsNatives();
    InstallSceneManagerAvatarNatives();
    SetTool3DRenderHooks({KoApplication::StartAlphaPrimCollector, [] {
                              KoApplication::StopAlphaPrimCollector();
                              KoApplication::RenderAlpha();
                          }});
    RaceManager::ms_pSetAppDebugDrawing = [](bool on) {
        KoApplication::s_bShowDebugPrims = KoApplication::s_bShowFps = ShowTimingBars = on;
        if (on)
            KoApplication::s_bShowDebugText = true;
        else
            DebugMenu::Show(false);
    };
    SetDebugMenuActiveQuery([] {
        const KoGui* gui = KoApplication::GetDebugGui();
        return DebugMenu::IsActive() || (gui != nullptr && gui->IsActive());
    });
}

// The front-end scripts: their package, then the first script, which drives
// the rest of start-up and the menus.
void StartFrontEndScripts()
{
    KoFEScriptManager::LoadScriptFile("Scripts/FrontEndScripts.sbn", true);
    if (KoFEScriptManager::StartScript("bkt_wriststrap", KoFEScriptManager::kDefaultPriority, true) == nullptr)
        DebugTTYPrint(tty::kSystem, "Application start-up: the front-end script bkt_wriststrap is missing\n");
}

// A forest leaves the front end's 3D objects, the environment map and the
// objects waiting to be destroyed before the engine releases it.
ForestHooks s_engineForestHooks;
void ReleaseForest(KoRenderForest* forest)
{
    Tool3D_ForestReleased(forest);
    DynObj_ForestReleased(forest);
    // The environment map's surroundings are made from one forest alone.
    if (forest != nullptr && EnvMap::GetCurrentEnvMapForrest() == forest)
        EnvMap::DestroyGeometry();
    if (forest != nullptr)
        BKTObjectFactory::DestroyDelayedObjectsOfForest(*forest);
    if (s_engineForestHooks.release != nullptr)
        s_engineForestHooks.release(forest);
}

// The car viewer while the race manager runs it; null otherwise.
CarViewerState* ActiveCarViewer()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr && race->IsCarViewerActive() ? CarViewerState::s_pInstance : nullptr;
}

// What the loaders below the application reach it by: background frames,
// the scan-mode blank and the disc wrappers' servicing step.
void BackgroundFrame() { KoApplication::GetApplication()->BackgroundRender(); }

bool ScanModeChangeBlanksTheScreen() { return g_nInterlaceChangeCounter >= 0; }

void CheckResets() { WiiCheckResets(false); }

// A drive problem met by the disc wrappers raises the disc error screen; the
// blocking loop holds the game while it is up. When no loop can run (one is
// running already) the retry still waits a frame, so the disc and the clock
// move on.
void RaiseDiscError(int32_t driveStatus)
{
    WiiErrorScreen::AddError(WiiScreenErrors::WII_SCR_ERROR_DISC_ERROR, driveStatus);
}

void BlockingLoopEntry()
{
    if (!WiiBlockingLoopHandler::RunIfNeeded())
        VornPlatformIO::RetryPause();
}

// What the application does while the blocking loop holds the game: a
// running movie pauses with it, and each pass is the last update before a
// render and keeps the audio muted.
void PauseMovieForBlockingLoop()
{
    if (BKTMoviePlayer::IsMovieRunning())
        BKTMoviePlayer::PauseMovie();
}

void BlockingLoopPass()
{
    KoApplication::GetApplication()->SetLastUpdateBeforeRender(true);
    KoApplication::UpdateMuting();
}

void ResumeMovieAfterBlockingLoop()
{
    if (BKTMoviePlayer::IsMoviePaused())
        BKTMoviePlayer::UnpauseMovie();
}

void ServiceStep()
{
    KoPlatform& platform = KoApplication::GetApplication()->GetPlatform();
    if (VrnInputManager* input = platform.GetInputManager(); input != nullptr)
        input->Update(0, 0);
    platform.Update();
}

// The missions in the order the profiles record them.
void SetUpMissionPyramid(ExcelData& table)
{
    MissionPyramid::Setup(table);
    DebugTTYPrint(tty::kGame, "MissionPyramid: %u missions\n", MissionPyramid::GetNumBlocks());
}

void BuildAchievements(ExcelData& table)
{
    g_achievementManager.Setup(table);
    DebugTTYPrint(tty::kGame, "Achievements: %u built\n", g_achievementManager.GetNumAchievements());
}

// The AI profiles are copied out of their table before it is released.
void LoadAIProfiles(ExcelData& table) { AIProfileManager::Init(table); }

// At start-up and on a reload: the profiles read again, and every item
// takes its own again.
void LoadItemProfiles(ExcelData& table)
{
    ItemProfileManager::Shutdown();
    ItemProfileManager::Init(table);
    ItemManager::FixupAllItemResourcePointers();
}

// The save profiles are built blank once the setups and tables are in.
void BuildBlankProfiles()
{
    g_SaveData.ReInit(-1);
    const StaticLicenceData& n = Licence::GetSharedCounts();
    DebugTTYPrint(tty::kGame, "SaveData: %u blank profiles: %u drivers, %u tracks, %u missions, %u grand prix\n",
                  SaveData::kLicences, n.m_uNumRacers, n.m_uNumTracks, n.m_uNumMissions, n.m_uNumGrandPrix);
}

// Once the setups and tables are in: the blank save profiles and the
// drivers' shared reactions.
void SetupsRegistered()
{
    BuildBlankProfiles();
    RacerReactionsComponent::SetupReactionsDictionary(SetupManager::GetRacerParams());
}

// What the progress code reaches the platform by.
void SetBrightness(float brightness) { KoApplication::GetApplication()->GetPlatform().SetBrightness(brightness); }

VrnInputManagerWii* InputManager()
{
    // The console's platform object makes the console's input manager.
    return static_cast<VrnInputManagerWii*>(KoApplication::GetApplication()->GetPlatform().GetInputManager());
}

void SetPadMode(uint8_t mode)
{
    if (VrnInputManagerWii* input = InputManager(); input != nullptr)
        input->SetPadMode(mode);
}

void SetControllerPadMode(int32_t controller, uint8_t mode, bool flagA, bool flagB)
{
    if (VrnInputManagerWii* input = InputManager(); input != nullptr)
        input->SetPadMode(controller, mode, flagA ? 1 : 0, flagB);
}

// The save's audio options reach the mixer through the audio facade.
void SetMixGroup(uint32_t eventId, uint16_t attenuation, bool setMute, bool mute)
{
    XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(eventId);
    if (group == nullptr)
        return;
    group->SetVolume(attenuation);
    if (setMute)
        group->SetMute(mute);
}

bool IsAutosaveEnabled() { return g_KoMemCard.m_bAutosaveEnabled; }

// A developer's push on the master controller's left stick solves a puzzle
// mission, while the debug functionality is allowed.
bool IsPuzzleSolvePressed()
{
    constexpr int32_t kSecondChannel = 1;
    constexpr uint8_t kStickBit = 0x10;
    if (!KoApplication::s_bAllowDebugFunctionality)
        return false;
    VrnInputManager::ms_fMasterCheckedRecently = true;
    const VrnInputManagerWii* input = InputManager();
    const int32_t slot = input != nullptr ? input->m_iMasterController : -1;
    const VrnController* master =
        slot >= 0 && slot < VrnInputManager::kMaxControllerSlots ? input->pControllers[slot] : nullptr;
    return master != nullptr && (master->State(EVI_LeftStickY, kSecondChannel) & kStickBit) != 0;
}

} // namespace

KoApplication* KoApplication::ms_pApplication = nullptr;
bool KoApplication::s_bShowFps = true;
bool KoApplication::s_bShowUpdateTime = false;
KoAlphaPrimCollector* KoApplication::s_pAlphaCollector = nullptr;

KoAlphaPrimCollector* GetAlphaPrimCollector() { return KoApplication::s_pAlphaCollector; }
bool KoApplication::s_bShowDebugPrims = true;
bool KoApplication::s_bShowDebugText = true;
bool KoApplication::s_bAllowDebugFunctionality = true;
bool KoApplication::s_bDrawAlphaObjects = true;
bool KoApplication::s_bRenderEnvmap = true;

KoApplication::KoApplication(KoPlatform& platform) : m_platform(platform)
{
    KART_ASSERT(ms_pApplication == nullptr);
    ms_pApplication = this;
    SetBackgroundRenderHooks({BackgroundFrame, ScanModeChangeBlanksTheScreen});
    SetVornToolSetHooks(ViffResourceHooks());
    SetDiscWrapperHooks({CheckResets, ServiceStep, RaiseDiscError, BlockingLoopEntry, Wii_DrawHomeScreen});
    SetBlockingLoopHooks({PauseMovieForBlockingLoop, BlockingLoopPass, ResumeMovieAfterBlockingLoop});
    InstallAudioHooks();
    RegisterAudioResourceRoutines(true);
    SetProgressHooks({SetBrightness, SetPadMode, SetControllerPadMode, SetMixGroup, IsAutosaveEnabled,
                      VM::WarnScriptsOfPadSchemeChange, IsPuzzleSolvePressed});
    SetupManager::SetStartupHooks(
        {SetUpMissionPyramid, SetupsRegistered, LoadAIProfiles, LoadItemProfiles, BuildAchievements, LoadVexaMilesParams});
}

KoApplication::~KoApplication()
{
    // An application only started up shuts down here: what start-up made
    // points into resources that may not outlive it.
    if (m_bInitialised)
        Shutdown();
    // What a caller made without a start-up goes too.
    delete RaceManager::s_pInstance;
    MissionPyramid::Clear(); // it points into the set-up manager's mission table
    SetupManager::Destroy();
    delete BKTHost::s_pInstance;
    delete BKTBoards::s_pInstance;
    RemoveMissions();
    RemoveMilesTracker();
    RemoveGameProgress();
    StopAudio();
    RemoveRacerGameServices();
    RemoveRacerAnimation();
    RacerReactionsComponent::ReleaseReactionsDictionary();
    RemoveRacerAvatars();
    RemoveItemGameServices();
    VehicleInputHooks::Set(nullptr);
    UiSceneServices::Set(nullptr);
    RemoveControlCreator();
    RemoveRevengeManagerCreator();
    XoSetGameHooks({});
    RegisterAudioResourceRoutines(false);
    SetupManager::SetStartupHooks({});
    SetProgressHooks({});
    SetDiscWrapperHooks({});
    SetBlockingLoopHooks({});
    SetVornToolSetHooks({});
    SetBackgroundRenderHooks({});
    // The scripts that switched background frames on are gone: a later
    // application starts without them (both flags off, the time stamp
    // cleared).
    WiiBackgroundRenderOp(3);
    WiiBackgroundRenderOp(1);
    SetForestHooks({});
    SetCameraHooks({});
    ms_pApplication = nullptr;
}

void KoApplication::Initialise()
{
    // Alpha-blended draws the collector can hold in a frame.
    constexpr uint32_t kAlphaCollectorNodes = 1024;
    struct Step {
        const char* name;
        void (*run)(KoApplication& app);
    };
    static constexpr Step kStartUp[] = {
        {"resource manager",
         [](KoApplication&) {
             ResourceManager::Create();
             ResourceManager::s_pResourceManager->Initialise();
         }},
        {"chunk handlers",
         [](KoApplication&) {
             RegisterChunkHandlers(g_kviff_loader);
             s_engineForestHooks = KoForestHooks();
             ForestHooks hooks = s_engineForestHooks;
             hooks.release = ReleaseForest;
             SetForestHooks(hooks);
         }},
        {"blind-data types", [](KoApplication&) { KoRegisterBlindDataTypes(); }},
        {"lighting samples",
         [](KoApplication&) {
             // The hardware lights come from the track's samples once a
             // track has bound them.
             KoPlatformRenderState::ms_shSamplesLoaded = [] {
                 const SHSampleManager& samples = *SHSampleManager::sm_pInstance;
                 return samples.IsInitialised() && samples.GetData() != nullptr;
             };
         }},
        {"light manager",
         [](KoApplication&) {
             KoLightManager::Initialise();
             KoInstanceUpdateManager::Initialise();
         }},
        {"immediate primitives",
         [](KoApplication&) {
             MemoryLibDebug::PushDebugAnnotation("KoImmediatePrimitive::Initialise");
             KoPlatformImmediatePrimitive::Initialise();
             MemoryLibDebug::PopDebugAnnotation();
         }},
        {"alpha collector",
         [](KoApplication&) {
             // One for the run: a second start-up keeps it.
             if (s_pAlphaCollector == nullptr)
                 s_pAlphaCollector = new KoAlphaPrimCollector(kAlphaCollectorNodes);
         }},
        {"post effects",
         [](KoApplication&) {
             MemoryLibDebug::ScopedAnnotation annotation("PostEffect::Initalise");
             PostEffect::Initalise();
         }},
        {"debug text background", [](KoApplication&) { KoDebugPrint::ms_backgroundColour = {0, 0, 0, 128}; }},
        {"race camera manager",
         [](KoApplication&) {
             BKTCameraManager::Init();
             TrailShapeExtruder::InstallCreator();
             SkidMarkExtruder::InstallCreator();
             OcclusionShadow::InstallCreator();
             VehicleMarkServices::ms_pAllowDebugFunctionality = [] { return s_bAllowDebugFunctionality; };
         }},
        {"game clock",
         [](KoApplication& app) {
             GameTime::SetLogicFrameRate(kLogicRate);
             app.m_fLoopInterpolation = 0.0f;
             app.m_fLoopInterpolationAsFloat = 0.0f;
         }},
        {"frame limit",
         [](KoApplication&) {
             if (g_GameSettings.Exists(Hash("updatelimit")))
                 GameTime::SetFrameRateUpdateLimited(IsIntegerOne(g_GameSettings.Get(Hash("updatelimit"))));
         }},
        {"random generators",
         [](KoApplication& app) {
             if (g_GameSettings.Exists(Hash("cmdline_seed"))) {
                 const uint32_t seed = g_GameSettings.Get(Hash("cmdline_seed")).m_data.valu;
                 RandGame.initRandMT(seed);
                 RandDraw.initRandMT(seed);
             } else {
                 RandGame.initRandMT(app.m_platform.GetTimeNow());
                 RandDraw.initRandMT(app.m_platform.GetTimeNow() + kDrawSeedOffset);
             }
         }},
        // The remote script debugger (only with --script-debug) opens with the
        // manager, before any front-end script starts, so that each registers.
        // The scenes the scripts make get their particle systems' emitters.
        {"front-end script manager",
         [](KoApplication&) {
             KoFEScriptManager::Init();
             StartScriptDebugger();
             UiSceneServices::Set(&s_uiSceneServices);
         }},
        {"game progress", [](KoApplication&) { InstallGameProgress(); }},
        // Before the race manager, which starts the item manager with itself.
        {"item services", [](KoApplication&) { InstallItemGameServices(); }},
        // Before the race manager, which makes its racers: each gets a
        // special-move manager that makes its set-up's move.
        {"special moves", [](KoApplication&) { InstallRevengeManagerCreator(); }},
        // The race flow's states, from loading to the retry menu, known
        // before the race manager puts its race handler in State_Idle; the
        // auto-save waits while the save system writes, and while a save
        // asked of the memory-card script has not reached it yet.
        {"race states",
         [](KoApplication&) {
             RegisterRaceStates();
             State_AutoSave::ms_pfnSaveSystemBusy = [] {
                 return g_KoMemCard.IsBusy() ||
                        KoFEScriptManager::IsMessageWaiting(Hash("bkt_memcard"), Hash("MEMCARD_SAVE"));
             };
         }},
        {"race manager",
         [](KoApplication&) {
             // One for the run, as the race host statistics below.
             if (RaceManager::s_pInstance == nullptr)
                 new RaceManager();
             RaceManager::s_pInstance->Initialise();
             // The master player's pad, 0 until one is chosen.
             RaceManager::ms_pfnMasterController = [] {
                 const VrnInputManager* input =
                     ms_pApplication != nullptr ? ms_pApplication->m_platform.GetInputManager() : nullptr;
                 return input != nullptr && input->m_bMasterControllerSelected ? input->m_iMasterController : 0;
             };
             RaceManager::ms_pfnScriptsPrepareForRendering = KoFEScriptManager::OnPrepareForRendering;
             RaceManager::ms_pfnRenderProjectedShadows = RenderProjectedShadows;
             TrackSetup::SetMultiplayerRaceHook(IsMultiplayerRace);
             // Objects light their particles from the track's samples.
             BKTDynamicObject::ms_pfnSHBrightnessEstimate = SHSampleManager::ParticleBrightnessAt;
         }},
        // Pays the miles at a race's end and answers the race flow from the
        // current profile.
        {"miles tracker", [](KoApplication&) { InstallMilesTracker(); }},
        // The race's mission and its rule store, which the race flow and
        // the racers ask.
        {"missions", [](KoApplication&) { InstallMissions(); }},
        {"message bus", [](KoApplication&) { MessageManager::Init(); }},
        // Who owns and drives each racer.
        {"network",
         [](KoApplication&) {
             InstallNetRacerServices();
             InstallNetManagerRaceServices();
             SetDoorEventNetworkClientQuery(IsNetworkMatchClient);
             InstallMiiNetAvatars();
             RegisterGameplayEvents();
         }},
        // The racers' heads from the avatar layer.
        {"racer avatars", [](KoApplication&) { InstallRacerAvatars(); }},
        {"leaderboards", [](KoApplication&) { (new BKTBoards())->Init(); }},
        {"race host statistics",
         [](KoApplication&) {
             if (BKTHost::s_pInstance == nullptr)
                 new BKTHost();
             BKTHost::s_pInstance->Initialise();
         }},
        {"vehicle input hooks", [](KoApplication&) { VehicleInputHooks::Set(&s_vehicleInputHooks); }},
        {"developer tools",
         [](KoApplication&) {
             InstallDevToolsAppHooks();
             InstallDevToolsRacerServices();
         }},
        // The racers answer the tracks' trackers and the collision world.
        {"racer services", [](KoApplication&) { InstallRacerGameServices(); }},
        // Animated models blend through the racers' mixer and fire their
        // animation sounds through the application.
        {"racer animation",
         [](KoApplication&) {
             RacerAnimationHooks hooks;
             hooks.triggerAnimSound = TriggerAnimSound;
             hooks.updateAnimAudioPositions = UpdateAnimAudioPositions;
             hooks.loopInterpolation = [] {
                 const KoApplication* app = KoApplication::GetApplication();
                 return app != nullptr ? app->GetLoopInterpolation() : 0.0f;
             };
             InstallRacerAnimation(hooks);
         }},
        // Racers get a controller, and the control states it runs are known.
        {"racer controllers",
         [](KoApplication&) {
             InstallControlCreator();
             RegisterControlStates();
         }},
        {"environment map",
         [](KoApplication&) {
             EnvMap::Initalise();
             // The environment forest's objects, kept for the whole run.
             static BKTObjectFactory* s_envModelFactory = new BKTObjectFactory();
             EnvMapFactoryHooks hooks;
             hooks.autoCreateObjects = [](KoRenderForest* forest) {
                 s_envModelFactory->AutoCreateObjects(forest, true, nullptr, 0);
             };
             hooks.clear = [] { s_envModelFactory->Clear(); };
             hooks.update = [] { s_envModelFactory->Update(); };
             hooks.prepareForRendering = [](const KoFloatInVec& t) { s_envModelFactory->PrepareForRendering(t); };
             hooks.render = [] { s_envModelFactory->Render(); };
             SetEnvMapFactoryHooks(hooks);
         }},
        {"collision cache",
         [](KoApplication&) {
             EmCollisionCache::CreateCache();
             EmCollisionCache::Preallocate();
         }},
        // The developer windows' two toolkit instances; the second converts
        // the shared skin, so both are made once, main first.
        {"debug desktops",
         [](KoApplication&) {
             g_pUI = new KoGui();
             g_pUI->Initialize(true);
             g_pSimpleUI = new KoGui();
             g_pSimpleUI->Initialize(false);
             VisOptionsWindow::Install(&KoApplication::GetDebugGui);
         }},
        {"debug menus", [](KoApplication&) { DebugMenuSetup::SetupDebugMenu(); }},
        {"shader compilation",
         [](KoApplication&) {
             const uint32_t key = Hash("cmdline_shad_cmp_mt");
             KoGlobalRenderState::ms_bThreadedShaderCompile =
                 !g_GameSettings.Exists(key) || g_GameSettings.Get(key).get<int>() != 0;
         }},
        {"game language",
         [](KoApplication& app) {
             ResourceManager::s_pResourceManager->SetLanguage(app.m_platform.GetRegion(),
                                                              app.m_platform.GetLanguage());
         }},
        {"system files", [](KoApplication&) { WiiLoadSystemFiles(); }},
        {"clear colour", [](KoApplication&) { DispSetClearColour(0); }},
        {"start-up load", [](KoApplication&) { g_iInitialLoadState = 0; }},
        {"script natives", [](KoApplication&) { InstallScriptNatives(); }},
        {"front-end scripts", [](KoApplication&) { StartFrontEndScripts(); }},
        {"front-end render mode", [](KoApplication&) { SetFrontendRenderMode(); }},
    };
    m_bInitialised = true;
    for (const Step& step : kStartUp) {
        DebugTTYPrint(tty::kSystem, "Application start-up: %s\n", step.name);
        step.run(*this);
    }
}

void KoApplication::Run()
{
    Initialise();
    while (!m_platform.Finished()) {
        Update();
        g_bForce30 = true;
        // The front end's 3D screens run at the full rate.
        if (Tool3D_IsRenderFrontEnd()) {
            g_bForce30 = false;
            RenderFrontEnd();
        } else {
            Render();
        }
    }
    Shutdown();
}

void KoApplication::Shutdown()
{
    m_bInitialised = false;
    // Their windows live on the desktops going now.
    VisOptionsWindow::Uninstall();
    DestroyLightEditMenu(nullptr, nullptr);
    for (KoGui** gui : {&g_pUI, &g_pSimpleUI}) {
        if (*gui != nullptr)
            (*gui)->Shutdown();
        delete *gui;
        *gui = nullptr;
    }
    DebugMenu::Destroy();
    if (ResourceManager::s_pResourceManager != nullptr)
        ResourceManager::s_pResourceManager->AbortPendingLoads(true);
    // The race first: its racers and circuit hold set-ups and resources.
    delete RaceManager::s_pInstance;
    // The scripts define the tournaments again at the next start.
    TournamentHandler::DestroyTournaments();
    RemoveMilesTracker();
    delete BKTHost::s_pInstance;
    delete BKTBoards::s_pInstance;
    BKTMoviePlayer::Shutdown();
    MessageManager::Shutdown();
    KoPlatformImmediatePrimitive::Cleanup();
    MissionPyramid::Clear(); // it points into the set-up manager's mission table
    SetupManager::Destroy();
    KoFEScriptManager::Shutdown();
    CleanUpVMTool3D();
    // The scripts that held them are gone.
    DestroyStateObjects();
    DestroyScriptCameras();
    // The race's cameras last: the race and the scripts that showed them are gone.
    BKTCameraManager::Shutdown();
    ScriptStringGen::DestroyAll();
    VM::RemoveScriptPackages();
    StopScriptDebugger();
    ResourceManager::Destroy();
    g_NetRejectCounters.PrintIfAny();
    g_NetEventTally.PrintIfAny();
}

KoGui* KoApplication::GetDebugGui()
{
    const RaceManager* race = RaceManager::s_pInstance;
    return race != nullptr && race->IsVideoCaptureMode() ? g_pSimpleUI : g_pUI;
}

VrnInputManager& KoApplication::Input()
{
    VrnInputManager* input = m_platform.GetInputManager();
    KART_ASSERT(input != nullptr);
    return *input;
}

// Formatting a rate costs a float conversion each frame; the text of one
// of the last two rates is kept instead.
const char* KoApplication::FrameRateText()
{
    for (const KeptRateText& kept : m_FrameRateTexts)
        if (kept.rate == m_fLastFrameRate)
            return kept.text;
    KeptRateText& made = m_FrameRateTexts[m_uOlderFrameRateText];
    m_uOlderFrameRateText ^= 1;
    std::snprintf(made.text, sizeof made.text, "%02.2f", static_cast<double>(m_fLastFrameRate));
    made.rate = m_fLastFrameRate;
    return made.text;
}

void KoApplication::PrintFrameRate()
{
    if (const uint32_t ms = m_platform.GetTimeDiff(); ms != 0)
        m_fLastFrameRate = 1000.0f / static_cast<float>(ms);
    if (s_bShowFps)
        KoDebugPrint(2, 0, "%s", FrameRateText());
    if (s_bShowUpdateTime)
        KoDebugPrint(2, 1, "%02.2f", m_fLoopInterpolationAsFloat);
}

void KoApplication::Update()
{
    if (!m_platform.Update())
        return;
    GameTime::UpdateRenderFrame(m_platform.GetTimeDiff());
    BKTMoviePlayer::Update();
    BKTPresence::Update();
    EnvMap::Update();
    CheckSoftResetCauses();
    PrintSoftResetState();
    if (KoGui* gui = GetDebugGui(); gui != nullptr)
        gui->Update();
    // Objects that last frame's logic or drawing may still have used go now,
    // as do the debug-primitive batches the debug menu asked to remake.
    BKTObjectFactory::RemoveDelayedDestroyObjects();
    RebuildDebugPrimsIfAsked();
    PrintFrameRate();
    if (ResourceManager::s_pResourceManager != nullptr)
        ResourceManager::s_pResourceManager->Update();
    Viff::NavData::Navigation::UpdateEditor();

    if (!GameTime::IsPaused()) {
        float f = GameTime::ms_fLogicSpeed * GameTime::ms_fTimeElapsedBase / (1000.0f * GameTime::ms_fLastFrameTime);
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        m_fLoopInterpolation = f;
        m_fLoopInterpolationAsFloat = f;
    }

    for (uint32_t i = 0;; ++i) {
        const uint32_t count = GameTime::GetLogicUpdateCount();
        // Once the program is to stop (a wait for the disc may have met the
        // stop), no more game logic runs: the shutdown order follows.
        if (i >= count || host_stop::Requested())
            break;
        m_bLastUpdateBeforeRender = i + 1 >= count;
        Input().Update(i, GameTime::ms_uiFrameCount);
        BKTCameraManager::UpdateFreeCameraMode();
        CheckHeapBrowserRequest(*this);
        if (s_bAllowDebugFunctionality)
            DebugMenu::HandleInput();
        DebugMenuSetup::UpdatePositionUI();
        DebugMenuSetup::StateMachineView_UpdateUI();
        DebugMenuSetup::RacerStatusView_UpdateUI();
        DebugMenuSetup::AIBehaviour_UpdateUI();
        UpdateScriptDebugger();
        if (!GameTime::IsUpdatePaused()) {
            KoFEScriptManager::UpdateScripts();
            VTCursorHandler::Update();
            g_scene_manager.UpdateScenes();
            Tool3D_Update(-1);
        }
        AddCPUPerfMarker("Frontend", GXColor{0, 0, 0, 200});
        m_platform.NetworkUpdate();
        AddCPUPerfMarker("Network", GXColor{127, 127, 127, 200});
        if (!GameTime::IsPaused()) {
            // What game logic queues stays on screen until the next step.
            Debug_ResetBatchedPrims(1);
            Debug_SetBatch(1);
            MessageManager::Update(); // this step's messages
            KoInstanceUpdateManager::FrameUpdate(GameTime::ms_fLogicTime.v);
            RaceStep();
            DynObj_UpdateObjects();
            BKTCameraManager::Update();
            Debug_SetBatch(0);
        } else {
            // A paused game can still be looked round with the free camera,
            // and the car viewer goes on.
            CarViewerState* viewer = ActiveCarViewer();
            if (viewer != nullptr)
                viewer->UpdateLogic();
            if (KoCameraManager::ms_bFreeCamActive || viewer != nullptr)
                BKTCameraManager::Update();
        }
        GameTime::UpdateLogic();
    }
    m_bLastUpdateBeforeRender = true;
    g_scene_manager.UpdateScenesSort();
    ItemManager::ManageDynamicPools();
    ItemManager::UpdateVisibilityVolumeLists();
    AddCPUPerfMarker("VisVolumes", GXColor{127, 127, 127, 200});
    Input().PerFrameUpdate();
    UpdateAudio();
    AddCPUPerfMarker("UpdateAudio", GXColor{191, 191, 191, 200});
}

void KoApplication::RaceStep()
{
    RaceManager* race = RaceManager::s_pInstance;
    if (race == nullptr)
        return;
    AddCPUPerfMarker(nullptr, GXColor{0, 255, 255, 200});
    TournamentHandler::Update();
    race->UpdateRaceState();
    race->UpdateLogic();
    AddCPUPerfMarker("Racemanager UpdateRace", GXColor{255, 255, 0, 200});
    if (BKTHost::s_pInstance != nullptr)
        BKTHost::s_pInstance->Update();
    AddCPUPerfMarker("Tournament", GXColor{255, 0, 0, 200});
    race->DoPhysicsUpdate();
    AddCPUPerfMarker("RaceManager Physics", GXColor{0, 255, 0, 200});
    race->PostPhysicsUpdate();
    AddCPUPerfMarker("RaceManager PostPhysics", GXColor{0, 0, 255, 200});
    race->UpdateGhosts();
    if (CarViewerState* viewer = ActiveCarViewer())
        viewer->UpdateLogic();
    g_achievementManager.UpdateDuringRaceAchievements();
}

// What both render paths prepare, each given the frame's step.
void KoApplication::PrepareForRendering()
{
    const KoFloatInVec frameStep(GameTime::GetFrameTime());
    Tool3D_PrepareForRendering(frameStep, -1);
    DynObj_PrepareObjectsForRendering(m_fLoopInterpolation);
    EnvMap::PrepareForRendering(frameStep);
    AppFunctions::GetCurrentCamera()->SetHardwareCamera();
    if (RaceManager::s_pInstance != nullptr)
        RaceManager::s_pInstance->PrepareForRendering(frameStep);
    BKTCameraManager::PrepareForRendering(m_fLoopInterpolation);
    if (RaceManager::s_pInstance != nullptr)
        RaceManager::s_pInstance->PostCameraPrepareForRendering(frameStep);
    if (CarViewerState* viewer = ActiveCarViewer())
        viewer->PrepareForRendering(m_fLoopInterpolation);
}

void KoApplication::Render()
{
    AddCPUPerfMarker(nullptr, GXColor{255, 0, 255, 200});
    if (!GameTime::IsPaused())
        ++KoGlobalRenderState::ms_iParticleUpdateFrame;
    KoGlobalRenderState::FrameUpdate();
    DebugMenu::Render();
    PrepareForRendering();
    m_platform.BeginFrame();
    m_platform.Begin3DScene();
    PostEffect::RenderStart();
    KoFEScriptManager::OnRenderToTexture();
    for (uint32_t view = 0; view < KoCameraManager::ms_uNumViews; ++view)
        RenderView(view);
    PostEffect::RenderFinish();
    m_platform.End3DScene();
    AddCPUGPUPerfMarker("Render 3d End", GXColor{255, 255, 0, 200});
    PrintRenderMetrics();
    FinishFrame(false);
}

// View 0 alone: the front-end scripts, factory 1 and its alpha, then
// factory 0 and its alpha, under the UI scenes.
void KoApplication::RenderFrontEnd()
{
    // A full-screen movie covers everything: it is drawn alone.
    if (BKTMoviePlayer::IsMovieRunning() && BKTMoviePlayer::IsReadyToRender() && BKTMoviePlayer::IsMovieFullscreen()) {
        m_platform.BeginFrame();
        BKTMoviePlayer::Render(true);
        m_platform.EndFrame();
        m_platform.Flip();
        return;
    }
    if (!GameTime::IsPaused())
        ++KoGlobalRenderState::ms_iParticleUpdateFrame;
    KoGlobalRenderState::FrameUpdate();
    DebugMenu::Render();
    PostEffect::RenderStart();
    m_platform.BeginFrame();
    PrepareForRendering();
    m_platform.Begin3DScene();
    AddCPUGPUPerfMarker("BG Scenes1", GXColor{255, 255, 255, 200});
    KoFEScriptManager::OnRenderToTexture();
    AddCPUGPUPerfMarker("BG Scenes2", GXColor{0, 0, 255, 200});
    AddCPUGPUPerfMarker("BG Scenes", GXColor{255, 0, 0, 200});
    if (KoCameraManager::ActivateView(0)) {
        PostEffect::RenderViewportStart(0);
        StartAlphaPrimCollector();
        KoGlobalRenderState::ms_PlatformStates.m_mapNo = 0;
        KoFEScriptManager::OnRender();
        Tool3D_Render(1);
        AddCPUGPUPerfMarker("Tool3D_Render1", GXColor{0, 255, 0, 200});
        RenderAlpha();
        AddCPUGPUPerfMarker("Tool3D_Render1 Alpha", GXColor{0, 127, 0, 200});
        // The second pass collects its own post-effect geometry.
        PostEffect::ClearCollectors();
        Tool3D_Render(0);
        DynObj_RenderObjects();
        AddCPUGPUPerfMarker("Tool3D_Render0", GXColor{255, 127, 0, 200});
        PostEffect::RenderViewportPreAlpha(0);
        LensFlare::Render(0);
        RenderAlpha();
        AddCPUGPUPerfMarker("Tool3D_Render0 alpha", GXColor{127, 63, 0, 200});
        StopAlphaPrimCollector();
        Debug_ResetBatchedPrims(0);
        PostEffect::RenderViewportEnd(0);
        AddCPUGPUPerfMarker("Render 3d End", GXColor{255, 255, 0, 200});
    }
    m_platform.End3DScene();
    PostEffect::RenderFinish();
    PrintRenderMetrics();
    FinishFrame(true);
}

void KoApplication::PrintRenderMetrics() const
{
    if (!s_bShowRenderMetrics)
        return;
    constexpr KoDebugPrintColour kWhite{255, 255, 255, 255};
    KoDebugPrint(1, 4, kWhite, "Main render : num instances = %lu",
                 static_cast<unsigned long>(KoRenderInstance::m_mainRenderNumInstances));
    KoDebugPrint(1, 5, kWhite, "Shadow render : num instances = %lu",
                 static_cast<unsigned long>(KoRenderInstance::m_shadowRenderNumInstances));
    KoDebugPrint(1, 20, kWhite, "Num alpha objects = %d",
                 s_pAlphaCollector != nullptr ? static_cast<int>(s_pAlphaCollector->m_RenderList.Size()) : 0);
    if (!KoRenderPrimitive::ms_bNumVertsValid)
        return;
    KoDebugPrint(55, 44, kWhite, "Prims = %d", KoRenderPrimitive::ms_NumPrims);
    KoDebugPrint(55, 45, kWhite, "Strips = %d", KoRenderPrimitive::ms_NumStrips);
    KoDebugPrint(55, 46, kWhite, "Verts  = %d", KoRenderPrimitive::ms_NumVertices);
    if (const char* material = KoRenderPrimitive::ms_pValidSingleMatName; material != nullptr) {
        const size_t length = std::strlen(material);
        KoDebugPrint(55, 47, kWhite, "Mat = %s", material + (length > 18 ? length - 18 : 0));
    }
}

void KoApplication::FinishFrame(bool markUIScenesEnd)
{
    if (!s_bShowDebugText)
        KoDebugPrint::Clear();
    BKTMoviePlayer::Render(true);
    m_platform.Begin2DScene();
    g_scene_manager.RenderScenes();
    m_platform.End2DScene();
    if (markUIScenesEnd)
        AddCPUGPUPerfMarker("Render 2D End", GXColor{0, 0, 255, 200});
    m_platform.EndFrame();
    m_platform.Flip();
}

void KoApplication::SetFrontendRenderMode()
{
    static const KoViewport kLetterbox = {0.0f, 0.125f, 1.0f, 0.75f};
    if (KoGlobalRenderState::IsWidescreen())
        return;
    KoCameraManager::SetViewport(&kLetterbox, 0);
    KoCameraManager::SetForcedAspectRatio(16.0f, 9.0f);
}

void KoApplication::SetGameRenderMode()
{
    if (!KoGlobalRenderState::IsWidescreen())
        KoCameraManager::UnsetForcedAspectRatio();
}

// Each view renders the map round its own racer's kart: the sample karts'
// paint is the reflection tinted by their colour, so a split screen without
// the map would draw them black.
void KoApplication::RenderEnvironmentMap(uint32_t view)
{
    // The map is drawn by the chip for the chip alone.
    if (RaceManager::g_bHideCircuit || EnvMap::GetCurrentEnvMapForrest() == nullptr || RaceManager::g_bFastRendering ||
        !s_bRenderEnvmap || !GXDrawsRead())
        return;
    const Racer* racer = RaceManager::GetLocalRacer(view);
    const RacerRenderComponent* render = racer != nullptr ? racer->m_pRenderComponent : nullptr;
    const BKTDynamicObject* vehicle = render != nullptr ? render->GetVehicleModel() : nullptr;
    if (vehicle == nullptr)
        return;
    const KoMatrix44& world = *vehicle->GetWorldTransform();
    const KoVector3 centre = world.m_vTran.AsKoVector3() + world.m_vRowY.AsKoVector3();
    EnvMap::Render(centre, ActiveCarViewer() != nullptr ? &CarViewerState::RenderEnvironment : nullptr);
    KoCameraManager::ActivateView(view);
    AddCPUGPUPerfMarker("EnvMap End", GXColor{255, 255, 0, 200});
}

void KoApplication::RenderView(uint32_t view)
{
    if (!KoCameraManager::ActivateView(view))
        return;
    RenderEnvironmentMap(view);
    if (g_hwCamera.m_bFogEnabled)
        g_hwCamera.DoFogEnable(false, g_hwCamera.m_FogType);
    PostEffect::RenderViewportStart(static_cast<int>(view));
    StartAlphaPrimCollector();
    KoGlobalRenderState::ms_PlatformStates.m_mapNo = static_cast<int>(view);
    // Debug: the first pad freezes the culling frustum while its left button
    // is held, and frees it with its top button.
    const VrnInputManager* input = m_platform.GetInputManager();
    if (const VrnController* pad = input != nullptr ? input->pControllers[0] : nullptr; pad != nullptr) {
        if (pad->IsHeld(EVI_ButtonLeft, 0))
            g_hwCamera.SetLockView();
        else if (pad->IsHeld(EVI_ButtonTop, 0))
            g_hwCamera.ResetLockView();
    }
    KoFEScriptManager::OnRender();
    if (CarViewerState* viewer = ActiveCarViewer())
        viewer->Render();
    if (RaceManager::s_pInstance != nullptr) {
        RaceManager::s_pInstance->Render();
        if (BKTHost::s_pInstance != nullptr)
            BKTHost::s_pInstance->Render();
    }
    DynObj_RenderObjects();
    Tool3D_Render(static_cast<int32_t>(view));
    StopAlphaPrimCollector();
    PostEffect::RenderViewportPreAlpha(static_cast<int>(view));
    AddCPUGPUPerfMarker("Render Alpha Start", GXColor{255, 127, 0, 200});
    RenderAlpha();
    AddCPUGPUPerfMarker("Render Alpha End", GXColor{255, 191, 127, 200});
    LensFlare::Render(view);
    g_hwCamera.RenderViewVolume();
    if (s_bShowDebugPrims)
        Debug_FlushBatchedPrims();
    Debug_ResetBatchedPrims(0);
    SHSampleManager::sm_pInstance->DebugRender();
    PostEffect::RenderViewportEnd(static_cast<int>(view));
}

void KoApplication::StartAlphaPrimCollector()
{
    s_pAlphaCollector->m_pNext = KoGlobalRenderState::ms_pCurrentPrimCollector;
    KoGlobalRenderState::ms_pCurrentPrimCollector = s_pAlphaCollector;
    if (CarViewerState* viewer = ActiveCarViewer())
        viewer->StartPrimCollector();
}

void KoApplication::StopAlphaPrimCollector() { KoGlobalRenderState::ms_pCurrentPrimCollector = nullptr; }

void KoApplication::RenderAlpha()
{
    KoAlphaPrimCollector& collector = *s_pAlphaCollector;
    if (s_bDrawAlphaObjects) {
        KoCamera* camera = AppFunctions::GetCurrentCamera();
        camera->BringUpToDate();
        const KoVector4 eye(camera->m_Position, 1.0f);
        // Sorted and drawn only for a reader of the drawing.
        if (GXDrawsRead()) {
            collector.m_EarlyRenderList.DepthSort(eye);
            collector.m_EarlyRenderList.DrawAlphaPass();
            collector.m_RenderList.DepthSort(eye);
            collector.m_RenderList.DrawAlphaPass();
        }
    }
    collector.m_RenderList.Clear();
    collector.m_EarlyRenderList.Clear();
    const auto full = [](const KoRenderList& list) { return list.m_uMaxNodeCount <= list.m_uMaxNodesUsed; };
    if (full(collector.m_RenderList) || full(collector.m_EarlyRenderList))
        KoDebugPrint(5, 10, KoDebugPrintColour{255, 255, 255, 255},
                     "Alpha prim Collector has maxxed out! needs capacity increasing!");
}

void KoApplication::RenderProjectedShadows()
{
    RenderWiiCharacterShadowMaps* shadows = RenderWiiCharacterShadowMaps::GetInstance();
    const RaceManager* race = RaceManager::s_pInstance;
    if (shadows != nullptr && race != nullptr && race->GetCircuit() != nullptr)
        shadows->RenderProjectors(race->GetCircuit()->GetCollisionMesh());
}

void KoApplication::BackgroundRender()
{
    m_bLastUpdateBeforeRender = true;
    m_platform.Update();
    g_scene_manager.UpdateScenes();
    g_scene_manager.UpdateScenesSort();
    Input().Update(0, 0);
    Input().PerFrameUpdate();
    KoFEScriptManager::UpdateBackgroundScripts();
    if (Tool3D_IsRenderFrontEnd())
        RenderFrontEnd();
    else
        Render();
}
