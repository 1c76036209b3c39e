// The host's HOME menu: its words from the game's files, in the console's
// language, and its choices from the remotes.
#include "platform/hbm/HBMMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controllers/InputScript.h"
#include "platform/controllers/WPAD.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

namespace {

const char* const kLayout = "# words\n"
                            "title HOME-Men\xC3\xBC\n"
                            "close Zur\xC3\xBC" "ck\r\n"
                            "menu Systemmen\xC3\xBC\n"
                            "reset\n"; // no text: the key
const char* const kMessages = "nosave,ja,en,de-text,,\n";

class HBMMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        WPADInit();
    }
    void TearDown() override { host_input::SetScript(nullptr); }

    HBMDataInfo Info(int32_t region)
    {
        HBMDataInfo info{};
        info.layoutBuf = const_cast<char*>(kLayout);
        info.msgBuf = const_cast<char*>(kMessages);
        info.region = region;
        info.mem = m_work.data() + (32 - reinterpret_cast<uintptr_t>(m_work.data()) % 32) % 32;
        info.memSize = 0x80000;
        return info;
    }
    void Play(const std::string& text)
    {
        InputScriptError error{};
        ASSERT_TRUE(m_script.Parse(text.data(), text.size(), &error)) << error.line << ": " << error.message;
        host_input::SetScript(&m_script);
    }
    // One frame: the remotes sampled, then the menu's calculation.
    int32_t Frame()
    {
        VIWaitForRetrace();
        uint32_t type = 0;
        for (int32_t chan = 0; chan < kWPADChannels; ++chan)
            WPADProbe(chan, &type);
        return m_menu.Calc(m_controllers);
    }

    HBMMenu m_menu;
    HBMControllerData m_controllers{};
    InputScript m_script;
    std::vector<uint8_t> m_work = std::vector<uint8_t>(0x80000 + 32);
};

TEST_F(HBMMenuTest, TheWordsComeFromTheFilesInTheConsolesLanguage)
{
    m_menu.Create(Info(2));
    EXPECT_STREQ(m_menu.Title(), "HOME-Men\xFC") << "UTF-8 into the font's codes";
    EXPECT_STREQ(m_menu.Label(0), "Zur\xFC" "ck");
    EXPECT_STREQ(m_menu.Label(1), "Systemmen\xFC");
    EXPECT_STREQ(m_menu.Label(2), "reset");
    EXPECT_STREQ(m_menu.Message(), "de-text");
    m_menu.Create(Info(3)); // French: an empty column, so the English one
    EXPECT_STREQ(m_menu.Message(), "en");
    m_menu.Create(Info(9)); // a column the line does not have
    EXPECT_STREQ(m_menu.Message(), "en");
}

// Down moves to the system menu and A chooses it; B closes; HOME held as
// the menu opens is no press.
TEST_F(HBMMenuTest, TheRemotesChooseAndClose)
{
    Play("0 remote0 alone buttons=HOME\n"
         "3 remote0 alone\n"
         "4 remote0 alone buttons=down\n"
         "5 remote0 alone\n"
         "6 remote0 alone buttons=A\n"
         "7 remote0 alone\n"
         "8 remote0 alone buttons=down\n"
         "9 remote0 alone buttons=down\n"
         "10 remote0 alone\n"
         "11 remote0 alone buttons=B\n");
    Frame(); // retrace 1: HOME held
    m_menu.Create(Info(1));
    std::vector<int32_t> choices(2, HBM_SELECT_NULL); // by retrace, from 2
    while (choices.size() <= 11)
        choices.push_back(Frame());
    EXPECT_EQ(choices[6], HBM_SELECT_BTN1) << "down, then A";
    EXPECT_EQ(choices[11], HBM_SELECT_CLOSE);
    for (size_t retrace = 2; retrace <= 10; ++retrace)
        EXPECT_EQ(choices[retrace], retrace == 6 ? HBM_SELECT_BTN1 : HBM_SELECT_NULL) << retrace;
    EXPECT_EQ(m_menu.Cursor(), 2) << "down held two retraces is one press: on to reset";
}

