// The AI target-speed editor: the selection under the camera, the
// commands that step, spread, reset and switch lines, and the navigation's
// debug text: the flashing warning and the speed labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LookCamera.h"
#include "NavTestTrack.h"
#include "engine/camera/KoCameraHooks.h"
#include "engine/debug/KoDebugPrint.h"
#include "framework/GameTime.h"
#include "framework/Message.h"
#include "framework/MessageManager.h"
#include "framework/MessageReceiver.h"
#include "track/nav/NavRacingLineLocation.h"
#include "track/nav/NavRacingLineTracker.h"
#include "track/circuit/TrackGameServices.h"
#include "track/circuit/TrackToolHooks.h"

namespace {

// A ring of eight points, radius 50, with two racing lines; every target
// speed 0.5, the editor's state at its defaults.
class SpeedEditorTest : public ::testing::Test {
protected:
    SpeedEditorTest() : m_track(ModelOf(RingTrack(8, 50.0f, "line\nline across=0.3"))), m_nav(m_track.FixUp())
    {
        for (uint32_t i = 0; i < m_nav->m_uiWaypoints; ++i)
            m_nav->m_aWaypoints.get()[i].m_fTargetSpeed = 0.5f;
        Navigation::ms_iEditRacingLine = 0;
        Navigation::ms_iEditRacingLineSeg = 0;
        Navigation::ms_iEditRacingLineRange = 1;
        Navigation::ms_eEditRacingLineMode = Navigation::EDITMODE_SMOOTHED;
        Navigation::ms_fEditRacingLineResetValue = 1.0f;
        Navigation::ms_bEditRacingLineSpeeds = false;
    }
    ~SpeedEditorTest() override
    {
        Navigation::ms_iEditRacingLineSeg = -1;
    }

    // The target speed of segment k's start waypoint on line 0.
    float& Speed(int k) { return m_nav->m_aRacingLines.get()[0].m_aSegments.get()[k].m_pLink->m_pFrom->m_fTargetSpeed; }

    TestNav m_track;
    Navigation* m_nav;
};

TEST_F(SpeedEditorTest, AStepStaysWithinZeroAndOne)
{
    Speed(0) = 0.995f;
    m_nav->EditIncTargetSpeed();
    EXPECT_EQ(Speed(0), 1.0f);
    Speed(0) = 0.004f;
    m_nav->EditDecTargetSpeed();
    EXPECT_EQ(Speed(0), 0.0f);
    Speed(0) = 0.5f;
    m_nav->EditIncTargetSpeed();
    EXPECT_FLOAT_EQ(Speed(0), 0.51f);
    EXPECT_EQ(Speed(1), 0.5f) << "range 1 is the selection alone";
}

// Range 3 round segment 0 of eight: the neighbours wrap round the ends.
TEST_F(SpeedEditorTest, EachModeSpreadsAStepOverTheRange)
{
    struct Case {
        Navigation::EditRacingLineMode mode;
        float near, far; // added one and two segments away
    };
    const Case cases[] = {{Navigation::EDITMODE_SMOOTHED, 0.01f * 2 / 3, 0.01f / 3},
                          {Navigation::EDITMODE_LINEAR, 0.01f, 0.01f},
                          {Navigation::EDITMODE_CLAMPED, 0.21f - 0.5f, 0.21f - 0.5f}};
    for (const Case& c : cases) {
        for (int k = 0; k < 8; ++k)
            Speed(k) = 0.5f;
        Speed(0) = 0.2f;
        Navigation::ms_eEditRacingLineMode = c.mode;
        Navigation::ms_iEditRacingLineRange = 3;
        m_nav->EditIncTargetSpeed();
        EXPECT_FLOAT_EQ(Speed(0), 0.21f) << c.mode;
        for (const int k : {1, 7})
            EXPECT_NEAR(Speed(k), 0.5f + c.near, 1e-6f) << c.mode << " " << k;
        for (const int k : {2, 6})
            EXPECT_NEAR(Speed(k), 0.5f + c.far, 1e-6f) << c.mode << " " << k;
        for (const int k : {3, 4, 5})
            EXPECT_EQ(Speed(k), 0.5f) << c.mode << " " << k;
    }
}

TEST_F(SpeedEditorTest, NothingChangesWithoutALineASelectionOrARange)
{
    struct Case {
        int32_t line, segment, range;
    };
    for (const Case& c : {Case{2, 0, 1}, Case{-1, 0, 1}, Case{0, -1, 1}, Case{0, 8, 1}, Case{0, 0, 0}}) {
        Navigation::ms_iEditRacingLine = c.line;
        Navigation::ms_iEditRacingLineSeg = c.segment;
        Navigation::ms_iEditRacingLineRange = c.range;
        m_nav->EditIncTargetSpeed();
        if (c.line != 0) // a reset needs a line alone
            m_nav->EditResetRacingLine();
        for (uint32_t i = 0; i < m_nav->m_uiWaypoints; ++i)
            EXPECT_EQ(m_nav->m_aWaypoints.get()[i].m_fTargetSpeed, 0.5f) << c.line << " " << c.segment << " " << i;
    }
}

TEST_F(SpeedEditorTest, TheLinesWrapAndAResetCoversTheEditedLine)
{
    m_nav->EditPrevRacingLine();
    EXPECT_EQ(Navigation::ms_iEditRacingLine, 1);
    m_nav->EditNextRacingLine();
    EXPECT_EQ(Navigation::ms_iEditRacingLine, 0);
    m_nav->EditNextRacingLine();
    m_nav->EditNextRacingLine();
    EXPECT_EQ(Navigation::ms_iEditRacingLine, 0);

    Navigation::ms_fEditRacingLineResetValue = 0.75f;
    m_nav->EditResetRacingLine();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Speed(k), 0.75f) << k;
}

