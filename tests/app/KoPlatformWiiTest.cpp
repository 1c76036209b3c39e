#include "app/KoPlatformWii.h"

#include <gtest/gtest.h>

#include <string>

#include "TestConsole.h"
#include "app/WiiGamma.h"
#include "foundation/DebugTTY.h"
#include "platform/HostStop.h"
#include "platform/VI.h"

namespace {

// The system channel on, standard error captured, for as long as it lives.
class SystemChannelCapture {
public:
    SystemChannelCapture() : m_saved(g_activeTTYOutputTypes)
    {
        g_activeTTYOutputTypes = tty::kSystem;
        testing::internal::CaptureStderr();
    }
    ~SystemChannelCapture() { g_activeTTYOutputTypes = m_saved; }
    std::string Text() { return testing::internal::GetCapturedStderr(); }

private:
    uint32_t m_saved;
};

TEST(KoPlatformWii, BringsTheConsoleUpInItsDesignedOrder)
{
    TestConsole console({"Q7KP00", VI_TV_PAL});
    SystemChannelCapture capture;
    std::string text;
    {
        KoPlatformWii platform;
        text = capture.Text();
        EXPECT_EQ(KoPlatform::GetPlatform(), &platform);
    }
    EXPECT_EQ(KoPlatform::GetPlatform(), nullptr);

    const char* steps[] = {
        "Platform start-up: trigonometric tables", "Platform start-up: clear colour", "Platform start-up: console",
        "Game name = \"Q7KP\"",                    "Set region = EUROPE",             "Platform start-up: video",
        "Platform start-up: display",
    };
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << " after offset " << at << " in:\n" << text;
        at = found;
    }
    EXPECT_NE(text.find("PAL timings (50Hz INTERLACE PAL50 4:3)"), std::string::npos) << text;
}

TEST(KoPlatformWii, ScreenSizeIsTheDrawableArea)
{
    struct Case {
        VITvFormat tv;
        uint8_t euRgb60;
        int height;
    };
    for (const Case c : {Case{VI_TV_NTSC, 0, 448}, Case{VI_TV_PAL, 0, 480}, Case{VI_TV_PAL, 1, 448}}) {
        TestConsole console({"TEST00", c.tv, c.euRgb60, kSCAspect16x9});
        KoPlatformWii platform;
        EXPECT_EQ(platform.GetScreenWidth(), 640);
        EXPECT_EQ(platform.GetScreenHeight(), c.height);
        EXPECT_EQ(platform.GetScreenDepth(), 0);
        EXPECT_TRUE(platform.IsWideScreen());
        EXPECT_FALSE(platform.GetDLCFileExists(const_cast<char*>("pack")));
    }
}

TEST(KoPlatformWii, TimeStepIsZeroFirstAndSurvivesTheMillisecondWrap)
{
    TestConsole console;
    KoPlatformWii platform;
    host_clock::Advance(OSMillisecondsToTicks(40));
    platform.Update();
    EXPECT_EQ(platform.GetTimeDiff(), 0u);

    host_clock::Advance(OSMillisecondsToTicks(33));
    platform.Update();
    EXPECT_EQ(platform.GetTimeDiff(), 33u);

    // Up to 5 ms before the 32-bit millisecond clock wraps, then 12 ms on.
    const uint32_t now = platform.GetTimeNow();
    host_clock::Advance(OSMillisecondsToTicks(0xFFFFFFFFll - now - 4));
    platform.Update();
    host_clock::Advance(OSMillisecondsToTicks(12));
    ASSERT_LT(platform.GetTimeNow(), 100u);
    platform.Update();
    EXPECT_EQ(platform.GetTimeDiff(), 12u);
}

TEST(KoPlatformWii, BrightnessPicksOneOfElevenGammas)
{
    TestConsole console;
    KoPlatformWii platform;
    struct Case {
        float brightness;
        int gamma;
    };
    for (const Case c : {Case{-0.3f, 5}, Case{0.0f, 5}, Case{0.5f, 10}, Case{0.99f, 14}, Case{1.0f, 15},
                         Case{1.7f, 15}}) {
        platform.SetBrightness(c.brightness);
        EXPECT_EQ(g_eMasterGamma, c.gamma) << c.brightness;
    }
    platform.SetBrightness(0.5f);
}

TEST(KoPlatformWii, LanguageFollowsTheConsoleSettingWithEnglishForTheRest)
{
    struct Case {
        SCLanguage language;
        uint32_t expected;
    };
    const Case cases[] = {
        {kSCLanguageJapanese, LANGUAGE_ENGLISH}, {kSCLanguageEnglish, LANGUAGE_ENGLISH},
        {kSCLanguageGerman, LANGUAGE_GERMAN},    {kSCLanguageFrench, LANGUAGE_FRENCH},
        {kSCLanguageSpanish, LANGUAGE_SPANISH},  {kSCLanguageItalian, LANGUAGE_ITALIAN},
        {kSCLanguageDutch, LANGUAGE_ENGLISH},
    };
    for (const Case& c : cases) {
        TestConsole console({"TEST00", VI_TV_NTSC, 0, kSCAspect4x3, c.language});
        KoPlatformWii platform;
        EXPECT_EQ(platform.GetLanguage(), c.expected) << int(c.language);
    }
}

TEST(KoPlatformWii, HostStopEndsTheRunAtTheNextUpdate)
{
    TestConsole console;
    KoPlatformWii platform;
    platform.Update();
    EXPECT_FALSE(platform.Finished());
    host_stop::SetFrameLimit(host_vi::GetRetraceCount());
    platform.Update();
    host_stop::SetFrameLimit(0);
    EXPECT_TRUE(platform.Finished());
}

} // namespace
