/*
 * Takes a race from loading its resources to the GO signal, as a chain of states that normally
 * hand over by calling RaceHandler::GotoNext from OnUpdate. The early states load, create the
 * object manager and set the race up; the later ones run the introductions and the countdown. They
 * share RaceHandler's event timer, which paces the character introduction and the countdown, and
 * its countdown and pre-race flags. Work begun in one state may be ended in another: crowd noise
 * starts in the character introduction and is ended as the countdown exits.
 */
#include "race/states/PreRaceStates.h"

#include "audio/al1/XoAL1_Group.h"
#include "audio/al2/commentary/XoAL2_CommentManager.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/game/CommentaryManager.h"
#include "audio/game/TempAudio.h"
#include "audio/interface/XoAudioInterface.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "control/ai/AIProfileManager.h"
#include "control/ai/AIProfiles.h"
#include "control/ai/AIRacing_PackManager.h"
#include "foundation/random/MTRandom.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "platform/os/OSReport.h"
#include "race/LevelMusic.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceItemServices.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/handler/RaceNetServices.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/RacerControlBase.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"
#include "track/vis/Flagwaver.h"
#include "track/nav/NavData.h"
#include "track/circuit/RaceSwitches.h"
#include "vehicle/engine/BKTCarEngine.h"
#include "vehicle/Vehicle.h"

namespace {

// Applied on entry to both the track and the character introduction, so the second is mixed alike
// even if the first did not run.
constexpr uint32_t kPreRaceMixPreset = 0x598E9EE2u;
constexpr uint32_t kFrontEndMixGroup = 0x8BB87623u;
constexpr uint32_t kRaceMixGroup = 0x4AFBBB6Eu;
// The intro sweep: start and target angles of the two directions.
constexpr float kSweepStart[2] = {1.0f, 2.0f};
// Paired with kSweepStart by direction: 0 sweeps from 1.0 to 2.14, 1 from 2.0 to -2.14.
constexpr float kSweepTarget[2] = {2.14f, -2.14f};
// Messages to the racers arrive one logic step after sending.
constexpr uint32_t kRacerGroups = 2;
constexpr uint32_t kControllerGroups = 4;
constexpr uint32_t kOneStep = 1;
// The longest count-down of the race's lock-step turn, in steps.
constexpr int kTurnCountDownSteps = 50;
// Indexed by the number still to show.
constexpr MsgID kCountdownMsg[4] = {MSG_RACE_COUNTDOWN_GO, MSG_RACE_COUNTDOWN_1, MSG_RACE_COUNTDOWN_2,
                                    MSG_RACE_COUNTDOWN_3};
// Indexed like kCountdownMsg, so entry 0 goes with GO and entry 3 with the first number shown.
constexpr uint32_t kCountdownEvent[4] = {0xD99071D6u, 0x9BB57895u, 0x2723A3B7u, 0xE4EBF3A7u};

void SendToRacers(MsgID message) { MessageManager::Send(message, nullptr, nullptr, kRacerGroups, kOneStep); }

bool IsTutorial() { return RaceHandler::GetRaceMission().lpGetScoreType() == kScoreType_Tutorial; }

bool IsRollingStart() { return RaceHandler::GetRaceMission().IsRollingStart(); }

// Runs the step on ids below the active count and passes over empty places, so a step can take its
// racer by reference.
template <typename Step>
void ForEachActiveRacer(Step step)
{
    for (uint32_t id = 0; id < Manager().GetNumActiveRacers(); ++id)
        if (Racer* racer = Manager().GetRacer(id); racer != nullptr)
            step(*racer);
}

// The karts' engines sound from the track's introduction on; the pads
// start the introduction and the countdown still.
void ActivateEngineSounds()
{
    ForEachActiveRacer([](Racer& racer) {
        if (racer.m_pVehicle != nullptr) {
            racer.m_pVehicle->Rumble_Reset();
            racer.m_pVehicle->Audio_SetEngineActivation();
        }
    });
}

template <typename Step>
void ForEachPlayerCamera(Step step)
{
    // The player count is checked against kMaxViews as well, which keeps the index inside the
    // camera array.
    for (uint32_t view = 0; view < BKTCameraManager::ms_uNumPlayers && view < BKTCameraManager::kMaxViews; ++view)
        if (RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[view]; camera != nullptr)
            step(*camera);
}

AIProfile_GameStyle* FindStyle(uint32_t hash)
{
    return AIProfileManager::Find(AIProfileManager::ms_pGameStyles, hash);
}

// The first rule that names a style that exists wins; with no game set-up
// only the last one applies.
AIProfile_GameStyle* ChooseGameStyle(uint32_t setupHash, uint32_t difficultyName)
{
    // Tries the set-up's own style name, then the difficulty setting, then the track's level
    // profile. A name that matches no style falls through to the next rule instead of ending the
    // search: a set-up naming an unknown style, with no difficulty set, gets the track's style.
    if (const GameSetup* setup = SetupManager::FindGameSetup(setupHash); setup != nullptr) {
        if (const char* name = setup->GetGameStyleName(); name != nullptr)
            if (AIProfile_GameStyle* style = FindStyle(Hash(name)))
                return style;
        // The setting holds the hash of a style, not its name, so it goes to FindStyle unhashed.
        if (g_GameSettings.Exists(difficultyName))
            if (AIProfile_GameStyle* style = FindStyle(g_GameSettings.Get(difficultyName).get<uint32_t>()))
                return style;
        const Circuit* circuit = Manager().GetCircuit();
        if (const TrackSetup* track = circuit != nullptr ? circuit->GetTrackSetup() : nullptr; track != nullptr)
            if (AIProfile_Levels* level = AIProfileManager::Find(AIProfileManager::ms_pLevels, Hash(track->m_sTrackName));
                level != nullptr && level->m_pGameStyle != nullptr)
                return level->m_pGameStyle;
    }
    // This too can be null when no such style is loaded, which the caller accepts.
    return FindStyle(Hash("GS_Easy"));
}

bool HasRacingLines()
{
    // A track without a circuit or navigation data counts as having no racing lines.
    const Circuit* circuit = Manager().GetCircuit();
    const Viff::NavData::Navigation* nav = circuit != nullptr ? circuit->GetNavigation() : nullptr;
    return nav != nullptr && nav->m_uiRacingLines > 0;
}

bool SettingSet(const char* name) { return g_GameSettings.Get(name).get<int32_t>() != 0; }

} // namespace

