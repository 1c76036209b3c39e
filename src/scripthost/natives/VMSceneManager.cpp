#include "scripthost/natives/VMSceneManager.h"

#include "scripthost/core/NativeArgs.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "ui/SceneManager.h"

namespace VM {

namespace {

// The scene manager ignores a hash it does not hold.
void SceneManager_ShowObject(ScriptVM*, Args* args) { g_scene_manager.ShowObject(Arg<uint32_t>(args, 0), true); }
void SceneManager_HideObject(ScriptVM*, Args* args) { g_scene_manager.HideObject(Arg<uint32_t>(args, 0), true); }

constexpr NativeBinding kSceneManagerNatives[] = {
    {"SceneManager_ShowObject", SceneManager_ShowObject},
    {"SceneManager_HideObject", SceneManager_HideObject},
};

} // namespace

} // namespace VM

void InstallSceneManagerNatives() { InstallNativeFunctions(VM::kSceneManagerNatives); }
