/*
 * Lets scripts drive the one global resource manager by name: a native reads its arguments from
 * the call record, forwards to the manager and puts any answer in args->result. The loading
 * natives are all instances of one template, which starts the load on the script's first call and
 * can then hold the script, tick by tick, until the file is no longer loading. A table ties the
 * script-visible names to these functions, and the install function at the end hands that table
 * over.
 */
#include "scripthost/setup/VMResourceManager.h"

#include "platform/os/HostArena.h"
#include "resources/loading/ResourceManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptVM.h"

namespace VM {

namespace {

using Loader = void (ResourceManager::*)(const char* name, bool loadHigh, bool loadDuplicate);

// Dereferences the global pointer directly, so the manager must exist before a script runs any of
// these natives.
ResourceManager& Manager() { return *ResourceManager::s_pResourceManager; }

// Arguments: the file name, then optionally wait and load-high flags (only
// the value 1 counts for either). The load starts on the first execution;
// with wait 1 the native waits while the file is loading.
template <Loader load>
void LoadResource(ScriptVM* vm, Args* args)
{
    const char* name = Arg<const char*>(args, 0);
    if (name == nullptr)
        return;
    // A held script runs this whole function again each tick, and without the firstTime test every
    // tick would start the load anew. The argument count is tested before an optional flag is
    // read.
    if (args->firstTime)
        (Manager().*load)(name, args->noArgs > 2 && Arg<int32_t>(args, 2) == 1, false);
    // Tested on the first call too, so a file that is not loading by then costs no tick. With
    // (name, 1, 1) the first call starts a high load, and later calls only poll IsLoading.
    if (args->noArgs > 1 && Arg<int32_t>(args, 1) == 1 && Manager().IsLoading(name))
        CallAgainNextTick(vm);
}

void ResourceManager_UnloadResource(ScriptVM*, Args* args)
{
    if (const char* name = Arg<const char*>(args, 0))
        Manager().UnloadResource(name);
}

void ResourceManager_IsLoading(ScriptVM*, Args* args)
{
    const char* name = Arg<const char*>(args, 0);
    args->result = name != nullptr && Manager().IsLoading(name) ? 1 : 0;
}

void ResourceManager_WaitLoad(ScriptVM*, Args* args)
{
    // The waiting is left to the manager within this single call; unlike the wait flag of
    // LoadResource, it never asks to be called again.
    if (const char* name = Arg<const char*>(args, 0))
        Manager().WaitLoad(name);
}

// The arena address of the first resource of that name once it has loaded;
// 0 when there is none.
void ResourceManager_GetResource(ScriptVM*, Args* args)
{
    const char* name = Arg<const char*>(args, 0);
    args->result = ToArenaAddress(name != nullptr ? Manager().GetResource(name, 0) : nullptr);
}

void ResourceManager_GetLanguage(ScriptVM*, Args* args) { args->result = static_cast<int>(Manager().GetLanguage()); }

// Keeps a name bound for scripts that call it. The result is left as it was.
void DoesNothing(ScriptVM*, Args*) {}

// Each loader gets its own LoadResource instance, so a new one needs only a row here, provided its
// signature matches Loader.
constexpr NativeBinding kResourceManagerNatives[] = {
    {"ResourceManager_UnloadResource", ResourceManager_UnloadResource},
    {"ResourceManager_LoadViffResource", LoadResource<&ResourceManager::LoadViffResource>},
    {"ResourceManager_LoadBinaryResource", LoadResource<&ResourceManager::LoadBinaryResource>},
    {"ResourceManager_LoadVornToolResource", LoadResource<&ResourceManager::LoadVornToolResource>},
    {"ResourceManager_LoadScriptResource", LoadResource<&ResourceManager::LoadScriptResource>},
    {"ResourceManager_IsLoading", ResourceManager_IsLoading},
    {"ResourceManager_WaitLoad", ResourceManager_WaitLoad},
    {"ResourceManager_GetResource", ResourceManager_GetResource},
    {"ResourceManager_GetLanguage", ResourceManager_GetLanguage},
    {"ResourceManager_LoadAudioCarResource", LoadResource<&ResourceManager::LoadAudioCarResource>},
    {"ResourceManager_LoadAudioCarCommonResource", LoadResource<&ResourceManager::LoadAudioCarCommonResource>},
    {"ResourceManager_LoadAudioTrackResource", LoadResource<&ResourceManager::LoadAudioTrackResource>},
    {"ResourceManager_LoadAudioCarVOResource", LoadResource<&ResourceManager::LoadAudioCarVOResource>},
    {"ResourceManager_LoadAudioAnimationResource", LoadResource<&ResourceManager::LoadAudioAnimationResource>},
    {"ResourceManager_LoadAudioAdditionalResource", LoadResource<&ResourceManager::LoadAudioAdditionalResource>},
    {"ResourceManager_FE_UNLOADED_HOOK", DoesNothing},
    {"ResourceManager_FE_BEGIN_LOAD_HOOK", DoesNothing},
    {"ResourceManager_SPLASH_START_HOOK", DoesNothing},
    {"ResourceManager_SPLASH_END_HOOK", DoesNothing},
    {"ResourceManager_LoadCompressedVornToolResource",
     LoadResource<&ResourceManager::LoadCompressedVornToolResource>},
    {"ResourceManager_CheckAvatarBakeIsComplete", DoesNothing},
};

} // namespace

} // namespace VM

void InstallResourceManagerNatives() { InstallNativeFunctions(VM::kResourceManagerNatives); }
