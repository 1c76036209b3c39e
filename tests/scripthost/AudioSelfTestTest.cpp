// The audio self-test started from a compiled script, on the sample disc's
// audio: the pan test plays its steps in order and the mix carries each
// played pan to its side.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../audio/AudioTestHooks.h"
#include "FrontEndTest.h"
#include "TestPaths.h"
#include "audio/interface/XoAudioInterface.h"
#include "audio/interface/XoAudioInterfaceWii.h"
#include "audio/interface/XoTestLib.h"
#include "platform/audio/AI.h"
#include "platform/vi/VI.h"

namespace {

// Each channel's energy while a step of the running test played.
struct StepEnergy {
    // Sum of the squared 16-bit samples. It is a double because two full-scale samples (2 * 32768
    // * 32768 = 2^31) would already overflow a signed 32-bit sum.
    double left = 0.0;
    double right = 0.0;
};
// Indexed by the test's sub-state number. It is global because the observer is a plain function
// with no fixture to reach.
std::vector<StepEnergy> g_energy;

void Measure(const int16_t* samples, uint32_t frames)
{
    // Read again at each call, since the test library is null until a test sets it up and the
    // observer is installed before that.
    const XoTestLib* lib = XoAudioInterface::m_pTestLib;
    if (lib == nullptr || lib->GetCurrentTestType() == XoTestLib_TestType_NONE)
        return;
    const uint32_t step = lib->GetCurrentTestSubState();
    // Steps without measured audio still get an entry: a first block heard in step 5 makes six
    // entries, five of them zero.
    if (g_energy.size() <= step)
        g_energy.resize(step + 1);
    for (uint32_t i = 0; i < frames; ++i) {
        // The samples are interleaved left, right: frame 3 is samples[6] and samples[7].
        g_energy[step].left += static_cast<double>(samples[2 * i]) * samples[2 * i];
        g_energy[step].right += static_cast<double>(samples[2 * i + 1]) * samples[2 * i + 1];
    }
}

class AudioSelfTestTest : public FrontEndTest {
protected:
    static constexpr uint32_t kHeap = 512 * 1024;

    AudioSelfTestTest()
    {
        // The sample disc's audio as it stands, under "Audio/".
        const std::filesystem::path audio = std::filesystem::path(KART_SAMPLE_DISC) / "Resource" / "Audio";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(audio)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            // The path below the audio folder is kept, so global/global.xml lands at
            // "Audio/global/global.xml", where the "Audio/" prefix and the name loaded below lead.
            m_disc.Write("Audio/" + std::filesystem::relative(entry.path(), audio).string(), bytes);
        }
        m_disc.Mount();
        m_capacities = {128, 2, 32, 8, 2, 8, 8, 16, 4, 8, 2};
        // The interface is handed pointers to members of the fixture, so they must stay in place
        // until Shutdown.
        XoAudioInterfaceInit init = {&m_capacities, kHeap, m_data.data(), kHeap, m_sram.data(), 0, "Audio/"};
        EXPECT_EQ(XoAudioInterfaceWii::Init(init), 0u);
        EXPECT_EQ(XoAudioInterface::LoadAudioXML("global/global.xml", 1, nullptr, nullptr), 0u);
        XoAudioInterface::LockGlobalHeap();
        Frame();
        // Drops what an earlier test measured, before the observer can add to it.
        g_energy.clear();
        host_ai::SetObserver(Measure);
    }
    ~AudioSelfTestTest() override
    {
        // The observer goes first, so Measure cannot look at the test library while the interface
        // is shut down.
        host_ai::SetObserver(nullptr);
        XoAudioInterface::Shutdown();
    }
    static void Frame()
    {
        VIWaitForRetrace();
        XoAudioInterface::Update(16);
    }

    AudioTestHooks m_hooks;
    XoAL1_AudioManager_Init m_capacities{};
    // Sized with parentheses on purpose: braces around kHeap would be read as a list of one
    // element.
    std::vector<uint8_t> m_data = std::vector<uint8_t>(kHeap);
    std::vector<uint8_t> m_sram = std::vector<uint8_t>(kHeap);
};

TEST_F(AudioSelfTestTest, AScriptStartsThePanTestWhichPlaysItsStepsInOrderAndPansTheMix)
{
    Load({{"t", "AudioScript_StartTest(1);\n"}});
    Start("t");
    Update();
    ASSERT_NE(XoAudioInterface::m_pTestLib, nullptr);
    const XoTestLib& lib = *XoAudioInterface::m_pTestLib;
    ASSERT_EQ(lib.GetCurrentTestType(), XoTestLib_TestType_2DPan);

    std::vector<uint32_t> steps;
    std::string said;
    // The limit turns a test that never completes into a failure instead of an endless loop.
    for (int frame = 0; frame < 4000 && said.find("Test completed - auto stop\n") == std::string::npos; ++frame) {
        // A step is noted when it differs from the last one noted: 0, 0, 1, 1, 2 gives 0, 1, 2. A
        // return to an earlier step would be noted again and break the comparison below.
        if (lib.GetCurrentTestType() != XoTestLib_TestType_NONE &&
            (steps.empty() || steps.back() != lib.GetCurrentTestSubState()))
            steps.push_back(lib.GetCurrentTestSubState());
        Frame();
        said += m_hooks.Take();
    }
    EXPECT_NE(said.find("Test completed - auto stop\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
    EXPECT_EQ(steps, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Entry 5 is read below, so fewer than six entries must end the test here.
    ASSERT_GE(g_energy.size(), 6u);
    const StepEnergy& right = g_energy[1]; // "Play_Right"
    const StepEnergy& left = g_energy[5];  // "Play_Left"
    EXPECT_GT(right.right, 0.0);
    // Ten times the energy is about 3.2 times the amplitude, so a little sound on the far side is
    // tolerated.
    EXPECT_GT(right.right, 10.0 * right.left);
    EXPECT_GT(left.left, 0.0);
    EXPECT_GT(left.left, 10.0 * left.right);
}

TEST_F(AudioSelfTestTest, TheGroupDuplicationTestPlaysItsCopyAndASecondRunFailsToCopy)
{
    XoAudioInterface::Init_TestLib();
    XoAudioInterface::m_AudioManager->UnlockCurrentHeap();
    // Both runs share one audio interface with no reset between them, so the second meets what the
    // first left behind.
    for (const char* outcome : {"Succeeded", "Failed"}) {
        ASSERT_EQ(XoAudioInterface::Begin_TestLib(XoTestLib_TestType_SounderGroupDuplication), 0u);
        // Fresh for each run, so the second cannot pass on text printed by the first.
        std::string said;
        for (int frame = 0; frame < 2000 && XoAudioInterface::m_pTestLib->GetCurrentTestType() != XoTestLib_TestType_NONE;
             ++frame) {
            Frame();
            said += m_hooks.Take();
        }
        EXPECT_NE(said.find(std::string("State: XoTestLib_TestType_SounderGroupDuplication_Duplicate: ") + outcome +
                            " !!\n"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("Test completed - auto stop\n"), std::string::npos);
    }
}

} // namespace
