#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"
#include "platform/host/HostStop.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

class CommandLineTest : public ::testing::Test {
protected:
    ~CommandLineTest() override { g_activeTTYOutputTypes = m_savedTTY; }

    static void Read(std::initializer_list<const char*> arguments)
    {
        std::vector<std::string> storage(arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    static const VMValue& Setting(const char* key) { return g_GameSettings.Get(Hash(key)); }
    static std::string Text(const char* key) { return Setting(key).AsString(); }

    uint32_t m_savedTTY = g_activeTTYOutputTypes;
};

TEST_F(CommandLineTest, OptionsStoreTheirTypedValues)
{
    g_activeTTYOutputTypes = 0;
    Read({"kart", "-seed", "1234", "-tty", "audio", "-ai_speed", "0.25", "-track", "Harbour", "-num_laps", "12"});
    EXPECT_EQ(Setting("cmdline_seed").m_type, SCVT_UINT);
    EXPECT_EQ(Setting("cmdline_seed").m_data.valu, 1234u);
    EXPECT_EQ(g_activeTTYOutputTypes, tty::kAudio);
    EXPECT_EQ(Setting("cmdline_aispeed").m_type, SCVT_FLOAT);
    EXPECT_EQ(Setting("cmdline_aispeed").m_data.valf, 0.25f);
    EXPECT_EQ(Text("cmdline_track"), "Harbour");
    EXPECT_EQ(Setting("cmdline_num_laps").m_data.valu, 12u);
}

// Every number is read checked: digits alone (a float's plain decimals)
// within the range its use allows, to the ends of that range; anything else
// is not taken, and said once the line is read: "1e3" is not a thousand
// seconds, nor "-1" the largest lag.
TEST_F(CommandLineTest, NumbersAreTakenOnlyAsDigitsWithinTheirRange)
{
    g_GameSettings.Clear(); // a person's run: nothing stops
    struct Case {
        const char* option;
        const char* key;
        const char* text;
        const char* line; // null: taken
    };
    const Case cases[] = {
        {"-seed", "cmdline_seed", "4294967295", nullptr},
        {"-seed", "cmdline_seed", "4294967296", "kart: -seed 4294967296: a seed is 0 to 4294967295\n"},
        {"-autotimeout", "cmdline_autotimeout", "1e3",
         "kart: -autotimeout 1e3: the idle time-out is 0 to 86400 seconds (0: ten minutes)\n"},
        {"-autotimeout", "cmdline_autotimeout", "86400", nullptr},
        {"-lag", "cmdline_lag", "-1", "kart: -lag -1: a lag is 0 to 10000 ms\n"},
        {"-master", "cmdline_master", "99999999999999999999999",
         "kart: -master 99999999999999999999999: the master controller is 0 to 3\n"},
        {"-audio", "cmdline_audio", "2", "kart: -audio 2: it is 0 to 1 (0 off, 1 on)\n"},
        {"-audio", "cmdline_audio", "0", nullptr},
        {"-ai_speed", "cmdline_aispeed", "abc", "kart: -ai_speed abc: the computer racers' speed is 0 to 1\n"},
        {"-ai_speed", "cmdline_aispeed", "1.5", "kart: -ai_speed 1.5: the computer racers' speed is 0 to 1\n"},
        {"-ai_speed", "cmdline_aispeed", "nan", "kart: -ai_speed nan: the computer racers' speed is 0 to 1\n"},
        {"-ai_speed", "cmdline_aispeed", ".5", nullptr},
        {"-num_laps", "cmdline_num_laps", "0x3", "kart: -num_laps 0x3: a race has 1 to 99 laps\n"},
    };
    for (const Case& c : cases) {
        g_GameSettings.Clear();
        g_GameSettings.Set(Hash("cmdline_mode"), "race");
        ::testing::internal::CaptureStderr();
        Read({"kart", c.option, c.text});
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line != nullptr ? c.line : "") << c.option << " " << c.text;
        EXPECT_EQ(g_GameSettings.Exists(Hash(c.key)), c.line == nullptr) << c.option << " " << c.text;
        // A refused number that describes the race leaves the front end's menu.
        EXPECT_EQ(Text("cmdline_mode"), std::strcmp(c.option, "-num_laps") == 0 ? "" : "race") << c.option;
    }
    EXPECT_EQ(::host_stop::ExitStatus(), 0) << "a person's run goes on";
}

TEST_F(CommandLineTest, ChannelsSwitchByNameAndAnUnknownNameIsNoMatch)
{
    g_activeTTYOutputTypes = tty::kGame | tty::kSystem;
    // "-game" disables; "nothing" names no channel, so it is tried as an
    // option in its turn; "-mode" names no channel either and then takes
    // "race" as its value.
    Read({"kart", "-tty", "-game", "-tty", "nothing", "-tty", "-mode", "time_trial_cl"});
    EXPECT_EQ(g_activeTTYOutputTypes, tty::kSystem);
    EXPECT_EQ(Text("cmdline_mode"), "time_trial_cl");

    // Only the first channel of that name changes: "all" is a channel too.
    Read({"kart", "-tty", "all"});
    EXPECT_EQ(g_activeTTYOutputTypes, tty::kAll);
}

TEST_F(CommandLineTest, ArgumentsPairUpAsTheyStand)
{
    // Marks in the settings the line must leave alone, whatever ran before.
    g_GameSettings.Set(Hash("cmdline_audio"), 7u);
    g_GameSettings.Set(Hash("cmdline_mode"), "unchanged");
    g_GameSettings.Set(Hash("cmdline_car"), "unchanged");
    g_GameSettings.Set(Hash("cmdline_autotest"), "unchanged");

    // An option followed by an option takes it as its value; the program
    // name is examined like any argument; options match with their case; a
    // final option has no value.
    Read({"-car", "Blaze_cl", "-autotest", "-audio", "1", "-Mode", "race", "-mode"});
    EXPECT_EQ(Text("cmdline_car"), "Blaze_cl");
    EXPECT_EQ(Text("cmdline_autotest"), "-audio");
    EXPECT_EQ(Setting("cmdline_audio").m_data.valu, 7u);
    EXPECT_EQ(Text("cmdline_mode"), "unchanged");
}

TEST(CommandLineTable, KeysAndOptionsAreUnique)
{
    for (int i = 0; i < kNumCommandLineOptions; ++i)
        for (int j = i + 1; j < kNumCommandLineOptions; ++j) {
            EXPECT_NE(Hash(g_CommandLineOptions[i].key), Hash(g_CommandLineOptions[j].key));
            EXPECT_STRNE(g_CommandLineOptions[i].option, g_CommandLineOptions[j].option);
        }
}

} // namespace
