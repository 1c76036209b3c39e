/*
 * Converts strings between UTF-8 and UTF-16 one character at a time, into buffers of fixed size.
 * Decode reads one sequence and reports how many bytes it used, which moves utf8_to_utf16 forward
 * even on malformed input.
 */
#include "ui/viff/ViffUtf.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// True for 0x80 to 0xBF, whose top two bits are 10.
bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at `s` into `*unit`; returns its length in bytes,
// stopping before a zero byte.
uint32_t Decode(const uint8_t* s, char16_t* unit)
{
    const uint8_t b0 = s[0];
    uint32_t length;
    char16_t value;
    if (b0 < 0x80) {
        *unit = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        value = static_cast<char16_t>(b0 & 0x1F);
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        value = static_cast<char16_t>(b0 & 0x0F);
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        // The character would not fit one unit, but its bytes are still consumed together and give
        // a single replacement.
        value = kReplacement;
    } else {
        *unit = kReplacement; // a stray continuation or an unused lead byte
        return 1;
    }
    for (uint32_t i = 1; i < length; ++i) {
        if (!IsContinuation(s[i])) { // a zero byte is not one either
            *unit = kReplacement;
            // The offending byte is not counted, so the caller decodes it afresh or sees the
            // terminator.
            return i;
        }
        // Each byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 0xE9.
        if (length < 4)
            value = static_cast<char16_t>(value << 6 | (s[i] & 0x3F));
    }
    *unit = length == 4 ? kReplacement : value;
    return length;
}

} // namespace

void utf8_to_utf16(char16_t* target, uint32_t capacity, const char* source)
{
    if (capacity == 0)
        return;
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    uint32_t out = 0;
    // The extra 1 reserves room for the terminator.
    while (*s != 0 && out + 1 < capacity) {
        char16_t unit;
        s += Decode(s, &unit);
        target[out++] = unit;
    }
    target[out] = 0;
}

void utf16_to_utf8(char* target, uint32_t capacity, const char16_t* source)
{
    if (capacity == 0)
        return;
    uint32_t out = 0;
    for (const char16_t* c = source; *c != 0; ++c) {
        const uint32_t u = *c;
        // 0x20AC needs three bytes: 0xE2 0x82 0xAC.
        const uint32_t length = u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
        // Stops instead of skipping, so no shorter character further on slips in after a gap.
        if (out + length + 1 > capacity)
            break;
        if (length == 1) {
            target[out++] = static_cast<char>(u);
        } else if (length == 2) {
            target[out++] = static_cast<char>(0xC0 | u >> 6);
            target[out++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            target[out++] = static_cast<char>(0xE0 | u >> 12);
            target[out++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            target[out++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    target[out] = 0;
}
