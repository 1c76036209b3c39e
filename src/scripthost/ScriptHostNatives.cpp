#include "scripthost/ScriptHostNatives.h"

#include "scripthost/VMApplication.h"
#include "scripthost/VMAudioScript.h"
#include "scripthost/VMCircuit.h"
#include "scripthost/VMCollidableBody.h"
#include "scripthost/VMDebugPrint.h"
#include "scripthost/VMDirectory.h"
#include "scripthost/VMFrontend.h"
#include "scripthost/VMGameTime.h"
#include "scripthost/VMKoCameraManager.h"
#include "scripthost/VMKoRenderForest.h"
#include "scripthost/VMRandom.h"
#include "scripthost/VMResourceManager.h"
#include "scripthost/VMScriptObject.h"
#include "scripthost/VMSettings.h"
#include "scripthost/VMSetupManager.h"
#include "scripthost/VMVersion.h"
#include "scripthost/natives/VMCarViewer.h"
#include "scripthost/natives/VMDynamicObject.h"
#include "scripthost/natives/VMHud.h"
#include "scripthost/natives/VMItemManager.h"
#include "scripthost/natives/VMMissionRule.h"
#include "scripthost/natives/VMRaceManager.h"
#include "scripthost/natives/VMRaceManager_Control.h"
#include "scripthost/natives/VMRaceManager_Missions.h"
#include "scripthost/natives/VMRacer.h"
#include "scripthost/natives/VMSaveData.h"
#include "scripthost/natives/VMTournamentHandler.h"
#include "scripthost/natives/VMSceneManager.h"
#include "scripthost/natives/VMTool3D.h"

void InstallScriptHostNatives()
{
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
