/*
 * Binds script calls to the scene manager, the resource manager and the compressed UI packages.
 * Each native reads its arguments from args by index, passes them on and puts any answer in
 * args->result. Natives that wait ask to be called again next tick and use firstTime to tell the
 * starting run from the polling ones. A UI file goes through three steps: it is requested, turned
 * into a package that is inflated tick by tick and linked, and later removed. Those steps find
 * each other only through the path SceneFileName builds and its hash, so they need the same base
 * name. s_scriptPackages remembers the packages made here for RemoveScriptPackages to take down.
 */
#include "scripthost/natives/VMSceneManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/debug/KoDebugPrint.h"
#include "foundation/VornHash.h"
#include "foundation/colour/ScreenSpace.h"
#include "platform/ConsoleArithmetic.h"
#include "platform/os/HostArena.h"
#include "resources/loading/ResourceManager.h"
#include "resources/formats/VornToolCompressedPackage.h"
#include "resources/loading/StartupFiles.h"
#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptHandleTypes.h"
#include "scripthost/natives/LightingPresets.h"
#include "ui/objects/CObjectEntry.h"
#include "ui/scenes/SceneManager.h"

namespace VM {

namespace {

constexpr float kPrintScreenWidth = 640.0f; // the debug text's screen
constexpr float kPrintScreenHeight = 480.0f;

// Dereferences the instance without a check: the resource manager must exist before a resource
// native runs, and before SceneFileName accepts a name.
ResourceManager& SceneResources() { return *ResourceManager::s_pResourceManager; }

// The scene, animation and object natives take the hash of what they act on as argument 0; the
// point tests are the exception and take it last.
uint32_t SceneObject(const Args* args) { return Arg<uint32_t>(args, 0); }

// A colour channel from 0.0-1.0, cut toward zero, kept to its low byte.
uint8_t SceneChannel(float value) { return static_cast<uint8_t>(FloatToS32(value * 255.0f)); }

// --- resources --------------------------------------------------------------

// The ids of the packages the scripts made and have not removed.
std::vector<uint32_t> s_scriptPackages;

// Erases by value, so an id that is not in the list is no error.
void ForgetScriptPackage(uint32_t id) { std::erase(s_scriptPackages, id); }

void RemovePackage(VornToolCompressedPackage* package)
{
    // The id is read from the package, so this has to come before the delete.
    ForgetScriptPackage(package->GetId());
    // Taken out of the registry while the object still exists, so that GetPackage cannot hand out
    // a deleted one.
    VornToolCompressedPackage::RemovePackage(package);
    delete package;
}

// The screen file of the script's base name for the current language; null
// for a name that is no file name of the disc's (see SceneFileName).
const char* ArgSceneFile(const Args* args, char (&path)[kSceneFileNameSize])
{
    // On success the answer points into the caller's own buffer, so it lasts only as long as that
    // buffer does.
    const char* base = Arg<const char*>(args, 0);
    return SceneFileName(base, path) ? path : nullptr;
}

// Argument 1 asks the script to wait for the load; argument 2 is passed on to the loader. Without
// argument 1 the native returns straight after the request.
void SceneManager_LoadResource(ScriptVM* vm, Args* args)
{
    // Rebuilt on every run: nothing local survives from one tick to the next.
    char path[kSceneFileNameSize];
    if (ArgSceneFile(args, path) == nullptr)
        return;
    // The load is requested once; the later runs of a waiting call only poll.
    if (args->firstTime)
        SceneResources().LoadBinaryResource(path, OptionalArg<int32_t>(args, 2, 0) != 0, false);
    if (OptionalArg<int32_t>(args, 1, 0) != 0 && SceneResources().IsLoading(path))
        CallAgainNextTick(vm);
}

void SceneManager_UnloadResource(ScriptVM*, Args* args)
{
    char path[kSceneFileNameSize];
    if (ArgSceneFile(args, path) != nullptr)
        SceneResources().UnloadResource(path);
}

void SceneManager_GetResource(ScriptVM*, Args* args)
{
    char path[kSceneFileNameSize];
    // A refused name is answered like a null resource, through the same conversion.
    args->result = ToArenaAddress(ArgSceneFile(args, path) != nullptr ? SceneResources().GetResource(path, 0) : nullptr);
}

// The file loaded by SceneManager_LoadResource becomes a compressed package,
// inflated a slice a tick and then linked. A package that fails to inflate
// is left as it is: it never becomes ready, and waiting for it would hold
// the script for ever.
void SceneManager_CreateVornToolResourceInMemory(ScriptVM* vm, Args* args)
{
    char path[kSceneFileNameSize];
    if (ArgSceneFile(args, path) == nullptr)
        return;
    // The hash of the whole file name, not of the script's base name. It is the key of both the
    // resource record and the package, and SceneManager_RemoveVornToolResource computes it the
    // same way.
    const uint32_t id = Hash(path);
    // A package already registered under this id is not made twice: a second call joins it and
    // waits for the same inflation.
    if (args->firstTime && VornToolCompressedPackage::GetPackage(id) == nullptr) {
        const ResourceManager::ResDataBase* record = SceneResources().FindRecord(id, 0);
        void* data = SceneResources().GetResource(id, 0);
        // Without a loaded file no package is made, and the native ends below instead of waiting.
        // The load must therefore have finished before this native's first run.
        if (data != nullptr && record != nullptr) {
            VornToolCompressedPackage::RegisterPackage(
                new VornToolCompressedPackage(data, record->m_iSize, id, OptionalArg<int32_t>(args, 1, 0) != 0));
            // Recorded so that RemoveScriptPackages can remove the package if no script does.
            s_scriptPackages.push_back(id);
        }
    }
    // Looked up again on each run, since another call may have removed the package between ticks;
    // a null here ends the wait.
    VornToolCompressedPackage* package = VornToolCompressedPackage::GetPackage(id);
    // A package that inflates whole may still hold files the UI runtime
    // refuses: that fails it as a corrupt stream does.
    if (package != nullptr && package->IsReady())
        package->Link(path);
    // Tested after Link, because linking can turn a ready package into a failed one.
    if (package != nullptr && package->IsFailed()) {
        char why[240];
        // A longer reason is cut to fit: 239 characters and the terminator.
        std::snprintf(why, sizeof why, "corrupt package: %s", package->FailReason());
        SayUiSetFailed(path, path, why);
    }
    // The three ways the wait ends: the package is gone, has failed, or is ready and linked.
    // Anything else gets one more slice of work.
    if (package == nullptr || package->IsFailed() || package->IsReady())
        return;
    package->Update();
    // What Update achieved is looked at on the next run, so a package that becomes ready in this
    // tick is linked in the next.
    CallAgainNextTick(vm);
}

void SceneManager_RemoveVornToolResource(ScriptVM*, Args* args)
{
    char path[kSceneFileNameSize];
    if (ArgSceneFile(args, path) == nullptr)
        return;
    if (VornToolCompressedPackage* package = VornToolCompressedPackage::GetPackage(Hash(path)))
        RemovePackage(package);
}

// --- scenes -----------------------------------------------------------------

// The render list only when it is the one optional argument.
void SceneManager_CreateScene(ScriptVM*, Args* args)
{
    // Exactly two arguments make argument 1 the render list; with one, or with three or more, the
    // scene goes to list 0.
    g_scene_manager.CreateScene(SceneObject(args), true, args->noArgs == 2 ? Arg<uint32_t>(args, 1) : 0u);
}

// Makes one native for each scene manager method named in the table. The return type is part of
// the member pointer's type, so methods that return bool need SceneActChecked.
template <void (SceneManager::*act)(uint32_t)>
void SceneAct(ScriptVM*, Args* args)
{
    (g_scene_manager.*act)(SceneObject(args));
}

// The method's bool is dropped: the script gets no result from these natives.
template <bool (SceneManager::*act)(uint32_t)>
void SceneActChecked(ScriptVM*, Args* args)
{
    (g_scene_manager.*act)(SceneObject(args));
}

void SceneManager_PauseAllScenes(ScriptVM*, Args*) { g_scene_manager.PauseAll(); }
void SceneManager_UnpauseAllScenes(ScriptVM*, Args*) { g_scene_manager.UnpauseAll(); }

void SceneManager_SetSceneActive(ScriptVM*, Args* args)
{
    g_scene_manager.SetSceneActive(SceneObject(args), Arg<int32_t>(args, 1) != 0);
}

void SceneManager_IsSceneCreated(ScriptVM*, Args* args)
{
    args->result = static_cast<int>(g_scene_manager.IsSceneCreated(SceneObject(args)));
}

// --- animation --------------------------------------------------------------

PLAYBACKTYPE ScenePlayback(const Args* args, int i) { return static_cast<PLAYBACKTYPE>(Arg<int32_t>(args, i)); }

// Shared by the plain and the waiting play natives. Argument 4 counts as 1 when left out, and the
// manager's answer tells the waiting native whether there is anything to wait for.
bool ScenePlayAnim(const Args* args)
{
    return g_scene_manager.PlayObjectAnimByHash(SceneObject(args), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2),
                                                ScenePlayback(args, 3), OptionalArg<int32_t>(args, 4, 1) != 0);
}

void SceneManager_PlayAnim(ScriptVM*, Args* args) { ScenePlayAnim(args); }

void SceneManager_PlayAnimLoop(ScriptVM*, Args* args)
{
    // The overload with a third key hash. When argument 5 is left out it is -1, and the last flag
    // is fixed at true; SceneManager_PlayAnimLoopChildren takes both from the script and has no
    // defaults.
    g_scene_manager.PlayObjectAnimByHash(SceneObject(args), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2),
                                         Arg<uint32_t>(args, 3), ScenePlayback(args, 4), OptionalArg<int32_t>(args, 5, -1),
                                         true);
}

