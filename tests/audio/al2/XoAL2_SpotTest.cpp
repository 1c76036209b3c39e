/*
 * Checks that spots described in level-2 XML reach a spot manager with their fields set or
 * defaulted, and that a full manager refuses more. One test feeds XML through XoAL2_LoaderSlim,
 * which adds the spots it reads to the manager it was given; the other adds spots by hand up to
 * the limit of 24. Both use the fixture's audio manager and a fresh m_spots for each test.
 */
#include "audio/al2/XoAL2_Spot.h"

#include <gtest/gtest.h>

#include <string>

#include "../al1/AudioManagerFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_LoaderSlim.h"

namespace {

class XoAL2_SpotTest : public AudioManagerFixture {
protected:
    // Members are built before the constructor body, so m_spots already exists when InitHeaps
    // runs.
    XoAL2_SpotTest() { InitHeaps(); }

    void Read(const std::string& body, XoAL2_SpotManager* spots)
    {
        const std::string xml = "<?xml version=\"1.0\"?><xo_level2>" + body + "</xo_level2>";
        XoAL2_LoaderSlim reader(&m_manager, spots);
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller
        // checks the spot count before it uses a spot.
        ASSERT_EQ(reader.ParseData(xml.data(), static_cast<uint32_t>(xml.size())), 0u);
    }

    XoAL2_SpotManager m_spots{&m_manager, 24};
};

TEST_F(XoAL2_SpotTest, TheReaderMakesSpotsForTheSpotManager)
{
    Read("<spot><id name=\"gulls\"/><event name=\"AMB_GULLS\"/><group name=\"amb\"/><volume value=\"400\"/>"
         "<freqoffset value=\"0.9\"/><type value=\"2ddistance\"/><position x=\"10\" z=\"-5\"/>"
         "<minmax min=\"20\" max=\"80\"/></spot>"
         "<spot><id name=\"plain\"/></spot>",
         &m_spots);
    ASSERT_EQ(m_spots.GetNumSpots(), 2);
    const XoAL2_Spot& gulls = *m_spots.GetSpot(0);
    EXPECT_EQ(gulls.GetHash(), XoAL0_Hash_String("gulls"));
    EXPECT_EQ(gulls.GetEventHash(), XoAL0_Hash_String("AMB_GULLS"));
    EXPECT_EQ(gulls.GetGroupHash(), XoAL0_Hash_String("amb"));
    EXPECT_EQ(gulls.GetVolume(), 400);
    EXPECT_FLOAT_EQ(gulls.GetFrequencyOffset(), 0.9f);
    EXPECT_EQ(gulls.GetType(), XoAL1_ChannelType_2DDistance);
    // The XML gives no y, which reads as 0.
    EXPECT_EQ(gulls.GetPosition(), (XoVector3{10.0f, 0.0f, -5.0f}));
    EXPECT_EQ(gulls.GetMinDistance(), 20.0f);
    EXPECT_EQ(gulls.GetMaxDistance(), 80.0f);

    const XoAL2_Spot& plain = *m_spots.GetSpot(1);
    EXPECT_EQ(plain.GetMinDistance(), 100.0f) << "the defaults";
    EXPECT_EQ(plain.GetMaxDistance(), 250.0f);
    EXPECT_EQ(plain.GetFrequencyOffset(), 1.0f);
    EXPECT_EQ(plain.GetEventHash(), 0xFFFFFFFFu);

    // Without a spot manager the reader makes none.
    XoAL2_SpotManager unused(&m_manager, 4);
    Read("<spot><id name=\"lost\"/></spot>", nullptr);
    EXPECT_EQ(unused.GetNumSpots(), 0);
    EXPECT_EQ(m_spots.GetNumSpots(), 2);
}

TEST_F(XoAL2_SpotTest, TheTwentyFifthSpotIsRefused)
{
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(m_spots.AddSpot(new XoAL2_Spot(("spot" + std::to_string(i)).c_str())), 0u);
    // Drops earlier output, so the next Take holds only the refusal. Its num_items counts the
    // refused spot too: 24 held plus 1.
    m_hooks.Take();
    EXPECT_EQ(m_spots.AddSpot(new XoAL2_Spot("late")), 1u);
    EXPECT_EQ(m_hooks.Take(), "XoAL0_List::add_bottom - Failed to add item - list is full (num_items:25 max_items:24)\n"
                              "SpotManager failed to AddSpot!");
    EXPECT_EQ(m_spots.AddSpot(nullptr), 1u);

    // Without an instance of their event spots neither play nor start.
    XoAL2_Spot* spot = m_spots.GetSpot(0);
    EXPECT_EQ(spot->Start(), 1u);
    EXPECT_EQ(spot->Stop(), 1u);
    EXPECT_FALSE(spot->IsPlaying());
    m_spots.StartAll();
    m_spots.StopAll();
    EXPECT_FALSE(spot->IsPlaying());
    // The test made these spots with new and deletes them itself; Cleanup then empties the list of
    // their pointers.
    for (int i = 0; i < m_spots.GetNumSpots(); ++i)
        delete m_spots.GetSpot(i);
    m_spots.Cleanup();
    EXPECT_EQ(m_spots.GetNumSpots(), 0);
}

} // namespace
