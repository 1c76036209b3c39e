/*
 * Formats debug text and passes it to the game's hooks. Both functions share one static buffer, so
 * a call overwrites the text of the call before it.
 */
#include "audio/al0/XoAL0_Output.h"

#include <cstdarg>
#include <cstdio>

#include "audio/al0/XoAL0_GameHooks.h"

namespace {

char s_outputBuffer[1024];

} // namespace

void XoOutput(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_outputBuffer, sizeof(s_outputBuffer), format, args);
    va_end(args);
    _XoOutputMessage(s_outputBuffer);
}

void XoOutputXY(int32_t column, int32_t row, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_outputBuffer, sizeof(s_outputBuffer), format, args);
    va_end(args);
    _XoOutputMessageXY(column, row, s_outputBuffer);
}
