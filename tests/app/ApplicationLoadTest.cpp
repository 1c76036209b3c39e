#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/TestDisc.h"
#include "ModelImage.h"
#include "ModelText.h"
#include "ViffFileWriter.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "engine/KoRenderTree.h"
#include "foundation/VornHash.h"
#include "platform/HostStop.h"
#include "platform/VI.h"
#include "resources/DataRegistries.h"
#include "resources/ForestManager.h"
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