// --- State_Loading -------------------------------------------------------------

void State_Loading::OnUpdate()
{
    // Loading is pumped once per update. On completion the manager is told before the flow moves
    // on, and both the race and the tournament flow advance.
    SetupManager::UpdateLoadResources();
    if (SetupManager::IsLoadingComplete()) {
        Manager().LoadingComplete();
        RaceHandler::GotoNext();
        TournamentHandler::GotoNext();
    }
}

// --- State_SetupObjectManager -----------------------------------------------------

// Online the race starts a lock-step turn and goes on once every console is
// in it; without a network match there is no turn to wait for.
void State_SetupObjectManager::OnEnter()
{
    // The object manager is created here but initialised in OnExit, so on the normal way out its
    // initialisation follows the start of the turn.
    Manager().CreateObjectManager();
    if (RaceNetServices& net = RaceNetServices::Get(); net.IsMatchUp())
        net.StartTurn(kTurnCountDownSteps);
}

void State_SetupObjectManager::OnUpdate()
{
    if (RaceNetServices::Get().IsTurnRunning())
        RaceHandler::GotoNext();
}

void State_SetupObjectManager::OnExit() { Manager().InitObjectManager(); }

// --- State_SetupRace ------------------------------------------------------------

void State_SetupRace::OnUpdate()
{
    RaceHandler::SetInitialRaceState(static_cast<uint8_t>(Manager().GetNumActiveRacers()));
    const uint32_t setupHash = g_GameSettings.Get("GameSetup.SetupObjectHash").get<uint32_t>();
    // A style that does not exist sets none: the pack then runs without one.
    AIRacing_PackManager::SetGameStyle(ChooseGameStyle(setupHash, Hash("GameSetup.Difficulty")));
    Manager().SetupRace(false);
    // A refused set-up is reported with its reason and returns before GotoNext, so this state does
    // not lead on to a race that was not set up.
    if (const char* why = Manager().SetupRefusal()) {
        Manager().FailSetup(why);
        return;
    }
    RaceHandler::GotoNext();
}

