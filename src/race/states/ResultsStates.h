#pragma once

#include <cstdint>

#include "race/states/RaceState.h"

class Racer;

// The screens after the race-over banner. Each hands the screen to the
// front-end scripts ("results") and waits for them to set the setting
// "Results_ExitState", their way of saying the player has dismissed it.

// The plain results screen, and the set-up every results screen shares:
// full screen, the results camera on the racer the results are about.
class State_Results : public RaceState {
public:
    void OnEnter() override;

    // The racer the results camera follows; null when the game type has none.
    static Racer* GetResultsCameraRacer();
};

// The race's results list, then the league, the mission results or the
// table's next row.
class State_Race_Results : public State_Results {
public:
    void OnEnter() override;
    void OnUpdate() override;
};

// The miles the race earned; skipped when it earned none.
class State_VexaMiles : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;
};

// Waits for the save system, then chooses the podium or the retry menu.
class State_AutoSave : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

    // Whether the save system is busy writing; the application sets it.
    // Unset, nothing is ever being saved.
    static inline bool (*ms_pfnSaveSystemBusy)() = nullptr;
};

// "Results_ExitState": whether the scripts have dismissed the current screen.
bool ResultsExitRequested();
void SetResultsExitState(bool exit);
