// The libFuzzer entry points of both script fuzzers, included by each after
// its own script_fuzz::kInputIsPackage (whether its inputs are packages) and
// script_fuzz::Load (the load of one input in place, `stored` being the input
// as it came): each input is placed in the arena and handed to Load; one
// mutation in three lays an offset over another part, the others are
// libFuzzer's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ScriptFuzz.h"
#include "foundation/DebugTTY.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Refusals are the common outcome: a line for each would bury the findings.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DisableTTYOutput(tty::kScript);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    if (seed % 3 == 0) {
        script_fuzz::MoveOffset(data, size, seed / 3, script_fuzz::kInputIsPackage);
        return size;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > script_fuzz::kMaxInput)
        return 0;
    script_fuzz::Placed placed(data, size);
    if (placed.Bytes() != nullptr)
        script_fuzz::Load(placed.Bytes(), placed.Size(), data);
    return 0;
}
