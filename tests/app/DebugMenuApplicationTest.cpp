// The debug menu driven through the application's own frames by a scripted
// remote: opened, moved, an integer raised twice while the game stands
// paused, then closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../resources/TestDisc.h"
#include "IdleStartUp.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "devtools/debugmenu/DebugMenu.h"
#include "engine/debug/KoDebugPrint.h"
#include "framework/GameTime.h"
#include "platform/controllers/InputScript.h"
#include "platform/vi/VI.h"

namespace {

// The test scripts a remote, steps the application one frame at a time and judges the menu by the
// text it queued for drawing. MenuPlatform copies that queue into MenuText records at the end of
// each 2D scene, and the loop reads the copy after Render. Script times and loop checks both count
// retraces from the same start, so the windows checked line up with the presses.
struct MenuText {
    std::string text;
    KoDebugPrintColour colour;
};

// The console's platform, keeping what each frame queued as debug text
// before the 2D scene draws and empties the queue.
class MenuPlatform : public KoPlatformWii {
public:
    std::vector<MenuText> lastFrame;

    void End2DScene() override
    {
        // The copy comes before the base call, which empties the queue. Records vary in length, so
        // each one's strLen gives the step to the next; an empty queue leaves lastFrame empty.
        lastFrame.clear();
        for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
            const auto* line = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
            lastFrame.push_back({line->Text(), line->fg});
            at += KoDebugPrint::RecordStride(static_cast<uint32_t>(line->strLen));
        }
        KoPlatformWii::End2DScene();
    }
};

TEST(DebugMenuApplication, AnIntegerEditedFromTheRemoteThroughApplicationFrames)
{
    TestDisc disc;
    disc.Write("Scripts/FrontEndScripts.sbn", IdleStartUpPackage());
    disc.Mount();
    MenuPlatform platform;
    KoApplication app(platform);
    app.Initialise();

    // Static, so the captureless callback can reach the counter; zeroed by hand because statics
    // keep their values if the test runs again in one process.
    static int32_t laps = 0;
    static int changes = 0;
    laps = 0;
    changes = 0;
    DebugMenu::DebugMenuNode_SubMenu* root = DebugMenu::Root("Menu");
    DebugMenu::Text(root, "Tools");
    DebugMenu::Bool(root, "Show", nullptr);
    DebugMenu::Int(root, "Laps", &laps, 0, 9);
    DebugMenu::SetValueChangedCallback([](void*, DebugMenu::DebugMenuNode*) { ++changes; }, nullptr);

    // The remote connects, then each press is held for four video frames
    // and let go.
    const uint32_t start = host_vi::GetRetraceCount();
    std::string text = std::to_string(start) + " remote0 alone acc=0,0,1\n";
    const struct {
        uint32_t at;
        const char* buttons;
    } presses[] = {{60, "left,-"}, {80, "down"}, {100, "down"}, {120, "right"},
                   {140, "up"},    {160, "up"},  {180, "left"}, {200, "left,-"}};
    for (const auto& p : presses) {
        // Times are absolute: with start at 1000, the first "down" is held from 1080 and let go at
        // 1084.
        text += std::to_string(start + p.at) + " remote0 alone acc=0,0,1 buttons=" + p.buttons + "\n";
        text += std::to_string(start + p.at + 4) + " remote0 alone acc=0,0,1\n";
    }
    InputScript script;
    InputScriptError error{};
    ASSERT_TRUE(script.Parse(text.data(), text.size(), &error)) << error.message;
    host_input::SetScript(&script);

    bool pausedWhileOpen = true;
    bool editedInYellow = false;
    while (host_vi::GetRetraceCount() < start + 250) {
        app.Update();
        app.Render();
        const uint32_t frame = host_vi::GetRetraceCount() - start;
        // Margins around the opening press at 60 and the closing one at 200; a single unpaused
        // frame between them fails the test for good.
        if (frame > 70 && frame < 198)
            pausedWhileOpen = pausedWhileOpen && GameTime::ms_bPausedUpdate && DebugMenu::IsActive();
        // Looks between the second "up" at 160 and the "left" at 180, while the value is still
        // being edited.
        for (const MenuText& line : platform.lastFrame)
            if (frame > 162 && frame < 178 && line.text == "Laps = 2")
                editedInYellow = line.colour.r == 255 && line.colour.g == 255 && line.colour.b == 0;
    }
    // The host was given a pointer to a local, so it is cleared before the script goes out of
    // scope.
    host_input::SetScript(nullptr);

    EXPECT_EQ(laps, 2);
    // One change per "up"; moving between rows adds none.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(pausedWhileOpen);
    EXPECT_TRUE(editedInYellow);
    EXPECT_FALSE(DebugMenu::g_showDebugMenu);
    EXPECT_FALSE(GameTime::ms_bPausedUpdate) << "closed: the game goes on";
    DebugMenu::Destroy();
}

} // namespace
