#pragma once

#include <bit>
#include <cstdint>

#include "script/VrnScriptVM.h"

// How the setups' script-facing setters read a native call's arguments: by
// position, as 32-bit payloads. Every read checks the position against the
// argument count (a missing argument reads as 0), and text is taken only
// from a string value, never from a payload of another type.
namespace setup_args {

using Args = VrnScriptVM_IndexFunctionArgs;

inline bool Has(const Args* args, uint32_t i) { return i < static_cast<uint32_t>(args->noArgs); }

inline uint32_t Word(const Args* args, uint32_t i) { return Has(args, i) ? args->pArgValues[i].valu : 0; }

inline float Float(const Args* args, uint32_t i) { return std::bit_cast<float>(Word(args, i)); }

inline VrnScriptVarType Type(const Args* args, uint32_t i)
{
    return Has(args, i) ? static_cast<VrnScriptVarType>(args->pArgTypes[i]) : SCVT_NULL;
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
