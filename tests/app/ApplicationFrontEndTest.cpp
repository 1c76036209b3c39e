#include <gtest/gtest.h>

#include <string>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "../scripthost/ScriptHostTest.h"
#include "RecordingPlatform.h"
#include "VrnScriptCompiler.h"
#include "app/KoApplication.h"
#include "app/natives/VMApplicationPlatform.h"
#include "app/natives/VMFrontendPlatform.h"
#include "camera/BKTCameraManager.h"
#include "framework/GameTime.h"
#include "race/manager/RaceManager.h"
#include "race/RaceTypes.h"
#include "resources/loading/StartupFiles.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/ScriptHostNatives.h"
#include "scripthost/core/NativeFunctionTable.h"

namespace {

// A script global's value as text.
std::string Global(const char* name)
{
    VrnScriptVM::VMValue v;
    VrnScriptVM::GetGlobalVariable(name, &v);
    return v.AsString();
}

// The disc's front-end package, holding the start-up script compiled from
// `source`; false when it does not compile.
bool WriteWristStrap(TestDisc& disc, const char* source)
{
    const VrnScriptCompilation c = VrnScriptCompile(source, "bkt_wriststrap.vsc");
    EXPECT_TRUE(c.ok) << c.error;
    disc.Write("Scripts/FrontEndScripts.sbn", PackageOf("FrontEndScripts", {{"bkt_wriststrap", c.assembly}}));
    disc.Mount();
    return c.ok;
}

// The start-up script counts its ticks; rendering to a texture adds 100;
// it counts the frames prepared for rendering apart. It reads the screen and
// the remotes through the application's natives.
const char* const kWristStrap = R"(
global steps;
global prepared;
steps = 0;
prepared = 0;
DebugPrint_Print("cursor [%s] screen %s x %s wide %s\n", string(GetCursorX(5)), string(GetScreenWidth()),
                 string(GetScreenHeight()), string(IsWideScreen()));
while (true) { steps = steps + 1; yield; }
function OnRenderToTexture() { steps = steps + 100; }
function OnPrepareForRendering() { prepared = prepared + 1; }
)";

// The application starts the front-end scripts at start-up, ticks them in
// every logic step unless the update is paused (the game's pause leaves the
// front end running), in background frames for a script that asked for
// them, calls their prepare-for-rendering hook in every frame (through the
// race's preparation) and their render-to-texture hook in its render, and
// shuts the manager down after its loop.
TEST(ApplicationFrontEnd, ScriptsStartAtStartUpAndRunInTheFrame)
{
    TestDisc disc;
    ASSERT_TRUE(WriteWristStrap(disc, kWristStrap));
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    TTYCapture tty(tty::kScript);
    ResetStartupFileFailures(); // as the program's start does
    app.Initialise();
    // This disc holds only the test's scripts: the optional files it lacks
    // are said.
    EXPECT_EQ(tty.Take(), "kart: Resource/Audio/reverb_wii.cfg: not on the disc\n"
                          "kart: Resource/VornToolResources/Wii_error_popup_EN.stz: not on the disc\n"
                          "LoadScriptFile: Scripts/FrontEndScripts.sbn\ncursor [] screen 640 x 448 wide 1\n");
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
    EXPECT_EQ(Global("prepared"), "3"); // the background frame and both renders

    platform.finishAfterUpdates = 1;
    app.Run();
    EXPECT_EQ(KoFEScriptManager::scriptMachines, nullptr);
}

// Every row of the groups the script host and the application answer has
// its native once both have installed theirs.
TEST(ApplicationFrontEnd, EveryRowOfTheAnsweredGroupsHasItsNative)
{
    InstallScriptHostNatives();
    InstallApplicationPlatformNatives();
    InstallFrontendPlatformNatives();
    for (const uint32_t group : {0u, 1u, 3u, 7u, 8u, 18u, 20u, 21u, 22u, 24u, 27u, 29u}) {
        for (uint32_t position = 0; position < g_native_function_groups[group].num_functons; ++position) {
            const NativeFunctionRow* row = FindNativeFunctionRow(group * 256 + position);
            ASSERT_NE(row, nullptr);
            EXPECT_NE(g_native_function_groups[group].p_functions[position], nullptr) << row->name;
        }
    }
}

// Start-up installs a native in every row of every group: no script the
// disc may hold meets a row that is "not available".
TEST(ApplicationFrontEnd, StartUpFillsEveryRowOfTheNativeTable)
{
    TestDisc disc;
    ASSERT_TRUE(WriteWristStrap(disc, "while (true) { yield; }\n"));
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    app.Initialise();
    for (uint32_t group = 0; group < kNumNativeFunctionGroups; ++group)
        for (uint32_t position = 0; position < g_native_function_groups[group].num_functons; ++position)
            EXPECT_NE(g_native_function_groups[group].p_functions[position], nullptr)
                << FindNativeFunctionRow(group * 256 + position)->name;
    platform.finishAfterUpdates = 1;
    app.Run();
}

