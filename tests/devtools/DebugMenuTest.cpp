// The debug menu driven by a scripted pad, its edits and its debug text.
#include "devtools/debugmenu/DebugMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../framework/GameTimeScope.h"
#include "devtools/DevToolsAppHooks.h"
#include "devtools/DevToolsRacerServices.h"
#include "engine/debug/KoDebugPrint.h"
#include "foundation/DebugTTY.h"
#include "race/handler/RaceHandler.h"
#include "race/RaceTypes.h"
#include "racer/services/RacerToolServices.h"

namespace {

// The pad the menu reads: what is held and what was pressed this step.
struct ScriptedPad {
    // Both are sets so that a combination such as left plus cancel can be down in the same step.
    std::set<DevToolsInput> held;
    std::set<DevToolsInput> pressed;
    int vibrationResets = 0;
};
// The hook lambdas capture nothing and reach the pad through this pointer, so it must be set
// before the menu reads any input.
ScriptedPad* g_pad = nullptr;

// A queued line of debug text.
struct Line {
    std::string text;
    KoDebugPrintColour colour;
};

// Walks the raw print buffer from offset 0 to its end mark and copies each text out, so the result
// stays usable after the buffer is cleared.
std::vector<Line> QueuedLines()
{
    std::vector<Line> lines;
    for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
        const auto* record = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
        lines.push_back({record->Text(), record->fg});
        // Records vary in size with their text. The step has to come from the printer's own stride
        // rule, or the next cast would land in the middle of a record.
        at += KoDebugPrint::RecordStride(static_cast<uint32_t>(record->strLen));
    }
    return lines;
}

// Matches the whole text and returns the first hit, or null. The pointer refers into `lines`, so a
// caller that reads the line must keep the vector alive; a temporary will do only for a null
// check.
const Line* FindLine(const std::vector<Line>& lines, const std::string& text)
{
    for (const Line& line : lines)
        if (line.text == text)
            return &line;
    return nullptr;
}

bool Is(const KoDebugPrintColour& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

class DebugMenuTest : public ::testing::Test {
protected:
    // Gives each test the same start: scripted hooks, no TTY output types, an ordinary race (a
    // network race would not pause) and an empty print buffer, so that queued lines come from the
    // test itself.
    DebugMenuTest()
    {
        g_pad = &m_pad;
        DevToolsAppHooks hooks;
        hooks.held = [](DevToolsInput input) { return g_pad->held.count(input) != 0; };
        hooks.pressedOnce = [](DevToolsInput input) { return g_pad->pressed.count(input) != 0; };
        hooks.resetVibration = [] { ++g_pad->vibrationResets; };
        SetDevToolsAppHooks(hooks);
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        RaceHandler::SetGameType(kGameType_Race, 0);
        KoDebugPrint::Clear();
    }
    // Order matters: the menu goes while its hooks still work, and the hooks are replaced before
    // the pad pointer is nulled, since they dereference it unchecked.
    ~DebugMenuTest() override
    {
        DebugMenu::Destroy();
        SetDevToolsAppHooks({});
        g_pad = nullptr;
        g_activeTTYOutputTypes = m_savedTTY;
        RaceHandler::SetGameType(kGameType_Race, 0);
        KoDebugPrint::Clear();
    }

    // Steps with `inputs` held; the first step also presses them.
    void Hold(std::set<DevToolsInput> inputs, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            m_pad.held = inputs;
            // Pressed is an edge: holding for 3 steps reports the inputs as pressed in step 0 and
            // merely as held in steps 1 and 2.
            m_pad.pressed = i == 0 ? inputs : std::set<DevToolsInput>{};
            DebugMenu::HandleInput();
        }
        m_pad.held.clear();
        m_pad.pressed.clear();
    }
    // Hold clears the pad after its last step, but the menu learns of that only when it handles
    // input again. This runs that one empty step.
    void Release() { Hold({}, 1); }
    void Tap(DevToolsInput input)
    {
        Hold({input}, 1);
        Release();
    }
    void ToggleMenu()
    {
        // Three steps are well below the 20 at which the pair counts as a hold, so this opens a
        // closed menu and closes an open one.
        Hold({DevToolsInput::PadLeft, DevToolsInput::ButtonCancel}, 3);
        Release();
    }
    // A root of five text lines.
    static DebugMenu::DebugMenuNode_SubMenu* FiveLines()
    {
        // The highlight starts on "one", the first line added; the wrapping tests depend on that.
        DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
        for (const char* name : {"one", "two", "three", "four", "five"})
            DebugMenu::Text(root, name);
        return root;
    }

    // Declared first, so it is built before the constructor body and destroyed after the other
    // members, and thus spans the menu's teardown.
    GameTimeScope m_time;
    ScriptedPad m_pad;
    uint32_t m_savedTTY = 0;
};

