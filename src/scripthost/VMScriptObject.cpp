/*
 * Lets scripts start and stop scripts on a game object. Each native resolves its arguments through
 * one shared helper and calls the object only when both the object and the script name are there;
 * otherwise the call ends without effect. None of them writes a result.
 */
#include "scripthost/VMScriptObject.h"

#include "foundation/VornHash.h"
#include "framework/ScriptObject.h"
#include "resources/setup/BaseSetup.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"

namespace VM {

namespace {

// The object of argument 0 and the script named by argument 1, or false.
bool ObjectAndScript(const Args* args, ScriptObject** object, uint32_t* script)
{
    *object = ArgHandle<BaseSetup>(args, 0, gBaseSetupPointerType);
    const char* name = Arg<const char*>(args, 1);
    // Both are tested before the hash, so a null name never reaches Hash. On false *script keeps
    // the caller's value.
    if (*object == nullptr || name == nullptr)
        return false;
    *script = Hash(name);
    return true;
}

// The flag is a template argument because a table row holds just a name and a function.
template <bool tickOnUpdate>
void SpawnScript(ScriptVM*, Args* args)
{
    ScriptObject* object = nullptr;
    uint32_t script = 0;
    if (ObjectAndScript(args, &object, &script))
        object->SpawnScript(script, tickOnUpdate);
}

void ScriptObject_KillScript(ScriptVM*, Args* args)
{
    ScriptObject* object = nullptr;
    uint32_t script = 0;
    if (ObjectAndScript(args, &object, &script))
        object->KillScript(script);
}

constexpr NativeBinding kScriptObjectNatives[] = {
    {"ScriptObject_SpawnScript", SpawnScript<true>},
    {"ScriptObject_SpawnScriptNoUpdateTick", SpawnScript<false>},
    {"ScriptObject_KillScript", ScriptObject_KillScript},
};

} // namespace

} // namespace VM

void InstallScriptObjectNatives() { InstallNativeFunctions(VM::kScriptObjectNatives); }