void SceneManager_PlayAnimLoopChildren(ScriptVM*, Args* args)
{
    g_scene_manager.PlayObjectAnimByHash(SceneObject(args), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2),
                                         Arg<uint32_t>(args, 3), ScenePlayback(args, 4), Arg<int32_t>(args, 5),
                                         Arg<int32_t>(args, 6) != 0);
}

void SceneManager_PlayAnimTo(ScriptVM*, Args* args)
{
    g_scene_manager.MoveObjectToKeyFrame(SceneObject(args), Arg<uint32_t>(args, 1), ScenePlayback(args, 2));
}

// Starts the animation, then waits until it has finished or the object has
// stopped playing.
void SceneManager_PlayAnimAndWaitUntilFinished(ScriptVM* vm, Args* args)
{
    const uint32_t object = SceneObject(args);
    // The first run starts the animation, and a start that returns false means no wait at all.
    // Later runs test for an active object first, so one that stops being active releases the
    // script even if its animation never reports that it finished.
    const bool waiting = args->firstTime ? ScenePlayAnim(args)
                                         : g_scene_manager.IsObjectActive(object) &&
                                               !g_scene_manager.IsObjectAnimFinished(object);
    // Written on every run, 0 while waiting and 1 at the end. A start that returned false also
    // answers 1, so the result does not tell the two apart.
    args->result = waiting ? 0 : 1;
    if (waiting)
        CallAgainNextTick(vm);
}

