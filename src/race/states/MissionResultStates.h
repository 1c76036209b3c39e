#pragma once

#include <cstdint>

#include "race/states/ResultsStates.h"

// The screens after a mission: the mission results with the player's rank,
// and the league that awards a multi-player point. Two grand-prix screens
// exist as states that no flow enters.

// A boss of a boss-battle mission may still be on stage; the mission
// results take it off once the camera has left the racer.
inline bool g_bBossActive = false;

// The results of a mission: the rank for one player on the podium, or a
// scenic fly-by for several; then the league (several humans) or on.
class State_Mission_Results : public State_Results {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override;

private:
    // Items switched off on entry are switched off again on the third tick
    // (the race may still have been launching some).
    static constexpr int32_t kItemDeletionTick = 3;

    int32_t m_DeletionTimer = 0; // ticks since entry
};

// The league screen of a multi-player mission: the first human finisher
// gains a point over the next one when their scores differ.
class State_Mission_League : public State_Results {
public:
    void OnEnter() override;
    void OnUpdate() override;
    void OnExit() override {}
};

class State_Mission_GPUnlock : public State_Results {
public:
    void OnEnter() override;
    void OnUpdate() override;
};

class State_Mission_GroupCupWin : public State_Results {
public:
    void OnEnter() override;
    void OnUpdate() override;
};
