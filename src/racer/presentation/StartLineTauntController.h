#pragma once

#include <cstdint>

class Racer;

// One racer's turn in a taunt or on the podium; the racer is not owned.
struct StartLine_TauntGroup {
    Racer* lpRacer = nullptr;
    float fTauntTime = 0.0f;
    float fTauntDuration = 0.0f;
};

// The podium at the end of a race or mission: stands the first three
// finishers on the track's podium markers (the grid markers of the same
// numbers on a track without them) and times the podium sequence. One
// instance, made on first use and deleted when the race is cleaned up.
class StartLineTauntController {
public:
    static constexpr uint32_t kPodiumPlaces = 3;
    static constexpr uint32_t kTauntGroups = 32;
    // Seconds the podium sequence lasts.
    static constexpr float kPodiumTime = 1.0f;

    static StartLineTauntController* GetInstance();
    static void CleanupInstance();

    // The podium state begins: the racers' controllers are told, the places
    // filled from the finishers (a tournament's leaderboard; racer 0 alone
    // in a mission not scored as a race).
    void InitPodium();
    // One step of the podium state; true while the sequence runs.
    bool UpdatePodium();
    // Stands `racer` on podium place `place` (1 to 3); nothing without
    // navigation or a marker for the place.
    void AssignPodiumSlot(Racer* racer, uint32_t place);

    bool bInPodium = false;
    bool bInCountdown = false;
    float fPodiumTimeoutTime = kPodiumTime;
    uint32_t uNumRacers = 0;
    Racer* lpNextFocusRacer = nullptr;
    uint32_t m_uFocusGroup = 0;
    uint32_t m_iCurrentTauntGroup = 0;
    float fPodiumSequenceTime = 0.0f;
    StartLine_TauntGroup PodiumRacers[kPodiumPlaces];
    StartLine_TauntGroup m_TauntGroups[kTauntGroups];

private:
    static StartLineTauntController* s_pInstance;
};
