/*
 * Writes printf-style text to standard error: reports only while their debug channel is on, panics
 * unconditionally before ending the program. A failed assertion goes through one handler pointer,
 * which starts at the panicking default and returns to it when null is installed, so it can be
 * called without a null check.
 */
#include "platform/os/OSReport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/DebugChannels.h"

namespace {

void PanicOnFailure(const char* expression, const char* file, int line)
{
    OSPanic(file, line, "assertion failed: %s", expression);
}

OSAssertHandler s_assertHandler = PanicOnFailure;

} // namespace

void OSReport(const char* format, ...)
{
    if ((g_activeTTYOutputTypes & tty::kWii) == 0)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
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
    // Abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

OSAssertHandler OSSetAssertHandler(OSAssertHandler handler)
{
    const OSAssertHandler previous = s_assertHandler;
    s_assertHandler = handler != nullptr ? handler : PanicOnFailure;
    return previous;
}

void OSAssertFailed(const char* expression, const char* file, int line) { s_assertHandler(expression, file, line); }
