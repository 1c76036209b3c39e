#pragma once

#include <cstdint>

class Column;
class GameSetup;
class Worksheet;

// The current mission's game set-up and its columns in the mission table.
namespace MissionSheet {

// The setting "GameSetup.SetupObjectHash": the mission's set-up hash, 0
// when unset.
uint32_t SetupHash();
// The game set-up it names, or null.
GameSetup* CurrentGameSetup();
// Worksheet `name` of the mission table, or null.
const Worksheet* FindWorksheet(const char* name);
// The mission's column of worksheet `name`; null without worksheet, game
// set-up or column.
const Column* MissionColumn(const char* worksheet);
// The game set-up name a column of the mission sheet registers; null when
// it names none.
const char* SetupName(const Column& column);
// Whether the mission sheet has a column, by its name's hash, that
// registers a mission's game set-up (before the set-ups are registered).
bool HasMission(uint32_t nameHash);
// Whether the cup sheet has a column, a cup's, by its name's hash.
bool HasCup(uint32_t nameHash);

} // namespace MissionSheet
