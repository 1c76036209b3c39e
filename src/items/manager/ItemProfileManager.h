#pragma once

#include <cstdint>

#include "items/manager/ItemProfile.h"

class ExcelData;

// The item profiles of the item profile workbook, one per named column of
// its sheets: "common", "mission", then one sheet per track and difficulty.
// A look-up prefers the track's own sheet, then "mission", then "common".
// All static; filled by Init, emptied by Shutdown.
class ItemProfileManager {
public:
    static constexpr uint32_t kNumSheets = 29;
    // The sheets read, in this order; later ones end up nearer the list's head.
    static const char* const kSheetNames[kNumSheets];

    ItemProfileManager() = delete;

    // A profile for every named column with data of every sheet the
    // workbook has; "Empty" makes one profile only, whichever sheet has it.
    static void Init(const ExcelData& workbook);
    static void Shutdown();
    // The profile of the model on sheet `uiLevelHash` (0: any track sheet),
    // else its "mission" profile, else its "common" one; null for none.
    static ItemProfile* FindProfile(const char* szModelTreeNameHash, uint32_t uiLevelHash);
    static ItemProfile* FindProfile(uint32_t uiModelTreeNameHash, uint32_t uiLevelHash);
    // The next profile of the sheet after `start` (from the head when null).
    static ItemProfile* GetNextProfileTrack(ItemProfile* start, uint32_t sheet);

    static ItemProfile* ms_pItemProfiles;
    static bool ms_bAddedEmptyProfile;

private:
    template <typename Matches>
    static ItemProfile* Find(uint32_t uiLevelHash, Matches matches);
};
