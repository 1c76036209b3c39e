#include <gtest/gtest.h>

#include <string>

#include "engine/debug/KoDebugPrims.h"
#include "racer/RacerHistory.h"

namespace {

// A history whose display is on and whose rings exist (the first draw made
// them), with the debug lines counted from empty.
class History : public ::testing::Test {
protected:
    History()
    {
        Debug_InitDebugPrims(false);
        Debug_SetBatch(0);
        RacerHistory::ms_bShow = true;
        history.OnRender();
        Debug_ResetBatchedPrims(0);
    }
    ~History() override
    {
        RacerHistory::ms_bShow = false;
        RacerHistory::ms_bShowFrames = RacerHistory::ms_bShowEvents = RacerHistory::ms_bShowLines = true;
        RacerHistory::ms_bShowJumpArcs = true;
        Debug_DeleteDebugPrims();
    }
    static uint32_t LinesDrawn() { return s3dLines[0].vertsUsed / 2; }

    RacerHistory history;
};

// With the display off the rings are never made, so nothing is recorded.
TEST(HistoryOff, RecordsNothing)
{
    RacerHistory history;
    history.AddFrameMessage("ignored");
    history.AddFrame(KoVector3(1.0f, 2.0f, 3.0f), KoVector3(0.0f, 1.0f, 0.0f), 10.0f, true);
    history.AddEvent(KoVector3(0.0f, 0.0f, 0.0f), 0xFF0000FFu, 1.0f, "event");
    history.AddLine(KoVector3(0.0f, 0.0f, 0.0f), KoVector3(1.0f, 0.0f, 0.0f), 0xFFu);
    history.OnRender();
    EXPECT_EQ(history.Frames(), nullptr);
    EXPECT_EQ(history.m_iRecordedFrames + history.m_iRecordedEvents + history.m_iRecordedLines, 0);
}

// The frame ring keeps the last 600 frames: the 601st overwrites the first
// and the count stays at 600. A message belongs to the frame the next
// AddFrame completes and is cut to 127 characters.
TEST_F(History, FramesWrapAtSixHundredAndMessagesAreCut)
{
    history.AddFrameMessage(std::string(200, 'm').c_str());
    for (int i = 0; i < RacerHistory::kFrames + 1; ++i)
        history.AddFrame(KoVector3(static_cast<float>(i), 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), 1.0f, true);
    EXPECT_EQ(history.m_iRecordedFrames, RacerHistory::kFrames);
    EXPECT_EQ(history.m_iNextFrame, 1);
    EXPECT_EQ(history.Frames()[0].m_vPosition.x, static_cast<float>(RacerHistory::kFrames)) << "the 601st";
    EXPECT_EQ(history.Frames()[1].m_vPosition.x, 1.0f);
    EXPECT_EQ(std::string(history.Frames()[0].m_szMessage), std::string(127, 'm'));

    history.AddEvent(KoVector3(0.0f, 0.0f, 0.0f), 0x00FFFFFFu, 10.0f, std::string(300, 'e').c_str());
    EXPECT_EQ(std::string(history.Events()[0].m_szName).size(), 127u);
    EXPECT_EQ(history.Events()[0].m_vUp, KoVector3(0.0f, 1.0f, 0.0f));
}

// Each take-off (a frame on the ground, the next in the air) draws two arcs
// of 250 steps; frames both in the air draw none.
TEST_F(History, EachTakeOffDrawsTwoArcs)
{
    RacerHistory::ms_bShowFrames = RacerHistory::ms_bShowEvents = RacerHistory::ms_bShowLines = false;
    const bool grounded[] = {true, false, false, true, false, false};
    for (int i = 0; i < 6; ++i)
        history.AddFrame(KoVector3(static_cast<float>(i), 0.0f, 0.0f), KoVector3(0.0f, 1.0f, 0.0f), 20.0f,
                         grounded[i]);
    history.OnRender();
    EXPECT_EQ(LinesDrawn(), 2u * 2u * RacerHistory::kArcSteps);
}

} // namespace