// A camera over the ring looking straight down selects the segment whose
// road lies under it; one looking up selects none.
TEST_F(SpeedEditorTest, TheCameraSelectsTheSegmentItLooksAt)
{
    LookCamera camera(KoVector3(0.0f, 0.0f, 1.0f)); // looking straight down
    const CurrentCamera current(camera);
    Navigation::ms_bEditRacingLineSpeeds = true;
    for (int segment = 0; segment < 8; ++segment) {
        // Half-way round the leg from point k to k + 1, on the centre line.
        camera.Look(OnRing(segment + 0.5, 8, 48.0f, 30.0f), OnRing(segment + 0.5, 8, 48.0f));
        Navigation::UpdateEditor();
        EXPECT_EQ(Navigation::ms_iEditRacingLineSeg, segment);
    }
    camera.Look(KoVector3(0.0f, 30.0f, 0.0f), KoVector3(0.0f, 100.0f, 0.0f));
    Navigation::UpdateEditor();
    EXPECT_EQ(Navigation::ms_iEditRacingLineSeg, -1);
}

// The first human racer, as the race would report it.
class HumanRacer final : public TrackGameServices {
public:
    const NavRacingLineTracker* GetFirstHumanRacerTracker(float& speed) const override
    {
        speed = m_speed;
        return &m_tracker;
    }
    NavRacingLineTracker m_tracker;
    float m_speed = 0.0f; // metres per logic step
};

// Recording raises the waypoint the racer is at to its share of its top
// speed, and never lowers it.
TEST_F(SpeedEditorTest, RecordingNeverLowersATargetSpeed)
{
    // In game memory: the tracker joins the navigation's spatial groups.
    const auto racer = std::make_unique<HumanRacer>();
    HumanRacer& human = *racer;
    TrackGameServices::Set(&human);
    human.m_tracker.m_iSearchLimit = 20;
    human.m_tracker.SetMaxSpeedMps(10.0f);
    human.m_tracker.UpdatePosition(OnRing(3.2, 8, 50.0f)); // just past point 3
    NavWaypoint* at = human.m_tracker.m_locationCurrent.GetWaypoint();
    ASSERT_NE(at, nullptr);
    const float step = GameTime::ms_fLogicTime.GetAsFloat();
    Navigation::ms_bEditRacingLineMode_RecordHumanSpeeds = true;
    for (const auto& [fraction, expected] : {std::pair{0.8f, 0.8f}, std::pair{0.3f, 0.8f}, std::pair{2.0f, 1.0f}}) {
        human.m_speed = fraction * 10.0f * step;
        Navigation::UpdateEditor();
        EXPECT_NEAR(at->m_fTargetSpeed, expected, 1e-6f) << fraction;
    }
    uint32_t raised = 0;
    for (uint32_t i = 0; i < m_nav->m_uiWaypoints; ++i)
        raised += m_nav->m_aWaypoints.get()[i].m_fTargetSpeed != 0.5f;
    EXPECT_EQ(raised, 1u);
    Navigation::ms_bEditRacingLineMode_RecordHumanSpeeds = false;
    TrackGameServices::Set(nullptr);
}

