/*
 * Converts text between 16-bit units and UTF-8 in bounded buffers, one unit or sequence at a time,
 * and reads the console clock.
 */
#include "online/NetStrings.h"

#include "platform/os/OSClock.h"

void unicode2utf(const char16_t* text, char* out, size_t capacity)
{
    if (capacity == 0)
        return;
    size_t at = 0;
    for (; *text != 0; ++text) {
        const uint32_t c = *text;
        uint8_t bytes[3];
        size_t length = 0;
        if (c < 0x80) {
            bytes[length++] = static_cast<uint8_t>(c);
        } else if (c < 0x800) {
            bytes[length++] = static_cast<uint8_t>(0xC0 | (c >> 6));
            bytes[length++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else {
            // For example, 0x20AC becomes the bytes E2 82 AC.
            bytes[length++] = static_cast<uint8_t>(0xE0 | (c >> 12));
            bytes[length++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[length++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
        // One place is kept for the terminator, so at never passes capacity - 1 and the
        // subtraction cannot wrap. Testing the whole length keeps a sequence from being split.
        if (length > capacity - 1 - at)
            break;
        for (size_t i = 0; i < length; ++i)
            out[at++] = static_cast<char>(bytes[i]);
    }
    out[at] = 0;
}

void utf2unicode(const char* text, char16_t* out, size_t capacity)
{
    if (capacity == 0)
        return;
    const auto* in = reinterpret_cast<const uint8_t*>(text);
    for (size_t at = 0; at + 1 < capacity; ++at) {
        const uint8_t lead = *in++;
        uint32_t value = lead;
        if (lead >= 0x80) {
            uint32_t ones = 0;
            while (ones < 8 && (lead & (0x80u >> ones)) != 0)
                ++ones;
            // The count of leading ones is the sequence's length, and the mask strips them: 0xE2
            // has three, so the mask is 0x1F and 2 remains as the top bits.
            value = lead & ((1u << (8 - ones)) - 1);
            for (uint32_t i = 1; i < ones; ++i) {
                // The terminator is not a continuation either, so a cut
                // sequence never reads past the text.
                if ((*in & 0xC0) != 0x80) {
                    value = '?';
                    break;
                }
                value = value * 64 + (*in++ & 0x3Fu);
            }
        }
        out[at] = static_cast<char16_t>(value);
        // The text ends at the first 0 unit, whatever bytes gave it.
        if (out[at] == 0)
            return;
    }
    // Reached only when the buffer filled before the text ended; the loop leaves this last place
    // free.
    out[capacity - 1] = 0;
}

uint64_t GetUtcTime() { return static_cast<uint64_t>(OSGetTime()); }
