/*
 * Plays a recorded input script through the real input manager, one logic step and one rendered
 * frame per video frame, and checks steering, buttons and connection at chosen frames. The fixture
 * supplies the manager and virtual clock, and a helper turns each run into a list of samples. Two
 * runs are then compared whole, so any state carried over from the first would show as a
 * difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedInput.h"
#include "TestPaths.h"

namespace {

using SteeringScriptTest = ScriptedInput;

// The defaulted comparison is exact, floats included, so replays must match bit for bit.
struct Frame {
    float steering;
    bool accelerating;
    bool item;
    bool connected;
    bool operator==(const Frame&) const = default;
};

// Plays the recording as the game would load it (--input) and keeps what the
// input manager made of each video frame.
std::vector<Frame> PlayRecording(VrnInputManager& manager)
{
    InputScriptError error{};
    const std::string path = std::string(KART_CONTENT_DIR) + "/input/steering.input";
    // ASSERT_TRUE can't be used here because it returns void, so a failed load is reported and the
    // loop still runs.
    EXPECT_TRUE(host_input::LoadScriptFile(path.c_str(), &error))
        << error.line << ": " << error.message;
    std::vector<Frame> frames;
    for (int frame = 0; frame < 280; ++frame) {
        manager.Update(0, static_cast<uint32_t>(frame));
        manager.PerFrameUpdate();
        VrnController& remote = *manager.pControllers[0];
        // Sampled after both updates and before the retrace wait, so entry n holds what frame n
        // produced; the values must follow the field order of Frame.
        frames.push_back({remote.GetValue(EVI_TiltAxisX, eIChan_Base), remote.IsHeld(EVI_ButtonTop, eIChan_Base),
                          remote.IsPressedOnce(EVI_ButtonLeft, eIChan_Base), remote.bConnected});
        VIWaitForRetrace();
    }
    return frames;
}

TEST_F(SteeringScriptTest, ARecordedScriptSteersARemoteThroughTheInputManager)
{
    const std::vector<Frame> frames = PlayRecording(*m_manager);
    // Fatal on mismatch, since the fixed indices below reach up to 260.
    ASSERT_EQ(frames.size(), 280u);
    EXPECT_FALSE(frames[5].connected);
    EXPECT_TRUE(frames[10].connected);
    EXPECT_EQ(frames[30].steering, 0.0f);
    EXPECT_FALSE(frames[30].accelerating);
    EXPECT_TRUE(frames[50].accelerating);
    EXPECT_NEAR(frames[110].steering, -0.23865f, 1e-4f);
    EXPECT_EQ(frames[140].steering, -1.0f);
    EXPECT_EQ(frames[170].steering, 1.0f);
    EXPECT_EQ(frames[200].steering, 0.0f);
    // The item button is pressed once, at frame 190.
    int presses = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].item) {
            EXPECT_EQ(i, 190u);
            ++presses;
        }
    }
    EXPECT_EQ(presses, 1);
    // Neighbouring frames pin the release to exactly frame 240, and likewise the disconnection to
    // 260.
    EXPECT_TRUE(frames[239].accelerating);
    EXPECT_FALSE(frames[240].accelerating);
    EXPECT_TRUE(frames[259].connected);
    EXPECT_FALSE(frames[260].connected);

    // A second run from the start repeats the first exactly.
    m_manager = std::make_unique<VrnInputManagerWii>(0);
    // The new manager is built before the assignment destroys the old one, and needs initialising
    // again, as in SetUp.
    m_manager->Initialise();
    VIInit();
    EXPECT_EQ(PlayRecording(*m_manager), frames);
}

} // namespace