// Racer 0 as the race would give it: an addressee and its controller's
// tracker.
class RacerZero final : public TrackGameServices {
public:
    bool GetRacerControl(uint32_t racerId, MessageReceiver*& racer, NavRacingLineTracker*& tracker) const override
    {
        if (racerId != 0 || !m_bThere)
            return false;
        racer = const_cast<MessageReceiver*>(&m_receiver);
        tracker = const_cast<NavRacingLineTracker*>(&m_tracker);
        return true;
    }
    bool m_bThere = true;
    MessageReceiver m_receiver;
    NavRacingLineTracker m_tracker;
};

// Testing the edited line restarts racer 0 (a restart press, then its
// release) and hands it to the AI, which drives on that line; an edited
// index past the lines changes no line, and without racer 0 nothing is sent.
TEST_F(SpeedEditorTest, TestingALineRestartsRacerZeroOnItUnderTheAI)
{
    MessageManager::Init();
    const auto services = std::make_unique<RacerZero>();
    TrackGameServices::Set(services.get());
    auto queued = [] {
        std::vector<std::pair<MsgID, uint32_t>> messages; // type, steps until due
        for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
            messages.emplace_back(m->m_eType, m->m_uiDeliveryFrame - MessageManager::s_uiCurrentFrame);
        return messages;
    };
    const std::vector<std::pair<MsgID, uint32_t>> sent = {
        {MSG_RESTART_PRESS_BUTTON, 1}, {MSG_RESTART_RELEASE_BUTTON, 2}, {MSG_HUMAN_TO_AI, 10}};

    Navigation::ms_iEditRacingLine = 1;
    m_nav->TestRacingLine();
    EXPECT_EQ(queued(), sent);
    for (const Message* m = MessageManager::s_pQueue; m != nullptr; m = m->m_pNext)
        EXPECT_EQ(m->m_pTo, &services->m_receiver);
    EXPECT_EQ(services->m_tracker.m_pFixedRacingLine, &m_nav->m_aRacingLines.get()[1]);

    MessageManager::Shutdown();
    MessageManager::Init();
    services->m_tracker.m_pFixedRacingLine = nullptr;
    Navigation::ms_iEditRacingLine = 2;
    m_nav->TestRacingLine();
    EXPECT_EQ(queued(), sent);
    EXPECT_EQ(services->m_tracker.m_pFixedRacingLine, nullptr);

    MessageManager::Shutdown();
    MessageManager::Init();
    services->m_bThere = false;
    Navigation::ms_iEditRacingLine = 0;
    m_nav->TestRacingLine();
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(services->m_tracker.m_pFixedRacingLine, nullptr);

    TrackGameServices::Set(nullptr);
    MessageManager::Shutdown();
}

// The texts queued for the debug screen since the last Clear.
std::vector<std::string> QueuedTexts()
{
    std::vector<std::string> texts;
    for (uint32_t at = 0; at < KoDebugPrint::ms_BufferEnd;) {
        const auto* line = reinterpret_cast<const KoDebugPrint::StringStruct*>(KoDebugPrint::ms_Buffer + at);
        texts.emplace_back(line->Text());
        at += KoDebugPrint::RecordStride(static_cast<uint32_t>(line->strLen));
    }
    return texts;
}

// Without racing lines the warning shows on frames 31 to 60 of every 60,
// whether or not the other views are on.
TEST_F(SpeedEditorTest, ANavigationWithoutRacingLinesFlashesAWarning)
{
    const uint32_t lines = m_nav->m_uiRacingLines;
    m_nav->m_uiRacingLines = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        KoDebugPrint::Clear();
        Navigation::RenderDebug();
        const std::vector<std::string> texts = QueuedTexts();
        const bool shown = (frame - 1) % 60 >= 30;
        EXPECT_EQ(texts, shown ? std::vector<std::string>{"No track data - please check conversion error messages"}
                               : std::vector<std::string>{})
            << frame;
    }
    m_nav->m_uiRacingLines = lines;
    KoDebugPrint::Clear();
    Navigation::RenderDebug();
    EXPECT_TRUE(QueuedTexts().empty());
}