// --- State_WaitingToStart ------------------------------------------------------------

void State_WaitingToStart::OnUpdate()
{
    // Nothing here waits: a single update activates the racers, turns on the game cameras, takes
    // down the loading screen and moves on. A derived state that has to hold the race back must do
    // so before this runs.
    Manager().ActivateRacers();
    Manager().EnableGameCameras();
    RaceHandler::SetReadyToStart(true);
    TempAudio_StopEvent(Hash("MUSIC_MAIN_MENU"));
    // A mix group that cannot be found is passed over, leaving the rest of the start unaffected.
    if (XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(kFrontEndMixGroup))
        group->SetFadeUp(0, nullptr, nullptr, 0, 10001);
    PostInt(Hash("RaceState"), Hash("loading"), Hash("REMOVE_LOADING_SCREEN"), 0);
    CommentaryManager::Init();
    if (RaceHandler::GetGameType() == kGameType_Mission)
        RaceSwitches::g_bShowDebugHud = true;
    RaceHandler::GotoNext();
}

void State_WaitingToStart::OnExit()
{
    if (XoAL1_Group* group = XoAudioInterface::GetMixGroupFromEventID(kRaceMixGroup))
        group->SetFadeUp(1000, nullptr, nullptr, 0, 10000);
}

// --- State_TrackIntro ------------------------------------------------------------------

void State_TrackIntro::OnEnter()
{
    // The two flags mark the phase for the rest of the race code. The build-up flag is cleared in
    // OnExit, and again by the character introduction and the countdown.
    RaceHandler::SetIsCountdown(false);
    RaceHandler::SetIsPreRaceBuildup(true);
    ApplyMixPreset(kPreRaceMixPreset);
    if (XoAudioInterface::m_CommentManager != nullptr)
        XoAudioInterface::m_CommentManager->Clear(true);
    if (RaceHandler::GetGameType() != kGameType_NetworkRace)
        CommentaryManager::UpdateCameraFlythruComments();
    else
        OSReport("Skipping camera fly-thru comments becauase we're in a network rage!\n");
    if (const Circuit* circuit = Manager().GetCircuit(); circuit != nullptr)
        BKTCameraManager::SetToFlybyCamera(circuit->m_uForestHash, "g_ScenicCam");
    // Until the in-game loading script is done this blocks every way out of OnUpdate, not just the
    // button.
    m_bAllowSkip = false;
    PostInt(Hash("RaceState_TrackIntro"), Hash("loading"), Hash("INGAME_LOADING"), 0);
    SetupLevelMusic();
    PlayLevelIntroMusic();
    if (Circuit* circuit = Manager().GetCircuit(); circuit != nullptr)
        circuit->m_bCircuitAudioOn = true;
    Manager().RemoveTraffic();
    ActivateEngineSounds();
}

