#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/DebugChannels.h"

// Channelled debug text. Each caller prints on the bit of its area; the line
// is written (to standard error) only when that bit is in the active mask.

struct TTYType {
    const char* name;
    uint32_t mask;
};

// Formats and writes only when (mask & g_activeTTYOutputTypes) != 0; otherwise
// the arguments are not even formatted. No newline is added.
void DebugTTYPrint(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DebugTTYPrint_VA(uint32_t mask, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

void EnableTTYOutput(uint32_t mask);
void DisableTTYOutput(uint32_t mask);
void ToggleTTYOutput(uint32_t mask);

int NumTTYTypes();
// Row `i` of the channel table, 0 <= i < NumTTYTypes().
const TTYType* GetTTYType(int i);
