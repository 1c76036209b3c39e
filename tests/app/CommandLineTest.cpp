#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/Settings.h"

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
    Read({"kart", "-seed", "1234", "-tty", "audio", "-ai_speed", "0.25", "-track", "Harbour", "-num_laps", "abc"});
    EXPECT_EQ(Setting("cmdline_seed").m_type, SCVT_UINT);
    EXPECT_EQ(Setting("cmdline_seed").m_data.valu, 1234u);
    EXPECT_EQ(g_activeTTYOutputTypes, tty::kAudio);
    EXPECT_EQ(Setting("cmdline_aispeed").m_type, SCVT_FLOAT);
    EXPECT_EQ(Setting("cmdline_aispeed").m_data.valf, 0.25f);
    EXPECT_EQ(Text("cmdline_track"), "Harbour");
    // Values are converted as they stand: text that is no number gives 0.
    EXPECT_TRUE(g_GameSettings.Exists(Hash("cmdline_num_laps")));
    EXPECT_EQ(Setting("cmdline_num_laps").m_data.valu, 0u);
}

TEST_F(CommandLineTest, NumbersConvertLikeTheCLibraryWithoutOverflow)
{
    Read({"kart", "-lag", "-1", "-master", "99999999999999999999999", "-ai_speed", "abc"});
    EXPECT_EQ(Setting("cmdline_lag").m_data.valu, 0xFFFFFFFFu);
    EXPECT_EQ(Setting("cmdline_master").m_data.valu, 0xFFFFFFFFu);
    EXPECT_EQ(Setting("cmdline_aispeed").m_data.valf, 0.0f);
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
