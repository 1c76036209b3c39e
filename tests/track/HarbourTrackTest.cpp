#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "CompressedWriters.h"
#include "NavTestTrack.h"
#include "TestDisc.h"
#include "TrackFile.h"
#include "foundation/VornHash.h"
#include "resources/KViffLoader.h"
#include "resources/ResourceManager.h"
#include "resources/TrackSetup.h"
#include "track/TrackChunkHandlers.h"

namespace {

std::string ReadContent(const std::string& relative)
{
    std::ifstream in(std::string(KART_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample disc's track, built from its description as the disc builder
// builds it, loaded through the resource manager.
class HarbourTrackTest : public ::testing::Test {
protected:
    HarbourTrackTest()
    {
        RegisterTrackChunkHandlers(g_kviff_loader);
        std::string error;
        EXPECT_TRUE(BuildTrackFile(ReadContent("tracks/harbour/harbour.track"), &m_file, &error)) << error;
        m_disc.Write("Tracks/harbour.vif", m_file); // what this console reads for "Tracks/harbour.zif"
        m_disc.Write("resource/ai/AI_harbour_easy.txt", ReadContent("tracks/harbour/AI_harbour_easy.txt"));
        m_disc.Mount();
        ResourceManager::Create();
    }
    ~HarbourTrackTest() override
    {
        Navigation::SetNavigation(nullptr);
        ResourceManager::Destroy();
    }

    // The track file loaded and linked, its blob fixed up.
    Navigation* Load()
    {
        ResourceManager& rm = *ResourceManager::s_pResourceManager;
        rm.LoadViffResource("Tracks/harbour.zif");
        EXPECT_NE(rm.GetResource("Tracks/harbour.zif", 0), nullptr);
        Navigation* blob = g_navigationDataManager.Find("track.NavData");
        if (blob != nullptr)
            blob->FixupPointers();
        EXPECT_EQ(Navigation::s_pNavigation, blob);
        return blob;
    }

    std::vector<uint8_t> m_file;
    TestDisc m_disc;
};

TEST_F(HarbourTrackTest, TheToolListsTheTracksNavigationBlob)
{
    std::string text, error;
    ASSERT_TRUE(DescribeNavigation(WriteZippedFile(m_file), &text, &error)) << error;
    char hash[16];
    std::snprintf(hash, sizeof hash, "0x%08x", Hash("track.NavData"));
    EXPECT_EQ(text.rfind(std::string("navigation ") + hash + " version 8: ", 0), 0u) << text;
    EXPECT_NE(text.find("36 waypoints, 2 racing lines"), std::string::npos) << text;
}

TEST_F(HarbourTrackTest, LoadsThroughTheResourceManagerAndItsRacingLineMakesALap)
{
    Navigation* nav = Load();
    ASSERT_NE(nav, nullptr);

    TrackSetup setup(Hash("harbour_easy"));
    setup.SetTrackName("harbour_easy");
    nav->LoadRacingLines(setup);
    EXPECT_FLOAT_EQ(nav->FindWaypoint(0, 12)->m_fTargetSpeed, 0.65f);
    EXPECT_FLOAT_EQ(nav->FindWaypoint(0, 0)->m_fTargetSpeed, 1.0f);

    // Segment by segment round the first racing line: each link starts where
    // the last one ended, track distance rises until the line closes at the
    // start, and the segment lengths add up to the line's length.
    const NavRacingLine& line = nav->m_aRacingLines.get()[0];
    int seg = 0, steps = 0;
    float length = 0.0f, last = -1.0f;
    do {
        const NavWaypointLink& link = *line.m_aSegments.get()[seg].m_pLink;
        const int next = line.GetNext(seg);
        EXPECT_EQ(link.m_pTo.get(), line.m_aSegments.get()[next].m_pLink->m_pFrom.get()) << seg;
        EXPECT_GT(link.m_pFrom->m_fTrackDist, last) << seg;
        EXPECT_EQ(link.FindRacingLineRef(&line)->m_iSegIndex, seg);
        last = link.m_pFrom->m_fTrackDist;
        length += line.m_aSegments.get()[seg].m_fRacingLineLength;
        seg = next;
    } while (seg != 0 && ++steps < 1000);
    EXPECT_EQ(steps, 35);
    EXPECT_NEAR(length, line.m_fTotalLength, 0.01f);
    EXPECT_GT(last, nav->m_fTotalTrackDist - 30.0f);

    ResourceManager::s_pResourceManager->UnloadResource("Tracks/harbour.zif");
    EXPECT_EQ(g_navigationDataManager.Find("track.NavData"), nullptr);
}

TEST_F(HarbourTrackTest, AMissingTargetSpeedFileLeavesTheSpeedsAlone)
{
    ResourceManager& rm = *ResourceManager::s_pResourceManager;
    Navigation* nav = Load();
    ASSERT_NE(nav, nullptr);
    nav->m_aWaypoints.get()[3].m_fTargetSpeed = 0.5f;
    TrackSetup setup(Hash("harbour_hard"));
    setup.SetTrackName("harbour_hard");
    nav->LoadRacingLines(setup);
    EXPECT_EQ(nav->m_aWaypoints.get()[3].m_fTargetSpeed, 0.5f);
    EXPECT_EQ(rm.FindRecord(Hash("resource/ai/AI_harbour_hard.txt"), 0), nullptr) << "no failed record is kept";
    rm.UnloadResource("Tracks/harbour.zif");
}

} // namespace