TEST_F(DebugMenuTest, ATapOfThePairOpensThePausedMenuAndAHoldDoesNot)
{
    FiveLines();
    // Tests both sides of the limit: 20 held steps leave the menu closed, 19 open it.
    Hold({DevToolsInput::PadLeft, DevToolsInput::ButtonCancel}, 20);
    Release();
    EXPECT_FALSE(DebugMenu::g_showDebugMenu) << "held for 20 steps: no toggle";
    Hold({DevToolsInput::PadLeft, DevToolsInput::ButtonCancel}, 19);
    Release();
    EXPECT_TRUE(DebugMenu::IsActive());
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    // One reset after two attempts: the hold that was too long caused none.
    EXPECT_EQ(m_pad.vibrationResets, 1);
    ToggleMenu();
    EXPECT_FALSE(DebugMenu::g_showDebugMenu);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate) << "the pause it made is undone";
}

TEST_F(DebugMenuTest, APauseItDidNotMakeSurvivesAndANetworkRaceIsNeverPaused)
{
    FiveLines();
    GameTime::ms_bPausedUpdate = true; // the pause menu's
    ToggleMenu();
    ToggleMenu();
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    // Cleared by hand so that the last check can tell whether opening in a network race sets the
    // pause.
    GameTime::ms_bPausedUpdate = false;
    RaceHandler::SetGameType(kGameType_NetworkRace, 0);
    ToggleMenu();
    EXPECT_TRUE(DebugMenu::g_showDebugMenu);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
}

TEST_F(DebugMenuTest, HoldingUpMovesAtOnceThenAfterHalfASecondThenEveryEighthStep)
{
    // The first argument counts steps held. At a rate of 25, step 0 fires, then nothing until 33
    // (25 + 8), then every 8 steps: 41, 49.
    for (uint32_t n : {0u, 33u, 41u, 49u})
        EXPECT_TRUE(DebugMenu::RepeatFires(n, 25)) << n;
    for (uint32_t n : {1u, 25u, 26u, 32u, 40u})
        EXPECT_FALSE(DebugMenu::RepeatFires(n, 25)) << n;
    // Later the interval shortens by a step each half second, down to 1.
    EXPECT_TRUE(DebugMenu::RepeatFires(25 + 25 * 7 + 1, 25));
    EXPECT_TRUE(DebugMenu::RepeatFires(9, 1)) << "a logic rate below 2 still repeats, every step";

    DebugMenu::DebugMenuNode_SubMenu* root = FiveLines();
    ToggleMenu();
    const std::vector<std::string> names = {"five", "four", "three"};
    std::vector<std::string> seen;
    // Steps run from 0 to 41 and moves fall on 0, 33 and 41, so the very last step makes the third
    // move. Only `held` is set, which shows that repeating needs no new press.
    for (int step = 0; step < 42; ++step) {
        m_pad.held = {DevToolsInput::PadUp};
        DebugMenu::HandleInput();
        if (seen.empty() || seen.back() != root->m_pHighlightedOption->m_pName)
            seen.push_back(root->m_pHighlightedOption->m_pName);
    }
    EXPECT_EQ(seen, names) << "wrapped from the first to the last, then twice more";
}

TEST_F(DebugMenuTest, DownFromTheLastWrapsToTheFirst)
{
    DebugMenu::DebugMenuNode_SubMenu* root = FiveLines();
    root->Up(false, false);
    EXPECT_STREQ(root->m_pHighlightedOption->m_pName, "five");
    root->Down(false, false);
    EXPECT_STREQ(root->m_pHighlightedOption->m_pName, "one");
}

