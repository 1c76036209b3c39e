/*
 * Formats printf-style messages, sending reports to a debug channel and panics to standard error
 * before aborting.
 */
#include "platform/OSReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "foundation/DebugTTY.h"

void OSReport(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DebugTTYPrint_VA(tty::kWii, format, args);
    va_end(args);
}

void OSPanic(const char* file, int line, const char* format, ...)
{
    std::fprintf(stderr, "%s:%d: ", file, line);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}
