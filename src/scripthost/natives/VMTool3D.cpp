/*
 * Lets scripts fill a fixed array of object factories with 3D models, animate and place them, and
 * show a factory's contents inside a rectangle of a 2D screen. Scripts may hold on to handles for
 * a long time, so dynamic objects and render instances are looked up among the live ones before
 * use. Beside the factories, one static state records loose objects, given transforms and
 * attachments. Code here that destroys an instance first runs ForgetInstance, so that no record
 * and no window's camera still points at it. A registered callback sits in the scene manager's
 * tree, and its RenderObject draws one factory through its camera.
 */
#include "scripthost/natives/VMTool3D.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/camera/KoCameraHooks.h"
#include "engine/camera/KoCameraInstance.h"
#include "engine/camera/KoHWCamera.h"
#include "engine/effects/EnvMap.h"
#include "engine/forest/KoRenderForest.h"
#include "engine/light/KoLightManager.h"
#include "engine/material/KoRenderTarget.h"
#include "engine/state/KoGlobalRenderState.h"
#include "engine/tree/KoRenderInstance.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "foundation/maths/KoMatrix33.h"
#include "foundation/maths/KoQuaternion.h"
#include "foundation/maths/KoTrigLookup.h"
#include "foundation/memory/debug/LiveObjects.h"
#include "objects/BKTDynamicObject.h"
#include "resources/formats/ForestManager.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "ui/scenes/SceneManager.h"

// The two arrays share their index: registering a window on factory n fills callback n, so a
// factory has at most one window at a time.
BKTObjectFactory g_Tool3DObjectFactory[kNumTool3DFactories];
Tool3DToolCallback g_Tool3DCallbacks[kNumTool3DFactories];
bool bDoFrontEndRender = false;

