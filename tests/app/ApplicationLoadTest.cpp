#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../resources/TestDisc.h"
#include "ViffFileWriter.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "foundation/VornHash.h"
#include "platform/HostStop.h"
#include "platform/VI.h"
#include "resources/DataRegistries.h"
#include "resources/ResourceManager.h"

namespace {

// The game's own start-up makes the resource manager and registers the
// chunk handlers; its frame update then loads what was queued.
TEST(ApplicationLoadTest, TheFrameUpdateLoadsQueuedFiles)
{
    TestDisc disc;
    disc.Write("Data/notes.txt", std::string("hello"));
    ViffFileWriter logic;
    logic.AddChunk(ChunkId("LOGC"), LogicPayload("start_line", {}));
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

// A fatal drive error during the start-up setup load lasts for ever; the
// frame limit still stops the program in order. The child process is ended by
// an alarm should it hang.
TEST(ApplicationLoadDeathTest, AStopEndsAStartUpLoadThatAFatalDriveErrorHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            TestDisc disc;
            disc.Write("Resource/RacerParams.dat", std::string(64, 't'));
            disc.Mount();
            KoPlatformWii platform;
            KoApplication app(platform);
            host_dvd::SetDriveStatus(kDVDStateFatal);
            host_stop::SetFrameLimit(host_vi::GetRetraceCount() + 30);
            g_activeTTYOutputTypes = tty::kSystem;
            app.Run();
            std::exit(ResourceManager::s_pResourceManager == nullptr && host_vi::GetRetraceCount() < 40 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Application start-up: stopped during the setup load; no setups registered");
}

} // namespace
