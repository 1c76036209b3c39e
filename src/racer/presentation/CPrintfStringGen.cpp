/*
 * Formats a text into a fixed buffer and copies it out on request.
 */
#include "racer/presentation/CPrintfStringGen.h"

#include <cstdarg>
#include <cstdio>

void CPrintfStringGen::SetString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(reinterpret_cast<char*>(m_string), kLength, format, args);
    va_end(args);
}

void CPrintfStringGen::GenerateString(unsigned char* out, uint32_t size)
{
    if (out == nullptr || size == 0)
        return;
    // Passed as an argument, so a percent sign in the text is not read as a format again.
    std::snprintf(reinterpret_cast<char*>(out), size, "%s", reinterpret_cast<const char*>(m_string));
}
