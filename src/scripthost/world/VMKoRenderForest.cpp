/*
 * Answers script calls about forests and trees by reading the loaded KoRenderForest data. Natives
 * that take a handle first pass it through RenderForestArg or RenderTreeArg, which accept it only
 * if one of the forests g_forestManager currently lists matches it. A handle that fails this test
 * leaves args->result as it was, except for the branch count, which becomes 0.
 * InstallRenderForestNatives has to run before scripts can reach any of this by name.
 */
#include "scripthost/world/VMKoRenderForest.h"

#include "engine/forest/KoRenderForest.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "resources/formats/ForestManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "script/VrnScriptVMArrayTypeHandler.h"

namespace VM {

namespace {

// The forest of argument 0 while it is still loaded; null otherwise.
const KoRenderForest* RenderForestArg(const Args* args)
{
    const auto* forest = ArgHandle<KoRenderForest>(args, 0, gKoRenderForestPointerType);
    bool loaded = false;
    // The pointer is only compared, not followed, because the forest it named may already be gone.
    // The null test keeps a null handle from matching a null entry.
    g_forestManager.ForEachForest([&](const KoRenderForest* f) { loaded = loaded || (f == forest && f != nullptr); });
    return loaded ? forest : nullptr;
}

// The tree of argument 0 while its forest is still loaded; null otherwise.
const KoRenderTree* RenderTreeArg(const Args* args)
{
    const auto* tree = ArgHandle<KoRenderTree>(args, 0, gKoRenderTreePointerType);
    bool loaded = false;
    // A tree belongs to its forest, so each listed forest is asked whether it holds this pointer;
    // once the forest is unloaded, no forest answers for it.
    g_forestManager.ForEachForest(
        [&](const KoRenderForest* f) { loaded = loaded || (f != nullptr && f->HoldsTree(tree)); });
    return loaded ? tree : nullptr;
}

// The text in place, or a null result for a null name.
void SetResultName(Args* args, const char* name)
{
    if (name == nullptr)
        return;
    VrnScriptVM::VMStackElement text;
    text.SetPointer(name);
    args->result.Adopt(text, SCVT_CONSTSTRING);
}

// The branch's name; null past the branch count or for a missing branch.
const char* BranchName(const KoRenderTree* tree, uint32_t index)
{
    // With 3 branches, indices 0 to 2 pass and 3 gives null.
    if (tree == nullptr || index >= tree->m_uNumBranches)
        return nullptr;
    const KoBranch* branch = tree->GetBranch(index);
    return branch != nullptr ? branch->m_pName.get() : nullptr;
}

// Copies the group's tree hashes into a new script array in their stored order, so element i is
// hash i.
void KoRenderForest_GetGroupsHashArray(ScriptVM*, Args* args)
{
    const KoRenderForest* forest = RenderForestArg(args);
    const KoTreeGroup* group = forest != nullptr ? forest->GetGroup(Arg<uint32_t>(args, 1)) : nullptr;
    VrnScriptVM::VMValue list;
    if (group == nullptr || !VrnScriptVMArrayTypeHandler::CreateArray(&list, static_cast<int>(group->m_uNumTreeHashes)))
        return;
    for (uint32_t i = 0; i < group->m_uNumTreeHashes; ++i) {
        VrnScriptVM::VMValue hash;
        hash = static_cast<unsigned int>(group->m_pTreeHashes.get()[i]);
        VrnScriptVMArrayTypeHandler::Set(list, static_cast<int>(i), hash);
    }
    // The array is handed over only when filled; an unknown group or a failed CreateArray returns
    // earlier and leaves the result alone.
    args->result = list;
}

// A null forest finds no tree.
void KoRenderForest_GetKoRenderTreeFromHash(ScriptVM*, Args* args)
{
    if (const KoRenderForest* forest = RenderForestArg(args))
        SetResultHandle(args, forest->GetTree(Arg<uint32_t>(args, 1)), gKoRenderTreePointerType);
}

// The shaders are built as the instances need them: nothing to cache.
void KoRenderForest_ShaderCache(ScriptVM*, Args*) {}

// The flag is static, so one call affects render instances of every forest until the next call.
void KoRenderForest_SetAddLightsOnCreation(ScriptVM*, Args* args)
{
    KoRenderInstance::ms_bAddLights = Arg<int32_t>(args, 0) != 0;
}

void KoRenderTree_GetName(ScriptVM*, Args* args)
{
    SetResultName(args, BranchName(RenderTreeArg(args), 0));
}

// A count of 0 can mean a tree without branches or a handle whose forest is gone.
void KoRenderTree_GetNumBranches(ScriptVM*, Args* args)
{
    const KoRenderTree* tree = RenderTreeArg(args);
    args->result = static_cast<unsigned int>(tree != nullptr ? tree->m_uNumBranches : 0);
}

// Index 0 gives the same text as KoRenderTree_GetName.
void KoRenderTree_GetBranchNameByIndex(ScriptVM*, Args* args)
{
    const KoRenderTree* tree = RenderTreeArg(args);
    SetResultName(args, tree != nullptr ? BranchName(tree, Arg<uint32_t>(args, 1)) : nullptr);
}

// The three shader natives share one empty function, so scripts that call them still find a
// binding.
constexpr NativeBinding kRenderForestNatives[] = {
    {"KoRenderTree_GetName", KoRenderTree_GetName},
    {"KoRenderTree_GetNumBranches", KoRenderTree_GetNumBranches},
    {"KoRenderTree_GetBranchNameByIndex", KoRenderTree_GetBranchNameByIndex},
    {"KoRenderForest_GetGroupsHashArray", KoRenderForest_GetGroupsHashArray},
    {"KoRenderForest_GetKoRenderTreeFromHash", KoRenderForest_GetKoRenderTreeFromHash},
    {"KoRenderForest_LoadShaderCache", KoRenderForest_ShaderCache},
    {"KoRenderForest_UnLoadShaderCache", KoRenderForest_ShaderCache},
    {"KoRenderForest_SetShaderBuilding", KoRenderForest_ShaderCache},
    {"KoRenderForest_SetAddLightsOnCreation", KoRenderForest_SetAddLightsOnCreation},
};

} // namespace

} // namespace VM

void InstallRenderForestNatives() { InstallNativeFunctions(VM::kRenderForestNatives); }
