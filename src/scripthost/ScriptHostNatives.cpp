/*
 * Gathers the install calls of the native binding modules in one place, so that start-up needs a
 * single call to fill the native table.
 */
#include "scripthost/ScriptHostNatives.h"

#include "scripthost/VMApplication.h"
#include "scripthost/VMAudioScript.h"
#include "scripthost/world/VMCircuit.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/VMDebugPrint.h"
#include "scripthost/VMDirectory.h"
#include "scripthost/frontend/VMFrontend.h"
#include "scripthost/VMGameTime.h"
#include "scripthost/world/VMKoCameraManager.h"
#include "scripthost/world/VMKoRenderForest.h"
#include "scripthost/VMRandom.h"
#include "scripthost/setup/VMResourceManager.h"
#include "scripthost/VMScriptObject.h"
#include "scripthost/VMSettings.h"
#include "scripthost/setup/VMSetupManager.h"
#include "scripthost/VMVersion.h"
#include "scripthost/natives/VMCarViewer.h"
#include "scripthost/natives/race/VMDynamicObject.h"
#include "scripthost/natives/hud/VMHud.h"
#include "scripthost/natives/race/VMItemManager.h"
#include "scripthost/natives/race/VMMissionRule.h"
#include "scripthost/natives/race/VMRaceManager.h"
#include "scripthost/natives/race/VMRaceManager_Control.h"
#include "scripthost/natives/race/VMRaceManager_Missions.h"
#include "scripthost/natives/race/VMRacer.h"
#include "scripthost/natives/VMSaveData.h"
#include "scripthost/natives/race/VMTournamentHandler.h"
#include "scripthost/natives/VMSceneManager.h"
#include "scripthost/natives/VMTool3D.h"

// Takes and returns nothing, and no call's outcome is looked at here. A new binding module needs
// its header included above and its install call added to this list; including the header alone
// installs nothing.
void InstallScriptHostNatives()
{
    // Covers only the rows that need no application object; the application adds its own rows
    // after this function returns.
    InstallApplicationNatives();
    InstallResourceManagerNatives();
    InstallDebugPrintNatives();
    InstallGameTimeNatives();
    InstallVersionNatives();
    InstallSetupManagerNatives();
    InstallScriptObjectNatives();
    InstallFrontendNatives();
    InstallDirectoryNatives();
    InstallSettingsNatives();
    InstallRandomNatives();
    // One call can bring many rows: this one hands over a list of seventeen, each pairing a
    // script-visible name with its function.
    InstallAudioScriptNatives();
    InstallCollidableBodyNatives();
    InstallCircuitNatives();
    InstallRenderForestNatives();
    InstallCameraNatives();
    InstallDynamicObjectNatives();
    InstallRaceManagerNatives();
    InstallItemManagerNatives();
    InstallRaceControlNatives();
    InstallRacerNatives();
    InstallRaceMissionNatives();
    InstallMissionRuleNatives();
    InstallTournamentNatives();
    InstallHudNatives();
    InstallSceneManagerNatives();
    InstallTool3DNatives();
    InstallCarViewerNatives();
    InstallSaveDataNatives();
}