void SceneManager_IsAnimFinished(ScriptVM*, Args* args)
{
    args->result = static_cast<unsigned>(g_scene_manager.IsObjectAnimFinished(SceneObject(args)));
}

void SceneManager_StopAnim(ScriptVM*, Args* args) { g_scene_manager.StopObjectAnim(SceneObject(args)); }

void SceneManager_SetKeyFrame(ScriptVM*, Args* args)
{
    const uint32_t key = Arg<uint32_t>(args, 1);
    // The same key serves as both ends, so there is nothing to blend and the proportion is simply
    // 0.
    g_scene_manager.SetObjectKeyframeByHash(SceneObject(args), key, key, 0.0f);
}

void SceneManager_PlayAnimProportion(ScriptVM*, Args* args)
{
    // The general form of SceneManager_SetKeyFrame: two keys and the script's own proportion,
    // passed on without clamping.
    g_scene_manager.SetObjectKeyframeByHash(SceneObject(args), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2),
                                            Arg<float>(args, 3));
}

void SceneManager_OverideKeyframePositions(ScriptVM*, Args* args)
{
    g_scene_manager.SetPositionAtKeyframe(SceneObject(args), Arg<uint32_t>(args, 1), Arg<float>(args, 2),
                                          Arg<float>(args, 3));
}

// --- objects ----------------------------------------------------------------

// The scene manager ignores a hash it does not hold.
void SceneManager_ShowObject(ScriptVM*, Args* args) { g_scene_manager.ShowObject(SceneObject(args), true); }
void SceneManager_HideObject(ScriptVM*, Args* args) { g_scene_manager.HideObject(SceneObject(args), true); }

void SceneManager_IsObjectVisible(ScriptVM*, Args* args)
{
    args->result = static_cast<int>(g_scene_manager.IsObjectVisible(SceneObject(args)));
}

