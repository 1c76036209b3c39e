#pragma once

#include <cstdint>

#include "race/EventTimer.h"
#include "race/states/RaceState.h"
#include "race/states/ResultsStates.h"

// The screens after a time trial: the results, which keep a faster ghost in
// the save data and choose the online leaderboard or the miles, the
// leaderboard upload, and a ghost-upload dialog that no flow enters.

// Passed through at once: it saves the ghost on entry and moves on to the
// leaderboard (signed in, with a best lap) or to the miles.
class State_TimeTrial_Results : public State_Results {
public:
    void OnEnter() override;
    void OnUpdate() override;
};

// Starts the upload of the best time, then moves on; nothing waits for the
// online layer's answer.
class State_TimeTrial_Leaderboards : public RaceState {
public:
    enum eLeaderboardsState : uint32_t {
        eLeaderBoardsState_Idle = 0,
        eLeaderBoardsState_UploadScore = 1,
        eLeaderBoardsState_UploadScoreUpdate = 2,
        eLeaderBoardsState_WriteGameClip = 3,
        eLeaderBoardsState_WriteGameClipUpdate = 4,
        eLeaderBoardsState_Error = 5,
    };

    void OnEnter() override;
    void OnUpdate() override;
    eLeaderboardsState GetLeaderboardState() const { return m_LeaderboardState; }

protected:
    eLeaderboardsState m_LeaderboardState = eLeaderBoardsState_Idle;
};

// The ghost-upload dialog: it shows itself and leaves at its first update;
// its sub-states answer the dialog's buttons when stepped.
class State_TimeTrial_UploadGhostBase : public RaceState {
public:
    enum eUploadGhostState : uint32_t {
        eUploadGhostState_Idle = 0,
        eUploadGhostState_UploadTUS = 1,
        eUploadGhostState_Done = 2,
        eUploadGhostState_ErrorRetry = 3,
    };

    void OnEnter() override;
    void OnUpdate() override;
    void OnRenderDebug() override;
    eUploadGhostState GetUploadGhostState() const { return m_UploadGhostState; }

    virtual void OnEnter_Idle();
    virtual void Update_Idle() { AnswerButtons(); }
    virtual void OnExit_Idle() {}
    virtual void OnEnter_UploadTUS() {}
    virtual void Update_UploadTUS() {}
    virtual void OnExit_UploadTUS() {}
    virtual void OnEnter_Done() {}
    virtual void Update_Done();
    virtual void OnExit_Done() {}
    virtual void OnEnter_ErrorRetryTUS();
    virtual void Update_ErrorRetryTUS() { AnswerButtons(); }
    virtual void OnExit_ErrorRetryTUS() {}

protected:
    static constexpr int32_t kEVI_ButtonRight = 33;

    EventTimer m_ErrorTimer;
    eUploadGhostState m_UploadGhostState = eUploadGhostState_Idle;

private:
    // The bottom button uploads, the right one gives up.
    void AnswerButtons();
    void ExitCurrent();
};

class State_TimeTrial_UploadGhost : public State_TimeTrial_UploadGhostBase {};
