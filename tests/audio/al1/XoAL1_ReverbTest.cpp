/*
 * Runs the console reverb against a preset file on a test disc and checks the effect parameters,
 * the return levels and the messages it gives. InitReverb reads reverb_wii.cfg, so the file must
 * be written and mounted before it is called; without a usable default preset the built-in values
 * apply. Return levels move only in Update, towards targets set beforehand, and the result is read
 * back from the host's AX layer. The last test does the same through the manager, which mutes the
 * reverb while paused.
 */
#include "audio/al1/XoAL1_Reverb_Wii.h"

#include <cmath>
#include <string>

#include "../../resources/TestDisc.h"
#include "WiiAudioFixture.h"
#include "audio/al0/XoAL0_Hash.h"
#include "platform/audio/AX.h"
#include "resources/loading/StartupFiles.h"

namespace {

std::string Preset(const std::string& name, const std::string& properties)
{
    return "<preset name=\"" + name + "\">" + properties + "</preset>\n";
}

std::string Property(const std::string& name, const std::string& value)
{
    // Name and value are inserted as they are, so they must not contain quotes or markup.
    return "<property name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The parameters a unit should carry: modes, then the float parameters in
// the order of the structure.
struct Expected {
    uint32_t earlyMode;
    uint32_t fusedMode;
    float preDelayTimeMax, preDelayTime, fusedTime, coloration, damping, crosstalk, earlyGain, fusedGain, outGain,
        sendGain;
};

void ExpectParameters(const XoAL1_Reverb_Wii& reverb, const Expected& e)
{
    // Every unit must carry the same parameters, since one preset serves them all.
    for (uint32_t unit = 0; unit < XoAL1_Reverb_Wii::kUnits; ++unit) {
        const AXFX_REVERBHI_EXP_DPL2& p = reverb.GetParameters(unit);
        EXPECT_EQ(p.earlyMode, e.earlyMode) << unit;
        EXPECT_EQ(p.fusedMode, e.fusedMode) << unit;
        const float actual[] = {p.preDelayTimeMax, p.preDelayTime, p.fusedTime, p.coloration, p.damping,
                                p.crosstalk,       p.earlyGain,    p.fusedGain, p.outGain,    p.sendGain};
        const float expected[] = {e.preDelayTimeMax, e.preDelayTime, e.fusedTime, e.coloration, e.damping,
                                  e.crosstalk,       e.earlyGain,    e.fusedGain, e.outGain,    e.sendGain};
        for (size_t i = 0; i < std::size(actual); ++i)
            EXPECT_FLOAT_EQ(actual[i], expected[i]) << "unit " << unit << ", parameter " << i;
        EXPECT_EQ(p.busIn, nullptr);
        EXPECT_EQ(p.busOut, nullptr);
        EXPECT_NE(p.state, nullptr) << "running on its bus";
    }
}

class XoAL1_ReverbTest : public ::testing::Test {
protected:
    // AX is global, so it is initialised before and after each test to keep voices and return
    // levels from leaking into the next.
    XoAL1_ReverbTest() { AXInit(); }
    ~XoAL1_ReverbTest() override { AXInit(); }

    void WriteConfig(const std::string& presets)
    {
        m_disc.Write("reverb_wii.cfg", "<?xml version=\"1.0\"?>\n<presets>\n" + presets + "</presets>\n");
        // Mounting follows each write, also when a test replaces the file halfway through.
        m_disc.Mount();
    }

    TestDisc m_disc;
    AudioTestHooks m_hooks;
};

TEST_F(XoAL1_ReverbTest, WithoutItsFileTheReverbRunsOnItsDefaults)
{
    XoAL1_Reverb_Wii reverb;
    // A missing file is reported but is no failure: the result is still 0.
    EXPECT_EQ(reverb.InitReverb(), 0u);
    EXPECT_EQ(m_hooks.Take(), "Failed to open file reverb_wii.cfg\n");
    ExpectParameters(reverb, {5, 0, 0.05f, 0.03f, 1.5f, 0.5f, 0.5f, 0.1f, 0.0f, 0.5f, 1.0f, 0.0f});

    m_disc.Write("reverb_wii.cfg", "");
    m_disc.Mount();
    XoAL1_Reverb_Wii empty;
    empty.InitReverb();
    EXPECT_EQ(m_hooks.Take(), "Failed to open file reverb_wii.cfg\n") << "an empty file";
}

// A file cut short is said once on standard error, with the line of the
// element it leaves open, and the reverb runs on its defaults.
TEST_F(XoAL1_ReverbTest, AFileCutShortIsSaidWithItsLine)
{
    m_disc.Write("reverb_wii.cfg", "<?xml version=\"1.0\"?>\n<presets>\n" + Preset("default", Property("damping", "0.9")));
    m_disc.Mount();
    // The message is given only once per failure, so the record is cleared first, and again at the
    // end for the tests that follow.
    ResetStartupFileFailures();
    testing::internal::CaptureStderr();
    XoAL1_Reverb_Wii reverb;
    reverb.InitReverb();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kart: reverb_wii.cfg: stops early at line 2 (an unclosed tag or element, or nesting too deep): the "
              "rest is not read\n");
    // Damping is 0.5 and not the 0.9 in the file: a preset read before the break is not applied.
    ExpectParameters(reverb, {5, 0, 0.05f, 0.03f, 1.5f, 0.5f, 0.5f, 0.1f, 0.0f, 0.5f, 1.0f, 0.0f});
    ResetStartupFileFailures();
}

TEST_F(XoAL1_ReverbTest, TheDefaultPresetIsAppliedWithinTheEffectsRanges)
{
    // The preset small comes first but is not used, as only default is applied. Out-of-range
    // values move to the nearest bound: pre_delay_time_max -1 to 0, coloration 1.5 to 1, damping
    // -0.5 to 0, out_gain 3 to 1, and fused_mode 7.9 to 5.
    WriteConfig(Preset("small", Property("fused_time", "0.2")) +
                Preset("default", Property("pre_delay_time_max", "-1") + Property("pre_delay_time", "0.02") +
                                      Property("fused_time", "2.5") + Property("coloration", "1.5") +
                                      Property("damping", "-0.5") + Property("cross_talk", "0.3") +
                                      Property("early_gain", "0.2") + Property("fused_gain", "0.7") +
                                      Property("out_gain", "3") + Property("send_gain", "0.1") +
                                      Property("fused_mode", "7.9")));
    XoAL1_Reverb_Wii reverb;
    reverb.InitReverb();
    EXPECT_EQ(m_hooks.Take(), "");
    // Without an early mode a preset sets mode 0; values are held to their ranges.
    ExpectParameters(reverb, {0, 5, 0.0f, 0.02f, 2.5f, 1.0f, 0.0f, 0.3f, 0.2f, 0.7f, 1.0f, 0.1f});

    // Every early mode a file can hold lands on mode 0.
    for (const char* mode : {"0", "5", "7", "40"}) {
        WriteConfig(Preset("default", Property("early_mode", mode)));
        XoAL1_Reverb_Wii early;
        early.InitReverb();
        EXPECT_EQ(early.GetParameters(0).earlyMode, 0u) << mode;
        EXPECT_EQ(early.GetParameters(0).fusedMode, 0u) << mode;
        EXPECT_FLOAT_EQ(early.GetParameters(0).fusedTime, 1.5f) << "absent: its default";
    }
}

TEST_F(XoAL1_ReverbTest, TwelvePresetsOfTwentyFourPropertiesAreKept)
{
    std::string presets;
    for (int i = 0; i < 12; ++i) {
        std::string properties;
        // Only preset0 gets 25 properties, p0 to p24, one more than is kept; the others get p0
        // alone.
        for (int p = 0; p < (i == 0 ? 25 : 1); ++p)
            properties += Property("p" + std::to_string(p), std::to_string(p));
        presets += Preset("preset" + std::to_string(i), properties);
    }
    WriteConfig(presets + Preset("default", Property("fused_mode", "3")));
    XoAL1_Reverb_Wii reverb;
    reverb.InitReverb();
    EXPECT_EQ(reverb.GetPresetCount(), 12u);
    // Mode 5 is the built-in value. Had the default preset been kept, it would have set mode 0, as
    // it names no early mode.
    EXPECT_EQ(reverb.GetParameters(0).earlyMode, 5u) << "the thirteenth, \"default\", was not kept";
    EXPECT_EQ(reverb.GetPreset(11).defaultHash, XoAL0_Hash_String("preset11"));
    const XoAL1_Reverb::Preset& first = reverb.GetPreset(0);
    ASSERT_EQ(first.propertyCount, 24u);
    EXPECT_EQ(first.properties[23].propertyHash, XoAL0_Hash_String("p23"));
    EXPECT_FLOAT_EQ(first.properties[23].value, 23.0f);

    // SetDefault chooses the preset that GetProperty then searches, so it has to come first. An
    // unknown preset or property gives 1.
    EXPECT_EQ(reverb.SetDefault(XoAL0_Hash_String("preset0")), 0u);
    float value = 0.0f;
    EXPECT_EQ(reverb.GetProperty(XoAL0_Hash_String("p7"), value), 0u);
    EXPECT_FLOAT_EQ(value, 7.0f);
    EXPECT_EQ(reverb.GetProperty(XoAL0_Hash_String("p24"), value), 1u);
    EXPECT_EQ(reverb.SetDefault(XoAL0_Hash_String("nothing")), 1u);
}

TEST_F(XoAL1_ReverbTest, ReturnLevelsStepTowardTheirTargetsAndMutingSilencesBusA)
{
    XoAL1_Reverb_Wii reverb;
    reverb.InitReverb();
    reverb.SetTargetMasterVolume(0, true, 1.0f);
    reverb.Update(16);
    EXPECT_NEAR(reverb.GetWet(0), 0.0096f, 1e-6f);
    reverb.Update(16);
    EXPECT_NEAR(reverb.GetWet(0), 0.0096f, 1e-6f) << "one step per change";
    reverb.SetTargetMasterVolume(0, true, 1.0f);
    reverb.Update(16);
    // A step covers a share of the distance still left: 0.0096 + 0.9904 * 0.0096 is about 0.0191.
    EXPECT_NEAR(reverb.GetWet(0), 0.0191f, 1e-4f);
    // The level is scaled and cut to a whole number, so 1.0 gives 32767.
    EXPECT_EQ(host_ax::AuxReturnVolume(0), static_cast<uint16_t>(reverb.GetWet(0) * 32767.5f));
    EXPECT_EQ(host_ax::AuxReturnVolume(1), 0);

    reverb.Mute();
    reverb.Update(16);
    EXPECT_EQ(host_ax::AuxReturnVolume(0), 0);
    EXPECT_EQ(reverb.GetWet(0), 0.0f);
    reverb.UnMute();
    reverb.Update(16);
    // The target survives muting, and unmuting allows one step towards it without a new call,
    // starting from 0.
    EXPECT_NEAR(reverb.GetWet(0), 0.0096f, 1e-6f) << "back from 0";

    // A long step stops at the target; a target is held to 0 .. 1; falling
    // levels move at their own ratio and stop at the target too.
    reverb.SetTargetMasterVolume(0, true, 7.0f);
    // The huge time would overshoot, so the level has to be stopped at the target. The 7 asked for
    // is held to 1.
    reverb.Update(100000);
    EXPECT_EQ(reverb.GetWet(0), 1.0f);
    EXPECT_EQ(host_ax::AuxReturnVolume(0), 32767);
    reverb.SetTargetMasterVolume(0, true, 0.25f);
    reverb.Update(100000);
    EXPECT_EQ(reverb.GetWet(0), 0.25f);
    reverb.SetTargetMasterVolume(5, true, 1.0f); // no such unit
    reverb.Update(16);
    EXPECT_EQ(reverb.GetWet(0), 0.25f);

    reverb.SetDebugging(true);
    m_hooks.Take();
    reverb.Mute();
    reverb.Mute();
    // The second Mute changes nothing and prints nothing, so the line appears once.
    EXPECT_EQ(m_hooks.Take(), "*************** Muted Reverb ***************\n");
    reverb.Update(16);
    EXPECT_EQ(m_hooks.screen.back(), "5,4:Reverb Muted");
}

class XoAL1_ManagerReverbTest : public WiiAudioFixture {};

TEST_F(XoAL1_ManagerReverbTest, TheConsoleManagerRunsTheReverbAndMutesItWhilePaused)
{
    XoAL1_Reverb* reverb = m_manager.GetReverb();
    ASSERT_NE(reverb, nullptr);
    // Aimed at full level at the start, unit 0 moves only while its target
    // is set: the fixture's first update took no time.
    EXPECT_EQ(host_ax::AuxReturnVolume(0), 0);
    // The target is set again every frame because each call allows a single step.
    for (int frame = 0; frame < 100; ++frame) {
        m_manager.SetMasterReverbVolume(0, true, 1.0f);
        m_manager.Update(16);
    }
    // Each frame leaves 0.9904 of the distance, so after 100 frames the level is about 0.62.
    EXPECT_NEAR(reverb->GetWet(0), 1.0f - std::pow(1.0f - 0.0096f, 100.0f), 1e-3f);
    EXPECT_EQ(host_ax::AuxReturnVolume(1), 0);

    m_manager.PauseAll();
    EXPECT_TRUE(reverb->IsMuted());
    m_manager.Update(16);
    // Pausing sets the muted flag at once, but the return level falls to 0 only with the next
    // update.
    EXPECT_EQ(host_ax::AuxReturnVolume(0), 0);
    m_manager.ResumeAll();
    EXPECT_FALSE(reverb->IsMuted());
}

} // namespace
