#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/NameOrHash.h"
#include "foundation/VornHash.h"

// The name lists that set-up scripts give as one text ("harbour_easy
// harbour_hard"): tokens are the non-empty runs between separators.
namespace setup_lists {

// Calls `f(token, length)` for every non-empty run of characters between
// separators, in order.
template <typename F>
void ForEachToken(const char* list, const char* separators, F f)
{
    const char* p = list;
    while (*p != '\0') {
        p += std::strspn(p, separators);
        const size_t length = std::strcspn(p, separators);
        if (length != 0)
            f(p, length);
        p += length;
    }
}

inline uint32_t CountTokens(const char* list, const char* separators)
{
    uint32_t count = 0;
    ForEachToken(list, separators, [&count](const char*, size_t) { ++count; });
    return count;
}

// A token's name hash; a set-up name given by its hash ("#" and eight
// hexadecimal digits) is that hash.
inline uint32_t TokenHash(const char* token, size_t length)
{
    constexpr size_t kByHashLength = 9;
    if (length == kByHashLength && token[0] == '#') {
        char name[kByHashLength + 1] = {};
        std::memcpy(name, token, length);
        return NameOrHash(name);
    }
    return vornhash(reinterpret_cast<const unsigned char*>(token), static_cast<unsigned>(length), kVornHashInitial);
}

} // namespace setup_lists
