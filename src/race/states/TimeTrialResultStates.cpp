/*
 * Finishes a time trial: it keeps a faster ghost and the best lap, then goes on to the online
 * leaderboard or the miles. The results state does its saving on entry and leaves at its first
 * update without waiting for the scripts. The leaderboard state starts the upload at one update
 * and leaves at the next, unless a check sends it on earlier. The ghost-upload dialog keeps a
 * sub-state of its own, changed by running the old one's exit hook, then the new one's entry hook,
 * and only then storing the new value.
 */
#include "race/states/TimeTrialResultStates.h"

#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "race/GhostData.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/handler/RaceNetServices.h"
#include "race/handler/RaceProgressServices.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/TrackSetup.h"
#include "track/circuit/Circuit.h"

namespace {

void PostTimeTrialScreen(const char* message)
{
    FEMessagePort::Post(Hash("State_Race_Results"), Hash("results"), Hash(message));
}

// Null without a circuit, so callers must check: the results state then files the lap under hash
// 0, and the leaderboard state moves on.
const TrackSetup* TimeTrialTrack()
{
    const Circuit* circuit = Manager().GetCircuit();
    return circuit != nullptr ? circuit->GetTrackSetup() : nullptr;
}

// Both values stand for no lap. Without this test a time of 0 would count as faster than any saved
// ghost.
bool IsLapTime(uint32_t time) { return time != 0 && time != kNoRaceTime; }

} // namespace

// --- State_TimeTrial_Results ----------------------------------------------------

void State_TimeTrial_Results::OnEnter()
{
    Racer* player = Manager().GetRacer(0);
    GhostData* ghost = player != nullptr ? player->GetGhostData() : nullptr;
    if (ghost != nullptr) {
        // Done whatever the lap time turns out to be, and before the ghost is checked and saved
        // below.
        ghost->CompressGameClip();
        const TrackSetup* track = TimeTrialTrack();
        const uint32_t trackHash = track != nullptr ? track->m_uUniqueObjectNameHash : 0;
        RaceProgressServices& progress = RaceProgressServices::Get();
        const uint32_t lap = ghost->GetBestLapTime();
        // Only a lap that was driven is offered; the saved ghost goes only
        // for a faster one.
        if (IsLapTime(lap)) {
            // Strictly faster, so an equal lap keeps the saved ghost. With a saved time of 61000,
            // a lap of 60500 replaces the ghost if its data is valid, while 61000 only reaches
            // UpdateBestLap.
            if (lap < progress.GetBestGhostTime(trackHash) && ghost->ValidData())
                progress.SaveGhostData(*ghost, trackHash);
            progress.UpdateBestLap(trackHash, lap, ghost->GetRacerNameHash());
        }
    }
    // Outside the ghost's branch: the camera and the exit setting are set up even when there is no
    // player or ghost.
    State_Results::OnEnter();
}

void State_TimeTrial_Results::OnUpdate()
{
    const int32_t master = RaceManager::ms_pfnMasterController != nullptr ? RaceManager::ms_pfnMasterController() : 0;
    // A negative controller number, or no callback at all, falls back to racer 0, which keeps the
    // cast from turning -1 into a huge id.
    const RacerInfo* info = RaceHandler::GetRacerInfo(static_cast<uint32_t>(master < 0 ? 0 : master));
    const bool leaderboard = RaceHandler::GetGameType() == kGameType_TimeTrial && RaceNetServices::Get().IsSignedIn() &&
                             info != nullptr && info->m_uBestLap != 0;
    RaceHandler::SetTo(leaderboard ? STATE_TimeTrial_Leaderboards : STATE_VexaMiles);
}

// --- State_TimeTrial_Leaderboards ---------------------------------------------------

void State_TimeTrial_Leaderboards::OnEnter()
{
    SetResultsExitState(false);
    // A value left from an earlier visit would make the first update skip the upload.
    m_LeaderboardState = eLeaderBoardsState_Idle;
}

