#pragma once

#include <cstdint>
#include <span>

#include "scripthost/core/NativeFunctionRows.h"

class ScriptVM;
struct VrnScriptVM_IndexFunctionArgs;

// The native function table: the script interface of the whole game.
// Compiled scripts name a native by a 16-bit index, group * 256 + position,
// so the group order, each group's size and every position are fixed by the
// scripts on the disc and never change.

namespace VM {
// Every native: the calling VM and the call's record; it reads its
// arguments (NativeArgs.h) and leaves its value in the record's result.
using NativeFunction = void (*)(ScriptVM* vm, VrnScriptVM_IndexFunctionArgs* args);
} // namespace VM

// group number, name, number of natives
#define VM_NATIVE_FUNCTION_GROUPS(X) \
    X(0, Application, 22)            \
    X(1, ResourceManager, 22)        \
    X(2, SceneManager, 81)           \
    X(3, DebugPrint, 4)              \
    X(4, Controller, 78)             \
    X(5, KoFreeCam, 5)               \
    X(6, KoCameraManager, 12)        \
    X(7, GameTime, 10)               \
    X(8, Version, 9)                 \
    X(9, RaceManager, 96)            \
    X(10, CarViewer, 41)             \
    X(11, CollidableBody, 5)         \
    X(12, Circuit, 8)                \
    X(13, TrackEvent, 1)             \
    X(14, RacerCamera, 7)            \
    X(15, Racer, 16)                 \
    X(16, DynamicObject, 22)         \
    X(17, ItemManager, 6)            \
    X(18, SetupManager, 130)         \
    X(19, MemoryCards, 54)           \
    X(20, ScriptStateMachine, 1)     \
    X(21, ScriptObject, 3)           \
    X(22, Frontend, 58)              \
    X(23, StateObjects, 7)           \
    X(24, Directory, 1)              \
    X(25, KoRenderTree, 3)           \
    X(26, KoRenderForest, 6)         \
    X(27, Settings, 11)              \
    X(28, Tool3D, 40)                \
    X(29, Random, 5)                 \
    X(30, AudioScript, 17)           \
    X(31, Hud, 28)                   \
    X(32, SaveData, 24)              \
    X(33, MissionRuleScript, 38)     \
    X(34, Network, 136)              \
    X(35, Leaderboards, 26)

// Each group's table, g_native_function_table_<Group>, sized by its count
// and named row by row in NativeFunctionRows.h. Every entry starts null; the
// module that implements a group installs its natives at start-up (the core
// never includes those modules). A null entry reports "not available" when a
// script calls it.
#define VM_DECLARE_NATIVE_GROUP(group, name, count)                  \
    inline constexpr uint32_t g_num_native_functions_##name = count; \
    extern VM::NativeFunction g_native_function_table_##name[count];
VM_NATIVE_FUNCTION_GROUPS(VM_DECLARE_NATIVE_GROUP)
#undef VM_DECLARE_NATIVE_GROUP

struct sNativeFunctionGroup {
    VM::NativeFunction* p_functions;
    const uint32_t& num_functons;
};

inline constexpr uint32_t kNumNativeFunctionGroups = 36;
inline constexpr uint32_t kNumNativeFunctions = 1033;

extern const sNativeFunctionGroup g_native_function_groups[kNumNativeFunctionGroups];

// The group's name, or null past the last group.
const char* GetNativeFunctionGroupName(uint32_t group);

// One native a module installs: the name of its row and the function. The
// name is checked against the rows at compile time.
void NoNativeFunctionOfThisName(); // not constexpr: a misspelt name does not compile

struct NativeBinding {
    consteval NativeBinding(const char* rowName, VM::NativeFunction native) : name(rowName), function(native)
    {
        if (NativeFunctionRowNumber(rowName) < 0)
            NoNativeFunctionOfThisName();
    }
    const char* name;
    VM::NativeFunction function;
};

// Puts each function into every row of its name (a native may stand in two
// groups' tables). Installing the same function again changes nothing;
// another function in a filled row is a programming error.
void InstallNativeFunctions(std::span<const NativeBinding> bindings);
