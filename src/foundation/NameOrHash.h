#pragma once

#include <cstdint>
#include <string>

#include "foundation/VornHash.h"

// A name of something known only by its hash: "#" and exactly eight
// hexadecimal digits stand for that value; any other name is hashed.
constexpr uint32_t NameOrHash(const char* name)
{
    if (name[0] != '#' || std::char_traits<char>::length(name) != 9)
        return Hash(name);
    uint32_t value = 0;
    for (const char* c = name + 1; *c != '\0'; ++c) {
        const char lower = *c >= 'A' && *c <= 'F' ? static_cast<char>(*c - 'A' + 'a') : *c;
        const int digit = lower >= '0' && lower <= '9'   ? lower - '0'
                          : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10
                                                         : -1;
        if (digit < 0)
            return Hash(name);
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}
static_assert(NameOrHash("#217B634a") == 0x217B634Au && NameOrHash("#217b634") == Hash("#217b634") &&
              NameOrHash("#217b634g") == Hash("#217b634g"));
