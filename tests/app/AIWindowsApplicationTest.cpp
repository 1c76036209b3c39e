// The AI windows through the application's own frames, eight computer
// racers on the harbour: the pointer opens the AI options and the behaviour
// monitor, which lists the racers by race position and then by racer id,
// and steps the state-machine viewer through the machines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SampleDiscApplication.h"
#include "ToolkitScript.h"
#include "devtools/windows/DebugWindows.h"
#include "framework/StateMachine.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"

namespace {

using namespace toolkit_script;

constexpr int32_t kOptions = 32932;
constexpr int32_t kMonitor = 32970;
constexpr int32_t kViewer = 33281;
constexpr int32_t kPosColumn = 32971;
constexpr int32_t kIdColumn = 32989;

// Column `header` of the monitor's eight rows.
std::vector<std::string> Column(int32_t header)
{
    std::vector<std::string> cells;
    for (int32_t row = 0; row < 8; ++row)
        cells.emplace_back(TextOf(Window(kMonitor)->FindChild(header + 1 + row)));
    return cells;
}

TEST(AIWindowsApplication, TheMonitorListsTheFieldAndTheViewerStepsThroughTheMachines)
{
    SampleDiscApplication game;
    ASSERT_TRUE(game.started);
    ASSERT_NE(game.RaceEightOnTheHarbour(), nullptr);
    UIWindow* options = Window(kOptions);
    ASSERT_NE(options, nullptr);

    // Show the toolkit; tick "Show AI options", then "AI behaviour monitor".
    const uint32_t start = host_vi::GetRetraceCount();
    std::string text = Connect(start) + Key(start + 10, "grave");
    uint32_t at = start + 30;
    text += Click(at, Child(Window(debug_windows::kMainWindow), "Show AI options"));
    text += Click(at += 30, Child(options, "AI behaviour monitor"));
    const uint32_t monitorShown = at + 30;
    // Then "Sort by racer ID".
    text += Click(at += 60, Child(Window(kMonitor), "Sort by racer ID"));
    const uint32_t sorted = at + 30;
    // Then the viewer, stepped with ">>" four times.
    text += Click(at += 60, Child(options, "State machine viewer"));
    UIWidget* next = Window(kViewer)->FindChild(33284);
    std::vector<uint32_t> steps;
    for (int i = 0; i < 4; ++i) {
        text += Click(at += 30, next);
        steps.push_back(at + 20);
    }
    const uint32_t end = at + 40;
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);

    std::vector<std::string> byPosition, byId, leader;
    std::vector<std::string> machines;
    std::set<const StateMachine*> selected;
    bool stacksShown = true;
    size_t step = 0;
    while (host_vi::GetRetraceCount() < end) {
        game.Frame();
        const uint32_t frame = host_vi::GetRetraceCount();
        if (byPosition.empty() && frame >= monitorShown) {
            byPosition = Column(kPosColumn);
            const RacePosition* first = RaceHandler::GetRacerInPosition(0);
            leader = {first != nullptr ? std::to_string(first->racer_id) : "none", TextOf(Window(kMonitor)->FindChild(kIdColumn + 1))};
        }
        if (byId.empty() && frame >= sorted)
            byId = Column(kIdColumn);
        if (step < steps.size() && frame >= steps[step]) {
            ++step;
            const StateMachine* shown = s_pViewSM;
            selected.insert(shown);
            machines.emplace_back(TextOf(Window(kViewer)->FindChild(33282)));
            // The stack rows show the machine's own states, "-" below them.
            const uint32_t size = shown != nullptr ? shown->m_uiStackSize : 0;
            for (uint32_t row = 0; row < 8; ++row) {
                const std::string cell = TextOf(Window(kViewer)->FindChild(33307 + static_cast<int32_t>(row)));
                stacksShown = stacksShown && (row < size ? cell != "-" : cell == "-");
            }
            stacksShown = stacksShown && shown != nullptr && machines.back() == shown->m_szDebugName;
        }
    }
    host_input::SetScript(nullptr);

    ASSERT_EQ(byPosition.size(), 8u);
    EXPECT_EQ(byPosition, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(leader[0], leader[1]) << "the leader's racer id on the top row";
    EXPECT_EQ(byId, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    ASSERT_EQ(machines.size(), 4u);
    EXPECT_EQ(selected.size(), 4u) << "each step another machine";
    EXPECT_TRUE(stacksShown);
    g_bAIBehaviourViewSortByRacerID = false;
}

} // namespace
