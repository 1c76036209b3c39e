/*
 * Takes surface definitions through the start-up path, from a file on a test disc through the
 * resource manager into the global surface table. The fixture resets that table and creates the
 * manager for each test, and LoadAndParse() runs the steps in order while capturing the game
 * channel. A test writes and mounts its disc beforehand, or does neither to have the file missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "../framework/TTYCapture.h"
#include "../resources/TestDisc.h"
#include "collision/body/SurfaceType.h"
#include "collision/body/SurfaceTypesParser.h"
#include "foundation/VornHash.h"
#include "resources/loading/ResourceManager.h"
#include "resources/loading/StartupFiles.h"

namespace {

class SurfaceTypesLoadTest : public ::testing::Test {
protected:
    SurfaceTypesLoadTest()
    {
        ResetSurfaceTypes();
        ResourceManager::Create();
    }
    ~SurfaceTypesLoadTest() override
    {
        ResourceManager::Destroy();
        ResetSurfaceTypes();
    }

    // The start-up load's order: start, wait while updating, parse.
    bool LoadAndParse()
    {
        TTYCapture capture(tty::kGame);
        EXPECT_TRUE(StartLoadSurfaceDefinitions());
        int updates = 0;
        // The cap on updates turns a load that never finishes into a failed test instead of a
        // hang.
        while (!WaitLoadSurfaceDefinitions() && updates++ < 100)
            ResourceManager::s_pResourceManager->Update();
        const bool parsed = ParseSurfaceDefintions();
        m_log = capture.Take();
        return parsed;
    }

    // Members are built before the constructor's body and destroyed after the destructor's, so the
    // disc exists for the resource manager's whole life.
    TestDisc m_disc;
    std::string m_log;
};

TEST_F(SurfaceTypesLoadTest, DefinitionsLoadFromTheDiscAndTheTextIsReleased)
{
    m_disc.Write("Resource/surfacetypes.def", std::string("road { g_grip 0.9 }\r\nreset { g_reset true }\r\n"));
    m_disc.Mount();
    ASSERT_TRUE(LoadAndParse());
    EXPECT_EQ(m_log, "Loading surface definitions\nParsing surface definitions\n");
    EXPECT_EQ(g_numSurfaceTypes, 2u);
    ASSERT_NE(LookupSurface(Hash("road")), nullptr);
    EXPECT_EQ(LookupSurface(Hash("road"))->fGrip, 0.9f);
    EXPECT_TRUE(LookupSurface(Hash("reset"))->bReset);
    EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash(kSurfaceDefinitionsFile), 0), nullptr);
}

// A text cut short is refused as the start-up file it is, by its line; the
// surfaces before the cut stay.
TEST_F(SurfaceTypesLoadTest, ATextCutShortIsRefusedWithItsLine)
{
    m_disc.Write("Resource/surfacetypes.def", std::string("road { g_grip 0.9 }\n// grass\ngrass {\n g_grip 0.8\n"));
    m_disc.Mount();
    // The failure flag outlives a single load, so it is cleared before the check and again
    // afterwards, to keep this expected failure out of later tests.
    ResetStartupFileFailures();
    EXPECT_FALSE(LoadAndParse());
    EXPECT_NE(m_log.find("kart: Resource/surfacetypes.def: line 4: the text ends inside the surface \"grass\" "
                         "(no closing })\n"),
              std::string::npos)
        << m_log;
    EXPECT_TRUE(RequiredStartupFileFailed());
    // Only road reached its closing brace; grass was still open at the cut and is not counted.
    EXPECT_EQ(g_numSurfaceTypes, 1u);
    ResetStartupFileFailures();
}

TEST_F(SurfaceTypesLoadTest, MissingFileIsNamedAndLeavesTheTableEmpty)
{
    EXPECT_FALSE(LoadAndParse());
    EXPECT_NE(m_log.find("\"Resource/surfacetypes.def\" could not be loaded"), std::string::npos) << m_log;
    EXPECT_EQ(g_numSurfaceTypes, 0u);
    EXPECT_EQ(LookupSurface(Hash("road")), nullptr);
    EXPECT_EQ(ResourceManager::s_pResourceManager->FindRecord(Hash(kSurfaceDefinitionsFile), 0), nullptr);
}

} // namespace