VrnVector2 ScenePosition(const Args* args)
{
    // Zeroed first, so a lookup that writes nothing reads as (0, 0) instead of leftover stack
    // contents.
    VrnVector2 position{};
    g_scene_manager.GetObjectPosition(SceneObject(args), position);
    return position;
}

void SceneManager_GetObjectXPos(ScriptVM*, Args* args) { args->result = ScenePosition(args).x; }
void SceneManager_GetObjectYPos(ScriptVM*, Args* args) { args->result = ScenePosition(args).y; }

// The debug-text cell under the object's position.
template <bool row>
void ScenePrintPos(ScriptVM*, Args* args)
{
    const VrnVector2 position = ScenePosition(args);
    // One conversion yields both values, and the template argument picks which to return. It uses
    // the debug print's current scales, so the same position can give another cell once they
    // change.
    int column = 0, line = 0;
    ScreenXYToPrintXY(position.x, position.y, &column, &line, static_cast<uint32_t>(kPrintScreenWidth),
                      static_cast<uint32_t>(kPrintScreenHeight), KoDebugPrint::ms_widthScale,
                      KoDebugPrint::ms_heightScale);
    args->result = row ? line : column;
}

template <void (CObjectEntry::*act)()>
void SceneObjectAct(ScriptVM*, Args* args)
{
    // A hash with no object behind it does nothing.
    if (CObjectEntry* object = g_scene_manager.GetObject(SceneObject(args)))
        (object->*act)();
}

// A key-frame field the script overrides, kept from the animation by the
// override type's bits (none for the rotation).
template <typename Set>
void SceneOverride(const Args* args, uint8_t overrideType, Set set)
{
    // Fetched before the override is marked, so an object without a state is left wholly
    // untouched.
    CurrentKeyFrameState* state = g_scene_manager.GetObjectState(SceneObject(args));
    if (state == nullptr)
        return;
    // Type 0 skips the call: the value is still written below, but nothing marks it as the
    // script's.
    if (overrideType != 0)
        g_scene_manager.SetOverrideType(SceneObject(args), overrideType);
    set(state->KeyframeData);
}

// The three masks share no bits, so each kind of override can be told from the others.
constexpr uint8_t kOverrideColour = 0xF0;
constexpr uint8_t kOverridePosition = 2;
constexpr uint8_t kOverrideScale = 8;

void SceneManager_SetAlpha(ScriptVM*, Args* args)
{
    // For example, 0.5 gives 127.5, cut to 127. Values outside the range wrap instead of clamping:
    // 2.0 gives 510, which is stored as 254.
    const uint8_t a = SceneChannel(Arg<float>(args, 1));
    // Marks the same colour mask as SceneManager_SetColour, although only the alpha is written.
    SceneOverride(args, kOverrideColour, [a](Viff::KeyFrame::KeyFrameData& k) { k.a = a; });
}

void SceneManager_SetColour(ScriptVM*, Args* args)
{
    // Scripts pass the alpha first, then red, green and blue.
    const uint8_t a = SceneChannel(Arg<float>(args, 1)), r = SceneChannel(Arg<float>(args, 2)),
                  g = SceneChannel(Arg<float>(args, 3)), b = SceneChannel(Arg<float>(args, 4));
    SceneOverride(args, kOverrideColour, [=](Viff::KeyFrame::KeyFrameData& k) {
        k.a = a;
        k.r = r;
        k.g = g;
        k.b = b;
    });
}

void SceneManager_SetPosition(ScriptVM*, Args* args)
{
    const float x = Arg<float>(args, 1), y = Arg<float>(args, 2);
    // Both axes are written together under one mask; a script cannot set just one of them.
    SceneOverride(args, kOverridePosition, [=](Viff::KeyFrame::KeyFrameData& k) {
        k.x = x;
        k.y = y;
    });
}

void SceneManager_SetScale(ScriptVM*, Args* args)
{
    const float x = Arg<float>(args, 1), y = Arg<float>(args, 2);
    SceneOverride(args, kOverrideScale, [=](Viff::KeyFrame::KeyFrameData& k) {
        k.scale_x = x;
        k.scale_y = y;
    });
}

void SceneManager_SetRotation(ScriptVM*, Args* args)
{
    const float rotation = Arg<float>(args, 1);
    // With type 0 the rotation is written into the current key-frame data only, with no override
    // to hold it against the animation.
    SceneOverride(args, 0, [=](Viff::KeyFrame::KeyFrameData& k) { k.rotation = rotation; });
}

