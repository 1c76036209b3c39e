/*
 * Lets scripts create animated objects from loaded forests and then play, time, show and hide them
 * through handles. One shared state keeps the factory with the objects, a list of which script
 * made which, and a list of which VM an object's loop callback enters. Handles are checked against
 * the live objects before use, so a stale one does nothing. Objects leave when their script ends
 * or their forest is released, and both routes go through DynObjDestroy so that the callback list
 * stays in step. The frame functions at the end pass the application's update, prepare and draw
 * calls to the factory.
 */
#include "scripthost/natives/race/VMDynamicObject.h"

#include <algorithm>
#include <vector>

#include "camera/KoCameraManager.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "objects/BKTDynamicObject.h"
#include "objects/BKTObjectFactory.h"
#include "resources/formats/ForestManager.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/core/ScriptVM.h"

namespace VM {

namespace {

// The objects scripts made, each with the script that made it: it goes
// when that script ends (or with the forest it stands on).
struct DynObjMade {
    // Used without a liveness test, so an object listed here must be deleted only by a pass that
    // also erases its entry.
    BKTDynamicObject* object;
    const ScriptVM* owner;
};

// The objects whose loop callback calls into a VM, so the callback is taken
// off when that VM's script ends.
struct DynObjCallback {
    // May be an object that is not in the made list, since procedural handles can take a callback
    // too; hence the liveness test when a script ends.
    BKTDynamicObject* object;
    const ScriptVM* vm;
};

// The factory holds the objects scripts made, so that the application
// updates, prepares and draws them with the scene. Everything here
// outlives every VM, even one destroyed at program exit.
struct DynObjLists {
    BKTObjectFactory objects;
    std::vector<DynObjMade> made;
    std::vector<DynObjCallback> callbacks;
};
DynObjLists& DynObjState()
{
    // A pointer, not a static object: no destructor runs at exit, which is what lets a late VM
    // still reach the lists.
    static auto* lists = new DynObjLists;
    return *lists;
}

void DynObjForgetCallback(const BKTDynamicObject* object)
{
    // Compares addresses without reading the object, and finding no entry is fine.
    std::erase_if(DynObjState().callbacks, [object](const DynObjCallback& c) { return c.object == object; });
}

void DynObjDestroy(BKTDynamicObject* object)
{
    // If the entry stayed, a new object allocated at the same address would pass the liveness test
    // and be taken for the old one.
    DynObjForgetCallback(object);
    // The object leaves the factory before it is deleted, so that the update and draw calls do not
    // meet a freed one.
    delete DynObjState().objects.RemoveObject(object);
}

// The end hook of a script, in three passes: take the callbacks off the objects still alive, drop
// this VM's entries together with dead ones, then destroy what the script made. The callbacks need
// their own pass because an object this script did not make outlives it and would otherwise call
// into a VM that has ended.
void DynObjScriptEnded(ScriptVM* vm)
{
    for (const DynObjCallback& c : DynObjState().callbacks)
        if (c.vm == vm && LiveObjects<BKTDynamicObject>::Contains(c.object))
            c.object->SetAnimationCallback(nullptr, nullptr, 0, 0);
    std::erase_if(DynObjState().callbacks, [vm](const DynObjCallback& c) {
        return c.vm == vm || !LiveObjects<BKTDynamicObject>::Contains(c.object);
    });
    std::erase_if(DynObjState().made, [vm](const DynObjMade& m) {
        if (m.owner != vm)
            return false;
        // This changes the callback list and the factory but not the made list being filtered, so
        // destroying from inside the predicate does not disturb the erase.
        DynObjDestroy(m.object);
        return true;
    });
}

// A live object of a handle of one of the types; null otherwise.
BKTDynamicObject* DynObjOf(const Args* args, std::initializer_list<const VrnScriptVM_TypeHandler*> types)
{
    auto* object = static_cast<BKTDynamicObject*>(ArgObject(args, 0, types));
    return LiveObjects<BKTDynamicObject>::Contains(object) ? object : nullptr;
}

// A plain dynamic object.
BKTDynamicObject* DynObjPlain(const Args* args) { return DynObjOf(args, {&gDynamicObjectPointerType}); }

// A plain or a procedural dynamic object.
BKTDynamicObject* DynObjEither(const Args* args)
{
    return DynObjOf(args, {&gDynamicObjectPointerType, &gProceduralDynamicObjectPointerType});
}

// With fewer than three arguments, no name, a forest that is not found or no object from the
// factory, it returns without setting a result, so the script gets no handle.
void DynObj_CreateObject(ScriptVM* vm, Args* args)
{
    const char* name = args->noArgs >= 3 ? Arg<const char*>(args, 0) : nullptr;
    if (name == nullptr)
        return;
    const ForestHeader* entry = g_forestManager.FindForest(Arg<uint32_t>(args, 1), 0u);
    // Made with the mixer, as every animated object is: the natives below
    // play, set and time its animations through it.
    BKTDynamicObject* object =
        entry != nullptr ? DynObjState().objects.CreateObject(entry->m_pForest.get(), Arg<uint32_t>(args, 2), name)
                         : nullptr;
    if (object == nullptr)
        return;
    // Noting the maker is what gets the object destroyed when this script ends or its forest goes.
    DynObjState().made.push_back({object, vm});
    // The optional start animation plays at speed 1 without a blend. Its repeat count is the
    // largest signed 32-bit number, so in practice it loops without end.
    if (HasArg(args, 3))
        object->PlayAnimation(Arg<uint32_t>(args, 3), 1.0f, 0.0f, 0x7fffffff, 0.0f);
    SetResultHandle(args, object, gDynamicObjectPointerType);
}

void DynObj_AnimExists(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = DynObjPlain(args);
    args->result = static_cast<int>(object != nullptr && object->AnimExists(Arg<uint32_t>(args, 1)));
}

// Speed, blend time and loop count follow the animation, each optional.
void DynObjPlay(Args* args, uint32_t loopCount)
{
    // The result is 0 whether or not an animation was started, so a script cannot read success
    // from it.
    args->result = 0u;
    if (BKTDynamicObject* object = DynObjPlain(args))
        object->PlayAnimation(Arg<uint32_t>(args, 1), OptionalArg(args, 2, 1.0f), OptionalArg(args, 3, 0.0f),
                              loopCount, 0.0f);
}

// The count goes through as repeats, 0 when absent, so the animation plays once. The looped form
// below subtracts one first: 3 plays asked for become 2 repeats.
void DynObj_SetAnim(ScriptVM*, Args* args) { DynObjPlay(args, OptionalArg(args, 4, 0u)); }

// The script counts the plays; the animator counts the repeats after the first.
void DynObj_SetAnimLooped(ScriptVM*, Args* args) { DynObjPlay(args, OptionalArg(args, 4, 0u) - 1u); }

void DynObj_GetAnimFrame(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = DynObjPlain(args);
    // A stale handle reads as frame 0, the same answer as an animation at its start.
    args->result = object != nullptr ? object->GetAnimFrame() : 0.0f;
}

void DynObj_SetAnimFrame(ScriptVM*, Args* args)
{
    args->result = 0;
    if (BKTDynamicObject* object = DynObjPlain(args)) {
        object->SetAnimFrame(Arg<float>(args, 1));
        // Brings the object up to date at once instead of at the factory's next update; called
        // before the frame was set, it would still work from the old one.
        object->Update(true);
    }
}

void DynObj_SetAnimSpeed(ScriptVM*, Args* args)
{
    BKTDynamicObject* object = DynObjPlain(args);
    if (object != nullptr)
        object->SetAnimSpeed(Arg<float>(args, 1));
    // Tells the script whether the handle named a live object, unlike the play and frame setters,
    // which answer 0 either way.
    args->result = static_cast<int>(object != nullptr);
}

void DynObj_IsAnimating(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = DynObjPlain(args);
    args->result = static_cast<int>(object != nullptr && object->IsAnimating());
}

void DynObj_HasJustLoopedAnim(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = DynObjPlain(args);
    args->result = static_cast<int>(object != nullptr && object->HasJustLooped());
}

// Showing or hiding the whole object hands every branch back to the
// renderer's own choice.
void DynObjShow(Args* args, bool show)
{
    args->result = 0;
    BKTDynamicObject* object = DynObjPlain(args);
    if (object == nullptr)
        return;
    show ? object->Enable() : object->Disable();
    // Starts at branch 0 and recurses, which undoes what the branch natives set: a branch hidden
    // by DynObj_HideBranch has to be hidden again after a show or hide of the object.
    if (object->m_pInstance != nullptr)
        object->m_pInstance->SetBranchVisibilityRecursive(0, KoRenderInstance::VOT_AUTO);
}

void DynObj_ShowObject(ScriptVM*, Args* args) { DynObjShow(args, true); }

void DynObj_HideObject(ScriptVM*, Args* args) { DynObjShow(args, false); }

// Unlike DynObj_ShowObject this leaves the branch overrides as they are and reports whether the
// object was found.
void DynObj_Enable(ScriptVM*, Args* args)
{
    BKTDynamicObject* object = DynObjPlain(args);
    if (object != nullptr)
        object->Enable();
    args->result = static_cast<int>(object != nullptr);
}

void DynObj_Disable(ScriptVM*, Args* args)
{
    // Takes procedural handles as well, while DynObj_Enable takes plain ones.
    BKTDynamicObject* object = DynObjEither(args);
    if (object != nullptr)
        object->Disable();
    args->result = static_cast<int>(object != nullptr);
}

// The show natives pass VOT_AUTO, so they lift an earlier hide and leave the choice to the
// renderer; they do not force the branch on.
void DynObjBranch(Args* args, KoRenderInstance::VisibilityOverideTypes visibility, bool recursive)
{
    args->result = 0u;
    if (BKTDynamicObject* object = DynObjEither(args))
        object->SetBranchVisibility(Arg<uint32_t>(args, 1), visibility, recursive);
}

void DynObj_HideBranch(ScriptVM*, Args* args) { DynObjBranch(args, KoRenderInstance::VOT_ALWAYS_OFF, false); }

void DynObj_HideBranchRecursive(ScriptVM*, Args* args) { DynObjBranch(args, KoRenderInstance::VOT_ALWAYS_OFF, true); }

void DynObj_ShowBranch(ScriptVM*, Args* args) { DynObjBranch(args, KoRenderInstance::VOT_AUTO, false); }

void DynObj_ShowBranchRecursive(ScriptVM*, Args* args) { DynObjBranch(args, KoRenderInstance::VOT_AUTO, true); }

// Racer models seen at the scripts' distances: their detailed levels reach
// further than the race needs.
void DynObj_OverrideRacerLodThresholds(ScriptVM*, Args* args)
{
    args->result = 0u;
    const BKTDynamicObject* object = DynObjEither(args);
    // Null for a stale handle or an object without an instance; the loop condition tests it, so
    // both cases fall straight through.
    const KoRenderTree* tree = object != nullptr && object->m_pInstance != nullptr ? object->m_pInstance->m_pTree : nullptr;
    for (uint32_t i = 0; tree != nullptr && i < tree->m_uNumBranches; ++i) {
        KoBranch* branch = tree->GetBranch(i);
        if (branch == nullptr || !branch->IsLod())
            continue;
        auto* lod = static_cast<KoLodBranch*>(branch);
        KoLodThreshold* levels = lod->m_pThresholds.get();
        // Branches with other threshold counts keep their distances. With two thresholds the first
        // becomes 24; with three the first two become 24 and 48. The last one is left alone in
        // both cases.
        if (levels == nullptr || (lod->m_uNumThresholds != 2 && lod->m_uNumThresholds != 3))
            continue;
        // Written into the tree, not the instance, so other instances of the same tree get these
        // distances too.
        levels[0].m_fThresholdDistance = 24.0f;
        if (lod->m_uNumThresholds == 3)
            levels[1].m_fThresholdDistance = 48.0f;
    }
}

void DynObj_SetLightGroup(ScriptVM*, Args* args)
{
    // Changes the light manager's current group, not a property of one object, and sets no result.
    KoLightManager::SetCurrentLightGroup(KoLightManager::GetLightGroup(Arg<uint32_t>(args, 0)));
}

// Only a call with exactly the camera and the branch tests the branch.
void DynObj_SetCamera(ScriptVM*, Args* args)
{
    const uint32_t branch = args->noArgs == 2 ? Arg<uint32_t>(args, 1) : 0u;
    args->result = static_cast<int>(KoCameraManager::SetCameraByHash(Arg<uint32_t>(args, 0), branch, 0));
}

// The object's animation looped: the script function named by `function`,
// without arguments, in the VM that asked for it.
void TrackSelectLoopCallback(void* user, uint32_t function, uint32_t)
{
    // The VM given when the callback was set. DynObjScriptEnded takes the callback off as the
    // script ends, which keeps this pointer from being used afterwards.
    auto* vm = static_cast<ScriptVM*>(user);
    // A script without a function of that name gives a negative offset, and the loop then passes
    // without a call.
    const int32_t offset = vm != nullptr ? vm->GetFunctionOffset(function) : -1;
    if (offset < 0)
        return;
    VrnScriptVM::VMValue ignored;
    vm->CallFunction(ignored, SCVT_UNKNOWN, offset, vm->pObject);
}

void DynObj_SetLoopCallback(ScriptVM* vm, Args* args)
{
    args->result = 0u;
    BKTDynamicObject* object = DynObjEither(args);
    if (object == nullptr)
        return;
    // Keeps one entry per object. When a second script takes over the callback, the first one's
    // entry must go, or the end of the first script would take the second's callback off.
    DynObjForgetCallback(object);
    DynObjState().callbacks.push_back({object, vm});
    object->SetAnimationCallback(TrackSelectLoopCallback, vm, Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2));
}

void DynObj_RemoveCallback(ScriptVM*, Args* args)
{
    args->result = 0u;
    if (BKTDynamicObject* object = DynObjEither(args)) {
        DynObjForgetCallback(object);
        object->SetAnimationCallback(nullptr, nullptr, 0, 0);
    }
}

constexpr NativeBinding kDynamicObjectNatives[] = {
    {"DynObj_CreateObject", DynObj_CreateObject},
    {"DynObj_AnimExists", DynObj_AnimExists},
    {"DynObj_SetAnim", DynObj_SetAnim},
    {"DynObj_SetAnimLooped", DynObj_SetAnimLooped},
    {"DynObj_GetAnimFrame", DynObj_GetAnimFrame},
    {"DynObj_SetAnimFrame", DynObj_SetAnimFrame},
    {"DynObj_SetAnimSpeed", DynObj_SetAnimSpeed},
    {"DynObj_IsAnimating", DynObj_IsAnimating},
    {"DynObj_HasJustLoopedAnim", DynObj_HasJustLoopedAnim},
    {"DynObj_ShowObject", DynObj_ShowObject},
    {"DynObj_HideObject", DynObj_HideObject},
    {"DynObj_Enable", DynObj_Enable},
    {"DynObj_Disable", DynObj_Disable},
    {"DynObj_HideBranch", DynObj_HideBranch},
    {"DynObj_HideBranchRecursive", DynObj_HideBranchRecursive},
    {"DynObj_OverrideRacerLodThresholds", DynObj_OverrideRacerLodThresholds},
    {"DynObj_ShowBranch", DynObj_ShowBranch},
    {"DynObj_ShowBranchRecursive", DynObj_ShowBranchRecursive},
    {"DynObj_SetLightGroup", DynObj_SetLightGroup},
    {"DynObj_SetCamera", DynObj_SetCamera},
    {"DynObj_SetLoopCallback", DynObj_SetLoopCallback},
    {"DynObj_RemoveCallback", DynObj_RemoveCallback},
};

} // namespace

} // namespace VM

void InstallDynamicObjectNatives()
{
    InstallNativeFunctions(VM::kDynamicObjectNatives);
    // Without the hook, callbacks would go on pointing at VMs whose script has ended and the
    // scripts' objects would stay in the scene.
    ScriptVM::SetEndHook(VM::DynObjScriptEnded);
}

const BKTObjectFactory& DynObj_ScriptObjects() { return VM::DynObjState().objects; }

void DynObj_UpdateObjects() { VM::DynObjState().objects.Update(); }

void DynObj_PrepareObjectsForRendering(const KoFloatInVec& interpolation)
{
    VM::DynObjState().objects.PrepareForRendering(interpolation);
}

void DynObj_RenderObjects() { VM::DynObjState().objects.Render(); }

// Has to be called while the forest still holds its trees, because the objects to destroy are
// found by asking it for their tree.
void DynObj_ForestReleased(const KoRenderForest* forest)
{
    if (forest == nullptr)
        return;
    std::erase_if(VM::DynObjState().made, [forest](const VM::DynObjMade& m) {
        if (!forest->HoldsTree(m.object->m_pInstance->m_pTree))
            return false;
        VM::DynObjDestroy(m.object);
        return true;
    });
}
