/*
 * Formats a caller's reason into one prefixed line on standard error; RefuseRun then stops the
 * program, but only when the autotest setting is nonzero.
 */
#include "framework/RunFailure.h"

#include <cstdarg>
#include <cstdio>

#include "framework/Settings.h"
#include "platform/host/HostStop.h"

bool IsAutomaticRun() { return g_GameSettings.Get("cmdline_autotest").m_data.valu != 0; }

namespace {

void Say(const char* format, va_list args)
{
    char line[512];
    // A longer text is cut to 511 characters and still ends in a terminator.
    std::vsnprintf(line, sizeof line, format, args);
    std::fprintf(stderr, "kart: %s\n", line);
}

} // namespace

void RefuseRun(int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Say(format, args);
    va_end(args);
    if (IsAutomaticRun())
        host_stop::Fail(status);
}

void SayOnStandardError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Say(format, args);
    va_end(args);
}
