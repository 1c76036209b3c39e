#pragma once

#include "scripthost/core/NativeFunctionTable.h"

class RacerSetup;
struct ExcelCellData;

// The racer-setup natives of the SetupManager group: names, models, the
// animation graph, cameras, track marks, special-move switches and the
// attribute families, and the tuning-table native that feeds a racer's
// column of the racer worksheets through the same setters. Each native
// takes argument 0 as a setup handle and does nothing unless it is a racer
// setup.
#include "script/VrnScriptVM.h"

namespace VM {

// One tuning-table cell as the argument record of an attribute call:
// {setup, row-name hash as UINT, the value typed by the cell}. A text cell
// passes the table's own text, which outlives the call. Nothing goes on a
// script stack, so a skipped cell leaves every stack as it was.
class CellArgs {
public:
    CellArgs(const void* setup, const ExcelCellData& cell);
    CellArgs(const CellArgs&) = delete; // the record points into the object
    CellArgs& operator=(const CellArgs&) = delete;
    // False for a cell type the tables do not carry: skip the cell.
    bool IsValid() const { return m_bValid; }
    VrnScriptVarType ValueType() const { return static_cast<VrnScriptVarType>(m_types[2]); }
    const VrnScriptVM_IndexFunctionArgs* Get() const { return &m_args; }

private:
    bool m_bValid = true;
    uint8_t m_types[3];
    VrnScriptVM::VMStackElement m_values[3];
    VrnScriptVM_IndexFunctionArgs m_args;
};

// Install the racer-setup natives, and the track-setup, game-setup and
// racer-table natives, into their rows of the group's table.
void InstallRacerSetupNatives();
void InstallTrackAndGameSetupNatives();

// Feeds every cell of the racer's column (name hash) of the twelve racer
// worksheets through the setters. Cells of a type the tables do not carry
// are skipped.
void FeedRacerWorksheets(RacerSetup& racer, uint32_t columnHash);

// The "Settings" worksheet's setter for one cell.
void SetSettingsAttribute(RacerSetup& racer, uint32_t attributeHash, const ExcelCellData& cell);

} // namespace VM
