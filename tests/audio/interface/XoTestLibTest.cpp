// The audio library's listening self-test, over the facade on the small
// scene of the facade's tests with a "testlib.xml" of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FacadeFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "audio/al2/XoAL2_AudioCue.h"
#include "audio/al2/XoAL2_Noise.h"
#include "audio/interface/XoTestLib.h"

namespace {

// "Test" is the short beep, "TestVoice" the looping hum; nine counts for
// the cue. No groups: the group tests find nothing.
const char* const kTestLib = R"(<?xml version="1.0"?>
<xo_level2>
  <sounder><id name="Test"/><source_data name="beep"/><type value="2D"/></sounder>
  <sounder><id name="TestVoice"/><source_data name="hum"/><type value="2D"/></sounder>
  <sounder><id name="Count01"/><source_data name="beep"/></sounder>
  <sounder><id name="Count02"/><source_data name="beep"/></sounder>
  <sounder><id name="Count03"/><source_data name="beep"/></sounder>
  <sounder><id name="Count04"/><source_data name="beep"/></sounder>
  <sounder><id name="Count05"/><source_data name="beep"/></sounder>
  <sounder><id name="Count06"/><source_data name="beep"/></sounder>
  <sounder><id name="Count07"/><source_data name="beep"/></sounder>
  <sounder><id name="Count08"/><source_data name="beep"/></sounder>
  <sounder><id name="Count09"/><source_data name="beep"/></sounder>
</xo_level2>
)";

// Runs the self-test frame by frame. A test calls StartSelfTest, begins one self-test and then
// uses RunTo to stop at a step or RunToEnd to collect the steps passed. Both look at the step
// between frames, so they see a step before its next frame has run.
class XoTestLibTest : public FacadeFixture {
protected:
    XoTestLibTest()
    {
        // The description has to be written before the disc is mounted, and both before
        // Init_TestLib asks for it.
        m_disc.Write("Audio/testlib.xml", kTestLib);
        m_disc.Mount();
    }
    // The facade with the scene in the locked global heap and the self-test
    // loaded into the game heap, as a game that has started up has them.
    void StartSelfTest()
    {
        // The order decides which heap holds what. The scene loads while the global heap is open,
        // the lock is queued, and one frame runs it; only then does Init_TestLib load into the
        // game heap. Without that frame the lock would still be waiting in the queue.
        ASSERT_EQ(Start(8, 1), 0u);
        Load();
        XoAudioInterface::LockGlobalHeap();
        Frames(1);
        ASSERT_EQ(XoAudioInterface::Init_TestLib(), 0u);
        ASSERT_NE(XoAudioInterface::m_pTestLib, nullptr);
        // Open for the copies the duplication tests make, as a race's set-up
        // leaves it.
        XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
        // Drops the start-up output, so that a test finds only what its own self-test prints.
        m_hooks.Take();
    }
    // Usable only once Init_TestLib has made the object, so call StartSelfTest first.
    static XoTestLib& Lib() { return *XoAudioInterface::m_pTestLib; }
    // Frames until the test reaches `step` (false if it never does).
    static bool RunTo(uint32_t step, int limit = 5000)
    {
        // The step is checked before a frame is run. On true the wanted step is current but may
        // not have acted yet, which is why callers run one more frame before they look at the
        // sound. A step already current takes no frames at all. The loop also gives up when the
        // test ends, so a step that was skipped or has passed gives false.
        for (int i = 0; i < limit && Lib().GetCurrentTestType() != XoTestLib_TestType_NONE; ++i) {
            if (Lib().GetCurrentTestSubState() == step)
                return true;
            Frames(1);
        }
        return false;
    }
    // Frames until the test is over; the steps it went through, in order.
    static std::vector<uint32_t> RunToEnd(int limit = 20000)
    {
        std::vector<uint32_t> steps;
        for (int i = 0; i < limit && Lib().GetCurrentTestType() != XoTestLib_TestType_NONE; ++i) {
            // Notes a step only when it differs from the last one noted, so a step lasting many
            // frames appears once: 0, 0, 1, 1, 2 becomes 0, 1, 2. The step current at the time of
            // the call is the first entry.
            if (steps.empty() || steps.back() != Lib().GetCurrentTestSubState())
                steps.push_back(Lib().GetCurrentTestSubState());
            Frames(1);
        }
        return steps;
    }
    static XoAL2_Noise* Noise(const char* event)
    {
        return XoAudioInterface::GetNoiseFromEventID(XoAL0_Hash_String(event));
    }
};