// A track with its own multiplayer data takes it for a race two people
// play, and, with debug functionality, for two camera views.
TEST(ApplicationFrontEnd, TheMultiplayerTrackFollowsThePeopleRacingAndTheDebugViews)
{
    TestDisc disc;
    ASSERT_TRUE(WriteWristStrap(disc, "while (true) { yield; }\n"));
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    app.Initialise();
    SetupManager::RegisterRacerSetup("blaze", nullptr);
    TrackSetup* track = SetupManager::RegisterTrackSetup("bay", nullptr);
    track->m_bHasSeperateMultiplayerTrack = true;
    RaceManager& race = *RaceManager::s_pInstance;
    race.SetupRace(kGameType_Race, 0, 3, 0);
    ASSERT_NE(race.AddRacer(Hash("blaze"), "STATE_Control_StartingGridHuman", 0), nullptr);
    ASSERT_NE(race.AddRacer(Hash("blaze"), "STATE_Control_StartingGridAI", 0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(track->WillUseMultiplayerTrack()) << "one person";
    ASSERT_NE(race.AddRacer(Hash("blaze"), "STATE_Control_StartingGridHuman", 1), nullptr);
    EXPECT_TRUE(track->WillUseMultiplayerTrack()) << "two people";
    race.SetupRace(kGameType_TimeTrial, 0, 3, 0);
    EXPECT_FALSE(track->WillUseMultiplayerTrack()) << "a time trial";

    const bool allowed = KoApplication::s_bAllowDebugFunctionality;
    BKTCameraManager::ms_uNumPlayers = 2;
    KoApplication::s_bAllowDebugFunctionality = false;
    EXPECT_FALSE(track->WillUseMultiplayerTrack()) << "views count only for debugging";
    KoApplication::s_bAllowDebugFunctionality = true;
    EXPECT_TRUE(track->WillUseMultiplayerTrack());
    KoApplication::s_bAllowDebugFunctionality = allowed;
    BKTCameraManager::ms_uNumPlayers = 0;
    platform.finishAfterUpdates = 1;
    app.Run();
}

// Prints the soft-reset flags after each switch, the request's state, then
// the watermark, the last-update flag and the screen's shape.
const char* const kSoftResetAndDebugDisplays = R"(
function flags() { return string(Application_GetEnableSoftReset()) + string(Application_GetAllowSoftReset()); }
Application_SetEnableSoftReset(1);
var text = flags();
Application_SetEnableSoftReset(0);
text = text + " " + flags();
Application_SetAllowSoftReset(1);
text = text + " " + flags();
Application_RequestSoftReset(#"fe_reason");
text = text + " " + string(Application_IsSoftResetRequested()) + string(Application_GetSoftResetReason() == #"fe_reason");
Application_ClearSoftResetRequest();
text = text + string(Application_IsSoftResetRequested());
GameSettings_DisableDebugTextAndRendering();
GameSettings_EnableDebugTextAndRendering();
GameSettings_DisableDebugFunctionality();
DebugPrint_Print("%s | %s %s %s\n", text, string(Application_ShowWatermark()), string(Application_IsLastUpdateBeforeRender()),
                 string(Platform_IsWidescreen()));
)";

// The natives over the application object: enabling soft reset also allows
// it and disabling disallows it, allowing alone does not enable; switching
// debug text and rendering back on leaves the frame rate off.
TEST(ApplicationFrontEnd, ScriptsSwitchSoftResetAndTheDebugDisplays)
{
    TestDisc disc;
    ASSERT_TRUE(WriteWristStrap(disc, kSoftResetAndDebugDisplays));
    GameTimeScope clock;
    RecordingPlatform platform;
    KoApplication app(platform);
    TTYCapture tty(tty::kScript);
    ResetStartupFileFailures(); // as the program's start does
    app.Initialise();
    // This disc holds only the test's scripts: the optional files it lacks
    // are said.
    EXPECT_EQ(tty.Take(), "kart: Resource/Audio/reverb_wii.cfg: not on the disc\n"
                          "kart: Resource/VornToolResources/Wii_error_popup_EN.stz: not on the disc\n"
                          "LoadScriptFile: Scripts/FrontEndScripts.sbn\n11 00 01 110 | 1 1 1\n");
    EXPECT_FALSE(KoApplication::s_bShowFps);
    EXPECT_TRUE(KoApplication::s_bShowDebugPrims);
    EXPECT_TRUE(KoApplication::s_bShowDebugText);
    EXPECT_FALSE(KoApplication::s_bAllowDebugFunctionality);
    KoApplication::s_bShowFps = KoApplication::s_bAllowDebugFunctionality = true;
    KoFEScriptManager::Shutdown();
}

} // namespace