// Controller 0's D-pad while the editor holds it: up held steps the
// selection's speed up, left pressed goes to the previous line; the camera
// gets the D-pad back, and nothing is edited, while the debug menu is open.
TEST_F(SpeedEditorTest, TheDPadEditsWhileTheDebugMenuIsClosed)
{
    static uint8_t s_flags[32];
    static bool s_locked, s_menuOpen;
    std::fill(std::begin(s_flags), std::end(s_flags), uint8_t{0});
    s_locked = s_menuOpen = false;
    TrackToolHooks tools;
    tools.controllerStateFlags = [](uint32_t input) { return input < 32 ? s_flags[input] : uint8_t{0}; };
    tools.lockCameraDPad = [](bool locked) { s_locked = locked; };
    tools.isDebugMenuOpen = [] { return s_menuOpen; };
    SetTrackToolHooks(tools);
    LookCamera camera(KoVector3(0.0f, 0.0f, 1.0f));
    const CurrentCamera current(camera);
    camera.Look(OnRing(2.5, 8, 48.0f, 30.0f), OnRing(2.5, 8, 48.0f));
    Navigation::ms_bEditRacingLineSpeeds = true;

    s_flags[23] = 0x01; // up held
    Navigation::UpdateEditor();
    EXPECT_TRUE(s_locked);
    EXPECT_EQ(Navigation::ms_iEditRacingLineSeg, 2);
    EXPECT_FLOAT_EQ(Speed(2), 0.51f);
    s_flags[23] = 0;
    s_flags[25] = 0x10; // left pressed
    Navigation::UpdateEditor();
    EXPECT_EQ(Navigation::ms_iEditRacingLine, 1);

    s_menuOpen = true;
    s_flags[25] = 0;
    s_flags[23] = 0x01;
    Navigation::ms_iEditRacingLine = 0;
    Navigation::UpdateEditor();
    EXPECT_FALSE(s_locked);
    EXPECT_FLOAT_EQ(Speed(2), 0.51f);
    SetTrackToolHooks({});
}

// The per-frame housekeeping prints the search peaks when asked, before it
// clears the frame's counts.
TEST_F(SpeedEditorTest, TheSlowCodeStatisticsShowTheSearchPeaks)
{
    const int bigMax = NavRacingLineLocation::ms_iBigSearchRequestMax;
    const int nearestMax = Navigation::ms_iNearestWaypointSearchRequestMax;
    NavRacingLineLocation::ms_iBigSearchRequestMax = 7;
    Navigation::ms_iNearestWaypointSearchRequestMax = 3;
    KoDebugPrint::Clear();
    Navigation::Update();
    EXPECT_TRUE(QueuedTexts().empty());
    Navigation::ms_bShowSlowCodeUsageStats = true;
    Navigation::Update();
    Navigation::ms_bShowSlowCodeUsageStats = false;
    const std::vector<std::string> texts = QueuedTexts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[2], "Big searches max          7");
    EXPECT_EQ(texts[4], "Nearest way-point max     3");
    KoDebugPrint::Clear();
    NavRacingLineLocation::ms_iBigSearchRequestMax = bigMax;
    Navigation::ms_iNearestWaypointSearchRequestMax = nearestMax;
}

// A highlighted segment seen from near by shows its start waypoint's speed.
TEST_F(SpeedEditorTest, AHighlightedSegmentShowsItsSpeedAsAPercentage)
{
    LookCamera camera(KoVector3(0.0f, 0.0f, 1.0f));
    const CurrentCamera current(camera);
    const KoVector3 road = OnRing(0.5, 8, 48.0f);
    for (const auto& [speed, label] : {std::pair{0.5f, "50%"}, std::pair{0.996f, "100%"}, std::pair{0.0f, "0%"}}) {
        Speed(0) = speed;
        camera.Look(road + KoVector3(0.0f, 30.0f, 0.0f), road);
        KoDebugPrint::Clear();
        m_nav->HighlightSegment(0, 0, true);
        EXPECT_EQ(QueuedTexts(), std::vector<std::string>{label}) << speed;
    }
    // Beyond 100 m the label has faded out.
    camera.Look(road + KoVector3(0.0f, 150.0f, 0.0f), road);
    KoDebugPrint::Clear();
    m_nav->HighlightSegment(0, 0, true);
    EXPECT_TRUE(QueuedTexts().empty());
    KoDebugPrint::Clear();
}

} // namespace
