// The tables of the groups whose natives are not built yet: every position
// is empty and reports itself as not available when a script calls it. The
// binding module that builds a group defines its table there and takes the
// group's line out of this list.
#include "scripthost/NativeFunctionTable.h"

#define VM_PENDING_NATIVE_GROUP(name) \
    VM::NativeFunction g_native_function_table_##name[g_num_native_functions_##name] = {};

VM_PENDING_NATIVE_GROUP(Application)
VM_PENDING_NATIVE_GROUP(ResourceManager)
VM_PENDING_NATIVE_GROUP(SceneManager)
VM_PENDING_NATIVE_GROUP(DebugPrint)
VM_PENDING_NATIVE_GROUP(Controller)
VM_PENDING_NATIVE_GROUP(KoFreeCam)
VM_PENDING_NATIVE_GROUP(KoCameraManager)
VM_PENDING_NATIVE_GROUP(GameTime)
VM_PENDING_NATIVE_GROUP(Version)
VM_PENDING_NATIVE_GROUP(RaceManager)
VM_PENDING_NATIVE_GROUP(CarViewer)
VM_PENDING_NATIVE_GROUP(CollidableBody)
VM_PENDING_NATIVE_GROUP(Circuit)
VM_PENDING_NATIVE_GROUP(TrackEvent)
VM_PENDING_NATIVE_GROUP(RacerCamera)
VM_PENDING_NATIVE_GROUP(Racer)
VM_PENDING_NATIVE_GROUP(DynamicObject)
VM_PENDING_NATIVE_GROUP(ItemManager)
VM_PENDING_NATIVE_GROUP(MemoryCards)
VM_PENDING_NATIVE_GROUP(ScriptStateMachine)
VM_PENDING_NATIVE_GROUP(ScriptObject)
VM_PENDING_NATIVE_GROUP(Frontend)
VM_PENDING_NATIVE_GROUP(StateObjects)
VM_PENDING_NATIVE_GROUP(Directory)
VM_PENDING_NATIVE_GROUP(KoRenderTree)
VM_PENDING_NATIVE_GROUP(KoRenderForest)
VM_PENDING_NATIVE_GROUP(Settings)
VM_PENDING_NATIVE_GROUP(Tool3D)
VM_PENDING_NATIVE_GROUP(Random)
VM_PENDING_NATIVE_GROUP(AudioScript)
VM_PENDING_NATIVE_GROUP(Hud)
VM_PENDING_NATIVE_GROUP(SaveData)
VM_PENDING_NATIVE_GROUP(MissionRuleScript)
VM_PENDING_NATIVE_GROUP(Network)
VM_PENDING_NATIVE_GROUP(Leaderboards)
