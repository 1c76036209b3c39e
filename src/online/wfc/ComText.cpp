/*
 * Converts friend codes and text between their stored and displayed forms, and computes a running
 * checksum. The functions keep no state, and callers supply the buffers, except that comUtfDec
 * allocates its result.
 */
#include <cstring>

#include "online/wfc/Com.h"
#include "online/wfc/Mem.h"

namespace {

constexpr uint32_t kAdlerModulus = 65521;
constexpr uint64_t kTwelveDigits = 1000000000000ull;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

uint32_t comCrc32(uint32_t seed, const void* data, uint32_t length)
{
    uint32_t first = seed & 0xFFFF;
    uint32_t second = seed >> 16;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) {
        // Reducing at each byte keeps both sums within 16 bits, so the result can seed the next
        // call. Seed 1 and the byte 97 give 98 and 98, or 0x00620062; length 0 returns such a seed
        // unchanged.
        first = (first + bytes[i]) % kAdlerModulus;
        second = (second + first) % kAdlerModulus;
    }
    return second << 16 | first;
}

void comU64ToStr(char* text, uint64_t value, bool grouped)
{
    char digits[kComFriendCodeDigits];
    value %= kTwelveDigits;
    // Filled from the right, which gives the leading zeros: 1234 becomes 000000001234, or
    // 0000-0000-1234 when grouped.
    for (int i = kComFriendCodeDigits - 1; i >= 0; --i, value /= 10)
        digits[i] = static_cast<char>('0' + value % 10);
    uint32_t at = 0;
    for (uint32_t i = 0; i < kComFriendCodeDigits; ++i) {
        if (grouped && i > 0 && i % 4 == 0)
            text[at++] = '-';
        text[at++] = digits[i];
    }
    text[at] = '\0';
}

uint64_t comStrToU64(const char* text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    // Grouped: exactly dddd-dddd-dddd; plain: 1 to 12 digits.
    const bool grouped = length == kComFriendCodeText - 1 && text[4] == '-' && text[9] == '-';
    if (length == 0 || (!grouped && length > kComFriendCodeDigits))
        return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (grouped && (i == 4 || i == 9))
            continue;
        // Also rejects a hyphen in any other place. A result of 0 can mean bad text or a code of
        // zero.
        if (!IsDigit(text[i]))
            return 0;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return value;
}

void comPackFriendCode(uint8_t* packed5, uint64_t code)
{
    // Five bytes hold 40 bits, enough for any 12-digit code; higher bits are dropped. 0x0102030405
    // is stored as 05 04 03 02 01.
    for (int i = 0; i < 5; ++i, code >>= 8)
        packed5[i] = static_cast<uint8_t>(code);
}

uint64_t comUnpackFriendCode(const uint8_t* packed5)
{
    uint64_t code = 0;
    for (int i = 4; i >= 0; --i)
        code = code << 8 | packed5[i];
    return code;
}

char16_t* comUtfDec(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    // Each input byte yields at most one 2-byte unit, and the extra 16 bytes leave room for the
    // terminator.
    auto* out = static_cast<char16_t*>(memAlloc2(static_cast<int32_t>(2 * length + 16)));
    const auto* in = reinterpret_cast<const uint8_t*>(text);
    // The bound stops a sequence cut off by the end of the text from being read past it.
    const auto continuation = [&](size_t at) { return at < length && (in[at] & 0xC0) == 0x80; };
    size_t units = 0;
    for (size_t i = 0; i < length;) {
        const uint8_t lead = in[i];
        if (lead < 0x80) {
            out[units++] = lead;
            i += 1;
        } else if (lead >= 0xC0 && lead <= 0xDF && continuation(i + 1)) {
            // C3 A9 becomes 3 << 6 | 0x29 = 0xE9.
            out[units++] = static_cast<char16_t>((lead & 0x1F) << 6 | (in[i + 1] & 0x3F));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            out[units++] = static_cast<char16_t>((lead & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F));
            i += 3;
        } else {
            // Moves on by one byte only, so a four-byte sequence disappears whole: its lead and
            // then each continuation byte land here.
            i += 1;
        }
    }
    out[units] = u'\0';
    return out;
}

void comStrnCopy16(char16_t* dst, const char16_t* src, uint32_t n)
{
    uint32_t i = 0;
    // A null source leaves an empty string.
    for (; src && i < n && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = u'\0';
}
