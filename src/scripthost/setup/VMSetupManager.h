#pragma once

#include "scripthost/core/NativeFunctionTable.h"

class BaseSetup;

// The SetupManager natives (group 18): scripts register setups, fill them,
// list the resources and other setups they need, and drive the per-race
// load. Setups reach scripts as BaseSetupPointer handles; a setup native
// given another handle type, or a setup of the wrong kind, changes nothing.
// Installs every native of the group into the table; the application calls
// it at start-up, before the first set-up script runs.
void InstallSetupManagerNatives();

namespace VM {

// Argument 0 as a setup; null for any other handle type.
BaseSetup* ArgSetup(const VrnScriptVM_IndexFunctionArgs* args);

// The collision and item-setup natives (VMSetupManager_Collision.cpp).
void SM_CollidableBodySetup_SetAttribute(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_CollidableBodySetup_AddCollObject(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_EmCollisionObjSetup_AddShape(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_EmCollisionObjSetup_SetAttribute(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_EmCollisionShapeSetup_SetAttribute(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetModelForestNameHash(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetModelTreeNameHash(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetUseAnimMixer(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetUseLocatorPosition(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetMovementTypeHash(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetFollowGround(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetFollowGroundOffset(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetAllowFallUnderGravity(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetRespawnTime(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetLifespanTime(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetUpdateNearestWaypoint(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetNoBehaviourScript(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetWeaponKilledByCollision(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetAllowDynamicPoolAutoDeletion(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetAcceleration(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetMaxSpeedKPH(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetHasItemCamera(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
void SM_ItemSetup_SetAllowRebound(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);

} // namespace VM
