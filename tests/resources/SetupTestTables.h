#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ExcelTableWriter.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/frontend/KoFEScriptManager.h"

// The tuning tables of the setup manager's start-up load.
inline const char* const kSetupTableFiles[] = {
    "RacerParams", "TrackParams",     "TrackEvents",      "RumbleParams", "MissionParams", "EffectsParams", "AIProfiles",
    "ItemProfiles", "GadgetWeighting", "AchievementsList", "Shopping",     "VexaMiles",     "MiscParams",
};

// A one-sheet table whose single cell names its file.
inline std::vector<uint8_t> TableNamingItsFile(const char* file)
{
    ExcelCellSource cell;
    cell.row = "Name";
    cell.type = ExcelCellSource::Type::String;
    cell.text = file;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteExcelTable({{"Sheet", {{"Column", {cell}}}}}, &bytes, &error)) << error;
    return bytes;
}

// The start-up load of the mounted disc run to its end, then the set-up
// scripts, with the script registry of the front-end script manager in
// place as in the game; true when both succeeded.
inline bool RunSetupStartupLoad()
{
    KoFEScriptManager::Init();
    SetupManager::StartupLoad();
    for (int i = 0; i < 200 && !SetupManager::WaitStartupLoad(); ++i)
        ResourceManager::s_pResourceManager->Update();
    const bool loaded =
        SetupManager::WaitStartupLoad() && SetupManager::InitParams1() && SetupManager::InitParams2();
    KoFEScriptManager::Shutdown();
    return loaded;
}