// The game's own choice, when it offers one, stands under "close" with its
// words from the layout (or its key), and choosing it reports it; the
// system's choices keep their answers below it.
TEST_F(HBMMenuTest, TheGamesOwnChoiceStandsUnderCloseAndReportsItself)
{
    Play("0 remote0 alone\n"
         "2 remote0 alone buttons=down\n"
         "3 remote0 alone\n"
         "4 remote0 alone buttons=A\n"
         "5 remote0 alone\n"
         "6 remote0 alone buttons=down\n"
         "7 remote0 alone\n"
         "8 remote0 alone buttons=A\n");
    Frame();
    m_menu.Create(Info(1), "invite");
    ASSERT_EQ(m_menu.Buttons(), 4);
    EXPECT_STREQ(m_menu.Label(0), "Zur\xFC" "ck");
    EXPECT_STREQ(m_menu.Label(1), "invite") << "no words for it in this layout: its key";
    EXPECT_STREQ(m_menu.Label(2), "Systemmen\xFC");
    std::vector<int32_t> choices(2, HBM_SELECT_NULL);
    while (choices.size() <= 8)
        choices.push_back(Frame());
    EXPECT_EQ(choices[4], HBM_SELECT_GAME);
    EXPECT_EQ(choices[8], HBM_SELECT_BTN1) << "the system menu, one further down";
    m_menu.Create(Info(1));
    EXPECT_EQ(m_menu.Buttons(), 3) << "offered no more";
}

// A pointer picks the button it moves onto; one that stays where the menu
// found it picks nothing.
TEST_F(HBMMenuTest, APointerPicksTheButtonItMovesOnto)
{
    m_menu.Create(Info(1));
    m_menu.Draw(304.0f, 228.0f);
    KPADStatus sample{};
    sample.dpd_valid_fg = 1;
    m_controllers.wiiCon[0].kpad = &sample;
    m_controllers.wiiCon[0].pos = {0.0f, 0.0f}; // over the middle button
    Frame();
    EXPECT_EQ(m_menu.Cursor(), 0);
    m_controllers.wiiCon[0].pos = {0.1f, 0.28f}; // lower: over reset
    Frame();
    EXPECT_EQ(m_menu.Cursor(), 2);
    m_controllers.wiiCon[0].pos = {0.0f, 0.9f}; // off the buttons
    Frame();
    EXPECT_EQ(m_menu.Cursor(), 2);
}

// What every other menu takes drives it too: the stick (the window's arrow
// keys) moves, + (Enter) chooses, - (Backspace) closes, on a nunchuk and on
// a classic controller alike.
TEST_F(HBMMenuTest, TheSticksPlusAndMinusOfEveryOtherMenuDriveIt)
{
    struct Case {
        const char* script;
        int32_t choice; // at retrace 6
        int cursor;
    };
    const Case cases[] = {
        {"0 remote0 nunchuk\n2 remote0 nunchuk stick=0,-1\n3 remote0 nunchuk\n"
         "4 remote0 nunchuk stick=0,-0.6\n5 remote0 nunchuk\n6 remote0 nunchuk buttons=+\n",
         HBM_SELECT_BTN2, 2},
        {"0 remote0 nunchuk\n2 remote0 nunchuk stick=0,-1\n3 remote0 nunchuk stick=0,0.4\n"
         "6 remote0 nunchuk buttons=-\n",
         HBM_SELECT_CLOSE, 1},
        {"0 remote0 classic\n2 remote0 classic stick=0,1\n3 remote0 classic\n"
         "6 remote0 classic buttons=+\n",
         HBM_SELECT_BTN2, 2},
        {"0 remote0 classic\n2 remote0 classic buttons=down\n3 remote0 classic\n"
         "6 remote0 classic buttons=A\n",
         HBM_SELECT_BTN1, 1},
        {"0 remote0 classic\n6 remote0 classic buttons=-\n", HBM_SELECT_CLOSE, 0},
        {"0 remote0 classic\n6 remote0 classic buttons=B\n", HBM_SELECT_CLOSE, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Play(c.script);
        Frame(); // retrace 1: connected
        WPADSetDataFormat(0, std::string(c.script).find("classic") != std::string::npos ? kWPADFormatClassic
                                                                                         : kWPADFormatNunchuk);
        m_menu.Create(Info(1));
        int32_t choice = HBM_SELECT_NULL;
        for (uint32_t retrace = 2; retrace <= 6; ++retrace) {
            choice = Frame();
            if (retrace < 6) {
                ASSERT_EQ(choice, HBM_SELECT_NULL) << c.script << " at " << retrace;
            }
        }
        EXPECT_EQ(choice, c.choice) << c.script;
        EXPECT_EQ(m_menu.Cursor(), c.cursor) << c.script;
    }
}

} // namespace
