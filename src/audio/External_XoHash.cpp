/*
 * Turns an audio name into its 32-bit hash, first trying to read it as a literal and otherwise
 * hashing its bytes. The name must not be null.
 */
#include "audio/External_XoHash.h"

#include <cstring>

#include "foundation/VornHash.h"

namespace {

constexpr size_t kHexDigits = 8;

// The value of a hexadecimal digit, or -1.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseHashLiteral(const char* name, size_t length, uint32_t* value)
{
    // A "#" name of another length, or with a non-hexadecimal character, is no error: it is hashed
    // like ordinary text.
    if (length != kHexDigits + 1 || name[0] != '#')
        return false;
    uint32_t result = 0;
    for (size_t i = 1; i < length; ++i) {
        const int digit = HexValue(name[i]);
        if (digit < 0)
            return false;
        // Eight digits of four bits fill the 32 bits exactly; "#0000001F" ends as 1 << 4 | 15 =
        // 31.
        result = result << 4 | static_cast<uint32_t>(digit);
    }
    *value = result;
    return true;
}

} // namespace

uint32_t External_XoHash(const char* name)
{
    const size_t length = std::strlen(name);
    uint32_t literal = 0;
    if (ParseHashLiteral(name, length, &literal))
        return literal;
    return vornhash(reinterpret_cast<const unsigned char*>(name), static_cast<unsigned int>(length),
                    kVornHashInitial);
}
