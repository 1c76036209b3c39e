#pragma once

#include <bit>
#include <cstdint>

#include "foundation/DebugTTY.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/NativeFunctionRows.h"

// How the setups' script-facing setters read a native call's arguments: by
// position, as 32-bit payloads. Every read checks the position against the
// argument count (a missing argument reads as 0), and text is taken only
// from a string value, never from a payload of another type. A number read
// as the other kind (a float setter given an int, or an integer read given
// a float) keeps the payload's bits as it always did, and is reported on the
// script channel: the script almost certainly meant the other kind.
namespace setup_args {

using Args = VrnScriptVM_IndexFunctionArgs;

inline bool Has(const Args* args, uint32_t i) { return i < static_cast<uint32_t>(args->noArgs); }

inline VrnScriptVarType Type(const Args* args, uint32_t i)
{
    return Has(args, i) ? static_cast<VrnScriptVarType>(args->pArgTypes[i]) : SCVT_NULL;
}

inline void ReportKind(const Args* args, uint32_t i, const char* given, const char* read)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(static_cast<uint32_t>(args->index));
    DebugTTYPrint(tty::kScript, "%s: argument %u is %s, read as %s as it stands\n",
                  row != nullptr ? row->name : "setup native", i, given, read);
}

inline uint32_t Payload(const Args* args, uint32_t i) { return Has(args, i) ? args->pArgValues[i].valu : 0; }

// The payload as an integer (a count, index, flag or name hash).
inline uint32_t Word(const Args* args, uint32_t i)
{
    if (Type(args, i) == SCVT_FLOAT)
        ReportKind(args, i, "a float", "an integer");
    return Payload(args, i);
}

// The payload as a float.
inline float Float(const Args* args, uint32_t i)
{
    const VrnScriptVarType type = Type(args, i);
    if (type == SCVT_INT || type == SCVT_UINT)
        ReportKind(args, i, "an integer", "a float");
    return std::bit_cast<float>(Payload(args, i));
}

// The text of a string argument; null for any other type or a missing one.
inline const char* Text(const Args* args, uint32_t i)
{
    const VrnScriptVarType type = Type(args, i);
    if (type != SCVT_STRING && type != SCVT_CONSTSTRING)
        return nullptr;
    return args->pArgValues[i].vals.get();
}

} // namespace setup_args
