#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/VrnScriptVM_TypeHandler.h"

class ScriptVM;

// How natives read their arguments and leave their results. Every read
// checks the argument count and the value's type tag: a value of a type the
// native cannot use gives the neutral result (0, 0.0, null text, null
// object) and a diagnostic naming the native, so a payload is never taken
// for something it is not. A null value reads as the neutral result without
// a diagnostic: scripts pass null for "none".
namespace VM {

using Args = VrnScriptVM_IndexFunctionArgs;

inline bool HasArg(const Args* args, int i)
{
    return i >= 0 && i < args->noArgs;
}

// The type tag of argument i; SCVT_NULL when the script did not pass it.
inline VrnScriptVarType ArgType(const Args* args, int i)
{
    return HasArg(args, i) ? static_cast<VrnScriptVarType>(args->pArgTypes[i]) : SCVT_NULL;
}

// Argument i as int32_t, uint32_t, float or const char* (text). Numbers of
// any numeric type, and function values (name hashes) as integers, convert
// by the script's rules; a float given for an integer, or an integer for a
// float, is also reported. A missing argument also reports. Natives read
// many arguments a call, nearly all of them of a kind they ask for, which
// needs no conversion: that read is made inline, every other through
// ConvertedArg.
template <typename T>
T ConvertedArg(const Args* args, int i);
template <typename T>
[[gnu::always_inline]] inline T Arg(const Args* args, int i)
{
    if (HasArg(args, i)) {
        const uint8_t type = args->pArgTypes[i];
        const VrnScriptVM::VMStackElement data = args->pArgValues[i];
        if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
            // An int, a uint or a function value: the same 32 bits.
            if (type == SCVT_INT || type == SCVT_UINT || type == SCVT_FUNCPTR)
                return static_cast<T>(data.valu);
        } else if constexpr (std::is_same_v<T, float>) {
            if (type == SCVT_FLOAT)
                return data.valf;
        } else if constexpr (std::is_same_v<T, const char*>) {
            if (type == SCVT_STRING || type == SCVT_CONSTSTRING)
                return data.vals.get();
        }
    }
    return ConvertedArg<T>(args, i);
}

// An optional trailing argument: `fallback` when the script did not pass
// it; read as Arg when it did.
template <typename T>
T OptionalArg(const Args* args, int i, T fallback)
{
    return HasArg(args, i) ? Arg<T>(args, i) : fallback;
}

// Argument i as a script value of any type, holding its own reference (to
// store or pass on). Null when absent.
VrnScriptVM::VMValue ArgValue(const Args* args, int i);

// The object of a handle argument whose type is the handler's (or one of
// the handlers'); null for a null handle, a handle of another type or a
// missing argument.
void* ArgObject(const Args* args, int i, const VrnScriptVM_TypeHandler& handler);
void* ArgObject(const Args* args, int i, std::initializer_list<const VrnScriptVM_TypeHandler*> handlers);

template <typename T>
T* ArgHandle(const Args* args, int i, const VrnScriptVM_TypeHandler& handler)
{
    return static_cast<T*>(ArgObject(args, i, handler));
}

// Opaque values: natives hand some host objects to scripts as a value of
// type SCVT_UNKNOWN holding the object's arena address, which scripts only
// store and pass back. The address of argument i when it is such a value;
// null for a null value or address, and (reported) for any other type.
// The native still checks that the address names a live object of its kind.
void* ArgOpaque(const Args* args, int i);
// The call's value: an opaque value of `object` (null gives address 0).
void SetResultOpaque(Args* args, const void* object);

// The call's value: a handle to `object` (which lies in the arena) of the
// handler's type; a null object leaves the result null.
void SetResultHandle(Args* args, const void* object, const VrnScriptVM_TypeHandler& handler);

// Element `index` of a script array the native builds as its result.
template <typename T>
void SetElement(const VrnScriptVM::VMValue& array, uint32_t index, T value)
{
    VrnScriptVM::VMValue element;
    element = value;
    VrnScriptVMArrayTypeHandler::Set(array, static_cast<int>(index), element);
}

// Latent natives: asks the VM to suspend the script and to make the same
// call again, with the same arguments and firstTime false, on the machine's
// next update. The call completes when the native returns without asking.
void CallAgainNextTick(ScriptVM* vm);

} // namespace VM