TEST(XoTestLibTextTest, EveryTestNamesEachStepFromItsInitToItsEnd)
{
    // Starts at the first real test, leaving out NONE, and stops before MAX. Those two have no
    // steps and are checked separately below.
    for (int32_t type = XoTestLib_TestType_2DPan; type < XoTestLib_TestType_MAX; ++type) {
        const auto test = static_cast<XoTestLib_TestType>(type);
        const std::string name = XoTestLib::GetTestText(test);
        // The last step in the table is inclusive: it is the _End step, and the number after it
        // must have no text.
        const uint32_t last = kStartEndTable[type].last;
        EXPECT_EQ(kStartEndTable[type].first, 0) << name;
        ASSERT_NE(XoTestLib::GetSubTestText(test, 0), nullptr) << name;
        EXPECT_EQ(std::string(XoTestLib::GetSubTestText(test, 0)), name + "_Init");
        ASSERT_NE(XoTestLib::GetSubTestText(test, last), nullptr) << name;
        EXPECT_EQ(std::string(XoTestLib::GetSubTestText(test, last)), name + "_End");
        for (uint32_t step = 1; step < last; ++step)
            EXPECT_NE(XoTestLib::GetSubTestText(test, step), nullptr) << name << " " << step;
        EXPECT_EQ(XoTestLib::GetSubTestText(test, last + 1), nullptr) << name;
    }
    // The strings are matched letter for letter, unusual spellings included, so a change to the
    // texts has to be made here too.
    EXPECT_STREQ(XoTestLib::GetSubTestText(XoTestLib_TestType_3DPosition, 2), "XoTestLib_TestType_3DPositoin_0deg");
    EXPECT_STREQ(XoTestLib::GetSubTestText(XoTestLib_TestType_3DPosition, 10), "XoTestLib_TestType_3DPosition_240eg");
    EXPECT_STREQ(XoTestLib::GetSubTestText(XoTestLib_TestType_2DVolume, 3), "XoTestLib_TestType_2DVolume_Play12db");
    EXPECT_STREQ(XoTestLib::GetSubTestText(XoTestLib_TestType_3DVolume, 13), "XoTestLib_TestType_3DVolume_MidLeft0dB");
    // The values on either side of the real tests must give null and not a text.
    EXPECT_EQ(XoTestLib::GetSubTestText(XoTestLib_TestType_NONE, 0), nullptr);
    EXPECT_EQ(XoTestLib::GetSubTestText(XoTestLib_TestType_MAX, 0), nullptr);
    EXPECT_STREQ(XoTestLib::GetTestText(XoTestLib_TestType_AudioCue), "XoTestLib_TestType_AudioCue");
}

TEST_F(XoTestLibTest, OneTestAtATimeAndStoppingNeedsATest)
{
    StartSelfTest();
    EXPECT_EQ(XoAudioInterface::StopTest(), 1u) << "nothing runs";
    EXPECT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_2DPan), 0u);
    EXPECT_NE(m_hooks.Take().find(" + Initiating New Test: 1 \n"), std::string::npos);
    // The second request is refused with 1, and the test already running keeps its place.
    EXPECT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_2DVolume), 1u);
    EXPECT_EQ(Lib().GetCurrentTestType(), XoTestLib_TestType_2DPan);
    EXPECT_EQ(XoAudioInterface::Init_TestLib(), 0u) << "made once";
}

TEST_F(XoTestLibTest, ATestWhoseEventIsMissingEndsWithinTwoUpdates)
{
    StartSelfTest();
    // This test needs an event that the small description does not contain. With nothing found it
    // goes straight to its end, so the closing text is printed but the starting text is not.
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_SGChain), 0u);
    Frames(2);
    EXPECT_EQ(Lib().GetCurrentTestType(), XoTestLib_TestType_NONE);
    EXPECT_EQ(Lib().GetCurrentTestState(), XoTestLib_TestState_Stopped);
    const std::string said = m_hooks.Take();
    EXPECT_EQ(said.find("Starting"), std::string::npos) << said;
    EXPECT_NE(said.find(" -- Ending Sounder Group Chain Test -- \nTest completed - auto stop\n"), std::string::npos)
        << said;
}

