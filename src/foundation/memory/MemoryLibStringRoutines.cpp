/*
 * Builds text piece by piece in a caller's range: the position one call returns is the next call's
 * destination, so each piece overwrites the terminator before it. A call that starts at `end`
 * writes nothing and returns `end`, so a chain needs no check between steps.
 */
#include "foundation/memory/MemoryLibStringRoutines.h"

namespace MemoryLibStringRoutines {
namespace {

char* NumberToString(char* destination, char* end, uint64_t value, uint32_t width, char fill, uint32_t base)
{
    char digits[64];
    uint32_t count = 0;
    // Digits come out lowest first and are copied back in reverse; the do loop gives 0 its one
    // digit.
    do {
        digits[count++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0);
    const uint32_t padding = width > count ? width - count : 0;
    // For 255 in base 16 with width 4 and fill '0', count and padding are both 2, needed is 5, and
    // the text is 00FF. The sum is 64-bit so that a huge width cannot wrap it.
    const uint64_t needed = uint64_t{padding} + count + 1;
    if (destination >= end || needed > static_cast<uint64_t>(end - destination))
        return end;
    for (uint32_t i = 0; i < padding; ++i)
        *destination++ = fill;
    while (count > 0)
        *destination++ = digits[--count];
    *destination = '\0';
    return destination;
}

} // namespace

char* str2str(char* destination, char* end, const char* source)
{
    while (destination < end) {
        *destination = *source++;
        if (*destination == '\0')
            return destination;
        ++destination;
    }
    return end;
}

char* i2str(char* destination, char* end, uint64_t value, uint32_t width, char fill)
{
    return NumberToString(destination, end, value, width, fill, 10);
}

char* x2str(char* destination, char* end, uint64_t value, uint32_t width, char fill)
{
    return NumberToString(destination, end, value, width, fill, 16);
}

} // namespace MemoryLibStringRoutines