void State_TrackIntro::OnUpdate()
{
    RaceHandler::UpdateEventTimer(); // the table's timer does not end the intro
    // The flag doubles as a latch, so the HUD message is posted once, on the first update that
    // finds the loading script idle.
    if (!SetupManager::IsInGameLoadingScriptBusy() && !m_bAllowSkip) {
        m_bAllowSkip = true;
        PostInt(Hash("RaceState_TrackIntro"), Hash("hud"), Hash("HUD_TRACKINTRO"), 0);
    }
    if (!m_bAllowSkip)
        return;
    // With no racing lines the introduction ends as soon as loading allows, without waiting for a
    // press.
    if (!HasRacingLines()) {
        RaceHandler::GotoNext();
        return;
    }
    const bool pressed = MasterPressed(kEVI_ButtonAccept);
    // Either command-line setting ends the introduction as a press would, but the skip sound is
    // kept for a real press.
    if (pressed || SettingSet("cmdline_autotest") || SettingSet("cmdline_auto_sh_gen")) {
        if (pressed)
            PlaySkipSound();
        RaceHandler::GotoNext();
    }
}

void State_TrackIntro::OnExit()
{
    RaceHandler::SetIsPreRaceBuildup(false);
    // Done on exit so that the racers are made ready whichever branch of OnUpdate ended the
    // introduction.
    ForEachActiveRacer([](Racer& racer) { racer.GoToRaceReady(); });
}

// --- State_MissionInstructions ------------------------------------------------------------

void State_MissionInstructions::OnEnter()
{
    // Cleared before the screen is asked for; a value left from an earlier screen would otherwise
    // end this one on its first update.
    g_GameSettings.Set(Hash("Results_ExitState"), false);
    FEMessagePort::Post(Hash("State_Race_Results"), Hash("results"), Hash("MISSION_INSTRUCTIONS"));
}

void State_MissionInstructions::OnUpdate()
{
    if (SettingSet("Results_ExitState"))
        RaceHandler::GotoNext();
}

void State_MissionInstructions::OnExit() { BKTCameraManager::ResetFlybyCamera(); }

// --- State_CharacterIntro ----------------------------------------------------------------------

void State_CharacterIntro::OnEnter()
{
    // Rolling starts and tutorials play their full time; a press is ignored there.
    m_bAllowSkip = !IsRollingStart() && !IsTutorial();
    BKTCameraManager::ResetFlybyCamera();
    Manager().SetToGameCamera();
    // Neighbouring views sweep in opposite directions.
    const uint32_t r = RandDraw.getRandMT_uint32_t() % 3;
    const float duration = IsRollingStart() ? 6.0f : 5.0f;
    for (uint32_t view = 0; view < BKTCameraManager::ms_uNumPlayers && view < BKTCameraManager::kMaxViews; ++view)
        if (RacerCamera* camera = BKTCameraManager::ms_pRacerCameras[view]; camera != nullptr) {
            // Adding the view number makes the direction alternate. With r = 2, views 0 to 3 give
            // 2, 3, 0, 1 after the first remainder and so directions 0, 1, 0, 1; with r = 1 they
            // give 1, 0, 1, 0.
            const uint32_t direction = ((r + view) % 4) % 2;
            camera->StartCameraIntroEffect(kSweepStart[direction], kSweepTarget[direction], duration, false);
        }
    // The timer gets the same duration as the camera sweep, 6 seconds for a rolling start and 5
    // otherwise, so the state and the sweep run out together.
    RaceHandler::SetEventTimeLimitInFrames(static_cast<int32_t>(RaceHandler::SecondsToFrames(duration)));
    ApplyMixPreset(kPreRaceMixPreset);
    if (XoAudioInterface::m_CommentManager != nullptr)
        XoAudioInterface::m_CommentManager->Clear(true);
    // The spoken introduction is for a single player's first attempt; a retry or split screen goes
    // without it.
    if (BKTCameraManager::ms_uNumPlayers == 1 && g_GameSettings.Get("RetryCount").get<int32_t>() == 0)
        CommentaryManager::UpdateCharactorIntro(0);
    Manager().StartCrowdNoise(true, 1.0f);
    MessageManager::Send(MSG_SET_ROLLING_START_VELOCITY, nullptr, nullptr, kControllerGroups, kOneStep);
    // Traffic is removed before it is respawned, so cars left from earlier do not stay among the
    // new ones.
    Manager().RemoveTraffic();
    Manager().RespawnTraffic();
    PostInt(0, Hash("hud"), Hash("HUD_INITMISSIONHUD"), 0);
    // The sequenced items on the locators hold still through the intro.
    RaceItemServices& items = RaceItemServices::Get();
    // The reset comes before the hold, so the items wait in their reset state. OnExit lets them go
    // again with the first argument true.
    items.SyncLocatorItemsReset();
    items.SyncLocatorItems(false, true);
    Flagwaver::SetActivationStartLineWaver(true, false);
    // Releases the respot button so that a press made earlier is not carried into the race.
    ForEachActiveRacer([](Racer& racer) {
        if (racer.m_pControl != nullptr)
            racer.m_pControl->m_ControlData.ReleaseButton(ControlData::BUTTON_RESPOT);
    });
}