TEST_F(XoTestLibTest, TheScreenShowsTheTestAndItsStepWhileItRuns)
{
    StartSelfTest();
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_2DPan), 0u);
    // Cleared just before a single frame, so the two entries are that frame's own: the test on one
    // row and its step on the next.
    m_hooks.screen.clear();
    Frames(1);
    ASSERT_EQ(m_hooks.screen.size(), 2u);
    EXPECT_EQ(m_hooks.screen[0], "15,1:XoTestLib_TestType_2DPan");
    EXPECT_EQ(m_hooks.screen[1], "15,2:XoTestLib_TestType_2DPan_Init");
}

TEST_F(XoTestLibTest, ThePanTestPlaysEachPanToTheEndThenSweepsInTwentySteps)
{
    StartSelfTest();
    XoAL2_Noise* test = Noise("Test");
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_2DPan), 0u);
    const float pans[] = {1.0f, 0.5f, 0.0f, -0.5f, -1.0f};
    for (uint32_t step = 1; step <= 5; ++step) {
        ASSERT_TRUE(RunTo(step)) << step;
        // The step starts its sound in its own frame, and RunTo stops ahead of that frame.
        Frames(1);
        EXPECT_TRUE(test->IsPlaying()) << step;
        EXPECT_EQ(test->GetPan(), pans[step - 1]);
        // Runs until the beep is over. This relies on the description giving Test the short beep;
        // a looping sound would never leave this loop.
        while (test->IsPlaying())
            Frames(1);
        // The step has to see the silence before it moves on, which takes one more frame.
        Frames(1);
        EXPECT_EQ(Lib().GetCurrentTestSubState(), step + 1) << "moves on only once the sound has ended";
    }
    // Left to right: 16 frames of 16 ms pass 250 ms, twenty times.
    int frames = 0;
    for (; Lib().GetCurrentTestSubState() == 6 && frames < 1000; ++frames)
        Frames(1);
    // Fifteen frames make 240 ms, still short of 250, and sixteen make 256, so each increment
    // takes 16 frames. With one frame to start and one to stop that gives 1 + 320 + 1 = 322.
    EXPECT_EQ(frames, 1 + 20 * 16 + 1) << "start, twenty increments, stop";
    // The pan is built up by increments, so it may land slightly past 1 and is not compared for
    // equality.
    EXPECT_GE(test->GetPan(), 1.0f);
    // The sweep loop stopped as soon as the step was no longer 6, so the list starts with 7 and
    // closes with the end step, 8.
    const std::vector<uint32_t> rest = RunToEnd();
    EXPECT_EQ(rest, (std::vector<uint32_t>{7, 8}));
    const std::string said = m_hooks.Take();
    EXPECT_NE(said.find(" -- Starting 2D Pan Test -- \n"), std::string::npos);
    EXPECT_NE(said.find(" -- Ending 2D Pan Test -- \nTest completed - auto stop\n"), std::string::npos);
    EXPECT_EQ(test->GetPan(), 0.0f) << "the end puts the pan back";
}

TEST_F(XoTestLibTest, EndingATestMidSweepRunsItsEndAtOnceAndLeavesTheLoopPlaying)
{
    StartSelfTest();
    XoAL2_Noise* test = Noise("Test");
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_2DVolume), 0u);
    ASSERT_TRUE(RunTo(12)) << "the rising sweep";
    // Forty frames of 16 ms are 640 ms, which is well into the sweep.
    Frames(40);
    ASSERT_TRUE(test->IsPlaying());
    // The output is compared as a whole below, so the start text has to be cleared away first.
    m_hooks.Take();
    // Stopping does not wait for an Update. The end step runs inside this call, so the type,
    // volume and text are checked without another frame.
    EXPECT_EQ(XoAudioInterface::StopTest(), 0u);
    EXPECT_EQ(Lib().GetCurrentTestType(), XoTestLib_TestType_NONE);
    // Volumes count in hundredths of a decibel, as in the 3D test where 6 dB is 600.
    EXPECT_EQ(test->GetVolume(), 600) << "the end step ran";
    EXPECT_EQ(m_hooks.Take(), " -- Ending 2D Volume Test -- \nTest completed - auto stop\n");
    Frames(3);
    EXPECT_TRUE(test->IsPlaying()) << "a looping sweep sound survives";
    // The self-test has let go of this sound, so the loop is stopped by hand.
    test->Stop();
}