namespace VM {

namespace {

// Passed as a loop count. Even an animation that looped once a second would need about 68 years to
// use it up.
constexpr uint32_t kLoopForever = 0x7FFFFFFF;
constexpr uint32_t kAutoAnimation = Hash("Auto");

// Either hook may be null; RenderObject tests each one and calls them just before and just after
// drawing the factory.
Tool3DRenderHooks g_tool3DRenderHooks;

// A child instance following a branch of its parent's, and what it
// followed before.
struct Tool3DAttachment {
    // No pointer in this record is owned. The record has to go before the child or the parent
    // does.
    KoRenderInstance* child;
    KoRenderInstance* parent;
    // The value from before the first attach. Attaching again changes only the parent, so a detach
    // goes straight back to this one.
    KoMatrix44* previousTransform;
    bool previousOverride;
};

// What the natives keep beside the factories: objects made without a
// factory or taken out of one (the natives own them until they are added
// again or the front end is cleaned up), the world transforms they gave
// instances, and which instances follow which.
struct Tool3DState {
    // Erasing an entry deletes the object, so handing one to a factory has to release the pointer
    // first.
    std::vector<std::unique_ptr<BKTDynamicObject>> looseObjects;
    // Raw pointers, though the natives own them: whoever drops an entry for good also has to
    // delete the instance.
    std::vector<KoRenderInstance*> looseInstances;
    // Each matrix has its own allocation because the instance points straight at it; the address
    // stays the same when the vector grows and moves its entries.
    std::vector<std::pair<KoRenderInstance*, std::unique_ptr<KoMatrix44>>> transforms;
    // Holds at most one entry per child, since Tool3D_Attach reuses the one it finds.
    std::vector<Tool3DAttachment> attachments;
};

// Made on first use and not destroyed at program exit; CleanUpVMTool3D empties it between runs
// instead.
Tool3DState& Tool3D()
{
    static auto* state = new Tool3DState;
    return *state;
}

// --- what the natives hold ------------------------------------------------------

bool HoldsInstance(const KoRenderInstance* instance)
{
    // Compares addresses only, so a stale pointer can be asked about without being read. The model
    // inside a dynamic object is not looked at and counts as not held.
    for (const BKTObjectFactory& factory : g_Tool3DObjectFactory)
        for (const KoRenderInstance* i = factory.m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
            if (i == instance)
                return true;
    const auto& loose = Tool3D().looseInstances;
    return std::find(loose.begin(), loose.end(), instance) != loose.end();
}

// An object has a single m_pNext link and can therefore stand in only one list. Tool3D_AddObject
// asks this first, because a second insertion would overwrite that link and break the first list.
bool InAnyFactory(const BKTDynamicObject* object)
{
    for (const BKTObjectFactory& factory : g_Tool3DObjectFactory)
        for (const BKTDynamicObject* o = factory.m_pObjectList; o != nullptr; o = o->m_pNext)
            if (o == object)
                return true;
    return false;
}

// Unlike HoldsInstance, this leaves out the loose instances, which is what lets Tool3D_AddObject
// accept one of them.
bool InAnyFactory(const KoRenderInstance* instance)
{
    for (const BKTObjectFactory& factory : g_Tool3DObjectFactory)
        for (const KoRenderInstance* i = factory.m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
            if (i == instance)
                return true;
    return false;
}

// Children following `parent` go back to what they followed before.
void DetachChildrenOf(const KoRenderInstance* parent)
{
    std::erase_if(Tool3D().attachments, [parent](const Tool3DAttachment& a) {
        if (a.parent != parent)
            return false;
        // Until this is put back, the pointer leads into the parent's matrix array.
        a.child->m_pWorldTransform = a.previousTransform;
        a.child->m_bOverrideMatrix = a.previousOverride ? 1 : 0;
        return true;
    });
}

// The callback leaves the scene manager's tree (when it is there) and is
// no longer active.
void Deactivate(Tool3DToolCallback& callback)
{
    callback.bActive = false;
    // The tree's entry has to be this very callback. Every slot starts with the same default id,
    // so if slot 0 is registered under it, deactivating the untouched slot 1 finds slot 0 there
    // and must leave it in place.
    if (g_scene_manager.m_callbackTree.Find(callback.m_callbackID) == &callback)
        g_scene_manager.m_callbackTree.Remove(&callback);
}

// An instance about to go: nothing follows it, nothing is kept for it, and
// a window drawn through its camera draws nothing more.
void ForgetInstance(const KoRenderInstance* instance)
{
    // Callers pass a dynamic object's m_pInstance without testing it, so null is accepted.
    if (instance == nullptr)
        return;
    // Does not look at bActive, so the camera pointer is cleared in an unregistered slot too.
    for (Tool3DToolCallback& callback : g_Tool3DCallbacks)
        if (callback.pCamera == instance) {
            Deactivate(callback);
            callback.pCamera = nullptr;
        }
    DetachChildrenOf(instance);
    Tool3DState& state = Tool3D();
    // Here the instance is the child. Its record is dropped without restoring anything, since the
    // instance itself is going.
    std::erase_if(state.attachments, [instance](const Tool3DAttachment& a) { return a.child == instance; });
    // Frees the matrix the instance may still point at, so the instance must not be updated or
    // drawn after this.
    std::erase_if(state.transforms, [instance](const auto& t) { return t.first == instance; });
    // Drops only the pointer; deleting the instance stays with the caller.
    std::erase(state.looseInstances, instance);
}

void ForgetFactory(const BKTObjectFactory& factory)
{
    for (const BKTDynamicObject* o = factory.m_pObjectList; o != nullptr; o = o->m_pNext)
        ForgetInstance(o->m_pInstance);
    for (const KoRenderInstance* i = factory.m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
        ForgetInstance(i);
}

void ClearFactory(BKTObjectFactory& factory)
{
    // Has to come before Clear, because it finds the instances to forget by walking the factory's
    // own lists.
    ForgetFactory(factory);
    factory.Clear();
}

// Goes by the instance's tree, so both the instance and the forest must still be readable. A null
// instance belongs to no forest.
bool OfForest(const KoRenderInstance* instance, const KoRenderForest& forest)
{
    return instance != nullptr && forest.HoldsTree(instance->m_pTree);
}

// Destroys every object of the list whose model stands on the forest.
template <typename T, typename Model>
void DestroyOfForest(T*& list, const KoRenderForest& forest, Model model)
{
    // The link is the pointer that leads to the current entry, so the head needs no case of its
    // own. With A, B, C and only B on the forest, the link moves to A's m_pNext, B is cut out by
    // writing C there, and the link stays put so that C is tested next.
    for (T** link = &list; *link != nullptr;) {
        T* entry = *link;
        if (!OfForest(model(entry), forest)) {
            link = &entry->m_pNext;
            continue;
        }
        *link = entry->m_pNext;
        // Has to run before the delete, since the model is reached through the entry.
        ForgetInstance(model(entry));
        delete entry;
    }
}

// --- arguments --------------------------------------------------------------

BKTObjectFactory* ArgFactory(const Args* args, int i)
{
    // Read as signed, so a negative number fails the first test. Any number outside the array
    // gives null, which the natives check for.
    const int32_t n = Arg<int32_t>(args, i);
    return n >= 0 && n < kNumTool3DFactories ? &g_Tool3DObjectFactory[n] : nullptr;
}

// A script can keep its handle after the object is destroyed, so the pointer counts only while
// LiveObjects lists it; otherwise the native sees null.
BKTDynamicObject* ArgDynObj(const Args* args, int i)
{
    auto* object = ArgHandle<BKTDynamicObject>(args, i, gProceduralDynamicObjectPointerType);
    return LiveObjects<BKTDynamicObject>::Contains(object) ? object : nullptr;
}

// Accepts an instance only while it stands in a factory's static list or among the loose ones. The
// model of a dynamic object is reached through that object's handle instead.
KoRenderInstance* ArgInstance(const Args* args, int i)
{
    auto* instance = ArgHandle<KoRenderInstance>(args, i, gRenderInstancePointerType);
    return instance != nullptr && HoldsInstance(instance) ? instance : nullptr;
}

// An object argument: a dynamic object or a render instance, told apart by
// the type tag.
struct Tool3DObject {
    // At most one of the two is set; a stale handle leaves both null.
    BKTDynamicObject* dynamic = nullptr;
    KoRenderInstance* instance = nullptr;

    // May be null, either because neither field is set or because the dynamic object has no model.
    KoRenderInstance* Model() const { return dynamic != nullptr ? dynamic->m_pInstance : instance; }
};

// Any tag other than the render instance's is tried as a dynamic object.
Tool3DObject ArgTool3DObject(const Args* args, int i)
{
    if (ArgType(args, i) == gRenderInstancePointerType.type)
        return {nullptr, ArgInstance(args, i)};
    return {ArgDynObj(args, i), nullptr};
}

const KoRenderForest* ArgForest(const Args* args, int i)
{
    return ArgHandle<KoRenderForest>(args, i, gKoRenderForestPointerType);
}

// A handle of the type whose payload is null, as a failed creation gives.
void SetResultNullHandle(Args* args, const VrnScriptVM_TypeHandler& type)
{
    args->result.Adopt(VrnScriptVM::VMStackElement{}, type.type);
}

KoMatrix44 Tool3DIdentity()
{
    KoMatrix44 identity;
    identity.SetToIdentity();
    return identity;
}

// The name of branch 0, used to name objects made from a tree. It still belongs to the tree; null
// when there is no tree or it has no branches.
const char* RootName(const KoRenderTree* tree)
{
    const KoBranch* root = tree != nullptr && tree->m_uNumBranches > 0 ? tree->GetBranch(0) : nullptr;
    return root != nullptr ? root->m_pName.get() : nullptr;
}

// --- forests and objects ----------------------------------------------------

void Tool3D_GetForest(ScriptVM*, Args* args)
{
    // The forest's hash is argument 1; argument 0 is not read. An entry can exist without its
    // forest, so both are tested, and the result is left untouched when either is missing.
    const ForestHeader* entry = g_forestManager.FindForest(Arg<uint32_t>(args, 1), 0u);
    if (entry != nullptr && entry->m_pForest.get() != nullptr)
        SetResultHandle(args, entry->m_pForest.get(), gKoRenderForestPointerType);
}

// A dynamic object holding an instance of that name comes before a static
// instance of it.
void Tool3D_GetObject(ScriptVM*, Args* args)
{
    // Set first, so a bad factory number or an unknown name gives the integer 0 and not a handle.
    args->result = 0;
    const BKTObjectFactory* factory = ArgFactory(args, 0);
    if (factory == nullptr)
        return;
    const uint32_t name = Arg<uint32_t>(args, 1);
    for (BKTDynamicObject* o = factory->m_pObjectList; o != nullptr; o = o->m_pNext)
        if (o->FindInstance(name) != nullptr) {
            SetResultHandle(args, o, gProceduralDynamicObjectPointerType);
            return;
        }
    for (KoRenderInstance* i = factory->m_pStaticInstanceList; i != nullptr; i = i->m_pNext)
        if (i->m_uNameHash == name) {
            SetResultHandle(args, i, gRenderInstancePointerType);
            return;
        }
}

// An object without the animation is left as it is.
void PlayAuto(BKTDynamicObject* object)
{
    if (object->AnimExists(kAutoAnimation))
        object->PlayAnimation(kAutoAnimation, 1.0f, 0.0f, kLoopForever, 0.0f);
}

void Tool3D_StartAutoAnimations(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    if (factory == nullptr)
        return;
    // Any second argument but null means one object only. A stale handle then starts nothing, and
    // does not fall through to starting the whole factory.
    if (ArgType(args, 1) != SCVT_NULL) {
        if (BKTDynamicObject* object = ArgDynObj(args, 1))
            PlayAuto(object);
        return;
    }
    for (BKTDynamicObject* o = factory->m_pObjectList; o != nullptr; o = o->m_pNext)
        PlayAuto(o);
}

void Tool3D_CreateGroup(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const KoRenderForest* forest = ArgForest(args, 1);
    const KoTreeGroup* group = forest != nullptr ? forest->GetGroup(Arg<uint32_t>(args, 2)) : nullptr;
    if (factory == nullptr || group == nullptr)
        return;
    // A hash the forest has no tree for is skipped and the rest are still made. Trees without
    // animations become dynamic objects here as well, unlike in CreateObjectOfTree.
    for (uint32_t t = 0; t < group->m_uNumTreeHashes; ++t) {
        const uint32_t treeHash = group->m_pTreeHashes.get()[t];
        if (const KoRenderTree* tree = forest->GetTree(treeHash))
            factory->CreateObject(forest, treeHash, RootName(tree));
    }
}

void Tool3D_AutoCreate(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const KoRenderForest* forest = ArgForest(args, 1);
    if (factory == nullptr || forest == nullptr)
        return;
    std::vector<uint32_t> excluded;
    // The exclusion list counts only with exactly three arguments, the third being an array.
    // Otherwise the list stays empty and its count is 0.
    if (args->noArgs == 3 && ArgType(args, 2) == SCVT_SARRAY) {
        const VrnScriptVM::VMValue array = ArgValue(args, 2);
        for (int e = 0; e < VrnScriptVMArrayTypeHandler::GetSize(array); ++e)
            if (const VrnScriptVM::VMValue* element = VrnScriptVMArrayTypeHandler::Get(array, e))
                excluded.push_back(element->m_data.valu);
    }
    factory->AutoCreateObjects(forest, false, excluded.data(), static_cast<uint32_t>(excluded.size()));
}

// A tree with animations becomes a dynamic object, one without a static
// instance; either goes into the factory unless told otherwise, else the
// natives keep it.
void CreateObjectOfTree(Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const KoRenderForest* forest = ArgForest(args, 1);
    const uint32_t treeHash = Arg<uint32_t>(args, 2);
    const KoRenderTree* tree = forest != nullptr ? forest->GetTree(treeHash) : nullptr;
    if (factory == nullptr || tree == nullptr)
        return;
    // Argument 4 is optional and counts as 1, so a script has to pass 0 to keep the object out of
    // the factory. Argument 3 is not read.
    const bool insert = OptionalArg<int32_t>(args, 4, 1) != 0;
    if (tree->m_uNumAnimations > 0) {
        BKTDynamicObject* object = BKTObjectFactory::CreateObjectNoInsert(forest, treeHash, RootName(tree));
        if (object == nullptr)
            return;
        // From here the object has exactly one owner, the factory or looseObjects. Either way
        // LiveObjects decides whether the script's handle still works.
        if (insert)
            factory->AddDynamicObject(object);
        else
            Tool3D().looseObjects.emplace_back(object);
        SetResultHandle(args, object, gProceduralDynamicObjectPointerType);
        return;
    }
    KoRenderInstance* instance =
        BKTObjectFactory::CreateStaticObjectNoInsert(forest, treeHash, 0, Tool3DIdentity(), false);
    if (instance == nullptr)
        return;
    // The handle returned below works in both cases, because HoldsInstance searches the factories
    // and the loose list alike.
    if (insert)
        factory->AddStaticObject(instance);
    else
        Tool3D().looseInstances.push_back(instance);
    SetResultHandle(args, instance, gRenderInstancePointerType);
}

void Tool3D_CreateObject(ScriptVM*, Args* args) { CreateObjectOfTree(args); }

void Tool3D_CreateMutableRenderTree(ScriptVM*, Args* args)
{
    const KoRenderForest* forest = ArgForest(args, 1);
    // Reads arguments 1 and 2 only. A missing forest or tree leaves the result untouched.
    if (KoRenderTree* tree = forest != nullptr ? forest->GetMutableTree(Arg<uint32_t>(args, 2)) : nullptr)
        SetResultHandle(args, tree, gKoRenderTreePointerType);
}

// An object already in a factory stays where it is.
void Tool3D_AddObject(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const Tool3DObject object = ArgTool3DObject(args, 1);
    if (factory == nullptr)
        return;
    if (object.dynamic != nullptr && !InAnyFactory(object.dynamic)) {
        auto& loose = Tool3D().looseObjects;
        auto owned = std::find_if(loose.begin(), loose.end(), [&](const auto& o) { return o.get() == object.dynamic; });
        if (owned != loose.end()) {
            // Ownership passes to the factory. The release empties the unique_ptr, since erasing a
            // full one would delete the very object about to be added.
            owned->release();
            loose.erase(owned);
        }
        factory->AddDynamicObject(object.dynamic);
    } else if (object.instance != nullptr && !InAnyFactory(object.instance)) {
        // Taken off the loose list so that cleanup does not delete an instance the factory now
        // holds.
        std::erase(Tool3D().looseInstances, object.instance);
        factory->AddStaticObject(object.instance);
    }
}

void Tool3D_CreateDynamicObject(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const KoRenderForest* forest = ArgForest(args, 1);
    const char* name = Arg<const char*>(args, 3);
    BKTDynamicObject* object = factory != nullptr && forest != nullptr && name != nullptr
                                   ? factory->CreateObject(forest, Arg<uint32_t>(args, 2), name)
                                   : nullptr;
    // Success or not, the result carries the dynamic object type; after a failure its payload is
    // null. CreateObjectOfTree leaves the result untouched instead.
    if (object != nullptr)
        SetResultHandle(args, object, gProceduralDynamicObjectPointerType);
    else
        SetResultNullHandle(args, gProceduralDynamicObjectPointerType);
}

void Tool3D_CreateStaticObject(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const KoRenderForest* forest = ArgForest(args, 1);
    // Makes a static instance whether or not the tree has animations, where CreateObjectOfTree
    // would choose by them.
    KoRenderInstance* instance =
        factory != nullptr && forest != nullptr
            ? factory->CreateStaticObject(forest, Arg<uint32_t>(args, 2), Arg<uint32_t>(args, 3),
                                          Tool3DIdentity(), false)
            : nullptr;
    if (instance != nullptr)
        SetResultHandle(args, instance, gRenderInstancePointerType);
    else
        SetResultNullHandle(args, gRenderInstancePointerType);
}

void Tool3D_DeleteObject(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const Tool3DObject object = ArgTool3DObject(args, 1);
    if (factory == nullptr)
        return;
    if (object.dynamic != nullptr) {
        // Done before the object is handed over for destruction, while its model can still be
        // read.
        ForgetInstance(object.dynamic->m_pInstance);
        factory->DelayedDestroyObject(object.dynamic);
    } else if (object.instance != nullptr && factory->RemoveInstance(object.instance) != nullptr) {
        // Reached only when RemoveInstance gave the instance back, so the factory's list no longer
        // leads to it and it can be deleted.
        ForgetInstance(object.instance);
        delete object.instance;
    }
}

// The natives keep what they take out until it is added again.
void Tool3D_RemoveObject(ScriptVM*, Args* args)
{
    BKTObjectFactory* factory = ArgFactory(args, 0);
    const Tool3DObject object = ArgTool3DObject(args, 1);
    if (factory == nullptr)
        return;
    if (object.dynamic != nullptr && factory->RemoveObject(object.dynamic) != nullptr) {
        // Only the followers are let go. The object lives on, so its own transform and attachment
        // records stay and still hold when it is added again.
        DetachChildrenOf(object.dynamic->m_pInstance);
        // The old link would still lead into the list the object has just left.
        object.dynamic->m_pNext = nullptr;
        Tool3D().looseObjects.emplace_back(object.dynamic);
    } else if (object.instance != nullptr && factory->RemoveInstance(object.instance) != nullptr) {
        DetachChildrenOf(object.instance);
        object.instance->m_pNext = nullptr;
        // Being on this list keeps the script's handle valid, since ArgInstance searches it too.
        Tool3D().looseInstances.push_back(object.instance);
    }
}

void Tool3D_Clear(ScriptVM*, Args* args)
{
    if (BKTObjectFactory* factory = ArgFactory(args, 0))
        ClearFactory(*factory);
}

void Tool3D_ClearAll(ScriptVM*, Args*)
{
    // Loose objects are not touched; they stay until they are added again, their forest is
    // released or CleanUpVMTool3D runs.
    for (BKTObjectFactory& factory : g_Tool3DObjectFactory)
        ClearFactory(factory);
}

// --- animation --------------------------------------------------------------

void Tool3D_IsAnimating(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = ArgDynObj(args, 0);
    args->result = static_cast<int>(object != nullptr && object->IsAnimating());
}

void Tool3D_PlayAnim(ScriptVM*, Args* args)
{
    // Argument 4 is the loop count and counts as 0 when left out. Tool3D_PlayAnimLooped passes
    // kLoopForever in its place.
    if (BKTDynamicObject* object = ArgDynObj(args, 0))
        object->PlayAnimation(Arg<uint32_t>(args, 1), OptionalArg(args, 2, 1.0f), OptionalArg(args, 3, 0.0f),
                              OptionalArg(args, 4, 0u), 0.0f);
}

void Tool3D_PlayAnimLooped(ScriptVM*, Args* args)
{
    if (BKTDynamicObject* object = ArgDynObj(args, 0))
        object->PlayAnimation(Arg<uint32_t>(args, 1), OptionalArg(args, 2, 1.0f), OptionalArg(args, 3, 0.0f),
                              kLoopForever, 0.0f);
}

// The getter is a template argument, so one body serves both the current frame and the frame
// count. An idle object and a stale handle both give 0.0, which a script cannot tell from frame 0.
template <float (BKTDynamicObject::*read)() const>
void WhileAnimating(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = ArgDynObj(args, 0);
    args->result = object != nullptr && object->IsAnimating() ? (object->*read)() : 0.0f;
}

// Unlike the frame getters, this asks a live object even when nothing is playing.
void Tool3D_GetAnimSpeed(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = ArgDynObj(args, 0);
    args->result = object != nullptr ? object->GetAnimSpeed(0) : 0.0f;
}

// The fraction of the way from the first frame to the last.
void Tool3D_SetAnimFrame(ScriptVM*, Args* args)
{
    // With a last frame of 60, an argument of 0.5 asks for frame 30. The product is not clamped
    // here: 1.5 would ask for frame 90.
    if (BKTDynamicObject* object = ArgDynObj(args, 0))
        object->SetAnimFrame(object->GetLastFrame(0) * Arg<float>(args, 1));
}

void Tool3D_SetAnimSpeed(ScriptVM*, Args* args)
{
    if (BKTDynamicObject* object = ArgDynObj(args, 0))
        object->SetAnimSpeed(Arg<float>(args, 1));
}

void Tool3D_StopAnim(ScriptVM*, Args* args)
{
    if (BKTDynamicObject* object = ArgDynObj(args, 0))
        object->CeaseAllAnimations();
}

void Tool3D_SetLooped(ScriptVM*, Args* args)
{
    if (BKTDynamicObject* object = ArgDynObj(args, 0))
        object->SetAnimLoopCount(Arg<int32_t>(args, 1) != 0 ? kLoopForever : 0u);
}

// Turns a yes-or-no getter into a native; a stale handle reads as 0.
template <bool (BKTDynamicObject::*read)() const>
void DynObjFlag(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = ArgDynObj(args, 0);
    args->result = static_cast<int>(object != nullptr && (object->*read)());
}

// --- placement --------------------------------------------------------------

void Tool3D_OverrideWorldTransform(ScriptVM*, Args* args)
{
    KoRenderInstance* instance = ArgInstance(args, 1);
    // An instance that already overrides its matrix is left alone, so calling this twice does not
    // make a second matrix.
    if (instance == nullptr || instance->m_bOverrideMatrix)
        return;
    // Static instances need this call before Tool3D_SetPosition or Tool3D_SetOrientation can move
    // them, because those write to the matrix made here. Dynamic objects do not need it.
    auto transform = std::make_unique<KoMatrix44>(Tool3DIdentity());
    instance->m_pWorldTransform = transform.get();
    instance->m_bOverrideMatrix = 1;
    Tool3D().transforms.emplace_back(instance, std::move(transform));
}

// The instance's own transform, when the natives gave it one.
KoMatrix44* OwnTransform(const KoRenderInstance* instance)
{
    // Both tests matter. An attached instance may still own a matrix here while it points into its
    // parent's array; null comes back then, and the placement natives leave it where its parent
    // puts it.
    for (auto& [owner, transform] : Tool3D().transforms)
        if (owner == instance && instance->m_pWorldTransform == transform.get())
            return transform.get();
    return nullptr;
}

// Setting the position also sets the identity rotation.
void Tool3D_SetPosition(ScriptVM*, Args* args)
{
    const Tool3DObject object = ArgTool3DObject(args, 1);
    const KoVector3 position(Arg<float>(args, 2), Arg<float>(args, 3), Arg<float>(args, 4));
    if (object.dynamic != nullptr) {
        KoQuaternion identity;
        // A zero vector part with a scalar part of 1 is the quaternion of no rotation.
        identity.Ctor(KoVector3(0.0f, 0.0f, 0.0f), 1.0f);
        object.dynamic->UpdatePosition(position, identity, false);
    } else if (KoMatrix44* transform = object.instance != nullptr ? OwnTransform(object.instance) : nullptr) {
        *transform = Tool3DIdentity();
        // Row W holds the translation: a position of (2, 0, 5) gives the row 2, 0, 5, 1.
        // Tool3D_RenderEnvCube reads a model's place from the same row.
        transform->SetRowW(KoVector4(position, 1.0f));
        object.instance->m_bOverrideMatrix = 1;
        object.instance->UpdateWorldTransforms();
    }
}

// The rows are what the axes turn into. With a cosine of 0 and a sine of 1, X becomes (0, 0, -1),
// Z becomes (1, 0, 0) and Y stays.
KoMatrix33 RotationAboutY(float t)
{
    const float c = KoCosLookup(t), s = KoSinLookup(t);
    return KoMatrix33(KoVector3(c, 0.0f, -s), KoVector3(0.0f, 1.0f, 0.0f), KoVector3(s, 0.0f, c));
}

// Angles about X, then Y, then Y again.
void Tool3D_SetOrientation(ScriptVM*, Args* args)
{
    const Tool3DObject object = ArgTool3DObject(args, 1);
    const KoMatrix33 rotation = ::Tool3DOrientation(Arg<float>(args, 2), Arg<float>(args, 3), Arg<float>(args, 4));
    if (object.dynamic != nullptr) {
        KoQuaternion q;
        q.SetTo(rotation);
        // Passes the object's present position back in, so only the rotation changes.
        object.dynamic->UpdatePosition(object.dynamic->m_vPosition, q, true);
    } else if (KoMatrix44* transform = object.instance != nullptr ? OwnTransform(object.instance) : nullptr) {
        // Rows X, Y and Z are replaced and row W keeps the position. Tool3D_SetPosition resets the
        // rotation, so a script that wants both has to set the position first.
        transform->SetRowX(KoVector4(rotation.GetRowX(), 0.0f));
        transform->SetRowY(KoVector4(rotation.GetRowY(), 0.0f));
        transform->SetRowZ(KoVector4(rotation.GetRowZ(), 0.0f));
        object.instance->m_bOverrideMatrix = 1;
        object.instance->UpdateWorldTransforms();
    }
}

// The child follows the parent's branch until either goes or the parent
// leaves its factory.
void Tool3D_Attach(ScriptVM*, Args* args)
{
    KoRenderInstance* child = ArgTool3DObject(args, 0).Model();
    KoRenderInstance* parent = ArgTool3DObject(args, 1).Model();
    // An instance cannot follow itself, and a parent without world matrices has nothing to point
    // at.
    if (child == nullptr || parent == nullptr || child == parent || parent->m_pWorldMatrices == nullptr)
        return;
    const uint32_t branch = parent->GetBranchIndex(Arg<uint32_t>(args, 2));
    // A branch index at or past the count is refused, which keeps the address taken below inside
    // the parent's array.
    if (branch >= parent->m_pTree->m_uNumBranches)
        return;
    Tool3DState& state = Tool3D();
    // A child attached to A and then to B keeps its first record with only the parent changed.
    // When B goes, the child returns to what it followed before A, not to A.
    auto earlier = std::find_if(state.attachments.begin(), state.attachments.end(),
                                [child](const Tool3DAttachment& a) { return a.child == child; });
    if (earlier == state.attachments.end())
        state.attachments.push_back({child, parent, child->m_pWorldTransform, child->m_bOverrideMatrix != 0});
    else
        earlier->parent = parent;
    child->m_bOverrideMatrix = 0;
    // Points at the parent's matrix without copying it, so later moves of the branch are seen
    // without another call. It also means the parent's matrices must outlive the attachment, which
    // is why DetachChildrenOf runs before a parent goes.
    child->m_pWorldTransform = &parent->m_pWorldMatrices[branch];
}

void Tool3D_SetLocalProcMatrix(ScriptVM*, Args* args)
{
    BKTDynamicObject* object = ArgDynObj(args, 0);
    if (object == nullptr)
        return;
    // A turn about Z: with a cosine of 0 and a sine of 1, the X row becomes (0, 1, 0). Argument 1
    // picks the branch; arguments 2 and 3 are not read.
    const float angle = Arg<float>(args, 4);
    const float c = KoCosLookup(angle), s = KoSinLookup(angle);
    const KoMatrix44 rotation(KoVector4(c, s, 0.0f, 0.0f), KoVector4(-s, c, 0.0f, 0.0f), KoVector4(0.0f, 0.0f, 1.0f, 0.0f),
                              KoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    object->SetLocalProcMatrixOverwrite(Arg<uint32_t>(args, 1), rotation);
}

// --- callbacks and the environment map ----------------------------------------

// A callback id registered already keeps its first factory.
void Tool3D_RegisterCallback(ScriptVM*, Args* args)
{
    const int32_t n = Arg<int32_t>(args, 0);
    // Has to be a static or loose instance; the handle of a dynamic object gives null here and
    // nothing is registered.
    KoRenderInstance* camera = ArgInstance(args, 2);
    const uint32_t id = Arg<uint32_t>(args, 1);
    // The id test also catches this slot's own registration, so changing the camera under the same
    // id takes a Tool3D_UnregisterCallback first.
    if (n < 0 || n >= kNumTool3DFactories || camera == nullptr || g_scene_manager.m_callbackTree.Find(id) != nullptr)
        return;
    Tool3DToolCallback& callback = g_Tool3DCallbacks[n];
    // The slot is registered under another id. It has to leave the tree before that id is
    // overwritten, because the tree finds its entries by it.
    if (callback.bActive)
        g_scene_manager.m_callbackTree.Remove(&callback);
    // The tree links live inside the callback itself, so leftovers from an earlier registration
    // are wiped before it is inserted again.
    callback.m_VornAVLTreeHook_TreeHook.Clear();
    callback.m_callbackID = id;
    callback.iFactory = static_cast<uint32_t>(n);
    callback.pCamera = camera;
    callback.bActive = true;
    // Comes last, since the tree places the entry by the id set above.
    g_scene_manager.m_callbackTree.Insert(&callback);
}

void Tool3D_UnregisterCallback(ScriptVM*, Args* args)
{
    const int32_t n = Arg<int32_t>(args, 0);
    if (n < 0 || n >= kNumTool3DFactories)
        return;
    // The camera and factory number stay in the slot; only the registration ends.
    Deactivate(g_Tool3DCallbacks[n]);
}

void Tool3D_SetFrontEndEnvModel(ScriptVM*, Args* args)
{
    // A forest builds the geometry and a plain null removes it. A forest handle with a null
    // payload does neither, because its type tag is not the null one.
    if (auto* forest = ArgHandle<KoRenderForest>(args, 0, gKoRenderForestPointerType))
        EnvMap::CreateGeometry(forest);
    else if (ArgType(args, 0) == SCVT_NULL)
        EnvMap::DestroyGeometry();
}

void Tool3D_ReplaceEnvTextures(ScriptVM*, Args* args)
{
    if (auto* forest = ArgHandle<KoRenderForest>(args, 0, gKoRenderForestPointerType))
        EnvMap::ReplaceTextures(forest);
}

void Tool3D_RenderEnvCube(ScriptVM*, Args* args)
{
    const BKTDynamicObject* object = ArgDynObj(args, 0);
    const KoRenderInstance* model = object != nullptr ? object->m_pInstance : nullptr;
    if (model == nullptr || model->m_pWorldMatrices == nullptr)
        return;
    // Branch 0's world position is the point the environment map is drawn from. A model without
    // world matrices has no such point, hence the early return.
    const KoVector4& at = model->m_pWorldMatrices[0].GetRowW();
    EnvMap::Render(KoVector3(at.x, at.y, at.z), nullptr);
}

void Tool3D_SetDoRenderFrontEnd(ScriptVM*, Args* args) { bDoFrontEndRender = Arg<int32_t>(args, 0) != 0; }

// Backs names that scripts can call without any effect; the arguments are not read and the result
// is left untouched.
void Tool3DDoesNothing(ScriptVM*, Args*) {}

constexpr NativeBinding kTool3DNatives[] = {
    {"Tool3D_GetForest", Tool3D_GetForest},
    {"Tool3D_GetObject", Tool3D_GetObject},
    {"Tool3D_StartAutoAnimations", Tool3D_StartAutoAnimations},
    {"Tool3D_IsAnimating", Tool3D_IsAnimating},
    {"Tool3D_PlayAnim", Tool3D_PlayAnim},
    {"Tool3D_PlayAnimLooped", Tool3D_PlayAnimLooped},
    {"Tool3D_GetAnimFrame", WhileAnimating<&BKTDynamicObject::GetAnimFrame>},
    {"Tool3D_GetNumFrames", WhileAnimating<&BKTDynamicObject::GetNumFrames>},
    {"Tool3D_GetAnimSpeed", Tool3D_GetAnimSpeed},
    {"Tool3D_SetAnimFrame", Tool3D_SetAnimFrame},
    {"Tool3D_SetAnimSpeed", Tool3D_SetAnimSpeed},
    {"Tool3D_StopAnim", Tool3D_StopAnim},
    {"Tool3D_SetLooped", Tool3D_SetLooped},
    {"Tool3D_HasLooped", DynObjFlag<&BKTDynamicObject::HasJustLooped>},
    {"Tool3D_WillLoopNext", DynObjFlag<&BKTDynamicObject::WillLoopNext>},
    {"Tool3D_CreateGroup", Tool3D_CreateGroup},
    {"Tool3D_AutoCreate", Tool3D_AutoCreate},
    {"Tool3D_CreateObject", Tool3D_CreateObject},
    {"Tool3D_CreateMutableObject", Tool3D_CreateObject},
    {"Tool3D_CreateMutableRenderTree", Tool3D_CreateMutableRenderTree},
    {"Tool3D_AddObject", Tool3D_AddObject},
    {"Tool3D_CreateDynamicObject", Tool3D_CreateDynamicObject},
    {"Tool3D_CreateStaticObject", Tool3D_CreateStaticObject},
    {"Tool3D_DeleteObject", Tool3D_DeleteObject},
    {"Tool3D_RemoveObject", Tool3D_RemoveObject},
    {"Tool3D_Clear", Tool3D_Clear},
    {"Tool3D_ClearAll", Tool3D_ClearAll},
    {"Tool3D_OverrideWorldTransform", Tool3D_OverrideWorldTransform},
    {"Tool3D_SetPosition", Tool3D_SetPosition},
    {"Tool3D_SetOrientation", Tool3D_SetOrientation},
    {"Tool3D_Attach", Tool3D_Attach},
    {"Tool3D_SetLocalProcMatrix", Tool3D_SetLocalProcMatrix},
    {"Tool3D_RegisterCallback", Tool3D_RegisterCallback},
    {"Tool3D_UnregisterCallback", Tool3D_UnregisterCallback},
    {"Tool3D_SetCameraFovHack", Tool3DDoesNothing},
    {"Tool3D_RegisterBoostBar", Tool3DDoesNothing},
    {"Tool3D_SetFrontEndEnvModel", Tool3D_SetFrontEndEnvModel},
    {"Tool3D_ReplaceEnvTextures", Tool3D_ReplaceEnvTextures},
    {"Tool3D_RenderEnvCube", Tool3D_RenderEnvCube},
    {"Tool3D_SetDoRenderFrontEnd", Tool3D_SetDoRenderFrontEnd},
};

} // namespace

} // namespace VM

// The turns apply from left to right. The last two are both about Y and so add up: b and c
// together act as one turn of b + c, after the turn of a about X.
KoMatrix33 Tool3DOrientation(float a, float b, float c)
{
    const float ca = KoCosLookup(a), sa = KoSinLookup(a);
    const KoMatrix33 x(KoVector3(1.0f, 0.0f, 0.0f), KoVector3(0.0f, ca, sa), KoVector3(0.0f, -sa, ca));
    return x * VM::RotationAboutY(b) * VM::RotationAboutY(c);
}

// --- the callback -----------------------------------------------------------------

Tool3DToolCallback::Tool3DToolCallback()
{
    // Every slot starts with this same id until it is registered with its own.
    m_callbackID = Hash("3DOBJ");
    m_VornAVLTreeHook_TreeHook.Clear();
}

// The factory drawn by the first camera of pCamera inside the object's
// rectangle (corners 0 and 2), over a cleared depth buffer.
bool Tool3DToolCallback::RenderObject(uint32_t, const CCallbackObject*, const PosData& corners)
{
    const auto width = static_cast<float>(KoGlobalRenderState::ms_uScreenWidth);
    const auto height = static_cast<float>(KoGlobalRenderState::ms_uScreenHeight);
    // Pixels become fractions of the screen, the form SetViewport takes. On a screen 640 wide,
    // corners at x 160 and 480 give a left of 0.25 and a right of 0.75.
    const float left = corners.verts[0].x / width, top = corners.verts[0].y / height;
    const float right = corners.verts[2].x / width, bottom = corners.verts[2].y / height;
    // An incomplete window draws nothing. The return value is true here as on every other path.
    if (pCamera == nullptr || pCamera->m_ppCameraInstances == nullptr || iFactory >= kNumTool3DFactories)
        return true;
    KoCameraInstance* camera = pCamera->m_ppCameraInstances[0].get();
    if (camera == nullptr)
        return true;
    // A camera hung on a branch of another object (Tool3D_Attach) follows
    // that branch as it stands now: its factory draws nothing that would
    // have brought its matrices up to date.
    pCamera->UpdateWorldTransforms();
    // Depths left by earlier drawing could otherwise hide the model. The clear is not limited to
    // the window's rectangle.
    KoRenderTarget::ClearDepth(0.0f, 0.0f, static_cast<float>(KoRenderTarget::kEFBWidth),
                               static_cast<float>(KoRenderTarget::kEFBHeight - 32), 0xFFFFFF);
    // Both settings are global, so they are saved here and put back after drawing; otherwise the
    // rest of the frame would be drawn with the window's values.
    const KoSpecialRenderMode savedMode = KoGlobalRenderState::ms_SpecialRenderMode;
    const bool savedShadows = KoGlobalRenderState::ms_bShadowsEnabled;
    KoGlobalRenderState::ms_SpecialRenderMode = SPECIALRENDER_FOR_PICTURE_IN_PICTURE;
    KoGlobalRenderState::ms_bShadowsEnabled = false;
    camera->Update(0xFFFFFFFF);
    camera->SetHardwareCamera();
    AppFunctions::SetOverrideCamera(camera);
    KoLightGroup* savedLights = nullptr;
    // Without a light group of this name the current lighting stays in use.
    if (KoLightGroup* vehicleLights = KoLightManager::GetLightGroup(Hash("VehicleLights"))) {
        savedLights = KoLightManager::GetCurrentLightGroup();
        KoLightManager::SetCurrentLightGroup(vehicleLights);
    }
    // Takes a width and a height, not the far corner: a left of 0.25 and a right of 0.75 give a
    // width of 0.5.
    g_hwCamera.SetViewport(left, top, right - left, bottom - top);
    if (VM::g_tool3DRenderHooks.startAlphaCollector != nullptr)
        VM::g_tool3DRenderHooks.startAlphaCollector();
    // Stands between the two hooks, so that the alpha collected while drawing is drawn while the
    // window's viewport, camera and lights are still set.
    g_Tool3DObjectFactory[iFactory].Render();
    if (VM::g_tool3DRenderHooks.renderCollectedAlpha != nullptr)
        VM::g_tool3DRenderHooks.renderCollectedAlpha();
    // Back to the whole screen for whatever is drawn next.
    g_hwCamera.SetViewport(0.0f, 0.0f, 1.0f, 1.0f);
    KoGlobalRenderState::ms_SpecialRenderMode = savedMode;
    if (savedLights != nullptr)
        KoLightManager::SetCurrentLightGroup(savedLights);
    AppFunctions::SetOverrideCamera(nullptr);
    KoGlobalRenderState::ms_bShadowsEnabled = savedShadows;
    return true;
}

// The struct is copied, so the caller's need not outlive the call, though the functions it points
// to must.
void SetTool3DRenderHooks(const Tool3DRenderHooks& hooks) { VM::g_tool3DRenderHooks = hooks; }

void InstallTool3DNatives() { InstallNativeFunctions(VM::kTool3DNatives); }

// --- the application's hooks -----------------------------------------------------

// A run leaves nothing for the next: the callbacks leave the scene manager
// and the front-end path is off again.
void CleanUpVMTool3D()
{
    for (Tool3DToolCallback& callback : g_Tool3DCallbacks)
        VM::Deactivate(callback);
    bDoFrontEndRender = false;
    for (BKTObjectFactory& factory : g_Tool3DObjectFactory)
        VM::ClearFactory(factory);
    VM::Tool3DState& state = VM::Tool3D();
    // Walks a copy, because ForgetInstance erases from looseInstances and would invalidate a loop
    // over the original.
    for (KoRenderInstance* instance : std::vector<KoRenderInstance*>(state.looseInstances)) {
        VM::ForgetInstance(instance);
        delete instance;
    }
    // The models are forgotten while the objects still exist; the clear below then deletes the
    // objects. ForgetInstance does not touch looseObjects, so this loop needs no copy.
    for (const auto& object : state.looseObjects)
        VM::ForgetInstance(object->m_pInstance);
    state.looseObjects.clear();
    state.transforms.clear();
    state.attachments.clear();
}

bool Tool3DHoldsInstance(const KoRenderInstance* instance) { return VM::HoldsInstance(instance); }

// Has to run while the forest and its trees can still be read, since OfForest looks up each
// instance's tree in the forest.
void Tool3D_ForestReleased(const KoRenderForest* forest)
{
    if (forest == nullptr)
        return;
    // Comes before anything is destroyed, because the test reads the camera instance, which may
    // stand in any of the factories.
    for (Tool3DToolCallback& callback : g_Tool3DCallbacks)
        if (callback.bActive && VM::OfForest(callback.pCamera, *forest)) {
            VM::Deactivate(callback);
            callback.pCamera = nullptr;
        }
    for (BKTObjectFactory& factory : g_Tool3DObjectFactory) {
        VM::DestroyOfForest(factory.m_pObjectList, *forest, [](BKTDynamicObject* o) { return o->m_pInstance; });
        VM::DestroyOfForest(factory.m_pStaticInstanceList, *forest, [](KoRenderInstance* i) { return i; });
    }
    VM::Tool3DState& state = VM::Tool3D();
    // Returning true lets the erase delete the object through its unique_ptr, so its model is
    // forgotten just before that.
    std::erase_if(state.looseObjects, [forest](const std::unique_ptr<BKTDynamicObject>& o) {
        if (!VM::OfForest(o->m_pInstance, *forest))
            return false;
        VM::ForgetInstance(o->m_pInstance);
        return true;
    });
    // A copy again, since ForgetInstance takes the entry off the list being walked.
    for (KoRenderInstance* instance : std::vector<KoRenderInstance*>(state.looseInstances))
        if (VM::OfForest(instance, *forest)) {
            VM::ForgetInstance(instance);
            delete instance;
        }
}

void Tool3D_Update(int32_t factory)
{
    ForTool3DFactories(factory, false, [](int32_t f) { g_Tool3DObjectFactory[f].Update(); });
}

void Tool3D_PrepareForRendering(const KoFloatInVec& timeStep, int32_t factory)
{
    ForTool3DFactories(factory, false,
                       [&timeStep](int32_t f) { g_Tool3DObjectFactory[f].PrepareForRendering(timeStep); });
}

void Tool3D_Render(int32_t factory)
{
    // Passes true where the update and prepare calls pass false. Windows do not come through here:
    // RenderObject calls its factory's Render itself.
    ForTool3DFactories(factory, true, [](int32_t f) { g_Tool3DObjectFactory[f].Render(); });
}

// Only reports the flag that scripts set through Tool3D_SetDoRenderFrontEnd; acting on it is up to
// the caller.
bool Tool3D_IsRenderFrontEnd() { return bDoFrontEndRender; }
