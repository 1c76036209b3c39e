#pragma once

#include "scripthost/NativeFunctionTable.h"

class RacerSetup;
struct ExcelCellData;

// The racer-setup natives of the SetupManager group: names, models, the
// animation graph, cameras, track marks, special-move switches and the
// attribute families, and the tuning-table native that feeds a racer's
// column of the racer worksheets through the same setters. Each native
// takes argument 0 as a setup handle and does nothing unless it is a racer
// setup.
namespace VM {

// Puts the racer-setup natives at their fixed positions of the group's
// table (the positions the group's own table leaves empty).
void InstallRacerSetupNatives(NativeFunction* setupManagerTable);

// Puts the track-setup, game-setup and racer-table natives at their
// positions of the group's table.
void InstallTrackAndGameSetupNatives(NativeFunction* setupManagerTable);

// Feeds every cell of the racer's column (name hash) of the twelve racer
// worksheets through the setters. Cells of a type the tables do not carry
// are skipped.
void FeedRacerWorksheets(RacerSetup& racer, uint32_t columnHash);

// The "Settings" worksheet's setter for one cell.
void SetSettingsAttribute(RacerSetup& racer, uint32_t attributeHash, const ExcelCellData& cell);

} // namespace VM