TEST_F(DebugMenuTest, RightRunsFunctionsEntersValuesAndDoesNothingOnText)
{
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
    int calls = 0;
    int32_t value = 4;
    DebugMenu::Text(root, "text");
    DebugMenu::Function(root, "run", [](void* context) { ++*static_cast<int*>(context); }, &calls);
    DebugMenu::Int(root, "value", &value, 0, 5);
    // True comes back even though nothing was entered, so the return value alone does not say that
    // an option was selected.
    EXPECT_TRUE(root->Right());
    EXPECT_EQ(root->m_pSelectedOption, nullptr) << "text cannot be entered";
    root->Down(false, false);
    root->Right();
    EXPECT_EQ(calls, 1);
    // The label flashes for 60 renders, white first, by turns of 8.
    auto* function = static_cast<DebugMenu::DebugMenuNode_Function*>(root->m_pHighlightedOption);
    std::string flashes;
    // The 60 flashing renders split into a short first turn of 4 and seven of 8. Two more renders
    // show that the flash ends, which makes the last run 8 + 2 = 10.
    for (int render = 0; render < 62; ++render) {
        KoDebugPrint::Clear();
        // The base colour is not white, so a flash can be told from a normal draw.
        function->Render(0, 0, 0xFF00FF00u, false);
        flashes += Is(QueuedLines()[0].colour, 255, 255, 255, 255) ? 'W' : 'g';
    }
    EXPECT_EQ(flashes, std::string(4, 'W') + std::string(8, 'g') + std::string(8, 'W') + std::string(8, 'g') +
                           std::string(8, 'W') + std::string(8, 'g') + std::string(8, 'W') + std::string(10, 'g'));
    root->Down(false, false);
    // Once the value is entered, Up edits it instead of moving the highlight: 4 becomes 5, and the
    // second Up stays at 5.
    root->Right();
    root->Up(false, false);
    root->Up(false, false);
    EXPECT_EQ(value, 5) << "up to the maximum";
    EXPECT_TRUE(root->Left()) << "the entered value is left";
    EXPECT_EQ(root->m_pSelectedOption, nullptr);
}

TEST_F(DebugMenuTest, FloatsClampToTheirRangeAndStillTellTheHook)
{
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
    float value = 1.95f;
    int changes = 0;
    DebugMenu::SetValueChangedCallback([](void* context, DebugMenu::DebugMenuNode*) { ++*static_cast<int*>(context); },
                                       &changes);
    DebugMenu::Float(root, "speed", &value, 1.0f, 2.0f, 0.1f);
    DebugMenu::DebugMenuNode* node = root->m_pChildOptions;
    // 1.95 + 0.1 would be 2.05, so the limit itself is stored and an exact comparison holds.
    node->Up(false, false);
    EXPECT_EQ(value, 2.0f);
    node->Up(false, false);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(changes, 2) << "told even at the maximum";
    // Written behind the node's back: the next Down starts from this 1.0, not from the 2.0 of the
    // last edit.
    value = 1.0f;
    node->Down(false, false);
    EXPECT_EQ(value, 1.0f);
    // A quarter of 0.1 is 0.025, giving 1.025.
    node->Up(true, false);
    EXPECT_FLOAT_EQ(value, 1.025f) << "the first flag quarters the step";
}

TEST_F(DebugMenuTest, ANullBooleanShowsInvalidAndIgnoresEdits)
{
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
    int changes = 0;
    DebugMenu::SetValueChangedCallback([](void* context, DebugMenu::DebugMenuNode*) { ++*static_cast<int*>(context); },
                                       &changes);
    DebugMenu::Bool(root, "flag", nullptr);
    root->m_pChildOptions->Up(false, false);
    root->m_pChildOptions->Down(false, false);
    // Unlike a float at its limit, which still calls the hook, a null target calls nothing.
    EXPECT_EQ(changes, 0);
    root->m_pChildOptions->Render(0, 0, 0xFFFFFFFFu, false);
    EXPECT_NE(FindLine(QueuedLines(), "flag = invalid"), nullptr);
}

TEST_F(DebugMenuTest, LabelsArePrintedAsTextNotAsFormats)
{
    // Used as a format, %s and %n would read arguments that were never passed, and %n would also
    // write through one.
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu %s %n");
    DebugMenu::Text(root, "100%");
    DebugMenu::Show(true);
    DebugMenu::Render();
    const std::vector<Line> lines = QueuedLines();
    EXPECT_NE(FindLine(lines, "Menu %s %n"), nullptr);
    EXPECT_NE(FindLine(lines, "100%"), nullptr);
}

