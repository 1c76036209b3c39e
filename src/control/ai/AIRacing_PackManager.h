#pragma once

#include <cstdint>

class Racer;
struct AIProfile_GameStyle;

// One racer in the pack: its performance tracker, when its profiles are
// chosen next and whether it was picked for a photo finish.
struct AIRacing_PackMember {
    Racer* m_pRacer = nullptr;               // not owned
    float m_fUpdateProfileTimeout = 0.0f;    // seconds
    float m_fPerformanceTracker = 0.0f;      // 0 to 1
    bool m_bPhotoFinish = false;
};

// The racers of a race in one list, leader first, re-sorted each logic step.
// Each racer has a performance tracker that moves towards a target set by
// its place (faster while it boosts, drifts or does stunts); the humans'
// mean is what the AI's speed step reads as their performance. The computer
// racers' behaviour and aggression profiles come from the game style by
// place, chosen again after a random while, with special profiles for a
// staged photo finish and for the tournament's leaders; humans always get
// "DezoZer". Racers join and leave with their control states.
class AIRacing_PackManager {
public:
    static constexpr int kMaxMembers = 16;
    static constexpr int kPlaces = 8; // places the profiles index

    static void AddRacer(Racer* racer);
    static void RemoveRacer(Racer* racer);
    // Empties the list and the photo-finish draw; the game style stays.
    static void Clear();
    static void SetGameStyle(AIProfile_GameStyle* style);
    // Once per logic step: sort, photo finish, trackers, profiles.
    static void OnUpdate();

    // The humans' mean tracker in [0, 1]; 0 without humans.
    static float GetHumanPerformance();
    // The n-th computer (human) member in list order from 1; null when fewer.
    static Racer* GetAIRacerByPosition(int n);
    static Racer* GetHumanRacerByPosition(int n);
    // The racer's place among the computer (human) members from 1; 0 when it
    // is not one of them.
    static int GetAIRacersPositionAmoungAI(const Racer* racer);
    static int GetHumanRacersPositionAmoungHumans(const Racer* racer);
    static int GetHumanRacerCount();
    // A successful hit raises the racer's tracker by the weapon-hit bonus.
    static void NotifySuccessfulWeaponHit(const Racer* racer);

    static AIRacing_PackMember ms_aPackMembers[kMaxMembers];
    static int32_t ms_iRacers;
    static AIProfile_GameStyle* ms_pGameStyle; // not owned
    static bool ms_bCheckedForPhotoFinish;
    static float ms_fProgress; // the AI speed step's last race progress, for display
    static bool ms_bShowDebugInfo;

private:
    static int Find(const Racer* racer);
    static void Sort();
    static void UpdatePhotoFinish();
    static void UpdateTrackers(float dt);
    static void UpdateProfiles(float dt);
    static void PrintDebugInfo();
};