void State_CharacterIntro::OnUpdate()
{
    RaceHandler::SetIsPreRaceBuildup(false);
    // A rolling start already has the karts under way, so their race infos are kept current; on a
    // standing start the engines are allowed to rev instead.
    if (IsRollingStart())
        RaceHandler::UpdateRacerInfos();
    else
        ForEachActiveRacer([](Racer& racer) {
            if (BKTCarEngine* engine = racer.GetVehicleEngine(); engine != nullptr)
                engine->EnableEngineRevving();
        });
    // The cameras follow the event timer rather than a clock of their own. The time is read before
    // UpdateEventTimer runs, so the sweep shows the time as this update began.
    const float t = RaceHandler::GetEventTimeInSeconds();
    ForEachPlayerCamera([t](RacerCamera& camera) { camera.UpdateIntroCameraEffect(t); });
    bool leave = RaceHandler::UpdateEventTimer();
    // The first second cannot be skipped.
    if (!leave && RaceHandler::GetEventTimeInSeconds() >= 1.0f && MasterPressed(kEVI_ButtonBottom) && m_bAllowSkip) {
        PlaySkipSound();
        leave = true;
    }
    // Positions are refreshed only while the state stays; the leaving update hands over without
    // doing so.
    if (leave)
        RaceHandler::GotoNext();
    else
        RaceHandler::UpdateCurrentPositions();
}

void State_CharacterIntro::OnExit()
{
    // A skip can leave the sweep part-way, so it is ended by force before the next state uses the
    // cameras.
    ForEachPlayerCamera([](RacerCamera& camera) { camera.ForceEndIntroCameraEffect(); });
    RaceItemServices::Get().SyncLocatorItems(true, true);
}

// --- State_Countdown ----------------------------------------------------------------------------

void State_Countdown::SetCountdownTime(uint32_t n)
{
    // One count does three things: shows the number, messages the racers and restarts the timer
    // for the next count. n must be 0 to 3, as it indexes the four-entry tables.
    PostUInt(0, Hash("hud"), Hash("HUD_COUNTDOWN"), n);
    SendToRacers(kCountdownMsg[n]);
    RaceHandler::SetEventTimeLimit(1);
}

void State_Countdown::PlayCountdownEvent(uint32_t n)
{
    // Turning commentary off silences the count; the HUD and the racers' messages come from
    // SetCountdownTime and carry on.
    if (RaceManager::g_bAudioDisableCommentary)
        return;
    if (XoAL2_Noise* noise = XoAudioInterface::GetNoiseFromEventID(kCountdownEvent[n]); noise != nullptr) {
        noise->SetType(XoAL1_ChannelType_2D);
        noise->Start();
    }
}

