#include "framework/RunFailure.h"

#include <cstdarg>
#include <cstdio>

#include "framework/Settings.h"
#include "platform/host/HostStop.h"

bool IsAutomaticRun() { return g_GameSettings.Get("cmdline_autotest").m_data.valu != 0; }

void RefuseRun(int status, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "kart: %s\n", line);
    if (IsAutomaticRun())
        host_stop::Fail(status);
}
