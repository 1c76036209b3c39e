// The HUD's display texts: times, single digits, racer names and the
// tutorial texts with their button pictures.
#include <gtest/gtest.h>

#include <string>

#include "GameTimeScope.h"
#include "race/RaceTypes.h"
#include "scripthost/natives/hud/HudTexts.h"

namespace {

constexpr uint32_t kRate = 50;
constexpr uint32_t kLapUnit = 4096;

std::string Glyph(uint8_t code) { return std::string("\xEF\x80") + static_cast<char>(code); }

std::string Tutorial(const std::string& text, int32_t scheme)
{
    char out[VM::kTutorialTextSize];
    VM::TranslateTutorialText(text.c_str(), scheme, out);
    return out;
}

std::string Name(const char* displayName, size_t nameSize, uint32_t index, size_t outSize = 64)
{
    std::string out(outSize, '#');
    VM::HudRacerName(displayName, nameSize, index, out.data(), outSize);
    return out.c_str();
}

TEST(HudTexts, DigitsArePickedFromAZeroFilledPrint)
{
    struct Case {
        int32_t number, position;
        int digits;
        char digit;
    } cases[] = {
        {123, 2, 5, '1'},    // "00123"
        {123, 4, 5, '3'},
        {123, 0, 5, '0'},
        {0, 4, 5, '0'},      // 0 shows "0" whatever the position
        {100000, 0, 5, '0'}, // and so does a number of 99,999 or more
        {99999, 0, 5, '0'},
        {99998, 0, 5, '9'},
        {-5, 4, 5, '0'},
        {7, 2, 3, '7'},      // "007"
        {7, 0, 3, '0'},
        {4567, 3, 3, '7'},   // a longer print than three digits is read as printed
        {45678, 4, 3, '8'},
        {123, 5, 5, '0'},    // positions outside the print give "0"
        {123, -1, 5, '0'},
        {7, 3, 3, '0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VM::HudDigit(c.number, c.position, c.digits), c.digit)
            << c.number << " at " << c.position << " of " << c.digits;
}

TEST(HudTexts, TimesShowHundredthsHoursOrMillisecondsAndNoLapTime)
{
    GameTimeScope clock; // 50 logic frames a second
    struct Case {
        void (*format)(uint32_t, char*, size_t);
        uint32_t time;
        const char* text;
    } cases[] = {
        {VM::HudTimeToString, 0, "00:00:00"},
        {VM::HudTimeToString, (61 * kRate) + 27, "01:01:54"},
        {VM::HudTimeToString, 3599 * kRate + 49, "59:59:98"},
        {VM::HudTimeToString, 3600 * kRate, "59:59:99"}, // an hour or more is capped
        {VM::HudTimeToHMSString, 3661 * kRate + 49, "1:01:01"},
        {VM::HudTimeToHMSString, 100 * 3600 * kRate, "100:00:00"}, // hours are not capped
        {VM::HudLapTimeToString, (61 * kRate + 25) * kLapUnit, "01:01:500"},
        {VM::HudLapTimeToString, 3600 * kRate * kLapUnit / 2, "30:00:000"},
        {VM::HudLapTimeToString, kNoRaceTime, "--'--'--"},
    };
    for (const Case& c : cases) {
        char text[32];
        c.format(c.time, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.time;
    }
    // A small buffer is never overrun: each text is cut to fit.
    for (const Case& c : cases) {
        char small[5] = {'#', '#', '#', '#', '#'};
        c.format(c.time, small, 4);
        EXPECT_EQ(std::string(small, 4), std::string(c.text).substr(0, 3) + '\0') << c.time;
        EXPECT_EQ(small[4], '#');
    }
    char untouched = '#';
    VM::HudTimeToString(0, &untouched, 0);
    EXPECT_EQ(untouched, '#');
}

TEST(HudTexts, RacerNamesAreTextWithTheIndexPutIn)
{
    EXPECT_EQ(Name("%s%n", 32, 3), "%s%n"); // never a format
    EXPECT_EQ(Name("Player %d", 32, 3), "Player 3");
    EXPECT_EQ(Name("P%u and %d", 32, 12), "P12 and %d"); // one index only
    EXPECT_EQ(Name("%i%%", 32, 4), "4%");
    EXPECT_EQ(Name("100%", 32, 4), "100%");
    EXPECT_EQ(Name("Marla", 32, 0), "Marla");
    // A name that fills its field without a terminator stops at the field.
    const char full[4] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(Name(full, sizeof full, 0), "ABCD");
    EXPECT_EQ(Name("Player %d", 32, 1234567, 8), "Player "); // cut to the result
}

TEST(HudTexts, TutorialTokensBecomeButtonGlyphsByThePadScheme)
{
    constexpr int32_t kMotion = 1, kClassic = 3;
    EXPECT_EQ(Tutorial("Press {A} to go", kMotion), "Press " + Glyph(0x8E) + " to go");
    EXPECT_EQ(Tutorial("Press {A} to go", kClassic), "Press " + Glyph(0x8C) + " to go");
    EXPECT_EQ(Tutorial("[{C}]", kMotion), "[]"); // no button for the role
    EXPECT_EQ(Tutorial("[{A}]", VM::kNoPadScheme), "[]");
    EXPECT_EQ(Tutorial("[{A}]", 4), "[]");
    // Outright buttons whatever the scheme; a token matches whole.
    EXPECT_EQ(Tutorial("{#DP}{#DPUD}{#A}", VM::kNoPadScheme), Glyph(0x89) + Glyph(0x8E) + Glyph(0x88));
    EXPECT_EQ(Tutorial("{#x}{#Q}{Q}{#D}", kMotion), "");
    EXPECT_EQ(Tutorial("end {A", kMotion), "end "); // an open token runs to the end
    EXPECT_EQ(Tutorial("{}{#}x", kMotion), "x");

    // 1,000 bytes are copied; a glyph begun before that may end at 1,002.
    EXPECT_EQ(Tutorial(std::string(2000, 'a'), kMotion), std::string(1000, 'a'));
    EXPECT_EQ(Tutorial(std::string(999, 'a') + "{A}bcd", kMotion), std::string(999, 'a') + Glyph(0x8E));
}

} // namespace
