/*
 * Passes printf-style arguments on to the debug print, on the network channel.
 */
#include "online/NetLog.h"

#include <cstdarg>

#include "foundation/DebugTTY.h"

void net_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DebugTTYPrint_VA(tty::kNetwork, format, args);
    va_end(args);
}
