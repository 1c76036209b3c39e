#include "scripthost/natives/hud/HudTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "race/RaceTypes.h"
#include "scripthost/natives/race/RaceTimeSplit.h"

namespace VM {

namespace {

constexpr int32_t kLargestDigitNumber = 99999;
// The digits of any 32-bit number, and a time text's three fields of them
// with their separators.
constexpr uint32_t kMaxDecimalDigits = 10;
constexpr uint32_t kTimeTextLength = 3 * kMaxDecimalDigits + 2;

// Writes `value` in decimal, zero-filled to `width` digits (1 to 10), as
// "%0*u" prints it, and returns the end: the HUD asks for its numbers every
// frame, and a format parse costs far more than the digits.
char* PutDecimal(char* out, uint32_t value, uint32_t width)
{
    char reversed[kMaxDecimalDigits];
    uint32_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (uint32_t i = n; i < width; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = reversed[--n];
    return out;
}

// Copies the text from `text` to `end` into `out` of `size` bytes, cut to
// fit and terminated, as snprintf would.
void CopyCut(char* out, size_t size, const char* text, const char* end)
{
    if (size == 0)
        return;
    const size_t length = std::min(static_cast<size_t>(end - text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

struct TutorialToken {
    const char* token; // the text after the opening brace, closing brace included
    uint8_t glyph;     // 0: the token shows nothing
};

// Buttons named outright ("{#A}").
constexpr TutorialToken kPreciseTokens[] = {
    {"A}", 0x88},  {"B}", 0x87},  {"1}", 0x80},  {"2}", 0x81},    {"a}", 0x82},  {"b}", 0x83},  {"x}", 0},
    {"y}", 0},     {"+}", 0x8A},  {"DP}", 0x89}, {"DPUD}", 0x8E}, {"L}", 0x8C},  {"R}", 0x84},  {"ZL}", 0},
    {"ZR}", 0},    {"LS}", 0x8D}, {"RS}", 0x85}, {"NS}", 0x86},   {"C}", 0},     {"Z}", 0x8B},
};

// Roles, one table per pad scheme: d-pad, motion, nunchuk, classic.
constexpr TutorialToken kSchemeTokens[4][6] = {
    {{"L}", 0x87}, {"R}", 0x81}, {"C}", 0x89}, {"A}", 0x87}, {"S}", 0x8A}, {"X}", 0x81}},
    {{"L}", 0x80}, {"R}", 0x81}, {"C}", 0}, {"A}", 0x8E}, {"S}", 0x8A}, {"X}", 0x81}},
    {{"L}", 0x87}, {"R}", 0x88}, {"C}", 0x86}, {"A}", 0x8B}, {"S}", 0x8A}, {"X}", 0x88}},
    {{"L}", 0x84}, {"R}", 0x82}, {"C}", 0x8D}, {"A}", 0x8C}, {"S}", 0x8A}, {"X}", 0x82}},
};

// The glyph of the token at `text` in `table`; 0 when none matches.
template <size_t N>
uint8_t Glyph(const char* text, const TutorialToken (&table)[N])
{
    for (const TutorialToken& entry : table)
        if (std::strncmp(text, entry.token, std::strlen(entry.token)) == 0)
            return entry.glyph;
    return 0;
}

} // namespace

void HudTimeToString(uint32_t frames, char* out, size_t size)
{
    const SplitTime t = SplitRaceTime(frames);
    char text[kTimeTextLength];
    char* end = PutDecimal(text, t.minutes, 2);
    *end++ = ':';
    end = PutDecimal(end, t.seconds, 2);
    *end++ = ':';
    end = PutDecimal(end, t.milliseconds / 10, 2);
    CopyCut(out, size, text, end);
}

void HudTimeToHMSString(uint32_t frames, char* out, size_t size)
{
    const uint32_t seconds = frames / LogicRate();
    char text[kTimeTextLength];
    char* end = PutDecimal(text, seconds / 3600, 1);
    *end++ = ':';
    end = PutDecimal(end, seconds / 60 % 60, 2);
    *end++ = ':';
    end = PutDecimal(end, seconds % 60, 2);
    CopyCut(out, size, text, end);
}

void HudLapTimeToString(uint32_t time, char* out, size_t size)
{
    char text[kTimeTextLength];
    char* end = text;
    if (time == kNoRaceTime) {
        for (const char* c = "--'--'--"; *c != '\0'; ++c)
            *end++ = *c;
    } else {
        const SplitTime t = SplitLapTime(time);
        end = PutDecimal(end, t.minutes, 2);
        *end++ = ':';
        end = PutDecimal(end, t.seconds, 2);
        *end++ = ':';
        end = PutDecimal(end, t.milliseconds, 3);
    }
    CopyCut(out, size, text, end);
}

char HudDigit(int32_t number, int32_t position, int digits)
{
    if (number <= 0 || number >= kLargestDigitNumber || position < 0)
        return '0';
    char print[kMaxDecimalDigits];
    const auto width = static_cast<uint32_t>(std::clamp(digits, 1, static_cast<int>(kMaxDecimalDigits)));
    const char* end = PutDecimal(print, static_cast<uint32_t>(number), width);
    return position < end - print ? print[position] : '0';
}

void HudRacerName(const char* displayName, size_t nameSize, uint32_t racerIndex, char* out, size_t size)
{
    size_t n = 0;
    bool substituted = false;
    auto put = [&](char c) {
        if (n + 1 < size)
            out[n++] = c;
    };
    for (size_t i = 0; i < nameSize && displayName[i] != '\0'; ++i) {
        const char c = displayName[i];
        const char next = i + 1 < nameSize ? displayName[i + 1] : '\0';
        if (c == '%' && next == '%') {
            put('%');
            ++i;
        } else if (c == '%' && !substituted && (next == 'd' || next == 'i' || next == 'u')) {
            char index[12];
            std::snprintf(index, sizeof index, "%u", racerIndex);
            for (const char* d = index; *d != '\0'; ++d)
                put(*d);
            substituted = true;
            ++i;
        } else {
            put(c);
        }
    }
    out[n] = '\0';
}

void TranslateTutorialText(const char* text, int32_t scheme, char (&out)[kTutorialTextSize])
{
    // A glyph written at 999 bytes ends at 1,002: the buffer holds it.
    constexpr size_t kCopyLimit = 1000;
    size_t n = 0;
    const char* p = text;
    while (*p != '\0' && n < kCopyLimit) {
        if (*p != '{') {
            out[n++] = *p++;
            continue;
        }
        ++p;
        uint8_t glyph = 0;
        if (*p == '#')
            glyph = Glyph(++p, kPreciseTokens);
        else if (scheme >= 0 && scheme < static_cast<int32_t>(std::size(kSchemeTokens)))
            glyph = Glyph(p, kSchemeTokens[scheme]);
        if (glyph != 0) {
            out[n++] = static_cast<char>(0xEF);
            out[n++] = static_cast<char>(0x80);
            out[n++] = static_cast<char>(glyph);
        }
        while (*p != '\0' && *p != '}')
            ++p;
        if (*p == '}')
            ++p;
    }
    out[n] = '\0';
}

} // namespace VM