void State_TimeTrial_Leaderboards::OnUpdate()
{
    RaceNetServices& net = RaceNetServices::Get();
    const TrackSetup* track = TimeTrialTrack();
    // Repeated at every update, before the step is looked at, so signing out or a dismissal ends
    // the state from any step.
    if (ResultsExitRequested() || RaceHandler::GetGameType() != kGameType_TimeTrial || !net.IsSignedIn() ||
        track == nullptr) {
        RaceHandler::GotoNext();
        return;
    }
    switch (m_LeaderboardState) {
    case eLeaderBoardsState_Idle: {
        const RacerInfo* info = RaceHandler::GetRacerInfo(0u);
        // Without a completed lap and a best time there is nothing to upload.
        if (info == nullptr || info->m_uBestLap == 0 || info->m_uNumLapsCompleted == 0) {
            RaceHandler::GotoNext();
            return;
        }
        net.UploadTimeTrialScore(track->m_uNetworkId);
        m_LeaderboardState = eLeaderBoardsState_UploadScore;
        break;
    }
    case eLeaderBoardsState_UploadScore:
        // Reached one update after the upload was started; its outcome is not looked at.
        RaceHandler::GotoNext();
        break;
    default:
        break;
    }
}

// --- State_TimeTrial_UploadGhostBase --------------------------------------------------

void State_TimeTrial_UploadGhostBase::OnEnter()
{
    OnEnter_Idle();
    m_UploadGhostState = eUploadGhostState_Idle;
}

// Does not step the sub-states, so their Update hooks run only if a derived class calls them.
void State_TimeTrial_UploadGhostBase::OnUpdate() { RaceHandler::GotoNext(); }

void State_TimeTrial_UploadGhostBase::OnRenderDebug()
{
    static const char* const kNames[] = {"eUploadGhostState_Idle", "eUploadGhostState_UploadTUS",
                                         "eUploadGhostState_Done", "eUploadGhostState_ErrorRetry"};
    // The names are in the enum's order; the bound keeps a value past the last name from reading
    // beyond the array.
    if (m_UploadGhostState < sizeof kNames / sizeof kNames[0])
        KoDebugPrint(18, 10, "%s", kNames[m_UploadGhostState]);
}

void State_TimeTrial_UploadGhostBase::OnEnter_Idle() { PostTimeTrialScreen("SHOW_UPLOAD_GHOST_DIALOG"); }

void State_TimeTrial_UploadGhostBase::Update_Done() { RaceHandler::GotoNext(); }

void State_TimeTrial_UploadGhostBase::OnEnter_ErrorRetryTUS() { PostTimeTrialScreen("SHOW_UPLOAD_GHOST_ERROR"); }

// Must run while m_UploadGhostState still holds the state being left, since that value picks the
// hook.
void State_TimeTrial_UploadGhostBase::ExitCurrent()
{
    switch (m_UploadGhostState) {
    case eUploadGhostState_Idle:
        OnExit_Idle();
        break;
    case eUploadGhostState_UploadTUS:
        OnExit_UploadTUS();
        break;
    case eUploadGhostState_Done:
        OnExit_Done();
        break;
    case eUploadGhostState_ErrorRetry:
        OnExit_ErrorRetryTUS();
        break;
    }
}

// Serves both the first dialog and the error dialog, so the bottom button also works as a retry.
// If both buttons are pressed in one update, the upload wins. From the error dialog, the right
// button runs OnExit_ErrorRetryTUS, then OnEnter_Done, and stores Done.
void State_TimeTrial_UploadGhostBase::AnswerButtons()
{
    if (MasterPressed(kEVI_ButtonBottom)) {
        ExitCurrent();
        OnEnter_UploadTUS();
        m_UploadGhostState = eUploadGhostState_UploadTUS;
    } else if (MasterPressed(kEVI_ButtonRight)) {
        ExitCurrent();
        OnEnter_Done();
        m_UploadGhostState = eUploadGhostState_Done;
    }
}
