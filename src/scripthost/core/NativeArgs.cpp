/*
 * Turns the raw argument slots of a native call into typed values and puts the call's result into
 * its record. The checking readers follow one path: presence first, then the type tag, then the
 * payload, with Report describing a refusal before a neutral value is returned. ConvertedArg is
 * the slow path behind the inline Arg, while ArgObject and ArgOpaque both end in ObjectOf to turn
 * an arena address into a pointer. The result setters clear args->result before they adopt a new
 * value.
 */
#include "scripthost/core/NativeArgs.h"

#include <type_traits>

#include "foundation/DebugTTY.h"
#include "platform/os/HostArena.h"
#include "script/VrnScriptVMText.h"
#include "scripthost/core/NativeFunctionTable.h"
#include "scripthost/core/ScriptVM.h"

namespace VM {

namespace {

// Splits the index as the native dispatcher does: 0x0905 is reported as RaceManager 5, from group
// 9 and position 5. The group name is null past the last group, hence the "?".
void Report(const Args* args, int i, const char* given, const char* expected, const char* outcome = "")
{
    const auto index = static_cast<uint32_t>(args->index);
    const char* group = GetNativeFunctionGroupName(index >> 8);
    DebugTTYPrint(tty::kScript, "native %s %u: argument %d is %s, %s expected%s\n", group != nullptr ? group : "?",
                  index & 0xFF, i, given, expected, outcome);
}

// False, after a report, when the script passed fewer arguments.
bool Present(const Args* args, int i, const char* expected)
{
    if (HasArg(args, i))
        return true;
    Report(args, i, "missing", expected);
    return false;
}

template <typename T>
constexpr const char* Expected()
{
    if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "int";
    else if constexpr (std::is_same_v<T, uint32_t>)
        return "uint";
    else
        return "string";
}

// Callers must already have checked presence and type, since the slot is read here without either
// test. The payload is unsigned, so one comparison with the arena size bounds it; address 0 passes
// and goes on to FromArenaAddress.
void* ObjectOf(const Args* args, int i)
{
    const uint32_t address = args->pArgValues[i].valu;
    if (address >= host_arena::GetLayout().size) {
        Report(args, i, "a handle that holds no address", "an object");
        return nullptr;
    }
    return FromArenaAddress(address);
}

} // namespace

template <typename T>
T ConvertedArg(const Args* args, int i)
{
    if (!Present(args, i, Expected<T>()))
        return T();
    const VrnScriptVarType type = ArgType(args, i);
    const VrnScriptVM::VMStackElement data = args->pArgValues[i];
    if constexpr (std::is_same_v<T, const char*>) {
        if (IsStringType(type))
            return data.vals.get();
    } else {
        // A function value counts as a number for integer reads only. Read as a float it drops to
        // the report at the end and gives 0.0.
        const bool number = type == SCVT_FLOAT || type == SCVT_INT || type == SCVT_UINT ||
                            (type == SCVT_FUNCPTR && !std::is_same_v<T, float>);
        if (number) {
            // A float where an integer is read, or the reverse: converted as
            // always, but the script most likely meant the other kind.
            if (std::is_same_v<T, float> != (type == SCVT_FLOAT))
                Report(args, i, VrnScriptVM::GetTypeName(type), Expected<T>(), ", converted");
            VrnScriptVM::VMValue v;
            v.Adopt(data, type); // numbers hold no reference
            const T value = v.get<T>();
            v.Forget();
            return value;
        }
    }
    // Reached by null and by every type that T cannot be read from. Null stays silent; a string
    // read as an int, for instance, is reported and gives 0.
    if (type != SCVT_NULL)
        Report(args, i, VrnScriptVM::GetTypeName(type), Expected<T>());
    return T();
}

// The template body is visible in this file alone, so another T needs its own line here to link,
// and its own branch in Expected, which otherwise calls it "string".
template int32_t ConvertedArg<int32_t>(const Args*, int);
template uint32_t ConvertedArg<uint32_t>(const Args*, int);
template float ConvertedArg<float>(const Args*, int);
template const char* ConvertedArg<const char*>(const Args*, int);

VrnScriptVM::VMValue ArgValue(const Args* args, int i)
{
    VrnScriptVM::VMValue value;
    if (!HasArg(args, i))
        return value;
    const VrnScriptVarType type = ArgType(args, i);
    // The reference is counted before Adopt, which takes one over without adding it. Without this
    // step the returned value would release a reference that belongs to the argument slot.
    VrnScriptVM::HandleIncRef(args->pArgValues[i], type);
    value.Adopt(args->pArgValues[i], type);
    return value;
}

void* ArgObject(const Args* args, int i, const VrnScriptVM_TypeHandler& handler)
{
    return ArgObject(args, i, {&handler});
}

void* ArgObject(const Args* args, int i, std::initializer_list<const VrnScriptVM_TypeHandler*> handlers)
{
    // A single handler lets the report name the exact type; a list gets a general phrase.
    const char* expected = handlers.size() == 1 ? (*handlers.begin())->GetTypeName() : "a handle it takes";
    if (!Present(args, i, expected))
        return nullptr;
    const VrnScriptVarType type = ArgType(args, i);
    if (type == SCVT_NULL)
        return nullptr;
    // Type numbers must match exactly. The object's address is read only after a match, so a
    // payload of another type is never taken for an address.
    for (const VrnScriptVM_TypeHandler* h : handlers)
        if (h->type == type)
            return ObjectOf(args, i);
    Report(args, i, VrnScriptVM::GetTypeName(type), expected);
    return nullptr;
}

void* ArgOpaque(const Args* args, int i)
{
    if (!Present(args, i, "an opaque value"))
        return nullptr;
    const VrnScriptVarType type = ArgType(args, i);
    // The tag says only that the value is opaque, not what kind of object it names, so any opaque
    // value gets through here.
    if (type == SCVT_UNKNOWN)
        return ObjectOf(args, i);
    if (type != SCVT_NULL)
        Report(args, i, VrnScriptVM::GetTypeName(type), "an opaque value");
    return nullptr;
}

void SetResultOpaque(Args* args, const void* object)
{
    VrnScriptVM::VMStackElement data;
    data.SetPointer(object);
    // A null object still yields an SCVT_UNKNOWN value holding address 0, whereas SetResultHandle
    // leaves a plain null.
    args->result = VrnScriptVM::null;
    args->result.Adopt(data, SCVT_UNKNOWN);
}

void SetResultHandle(Args* args, const void* object, const VrnScriptVM_TypeHandler& handler)
{
    args->result = VrnScriptVM::null;
    if (object == nullptr)
        return;
    VrnScriptVM::VMStackElement data;
    data.SetPointer(object);
    // This count belongs to args->result, which takes it over in the Adopt below.
    VrnScriptVM::HandleIncRef(data, handler.type);
    args->result.Adopt(data, handler.type);
}

void CallAgainNextTick(ScriptVM* vm)
{
    // Only sets the flag: the native carries on after this call and must return by itself.
    vm->m_yielded = VrnScriptVM::YT_FUNCTION;
}

} // namespace VM
