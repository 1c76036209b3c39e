#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "../scripthost/ScriptHostTest.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "TestConsole.h"
#include "ViffFileWriter.h"
#include "VrnScriptCompiler.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "app/display/WiiDisplay.h"
#include "audio/interface/XoAudioInterface.h"
#include "engine/tree/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "platform/host/HostStop.h"
#include "platform/vi/VI.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/ForestManager.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"
#include "TestPaths.h"

namespace {

// The game's own start-up makes the resource manager and registers the
// chunk handlers; its frame update then loads what was queued.
TEST(ApplicationLoadTest, TheFrameUpdateLoadsQueuedFiles)
{
    TestDisc disc;
    disc.Write("Data/notes.txt", std::string("hello"));
    ViffFileWriter logic;
    logic.AddChunk(ChunkId("LOGC"), LogicPayload({"start_line"}));
    disc.Write("Tracks/Bay.vif", logic.Bytes());
    disc.Mount();
    {
        KoPlatformWii platform;
        KoApplication app(platform);
        app.Initialise();
        ResourceManager* rm = ResourceManager::s_pResourceManager;
        ASSERT_NE(rm, nullptr);
        EXPECT_TRUE(rm->IsLanguageSet());
        rm->LoadTextResource("Data/notes.txt");
        rm->LoadViffResource("Tracks/Bay.vif");
        for (int frame = 0; frame < 8 && rm->GetQueueLength() > 0; ++frame)
            app.Update();
        EXPECT_EQ(rm->GetQueueLength(), 0u);
        const auto* notes = rm->FindRecord(Hash("Data/notes.txt"), 0);
        ASSERT_EQ(notes->m_eLoadState, ResourceManager::LoadState_Loaded);
        EXPECT_STREQ(notes->m_resource.p_text, "hello");
        EXPECT_NE(g_LogicDataManager.Find("start_line"), nullptr);
        ResourceManager::Destroy();
        EXPECT_EQ(g_LogicDataManager.Find("start_line"), nullptr);
    }
}

// The sample disc's item models, loaded by the frame update, are found with
// their trees in the forest registry.
TEST(ApplicationLoadTest, TheItemModelsLoadByTheFrameUpdate)
{
    TestDisc disc;
    for (const std::string model : {"rocket", "mine"}) {
        std::ifstream in(std::string(KART_CONTENT_DIR) + "/models/" + model + ".model");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::pair<std::string, model::Forest>> forests;
        std::string error;
        ASSERT_TRUE(model::ParseModelText(text.str(), forests, error)) << error;
        const model::ModelFile file = model::BuildModelFile(forests);
        disc.Write("Items/" + model + ".vif", file.vif);
        disc.Write("Items/" + model + ".vig", file.vig);
    }
    disc.Mount();
    KoPlatformWii platform;
    KoApplication app(platform);
    app.Initialise();
    ResourceManager* rm = ResourceManager::s_pResourceManager;
    rm->LoadViffResource("Items/rocket.vif");
    rm->LoadViffResource("Items/mine.vif");
    for (int frame = 0; frame < 8 && rm->GetQueueLength() > 0; ++frame)
        app.Update();
    KoRenderTree* rocket = nullptr;
    KoRenderTree* mine = nullptr;
    EXPECT_NE(g_forestManager.FindForestAndTree(Hash("rocket_model"), Hash("rocket"), &rocket), nullptr);
    EXPECT_NE(g_forestManager.FindForestAndTree(Hash("mine_model"), Hash("mine"), &mine), nullptr);
    ASSERT_NE(rocket, nullptr);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(rocket->GetBranchIndex(Hash("nose")), 2u);
    EXPECT_EQ(mine->m_uNumLights, 1u);
    ResourceManager::Destroy();
    EXPECT_EQ(g_forestManager.FindForest("rocket_model", 0u), nullptr);
}

// The start-up load on a disc that holds none of its files: one state per
// call, each named as it completes, so completion takes at least nine
// calls; the missing save scripts are named once. Called again once
// complete, it answers true again and clears the colour again.
TEST(ApplicationLoadTest, TheStartUpLoadRunsAStateACallAndStaysComplete)
{
    TestDisc disc;
    disc.Mount();
    KoPlatformWii platform;
    KoApplication app(platform);
    app.Initialise();
    TTYCapture tty(tty::kSystem);
    int calls = 0;
    for (bool complete = false; !complete && calls < 100; app.Update()) {
        const int before = g_iInitialLoadState;
        complete = app.StartupLoad();
        ++calls;
        EXPECT_LE(g_iInitialLoadState - before, 1);
    }
    EXPECT_GE(calls, 9);
    EXPECT_EQ(g_iInitialLoadState, 8);
    const std::string output = tty.Take();
    size_t at = 0;
    for (const char* line : {"Start-up load: state 0\n", "Start-up load: state 3\n",
                             "Start-up load: \"Scripts/KoMemcardScripts.sbn\" did not load\n",
                             "Start-up load: state 4\n", "Start-up load: state 7\n", "Start-up load: complete\n"}) {
        at = at == std::string::npos ? at : output.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in order in:\n" << output;
    }
    EXPECT_EQ(output.find("did not load"), output.rfind("did not load"));

    DispSetClearColour(0xFF00FF00u);
    TTYCapture again(tty::kSystem);
    EXPECT_TRUE(app.StartupLoad());
    EXPECT_EQ(again.Take(), "Start-up load: complete\n");
    const GXColor colour = DispGetClearColour();
    EXPECT_EQ(colour.r + colour.g + colour.b + colour.a, 0);
    ResourceManager::Destroy();
}

// A stop (here the frame limit, met as a wait for the disc would meet it)
// ends the game logic at once: no further logic step runs, and the
// start-up load neither advances nor reports the loads the stop cancelled.
TEST(ApplicationLoadTest, NoLogicRunsOnceAStopIsRequested)
{
    TestDisc disc;
    const VrnScriptCompilation start = VrnScriptCompile("Application_StartupLoad();", "bkt_wriststrap.vsc");
    disc.Write("Scripts/FrontEndScripts.sbn", PackageOf("FrontEndScripts", {{"bkt_wriststrap", start.assembly}}));
    disc.Mount();
    KoPlatformWii platform;
    // The disc holds the start-up script alone: the files the load needs
    // are said missing, without the fatal disc screen, whose blocking loop
    // would hold the frames this test counts.
    SetStartupFailureScreen(nullptr);
    KoApplication app(platform);
    app.Initialise();
    for (int frame = 0; frame < 5; ++frame) {
        app.Update();
        app.Render();
    }
    ASSERT_GT(GameTime::ms_uiFrameCount, 0u);
    app.Render(); // the frame's time passes: logic steps are owed
    const uint32_t steps = GameTime::ms_uiFrameCount;
    const int state = g_iInitialLoadState;
    host_stop::SetFrameLimit(host_vi::GetRetraceCount());
    TTYCapture tty(tty::kSystem);
    app.Update();
    EXPECT_FALSE(app.StartupLoad());
    host_stop::SetFrameLimit(0);
    EXPECT_EQ(GameTime::ms_uiFrameCount, steps);
    EXPECT_EQ(g_iInitialLoadState, state);
    EXPECT_EQ(tty.Take().find("Start-up load"), std::string::npos);
    ResourceManager::Destroy();
}

// The commentary's description follows the game language; a language the
// commentary has no recording in (Dutch) takes English.
TEST(ApplicationLoadTest, TheCommentaryFileFollowsTheGameLanguage)
{
    const std::pair<SCLanguage, const char*> cases[] = {
        {kSCLanguageDutch, "com/com_eng.xml"},
        {kSCLanguageFrench, "com/com_fre.xml"},
        {kSCLanguageGerman, "com/com_ger.xml"},
    };
    for (const auto& [language, file] : cases) {
        TestConsole::Setup setup;
        setup.discId = "Q7KP01";
        setup.language = language;
        TestConsole console(setup);
        KoPlatformWii platform;
        KoApplication app(platform);
        app.Initialise();
        TTYCapture tty(tty::kAudio);
        app.InitAudio_Load();
        for (int frame = 0; frame < 100 && !XoAudioInterface::IsAsyncFinished(); ++frame)
            XoAudioInterface::Update(XoAudioInterface::kWaitStepMs);
        EXPECT_NE(tty.Take().find(std::string("Failed to load ") + file), std::string::npos) << file;
        ResourceManager::Destroy();
    }
}

// A fatal drive error during the start-up load lasts for ever; the frame
// limit still stops the program in order. The child process is ended by an
// alarm should it hang.
TEST(ApplicationLoadDeathTest, AStopEndsAStartUpLoadThatAFatalDriveErrorHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            TestDisc disc;
            const VrnScriptCompilation start = VrnScriptCompile("Application_StartupLoad();", "bkt_wriststrap.vsc");
            disc.Write("Scripts/FrontEndScripts.sbn",
                       PackageOf("FrontEndScripts", {{"bkt_wriststrap", start.assembly}}));
            disc.Mount();
            KoPlatformWii platform;
            KoApplication app(platform);
            g_activeTTYOutputTypes = tty::kSystem;
            app.Initialise();
            host_dvd::SetDriveStatus(kDVDStateFatal);
            host_stop::SetFrameLimit(host_vi::GetRetraceCount() + 30);
            while (!platform.Finished()) {
                app.Update();
                app.Render();
            }
            std::exit(g_iInitialLoadState < 2 && host_vi::GetRetraceCount() < 40 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Start-up load: state 0\n(.|\n)*Blocking loop: game frozen");
}

} // namespace
