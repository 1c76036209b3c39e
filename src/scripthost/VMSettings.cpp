/*
 * Connects scripts to the global settings store and to the parameters of game setups. Settings are
 * addressed by ready 32-bit names, and the reads ask Exists first, leaving the result untouched
 * for an unknown one. Writes go to the store without that test.
 */
#include "scripthost/VMSettings.h"

#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/SetupManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace VM {

namespace {

void GameSettings_Exists(ScriptVM*, Args* args)
{
    args->result = g_GameSettings.Exists(Arg<uint32_t>(args, 0)) ? 1 : 0;
}

// A setting never written gives null.
void GameSettings_Get(ScriptVM*, Args* args)
{
    const uint32_t name = Arg<uint32_t>(args, 0);
    if (g_GameSettings.Exists(name))
        args->result = g_GameSettings.Get(name);
}

// A parameter of a game setup: the text "NONE" for the integer 0, null for
// an unknown setup or parameter.
void GameSettings_GetFromSetupHash(ScriptVM*, Args* args)
{
    const char* name = Arg<const char*>(args, 0);
    // The setup arrives as text and is hashed here, unlike the parameter, which is already a
    // number. A null text skips the hash and ends like an unknown setup.
    const GameSetup* setup = name != nullptr ? SetupManager::FindGameSetup(Hash(name)) : nullptr;
    if (setup == nullptr)
        return;
    const VrnScriptVM::VMValue value = setup->GetParam(Arg<uint32_t>(args, 1));
    // Type and value must both match: integer 0 becomes "NONE", while integer 5 or a float 0.0 is
    // passed on unchanged.
    if (value.m_type == SCVT_INT && value.m_data.vali == 0)
        args->result = VrnScriptVM::CreateRefString("NONE");
    else
        args->result = value;
}

// ArgValue instead of a typed Arg: this native fixes no type for what a setting holds.
void GameSettings_Set(ScriptVM*, Args* args) { g_GameSettings.Set(Arg<uint32_t>(args, 0), ArgValue(args, 1)); }

void GameSettings_CreateArray(ScriptVM*, Args* args)
{
    g_GameSettings.CreateArray(Arg<uint32_t>(args, 0), Arg<int32_t>(args, 1));
}

void GameSettings_GetArrayElement(ScriptVM*, Args* args)
{
    const uint32_t name = Arg<uint32_t>(args, 0);
    // Exists is asked about the name alone; the index goes on as the script gave it.
    if (g_GameSettings.Exists(name))
        args->result = g_GameSettings.GetArrayElement(name, Arg<int32_t>(args, 1));
}

void GameSettings_SetArrayElement(ScriptVM*, Args* args)
{
    g_GameSettings.SetArrayElement(Arg<uint32_t>(args, 0), Arg<int32_t>(args, 1), ArgValue(args, 2));
}

constexpr NativeBinding kSettingsNatives[] = {
    {"GameSettings_Exists", GameSettings_Exists},
    {"GameSettings_Get", GameSettings_Get},
    {"GameSettings_GetFromSetupHash", GameSettings_GetFromSetupHash},
    {"GameSettings_Set", GameSettings_Set},
    {"GameSettings_CreateArray", GameSettings_CreateArray},
    {"GameSettings_GetArrayElement", GameSettings_GetArrayElement},
    {"GameSettings_SetArrayElement", GameSettings_SetArrayElement},
};

} // namespace

} // namespace VM

void InstallSettingsNatives() { InstallNativeFunctions(VM::kSettingsNatives); }
