/*
 * Formats a failure message into a stack buffer and passes it to one replaceable handler shared by
 * the whole process, which starts as DefaultBreak so that a break works before any setup.
 */
#include "foundation/memory/debug/MemDebugBreak.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>

#include "foundation/DebugTTY.h"

namespace {

void DefaultBreak(const char* reason)
{
    DebugTTYPrint(tty::kSystem, "memory: %s\n", reason);
#ifndef NDEBUG
    std::raise(SIGTRAP);
#endif
}

constinit MemDebugBreakHandler s_handler = DefaultBreak;

} // namespace

MemDebugBreakHandler SetMemDebugBreakHandler(MemDebugBreakHandler handler)
{
    const MemDebugBreakHandler previous = s_handler;
    s_handler = handler != nullptr ? handler : DefaultBreak;
    return previous;
}

void MemDebugBreak(const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters plus the terminator.
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    s_handler(reason);
}