void State_Countdown::OnEnter()
{
    RaceHandler::SetIsCountdown(true);
    RaceHandler::SetIsPreRaceBuildup(false);
    RaceHandler::SetEventTimeLimit(1);
    Manager().SetCountDownStateChanged(false);
    // States 1 to 3 lead to 4, which the default case of OnUpdate handles. The first count is sent
    // from the first update, not from here.
    m_CountDownState = 1;
    eventTime = 0.0f;
    FEMessagePort::Post(Hash("State_Countdown"), Hash("loading"), Hash("UNLOAD_TRACK_INTRO_RESOURCES"));
    PostInt(0, Hash("hud"), Hash("HUD_COUNTDOWN_INIT"), 0);
    if (XoAudioInterface::m_CommentManager != nullptr)
        XoAudioInterface::m_CommentManager->Clear(true);
    StopLevelIntroMusic();
    // Repeats the call made at the track introduction, so rumble is reset again just before the
    // count.
    ActivateEngineSounds();
}

void State_Countdown::OnUpdate()
{
    // The car viewer leaves with no count at all, so from here the racers get no countdown
    // messages.
    if (Manager().IsCarViewerActive()) {
        RaceHandler::GotoNext();
        return;
    }
    // A tutorial has no visible count. The racers still get the messages for 1 and GO, both in the
    // same step, and the HUD slides on at once.
    if (IsTutorial()) {
        SendToRacers(MSG_RACE_COUNTDOWN_1);
        SendToRacers(MSG_RACE_COUNTDOWN_GO);
        PostInt(0, Hash("hud"), Hash("HUD_SLIDE_ON"), 0);
        RaceHandler::GotoNext();
        return;
    }
    const bool rolling = IsRollingStart();
    // A standing start shows 3 on the first update, then 2, 1 and GO as the timer runs out each
    // time. A rolling start goes from state 1 straight to 4: it shows 1 on the first update and GO
    // on the next.
    switch (m_CountDownState) {
    case 1:
        if (rolling) {
            SetCountdownTime(1);
            SendToRacers(MSG_RACE_COUNTDOWN_1);
            m_CountDownState = 4;
            Flagwaver::SendFlagWaveEvent(true, Hash(Flagwaver::kRaceStart), Flagwaver::kNoRacer);
        } else {
            PlayCountdownEvent(3);
            SetCountdownTime(3);
            m_CountDownState = 2;
        }
        break;
    case 2:
        if (RaceHandler::UpdateEventTimer()) {
            SendToRacers(MSG_RACE_COUNTDOWN_2);
            PlayCountdownEvent(2);
            SetCountdownTime(2);
            m_CountDownState = 3;
        }
        break;
    case 3:
        if (RaceHandler::UpdateEventTimer()) {
            PlayCountdownEvent(1);
            SetCountdownTime(1);
            SendToRacers(MSG_RACE_COUNTDOWN_1);
            m_CountDownState = 4;
            // The flag is waved with the count of 1, one count ahead of GO, in both kinds of
            // start.
            Flagwaver::SendFlagWaveEvent(true, Hash(Flagwaver::kRaceStart), Flagwaver::kNoRacer);
        }
        break;
    default:
        // For a rolling start the test stops at the first operand, so the timer is neither
        // advanced nor waited for.
        if (rolling || RaceHandler::UpdateEventTimer()) {
            PlayCountdownEvent(0);
            SetCountdownTime(0);
            RaceHandler::GotoNext();
        }
        break;
    }
}

void State_Countdown::OnExit()
{
    Manager().EndCrowdNoise(true, 7.0f);
    // The stands greet the start as the race's crowd fades.
    if (Circuit* circuit = Manager().GetCircuit(); circuit != nullptr)
        circuit->Audio_CrowdReaction(CrowdReaction::Start, nullptr);
    // This preset stays for game types the switch does not name.
    uint32_t preset = 0x033D0E80u;
    switch (RaceHandler::GetGameType()) {
    case kGameType_Race:
    case kGameType_TimeTrial:
    case kGameType_NetworkRace:
        preset = 0xCD49337Du;
        break;
    case kGameType_Mission:
        preset = 0x67800C4Du;
        break;
    default:
        break;
    }
    // More than one view overrides the choice by game type: a mission on two views gets this
    // preset, not the mission's.
    if (KoCameraManager::ms_uNumViews > 1)
        preset = 0xF53785E6u;
    ApplyMixPreset(preset);
}
