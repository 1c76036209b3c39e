#pragma once

#include <cstdint>

#include "framework/StateID.h"
#include "vehicle/RacerBody.h"

// The order in which a race moves from loading to the podium, as data. One
// table per family of game types lists the race states; each row names the
// state, the state "go to next" enters from it, the event timer it arms on
// entry, the HUD message the front-end scripts then receive and the controls
// state every racer is switched to. A fifth table lists the tournament's
// states. The tables are constant: the HUD hashes are worked out when the
// program is compiled.

// One row.
struct sGameState {
    const char* szState;     // "STATE_<name>", for the log
    StateID eState;
    StateID eNextState;
    uint32_t eventTimer;     // whole seconds; 0 leaves the event timer alone
    uint32_t hudMsg;         // name hash of the HUD message; 0 posts nothing
    RacerBody::RacerControlsState_t controlState;
};

// One table. Rows after the last used one are all zero (STATE_Undefined).
struct sGameModeStateList {
    static constexpr uint32_t kNumRows = 32;

    uint32_t eGameType;
    uint32_t eGameSubTypeMin; // the sub-type range: kept, not consulted
    uint32_t eGameSubTypeMax;
    sGameState eStateList[kNumRows];

    // The race table of a game type (race and time trial use the mission
    // table); null for a type no table has.
    static const sGameModeStateList* FindStateListForRace(uint32_t gameType);
    // The first row describing `state`, or null.
    const sGameState* Get(StateID state) const;
};

// Missions, races and time trials; network race; car viewer; track-editor
// viewer. In this order.
extern const sGameModeStateList g_sStateLists[4];
extern const sGameModeStateList g_sTournamentStateLists[1];