TEST_F(XoTestLibTest, TheThreeDimensionalVolumeTestPlacesItsSidesOnTheTurnedCircle)
{
    StartSelfTest();
    XoAL2_Noise* test = Noise("Test");
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_3DVolume), 0u);
    // The positions lie on a circle of radius 10, with x = 10 sin(a), z = 10 cos(a) and a =
    // degrees * 0.0175. The rear is 180 degrees, so a = 3.15, x = -0.084 and z = -10.0. The left
    // is 270 degrees, so a = 4.725, x = -9.999 and z = 0.126. The right is 90 degrees, so a =
    // 1.575, x = 9.9999 and z = -0.042.
    struct Case {
        uint32_t step;
        float x, z;
        uint16_t volume;
    };
    // Front 0 dB, rear 6 dB, left 0 dB and right 30 dB; degrees turned
    // with 0.0175 put the rear, left and right a little off the axes.
    const Case cases[] = {
        {1, 0.0f, 10.0f, 0}, {8, -0.084f, -10.0f, 600}, {13, -9.999f, 0.126f, 0}, {24, 9.9999f, -0.042f, 3000}};
    // The cases must stay in rising order of step, because RunTo only moves forward and cannot
    // return to a step already passed.
    for (const Case& c : cases) {
        ASSERT_TRUE(RunTo(c.step)) << c.step;
        Frames(1);
        EXPECT_NEAR(test->GetPosition().x, c.x, 0.01f) << c.step;
        EXPECT_NEAR(test->GetPosition().z, c.z, 0.01f) << c.step;
        EXPECT_EQ(test->GetVolume(), c.volume) << c.step;
    }
}

TEST_F(XoTestLibTest, ASecondSounderDuplicationFailsToDuplicateAndEnds)
{
    StartSelfTest();
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_SounderDuplication), 0u);
    EXPECT_EQ(RunToEnd(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Noise("Test")->GetFrequencyOffset(), 1.0f);
    // The copy made by the first run still exists, so duplicating fails in step 2 and the test
    // jumps to its end, step 6.
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_SounderDuplication), 0u);
    EXPECT_EQ(RunToEnd(), (std::vector<uint32_t>{0, 1, 2, 6})) << "the copy's name is taken";
}

TEST_F(XoTestLibTest, TheCueTestPausesStopsAndRestartsTheCountingCue)
{
    StartSelfTest();
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_AudioCue), 0u);
    XoAL2_AudioCue* cue = Lib().GetAudioCue();
    ASSERT_TRUE(RunTo(2));
    EXPECT_EQ(cue->GetStatus(), XoAL2_AudioCue_Status_Playing);
    EXPECT_NE(cue->GetCurrentNoise(), nullptr) << "counting";
    // The status is read on reaching a step, with no further frame. Paused at step 3 was therefore
    // brought about before step 3 had a frame of its own. The list follows pause, resume, stop,
    // restart and a second pause.
    const struct {
        uint32_t step;
        XoAL2_AudioCue_Status status;
    } after[] = {{3, XoAL2_AudioCue_Status_Paused},  {5, XoAL2_AudioCue_Status_Playing},
                 {7, XoAL2_AudioCue_Status_Stopped}, {9, XoAL2_AudioCue_Status_Playing},
                 {11, XoAL2_AudioCue_Status_Paused}};
    for (const auto& a : after) {
        ASSERT_TRUE(RunTo(a.step)) << a.step;
        EXPECT_EQ(cue->GetStatus(), a.status) << a.step;
    }
    // Only the ending matters here: the cue was last seen paused and must finish as stopped.
    RunToEnd();
    EXPECT_EQ(cue->GetStatus(), XoAL2_AudioCue_Status_Stopped);
    const std::string said = m_hooks.Take();
    EXPECT_NE(said.find("XoTestLib_TestType_AudioCue_Pause1\n"), std::string::npos);
    EXPECT_NE(said.find("XoTestLib_TestType_AudioCue_Stop2\n"), std::string::npos);
}

} // namespace

namespace {

// Uses the plain fixture, which puts no testlib.xml on the disc. The self-test object is still
// made and Init_TestLib answers 0, but its events cannot be found, so a test begun on it is over
// within two frames.
TEST_F(FacadeFixture, TheSelfTestStartsWithoutItsDescriptionAndFindsNoEvents)
{
    ASSERT_EQ(Start(4, 1), 0u);
    Load();
    EXPECT_EQ(XoAudioInterface::Init_TestLib(), 0u) << "the wait ends on the missing file";
    ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_2DPan), 0u);
    Frames(2);
    EXPECT_EQ(XoAudioInterface::m_pTestLib->GetCurrentTestType(), XoTestLib_TestType_NONE);
}

} // namespace
