#pragma once

#include <cstdint>
#include <string>

#include "scripthost/core/NativeFunctionRows.h"

// The refusal of a native call with a count the native does not take
// ("SM_GetRacerSetup takes 1 argument, not 2"), or empty when it takes it.
inline std::string NativeCountError(const NativeFunctionRow& row, uint32_t given)
{
    const uint32_t lo = MinNativeArgs(row);
    const uint32_t hi = MaxNativeArgs(row);
    if (given >= lo && given <= hi)
        return {};
    const std::string takes = lo == hi                ? std::to_string(lo)
                              : hi == kMaxNativeArgs ? "at least " + std::to_string(lo)
                                                     : std::to_string(lo) + " to " + std::to_string(hi);
    return std::string(row.name) + " takes " + takes + (lo == 1 && (hi == 1 || hi == kMaxNativeArgs) ? " argument" : " arguments") +
           ", not " + std::to_string(given);
}