void SceneManager_SetTexture(ScriptVM*, Args* args)
{
    // Only a count of exactly three selects the overload with a second hash; any other count uses
    // argument 1 alone.
    if (args->noArgs == 3)
        g_scene_manager.SetNewTexture(SceneObject(args), Arg<uint32_t>(args, 1), Arg<uint32_t>(args, 2));
    else
        g_scene_manager.SetNewTexture(SceneObject(args), Arg<uint32_t>(args, 1));
}

template <bool (SceneManager::*within)(int, int, uint32_t) const>
void ScenePointWithin(ScriptVM*, Args* args)
{
    // The point's two whole numbers come first and the hash is argument 2, so SceneObject does not
    // apply here.
    args->result = static_cast<int>(
        (g_scene_manager.*within)(Arg<int32_t>(args, 0), Arg<int32_t>(args, 1), Arg<uint32_t>(args, 2)));
}

// Answers the number of the handle type itself; no argument is read.
void SceneManager_GetPtrType(ScriptVM*, Args* args) { args->result = static_cast<int>(gVornToolFilePtrType.type); }

// --- lighting presets -------------------------------------------------------

void SceneManager_ResetExposureToDefaults(ScriptVM*, Args*)
{
    // The column is chosen by the hash of its name, which is the only difference from the podium
    // native below.
    SetupExposureFogBloomFromMiscSpreadsheetColumn(Hash("Frontend"));
}

void SceneManager_ResetFogBloomExposureForPodium(ScriptVM*, Args*)
{
    SetupExposureFogBloomFromMiscSpreadsheetColumn(Hash("Podium"));
}

// Keeps the names bound to it callable. It touches neither the arguments nor the result.
void SceneDoesNothing(ScriptVM*, Args*) {}

// The strings are the names scripts use, so odd spellings such as
// SceneManager_OverideKeyframePositions are part of the interface. The template natives are
// instantiated here, one for each method they wrap.
constexpr NativeBinding kSceneManagerNatives[] = {
    {"SceneManager_LoadResource", SceneManager_LoadResource},
    {"SceneManager_UnloadResource", SceneManager_UnloadResource},
    {"SceneManager_GetResource", SceneManager_GetResource},
    {"SceneManager_CreateVornToolResourceInMemory", SceneManager_CreateVornToolResourceInMemory},
    {"SceneManager_RemoveVornToolResource", SceneManager_RemoveVornToolResource},
    {"SceneManager_CreateScene", SceneManager_CreateScene},
    {"SceneManager_KillScene", SceneAct<&SceneManager::KillScene>},
    {"SceneManager_PauseAllScenes", SceneManager_PauseAllScenes},
    {"SceneManager_UnpauseAllScenes", SceneManager_UnpauseAllScenes},
    {"SceneManager_PauseScene", SceneActChecked<&SceneManager::PauseScene>},
    {"SceneManager_UnpauseScene", SceneActChecked<&SceneManager::UnpauseScene>},
    {"SceneManager_HideScene", SceneActChecked<&SceneManager::HideScene>},
    {"SceneManager_ShowScene", SceneActChecked<&SceneManager::ShowScene>},
    {"SceneManager_SetSceneActive", SceneManager_SetSceneActive},
    {"SceneManager_IsSceneCreated", SceneManager_IsSceneCreated},
    {"SceneManager_PlayAnim", SceneManager_PlayAnim},
    {"SceneManager_PlayAnimLoop", SceneManager_PlayAnimLoop},
    {"SceneManager_PlayAnimLoopChildren", SceneManager_PlayAnimLoopChildren},
    {"SceneManager_PlayAnimTo", SceneManager_PlayAnimTo},
    {"SceneManager_PlayAnimAndWaitUntilFinished", SceneManager_PlayAnimAndWaitUntilFinished},
    {"SceneManager_IsAnimFinished", SceneManager_IsAnimFinished},
    {"SceneManager_StopAnim", SceneManager_StopAnim},
    {"SceneManager_SetKeyFrame", SceneManager_SetKeyFrame},
    {"SceneManager_PlayAnimProportion", SceneManager_PlayAnimProportion},
    {"SceneManager_OverideKeyframePositions", SceneManager_OverideKeyframePositions},
    {"SceneManager_ShowObject", SceneManager_ShowObject},
    {"SceneManager_HideObject", SceneManager_HideObject},
    {"SceneManager_IsObjectVisible", SceneManager_IsObjectVisible},
    {"SceneManager_GetObjectXPos", SceneManager_GetObjectXPos},
    {"SceneManager_GetObjectYPos", SceneManager_GetObjectYPos},
    {"SceneManager_GetObjectXPrintPos", ScenePrintPos<false>},
    {"SceneManager_GetObjectYPrintPos", ScenePrintPos<true>},
    {"SceneManager_ActivateObject", SceneObjectAct<&CObjectEntry::ActivateObject>},
    {"SceneManager_DeactivateObject", SceneObjectAct<&CObjectEntry::DeactivateObject>},
    {"SceneManager_SetAlpha", SceneManager_SetAlpha},
    {"SceneManager_SetColour", SceneManager_SetColour},
    {"SceneManager_SetPosition", SceneManager_SetPosition},
    {"SceneManager_SetScale", SceneManager_SetScale},
    {"SceneManager_SetRotation", SceneManager_SetRotation},
    {"SceneManager_SetTexture", SceneManager_SetTexture},
    {"SceneManager_IsPointWithinObjectPointerArea", ScenePointWithin<&SceneManager::IsPointWithinObjectPointerArea>},
    {"SceneManager_IsPointWithinPointerArea", ScenePointWithin<&SceneManager::IsPointWithinPointerArea>},
    {"SceneManager_GetPtrType", SceneManager_GetPtrType},
    {"SceneManager_DisableToneMapping", SceneDoesNothing},
    {"SceneManager_ResetBloomToDefaults", SceneDoesNothing},
    {"SceneManager_ResetExposureToDefaults", SceneManager_ResetExposureToDefaults},
    {"SceneManager_ResetFogBloomExposureForPodium", SceneManager_ResetFogBloomExposureForPodium},
    {"SceneManager_SetupAvatar", SceneDoesNothing},
    {"SceneManager_DestroyAvatar", SceneDoesNothing},
    {"SceneManager_AddAvatarProceduralScaleOverride", SceneDoesNothing},
    {"SceneManager_RemoveProceduralAnimator", SceneDoesNothing},
};

} // namespace

