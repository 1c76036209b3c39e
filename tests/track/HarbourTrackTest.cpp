#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CompressedWriters.h"
#include "NavTestTrack.h"
#include "SampleContent.h"
#include "TestDisc.h"
#include "TrackFile.h"
#include "foundation/VornHash.h"
#include "resources/formats/KViffLoader.h"
#include "resources/loading/ResourceManager.h"
#include "resources/setup/TrackSetup.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackChunkHandlers.h"

namespace {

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

TEST_F(HarbourTrackTest, TheToolListsTheTracksForestNavigationLightingVisibilityAndLogicData)
{
    std::string text, error;
    ASSERT_TRUE(DescribeTrackFile(WriteZippedFile(m_file), &text, &error)) << error;
    char expected[128];
    // The road, the sky dome, the crane, three lamps and the spray; the sled
    // an item rides.
    std::snprintf(expected, sizeof expected, "forest 0x%08x: 7 trees\nforest 0x%08x: 1 trees\nnavigation 0x%08x version 8: ",
                  Hash("track.Forest"), Hash("item_attach_locators.Forest"), Hash("track.NavData"));
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_NE(text.find("36 waypoints, 2 racing lines, 24 markers"), std::string::npos) << text;
    EXPECT_NE(text.find("\nlighting samples: 36 sets, 108 samples\n"), std::string::npos) << text;
    std::snprintf(expected, sizeof expected, "\nlogic data 0x%08x version 1: 6 triggers, 136 locators\n  trigger 0x%08x ",
                  Hash("track.LogicData"), Hash("water"));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("\n    Respawn = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    MissionStart = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    MissionEnd = 1\n"), std::string::npos) << text;
    // The item boxes: eight locators of the gadget group.
    std::snprintf(expected, sizeof expected, " group 0x%08x setup 0x%08x ", Hash("l_Gadgets"), Hash("ItemBox"));
    size_t boxes = 0;
    for (size_t at = text.find(expected); at != std::string::npos; at = text.find(expected, at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 8u) << text;
    EXPECT_NE(text.find("\n    TrackEventStart = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    TrackEventStop = 1\n"), std::string::npos) << text;
    // A camera and an item volume round each of the nine spatial groups; the
    // crane, the lamps and the spray are seen from the east half and the
    // north quay only.
    EXPECT_NE(text.find("\nvisibility: 1 static, 1 sky-dome, 5 animated of 7 trees; 9 camera volumes, 9 item "
                        "volumes\n"),
              std::string::npos)
        << text;
    std::snprintf(expected, sizeof expected, "\n  tree 2: 0x%08x\n", Hash("crane"));
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("\n  outside every volume: sees 5 of 5 animated trees, 9 of 9 item volumes\n"),
              std::string::npos)
        << text;
    size_t blind = 0;
    for (size_t at = text.find("sees 0 of 5 animated"); at != std::string::npos; at = text.find("sees 0 of 5 animated", at + 1))
        ++blind;
    EXPECT_EQ(blind, 3u) << text; // the west turn and the south quay's west half
    // Each camera volume reaches 42 m further out than its item volume (50 m
    // beyond the road's edges against 8) and from 2 m under the road to 40 m
    // over it.
    for (int v = 0; v < 9; ++v) {
        SCOPED_TRACE(v);
        float camera[3] = {}, item[3] = {};
        for (const auto& [kind, extents] : {std::pair{"camera", camera}, std::pair{"item", item}}) {
            std::snprintf(expected, sizeof expected, "\n  %s volume %d: centre (", kind, v);
            const size_t at = text.find(expected);
            ASSERT_NE(at, std::string::npos) << text;
            const size_t half = text.find("half extents (", at);
            ASSERT_EQ(std::sscanf(text.c_str() + half, "half extents (%f, %f, %f)", &extents[0], &extents[1],
                                  &extents[2]),
                      3);
        }
        EXPECT_NEAR(camera[0] - item[0], 42.0f, 0.01f);
        EXPECT_NEAR(camera[2] - item[2], 42.0f, 0.01f);
        EXPECT_NEAR(camera[1] - item[1], 16.0f, 0.01f); // half of 42 m against 10 m
    }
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

// Three laps along the centre line in steps of about 2 m, with an excursion
// off the side of the bridge on the second: track distance rises except
// where a lap ends, and the kart is put back past the hump, where
// respotting is allowed.
TEST_F(HarbourTrackTest, ATrackerFollowsThreeLapsAndRespotsAfterLeavingTheBridge)
{
    Navigation* nav = Load();
    ASSERT_NE(nav, nullptr);
    const uint32_t n = nav->m_uiWaypoints;
    auto centre = [nav, n](uint32_t i) { return nav->m_aWaypoints.get()[i % n].m_vPos.Get(); };
    auto tracker = std::make_unique<NavRacingLineTracker>();
    tracker->m_iSearchLimit = 20;

    float last = -1.0f;
    int wraps = 0, steps = 0;
    bool respotted = false;
    for (uint32_t i = 0; i <= 3 * n; ++i) { // into a fourth lap, past the third wrap
        const KoVector3 a = centre(i), b = centre(i + 1);
        const int parts = static_cast<int>((b - a).GetLength().v / 2.0f) + 1;
        for (int k = 1; k <= parts; ++k) {
            KoVector3 pos = a + (b - a) * KoFloatInVec(static_cast<float>(k) / static_cast<float>(parts));
            const bool excursion = i == n + 23 && k == parts / 2;
            if (excursion) {
                KoVector3 side;
                tracker->m_locationCurrent.GetTrackSide(&side);
                pos += side * KoFloatInVec(12.0f); // off the 10 m bridge
            }
            tracker->UpdatePosition(pos);
            ++steps;
            ASSERT_NE(tracker->m_locationCurrent.m_pRacingLine, nullptr) << "step " << steps;
            const float dist = tracker->GetTrackDist();
            if (dist < last) {
                EXPECT_GT(last - dist, nav->m_fTotalTrackDist * 0.5f) << "step " << steps;
                ++wraps;
            }
            last = dist;
            if (!excursion) {
                EXPECT_TRUE(tracker->IsOnTrack()) << "step " << steps;
                continue;
            }
            EXPECT_FALSE(tracker->IsOnTrack());
            EXPECT_EQ(tracker->m_locationLastSafe.GetWaypoint(), nav->FindWaypoint(0, 23));
            EXPECT_TRUE(tracker->m_bRespotForwards) << "no respotting on the hump";
            KoVector3 spot, dir, up;
            float speed = 0.0f;
            ASSERT_TRUE(tracker->GetRespotPosition(&spot, &dir, &up, &speed));
            ExpectNear(spot, centre(25) + KoVector3(0.0f, 1.0f, 0.0f), 0.01f);
            tracker->UpdatePosition(spot - up);
            EXPECT_TRUE(tracker->IsOnTrack());
            EXPECT_NEAR(tracker->GetTrackDist(), nav->FindWaypoint(0, 25)->m_fTrackDist, 0.01f);
            i = n + 24; // carry on from the respot
            respotted = true;
            break;
        }
    }
    EXPECT_TRUE(respotted);
    EXPECT_EQ(wraps, 3);
    tracker.reset();
    ResourceManager::s_pResourceManager->UnloadResource("Tracks/harbour.zif");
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
