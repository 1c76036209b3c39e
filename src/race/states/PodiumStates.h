#pragma once

#include <cstdint>
#include <memory>

#include "race/states/RaceState.h"

class TrackCamera;

// The podium after a single race: the first three stand on the podium
// while the taunt controller's sequence plays, then the table's four
// seconds (or the master's press) lead to the retry menu.
class State_Podium : public RaceState {
public:
    State_Podium();
    ~State_Podium() override;

    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

    bool IsPodiumBusy() const { return m_bPodiumBusy; }

private:
    std::unique_ptr<TrackCamera> m_pTrackCamera; // from entry to exit
    bool m_bPodiumBusy = false;
};

// The grand-prix podium: the scripts show it from an array of places and
// move the race flow on themselves.
class State_GrandPrixPodium : public RaceState {
public:
    void OnEnter() override;
    void OnExit() override;
};

// The last mission of mission mode is won: a screen until the scripts
// dismiss it.
class State_MissionModeComplete : public RaceState {
public:
    void OnEnter() override;
    void OnUpdate() override;
};