bool SceneFileName(const char* base, char (&path)[kSceneFileNameSize])
{
    // Refuses a missing or empty name, one that starts from a root with either slash, and one with
    // a colon anywhere, such as a drive prefix.
    if (base == nullptr || base[0] == '\0' || base[0] == '/' || base[0] == '\\' || std::strchr(base, ':') != nullptr)
        return false;
    // No ".." as a whole component, with either slash.
    for (const char* p = base; (p = std::strstr(p, "..")) != nullptr; p += 2) {
        // The test against base comes first, so p[-1] is not read before the start of the string.
        const bool starts = p == base || p[-1] == '/' || p[-1] == '\\';
        // p[2] is in bounds: both dots matched, so at worst it is the terminator.
        const bool ends = p[2] == '\0' || p[2] == '/' || p[2] == '\\';
        // "a/../b" is refused, while "a..b" and "..." pass because their dots are not a whole
        // component. Stepping on by two misses nothing, since a whole component has a slash
        // between it and any earlier match.
        if (starts && ends)
            return false;
    }
    // Builds the current language's file name with the stz extension. The caller may use path only
    // when this answers true.
    return SceneResources().LanguageFileName(base, "stz", path, kSceneFileNameSize);
}

void RemoveScriptPackages()
{
    // Every pass must take an id off the list or the loop would not end. RemovePackage does it
    // through the package's own id, which therefore has to equal the one it was registered under.
    while (!s_scriptPackages.empty()) {
        // A copy, since both branches erase from the vector this value comes from.
        const uint32_t id = s_scriptPackages.back();
        // A package may have left the registry by another way; then only its id remains to be
        // dropped.
        if (VornToolCompressedPackage* package = VornToolCompressedPackage::GetPackage(id))
            RemovePackage(package);
        else
            ForgetScriptPackage(id);
    }
    s_scriptPackages.shrink_to_fit(); // the list's storage goes with the start too
}

} // namespace VM

void InstallSceneManagerNatives()
{
    // One call installs the scene, text and render list natives together. The render list part
    // also sets the script end hook that destroys the render targets a finished script leaves
    // behind.
    InstallNativeFunctions(VM::kSceneManagerNatives);
    InstallSceneManagerTextNatives();
    InstallRenderListNatives();
}