TEST_F(DebugMenuTest, RemovingTheHighlightedChildMovesTheHighlightAndOnlyDirectChildrenExist)
{
    DebugMenu::DebugMenuNode_SubMenu* root = FiveLines();
    DebugMenu::DebugMenuNode_SubMenu* sub = DebugMenu::Menu(root, "Camera Effects");
    DebugMenu::Text(sub, "deep");
    EXPECT_TRUE(root->Exists("Camera Effects"));
    EXPECT_FALSE(root->Exists("deep"));
    // An unknown name changes nothing; the checks below still find the list whole.
    root->DestroyChildTree("missing");
    root->Down(false, false);
    EXPECT_STREQ(root->m_pHighlightedOption->m_pName, "two");
    // The highlight passes to the next sibling, and the links are then checked in both directions.
    root->DestroyChildTree("two");
    EXPECT_STREQ(root->m_pHighlightedOption->m_pName, "three");
    EXPECT_STREQ(root->m_pChildOptions->m_pNext->m_pName, "three");
    EXPECT_STREQ(root->m_pChildOptions->m_pNext->m_pPrevious->m_pName, "one");
    root->Up(false, false);
    root->Up(false, false);
    EXPECT_STREQ(root->m_pHighlightedOption->m_pName, "Camera Effects") << "the list still wraps";
    // Enters the submenu, so the next call removes an option that is both highlighted and
    // selected. The selection must be cleared, and with no sibling after it the highlight falls
    // back to "five".
    root->Right();
    root->DestroyChildTree("Camera Effects");
    EXPECT_EQ(root->m_pSelectedOption, nullptr);
    EXPECT_STREQ(root->m_pHighlightedOption->m_pName, "five");
}

// The pad opens a tree, goes down twice, enters an integer, raises it twice
// and closes the menu.
TEST_F(DebugMenuTest, AnIntegerEditedFromThePadWhileTheGameStandsPaused)
{
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
    int32_t laps = 0;
    int changes = 0;
    DebugMenu::SetValueChangedCallback([](void* context, DebugMenu::DebugMenuNode*) { ++*static_cast<int*>(context); },
                                       &changes);
    DebugMenu::Text(root, "Tools");
    DebugMenu::Bool(root, "Show", nullptr);
    DebugMenu::Int(root, "Laps", &laps, 0, 9);
    ToggleMenu();
    // Each tap includes a release, so two taps are two single moves and no repeat comes in. The
    // second passes the row with the null boolean.
    Tap(DevToolsInput::PadDown);
    Tap(DevToolsInput::PadDown);
    Tap(DevToolsInput::PadRight);
    Tap(DevToolsInput::PadUp);
    Tap(DevToolsInput::PadUp);
    EXPECT_TRUE(GameTime::ms_bPausedUpdate);
    // Drawn before the value is left, because the yellow and the faded neighbours belong to
    // editing.
    DebugMenu::Render();
    const std::vector<Line> lines = QueuedLines();
    const Line* edited = FindLine(lines, "Laps = 2");
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(Is(edited->colour, 255, 255, 0, 255)) << "yellow while edited";
    const Line* beside = FindLine(lines, "Tools");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->colour.a, 128) << "the rows beside it fade";
    EXPECT_NE(FindLine(lines, "Menu"), nullptr);
    Tap(DevToolsInput::PadLeft);
    ToggleMenu();
    EXPECT_EQ(laps, 2);
    // Only the two raises reach the hook; moving, entering and leaving do not.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate);
}

} // namespace

namespace {

TEST_F(DebugMenuTest, RacersAskTheToolsWhetherTheMenuIsUpAndCanPutItAway)
{
    InstallDevToolsRacerServices();
    FiveLines();
    EXPECT_FALSE(RacerToolServices::Get().IsDebugMenuShown());
    ToggleMenu();
    EXPECT_TRUE(RacerToolServices::Get().IsDebugMenuShown());
    RacerToolServices::Get().ShowDebugMenu(false);
    EXPECT_FALSE(DebugMenu::g_showDebugMenu);
    // The fixture does not undo the installed services, so the test removes them itself.
    RacerToolServices::Set(nullptr);
}

} // namespace
