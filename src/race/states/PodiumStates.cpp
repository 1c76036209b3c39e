#include "race/states/PodiumStates.h"

#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "camera/cameras/TrackCamera.h"
#include "engine/tree/KoRenderTree.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RaceMission.h"
#include "race/states/ResultsStates.h"
#include "race/handler/TournamentHandler.h"
#include "racer/Racer.h"
#include "racer/presentation/StartLineTauntController.h"
#include "resources/setup/RacerSetup.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace {

constexpr float kCrowdFadeInSeconds = 1.0f;
constexpr float kCrowdFadeOutSeconds = 2.0f;

// View 0 back on its racer's chase camera.
void RestoreRacerCamera() { KoCameraManager::SetCamera(BKTCameraManager::ms_pRacerCameras[0], 0); }

void SetUInt(VrnScriptVM::VMValue& array, uint32_t index, uint32_t value)
{
    VrnScriptVM::VMValue element;
    element = static_cast<unsigned int>(value);
    VrnScriptVMArrayTypeHandler::Set(array, index, element);
}

} // namespace

// --- State_Podium -------------------------------------------------------------------

State_Podium::State_Podium() = default;
State_Podium::~State_Podium() = default;

void State_Podium::OnEnter()
{
    Manager().RsetRacersForRaceEnd();
    StartLineTauntController* taunt = StartLineTauntController::GetInstance();
    taunt->InitPodium();
    taunt->bInPodium = true;
    // A trackside camera on the winner on the podium (the mission's focus
    // racer when nobody stands there), brought up to date once. It keeps
    // view 0 for the podium: handing the view straight back to the chase
    // camera would film racer 0 wherever it stopped, not the podium.
    Racer* winner = taunt->PodiumRacers[0].lpRacer;
    m_pTrackCamera = std::make_unique<TrackCamera>();
    m_pTrackCamera->SetTarget(winner != nullptr ? winner : RaceHandler::GetRaceMission().lpGetFocusRacer());
    m_pTrackCamera->Update(static_cast<unsigned int>(-1));
    KoCameraManager::SetCamera(m_pTrackCamera.get(), 0);
    FEMessagePort::Post(Hash("State_Race_Results"), Hash("results"), Hash("START_PODIUM"));
    if (RaceHandler::GetGameType() != kGameType_TimeTrial)
        Manager().StartCrowdNoise(true, kCrowdFadeInSeconds);
    Manager().RemoveTraffic();
    m_bPodiumBusy = true;
    KoLodBranch::s_bForceHiLod = true;
}

void State_Podium::OnUpdate()
{
    if (RaceHandler::GetGameType() == kGameType_TimeTrial) {
        RaceHandler::GotoNext();
        return;
    }
    // Only a podium sequence that is playing keeps the state busy.
    StartLineTauntController* taunt = StartLineTauntController::GetInstance();
    m_bPodiumBusy = taunt->bInPodium && taunt->UpdatePodium();
    if (m_bPodiumBusy)
        return;
    // The table's seconds count only from the end of the sequence.
    if (RaceHandler::UpdateEventTimer() || MasterPressed(kEVI_ButtonBottom))
        RaceHandler::GotoNext();
}

void State_Podium::OnExit()
{
    KoLodBranch::s_bForceHiLod = false;
    Manager().EndCrowdNoise(true, kCrowdFadeOutSeconds);
    StartLineTauntController::GetInstance()->bInPodium = false;
    TournamentHandler::GotoNext();
    RestoreRacerCamera();
    m_pTrackCamera.reset();
}

// --- State_GrandPrixPodium -------------------------------------------------------

void State_GrandPrixPodium::OnEnter()
{
    Manager().RsetRacersForRaceEnd();
    // In a tournament the leaderboard's order, else each racer's id and
    // set-up name; a place without a racer holds zeros.
    const bool tournament = TournamentHandler::bTournamentInProgress();
    const uint32_t racers = RaceHandler::GetNumRacers();
    VrnScriptVM::VMValue places;
    if (VrnScriptVMArrayTypeHandler::CreateArray(&places, 2 + 2 * racers)) {
        SetUInt(places, 0, tournament ? TournamentHandler::GetHumanPosition() : 0);
        SetUInt(places, 1, TournamentHandler::GetCupNumber());
        for (uint32_t i = 0; i < racers; ++i) {
            uint32_t id = 0;
            uint32_t hash = 0;
            if (tournament) {
                const LeaderBoardSlot* slot = TournamentHandler::lpGetLeadboardEntry(static_cast<uint8_t>(i));
                id = slot != nullptr && slot->lpRacer != nullptr ? slot->lpRacer->m_uRacerID : 0;
                hash = slot != nullptr ? slot->uRacerHash : Hash("kivocar");
            } else if (const Racer* racer = Manager().GetRacer(i); racer != nullptr) {
                const RacerSetup* setup = racer->GetRacerSetup();
                id = racer->m_uRacerID;
                hash = setup != nullptr ? setup->m_uUniqueObjectNameHash : 0;
            }
            SetUInt(places, 2 + 2 * i, id);
            SetUInt(places, 3 + 2 * i, hash);
        }
        FEMessagePort::Post(Hash("State_GrandPrixPodium"), Hash("game"), Hash("START_GP_PODIUM"), places);
    }
    Manager().RemoveTraffic();
    KoLodBranch::s_bForceHiLod = true;
}

void State_GrandPrixPodium::OnExit() { KoLodBranch::s_bForceHiLod = false; }

// --- State_MissionModeComplete ------------------------------------------------------

void State_MissionModeComplete::OnEnter()
{
    SetResultsExitState(false);
    FEMessagePort::Post(Hash("State_Race_Results"), Hash("results"), Hash("MISSION_MODE_COMPLETE"));
}

void State_MissionModeComplete::OnUpdate()
{
    if (ResultsExitRequested())
        RaceHandler::GotoNext();
}
