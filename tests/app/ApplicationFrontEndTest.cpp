#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "../scripthost/ScriptHostTest.h"
#include "RecordingPlatform.h"
#include "VrnScriptCompiler.h"
#include "app/KoApplication.h"
#include "app/VMFrontendPlatform.h"
#include "framework/GameTime.h"
#include "scripthost/KoFEScriptManager.h"
#include "scripthost/VMFrontend.h"

namespace {

// A script global's value as text.
std::string Global(const char* name)
{
    VrnScriptVM::VMValue v;
    VrnScriptVM::GetGlobalVariable(name, &v);
    return v.AsString();
}

// The start-up script counts its ticks; rendering to a texture adds 100.
// It reads the screen and the remotes through the application's natives.
const char* const kWristStrap = R"(
global steps;
steps = 0;
DebugPrint_Print("cursor [%s] screen %s x %s wide %s\n", string(GetCursorX(5)), string(GetScreenWidth()),
                 string(GetScreenHeight()), string(IsWideScreen()));
while (true) { steps = steps + 1; yield; }
function OnRenderToTexture() { steps = steps + 100; }
)";

// The application starts the front-end scripts at start-up, ticks them in
// every logic step unless the update is paused (the game's pause leaves the
// front end running), in background frames for a script that asked for
// them, calls their render-to-texture hook in its render, and shuts the
// manager down after its loop.
TEST(ApplicationFrontEnd, ScriptsStartAtStartUpAndRunInTheFrame)
{
    TestDisc disc;
    const VrnScriptCompilation c = VrnScriptCompile(kWristStrap, "bkt_wriststrap.vsc");
    ASSERT_TRUE(c.ok) << c.error;
    disc.Write("Scripts/FrontEndScripts.sbn", PackageOf("FrontEndScripts", {{"bkt_wriststrap", c.assembly}}));
    disc.Mount();
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    TTYCapture tty(tty::kScript);
    app.Initialise();
    EXPECT_EQ(tty.Take(), "LoadScriptFile: Scripts/FrontEndScripts.sbn\ncursor [] screen 640 x 448 wide 1\n");
    platform.Update(); // the first measurement: no time step yet
    EXPECT_EQ(Global("steps"), "1");

    platform.Advance(60); // three logic steps
    app.Update();
    EXPECT_EQ(Global("steps"), "4");
    GameTime::ms_bPausedUpdate = true;
    platform.Advance(20);
    app.Update();
    EXPECT_EQ(Global("steps"), "4");
    GameTime::ms_bPausedUpdate = false;
    GameTime::ms_bPausedGame = true;
    platform.Advance(20);
    app.Update();
    EXPECT_EQ(Global("steps"), "5");
    GameTime::ms_bPausedGame = false;

    app.BackgroundRender();
    EXPECT_EQ(Global("steps"), "6");
    app.Render();
    EXPECT_EQ(Global("steps"), "6");
    KoFEScriptManager::EnableRenderToTexture(true);
    app.Render();
    KoFEScriptManager::EnableRenderToTexture(false);
    EXPECT_EQ(Global("steps"), "106");

    platform.finishAfterUpdates = 1;
    app.Run();
    EXPECT_EQ(KoFEScriptManager::scriptMachines, nullptr);
}

// Every Frontend row has its native once the script host's and the
// application's are installed, but those that wait for movies and the heap
// label.
TEST(ApplicationFrontEnd, EveryFrontendRowButTheWaitingOnesHasItsNative)
{
    InstallFrontendNatives();
    InstallFrontendPlatformNatives();
    const std::set<std::string> waiting = {"MoviePlayer_Create",     "MoviePlayer_Destroy",
                                           "MoviePlayer_Play",       "MoviePlayer_PlayAt",
                                           "MoviePlayer_Stop",       "MoviePlayer_IsReadyToRender",
                                           "MoviePlayer_IsFinished", "MoviePlayer_Set2DRenderCallback",
                                           "MemoryManager_Label"};
    for (uint32_t position = 0; position < g_num_native_functions_Frontend; ++position) {
        const NativeFunctionRow* row = FindNativeFunctionRow(22 * 256 + position);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(g_native_function_table_Frontend[position] == nullptr, waiting.count(row->name) == 1) << row->name;
    }
}

} // namespace
