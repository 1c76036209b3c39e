#pragma once

#include <cstdint>

#include "resources/setup/TrackSetup.h"

// The front end's lighting: the fog, exposure and bloom controllers' preset
// tables replaced by one preset, "Default", read from a column of the
// miscellaneous tuning table's "LightingSetup" worksheet (a column per
// preset, a row per parameter). Rows the column lacks keep these defaults;
// a missing worksheet or column keeps them all.
struct LightingPreset {
    FogParameters fog;
    ExposureParameters exposure;
    BloomParameters bloom;
};

// The values a preset starts from.
LightingPreset DefaultLightingPreset();

// The preset of the column with that name hash.
LightingPreset ReadLightingPreset(uint32_t columnNameHash);

// Reads the column's preset into the three controllers; they blend to it
// on their next update.
void SetupExposureFogBloomFromMiscSpreadsheetColumn(uint32_t columnNameHash);
