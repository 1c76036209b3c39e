#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../scripthost/FrontEndTest.h"
#include "../scripthost/NativeCall.h"
#include "RecordingPlatform.h"
#include "app/natives/VMController.h"
#include "input/ScriptedInput.h"
#include "progress/SaveData.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

// The platform the natives find, with the test's input manager as its own.
class PadPlatform : public RecordingPlatform {
public:
    explicit PadPlatform(VrnInputManager* input)
    {
        delete m_pInputManager;
        m_pInputManager = input;
    }
    ~PadPlatform() override { m_pInputManager = nullptr; }
};

NativeCall Ctl(const char* name)
{
    const NativeFunctionRow* row = FindNativeFunctionRow(name);
    EXPECT_NE(row, nullptr) << name;
    return NativeCall(g_native_function_table_Controller[row->position]);
}

// The scripts that show prompts count the notices they are given.
const char* const kCtlCounter = R"(
global %s;
%s = 0;
function PromptsChanged() {
    %s = %s + 1;
}
while (true) {
    yield;
}
)";

// The front-end scripts and a Wii input manager playing an input script,
// reached by the natives through the platform, every pad without a scheme.
class ControllerNativesTest : public FrontEndTest {
protected:
    ControllerNativesTest()
    {
        InstallControllerNatives();
        StartControllerBackEnd(m_host);
        m_input = std::make_unique<VrnInputManagerWii>(0);
        m_input->Initialise();
        m_platform = std::make_unique<PadPlatform>(m_input.get());
        SetSchemes({SaveData::kNoPadScheme, SaveData::kNoPadScheme, SaveData::kNoPadScheme, SaveData::kNoPadScheme});
    }
    ~ControllerNativesTest() override
    {
        SetSchemes({SaveData::kNoPadScheme, SaveData::kNoPadScheme, SaveData::kNoPadScheme, SaveData::kNoPadScheme});
        m_platform.reset();
        m_input.reset();
        // No player's controller stays marked in play for the tests after.
        StartControllerBackEnd(m_host);
        SetWiiInputHost(nullptr);
    }

    void Play(const std::string& text)
    {
        InputScriptError error{};
        ASSERT_TRUE(m_script.Parse(text.data(), text.size(), &error)) << error.line << ": " << error.message;
        host_input::SetScript(&m_script);
    }
    void Step()
    {
        m_input->Update(0, host_vi::GetRetraceCount());
        m_input->PerFrameUpdate();
        VIWaitForRetrace();
    }
    static void SetSchemes(const std::vector<int8_t>& schemes)
    {
        for (size_t i = 0; i < schemes.size(); ++i)
            SaveData::ms_yPadSchemes[i] = schemes[i];
    }

    // "results" and "pause_menu" running, each with the prompts' function.
    void StartPromptScripts()
    {
        std::vector<std::pair<std::string, std::string>> assembled;
        for (const char* name : {"results", "pause_menu"}) {
            const std::string counter = std::string(name) + "_notices";
            char source[512];
            std::snprintf(source, sizeof source, kCtlCounter, counter.c_str(), counter.c_str(), counter.c_str(),
                          counter.c_str());
            const VrnScriptCompilation c = VrnScriptCompile(source, std::string(name) + ".vsc");
            ASSERT_TRUE(c.ok) << c.error;
            // The function is known to the game by its number only.
            std::string assembly = c.assembly;
            const std::string named = ".function PromptsChanged";
            const size_t at = assembly.find(named);
            ASSERT_NE(at, std::string::npos);
            assembly.replace(at, named.size(), ".function 0x1954aecd");
            assembled.push_back({name, assembly});
        }
        m_disc.Write("Scripts/Test.sbn", PackageOf("Test.sbn", assembled));
        m_disc.Mount();
        KoFEScriptManager::Init();
        KoFEScriptManager::LoadScriptFile("Scripts/Test.sbn", true);
        Start("results");
        Start("pause_menu");
    }
    static std::string Notices() { return Global("results_notices") + " " + Global("pause_menu_notices"); }

    TestInputHost m_host;
    InputScript m_script;
    std::unique_ptr<VrnInputManagerWii> m_input;
    std::unique_ptr<PadPlatform> m_platform;
};

// Over a press of A on remote 0: the primary button is pressed on one step
// only and otherwise leaves the result null; a direction reads the face
// button instead, and a pad outside the sixteen slots is absent.
TEST_F(ControllerNativesTest, APressIsSeenOnceAndNotPressedIsNull)
{
    Play("0 remote0 alone\n"
         "30 remote0 alone buttons=A\n"
         "40 remote0 alone\n");
    int accept = 0, bottom = 0, top = 0, elsewhere = 0, nulls = 0;
    for (int step = 0; step < 60; ++step) {
        Step();
        const VMValue pressed = Ctl("Controller_PrimaryButtonPressed").Int(0).Run();
        if (pressed.m_type == SCVT_NULL)
            ++nulls;
        else if (pressed.m_type == SCVT_INT && pressed.m_data.vali == 1)
            ++accept;
        bottom += Ctl("Controller_PrimaryButtonPressed").Int(0).Int(1).Run().m_type != SCVT_NULL ? 1 : 0;
        top += Ctl("Controller_PrimaryButtonPressed").Int(0).Int(-1).Run().m_type != SCVT_NULL ? 1 : 0;
        for (int32_t pad : {1, 16, -1})
            elsewhere += Ctl("Controller_PrimaryButtonPressed").Int(pad).Run().m_type != SCVT_NULL ? 1 : 0;
    }
    EXPECT_EQ(accept, 1);
    EXPECT_EQ(nulls, 59);
    EXPECT_EQ(bottom, 1);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(ControllerNativesTest, TheMasterIsReadAsUnsignedZeroUntilOneIsSelected)
{
    VMValue master = Ctl("Controller_GetMaster").Run();
    EXPECT_EQ(master.m_type, SCVT_UINT);
    EXPECT_EQ(master.m_data.valu, 0u);

    Ctl("Controller_SetMaster").Int(0).Run();
    master = Ctl("Controller_GetMaster").Run();
    EXPECT_EQ(master.m_type, SCVT_INT);
    EXPECT_EQ(master.m_data.vali, 0);

    Ctl("Controller_SetMaster").Int(2).Run();
    EXPECT_EQ(Ctl("Controller_GetMaster").Run().m_data.vali, 2);
    for (int32_t outside : {20, -1}) {
        Ctl("Controller_SetMaster").Int(2).Run();
        Ctl("Controller_SetMaster").Int(outside).Run();
        EXPECT_EQ(Ctl("Controller_GetMaster").Run().m_data.vali, 0) << "outside the slots: pad 0";
    }
    EXPECT_EQ(Ctl("Controller_IsMasterSelected").Run().m_data.valu, 1u);

    Ctl("Controller_ClearMaster").Run();
    EXPECT_FALSE(m_input->m_bMasterControllerSelected);
    EXPECT_EQ(Ctl("Controller_GetMaster").Run().m_type, SCVT_UINT);
}

// Schemes 0 and 1 give the remote's second layout while that is allowed,
// 2 the first, 3 the classic controller's; a pad without a scheme, or
// past the four that have one, keeps the layout computed last.
TEST_F(ControllerNativesTest, APadWithoutASchemeKeepsTheLayoutComputedLast)
{
    SetSchemes({3, SaveData::kNoPadScheme, 2, 0});
    auto layout = [](int32_t pad) { return Ctl("Controller_GetToolTipIndex").Int(pad).Run().m_data.vali; };
    EXPECT_EQ(layout(0), 0);
    EXPECT_EQ(layout(1), 0);
    EXPECT_EQ(layout(2), 1);
    EXPECT_EQ(layout(1), 1);
    EXPECT_EQ(layout(3), 2);
    EXPECT_EQ(layout(9), 2);
    m_input->m_fAllowBonkers = false;
    EXPECT_EQ(layout(3), 1);

    // Without a selected master the master's layout is the last one too.
    EXPECT_EQ(layout(0), 0);
    EXPECT_EQ(Ctl("Master_GetToolTipIndex").Run().m_data.vali, 0);
    EXPECT_EQ(Ctl("Controller_IsAnyPadAClassic").Run().m_data.vali, 1);
}

// The scripts hear of a layout once: the master's goes to the scripts that
// show its prompts, any pad's to "pause_menu".
TEST_F(ControllerNativesTest, PromptNoticesGoOutOnlyWhenALayoutChanges)
{
    StartPromptScripts();
    SetSchemes({2, 2, 2, 2});
    Ctl("Controller_SetMaster").Int(0).Run();
    const std::string first = Notices();

    Ctl("Controller_SetMaster").Int(0).Run();
    EXPECT_EQ(Notices(), first) << "nothing changed";

    SetSchemes({2, 3, 2, 2});
    Ctl("Controller_SetMaster").Int(0).Run();
    const int results = std::stoi(first.substr(0, first.find(' ')));
    const int pause = std::stoi(first.substr(first.find(' ') + 1));
    EXPECT_EQ(Notices(), std::to_string(results) + " " + std::to_string(pause + 1)) << "a pad that is not the master";

    SetSchemes({3, 3, 2, 2});
    VM::WarnScriptsOfPadSchemeChange();
    EXPECT_EQ(Notices(), std::to_string(results + 1) + " " + std::to_string(pause + 2)) << "the master's pad";
}

TEST_F(ControllerNativesTest, TheDialogueChannelIsClaimedForTheMasterOrAllAndReleasedToAll)
{
    Ctl("Dialog_ClaimInput").Int(1).Int(0).Run();
    EXPECT_EQ(m_input->m_nChannelFocus[eIChan_Dialogue], VrnInputManager::kFocusMaster);
    EXPECT_NE(m_input->m_yInputFilter & (1u << eIChan_Dialogue), 0u);
    Ctl("Dialog_ClaimInput").Int(1).Int(1).Run();
    EXPECT_EQ(m_input->m_nChannelFocus[eIChan_Dialogue], VrnInputManager::kFocusAll);
    Ctl("Dialog_ClaimInput").Int(0).Int(0).Run();
    EXPECT_EQ(m_input->m_nChannelFocus[eIChan_Dialogue], VrnInputManager::kFocusAll);
    EXPECT_EQ(m_input->m_yInputFilter & (1u << eIChan_Dialogue), 0u);
}

// A settled classic controller on the first connected remote; live and
// saved answers; joiners with a player outside the four are ignored.
TEST_F(ControllerNativesTest, ClassicControllersAreSeenLiveOrByTheirSavedScheme)
{
    Play("0 remote1 classic\n");
    for (int step = 0; step < 30; ++step)
        Step();
    EXPECT_EQ(Ctl("Controller_IsLowestPadAClassic").Run().m_data.vali, 1);
    EXPECT_EQ(Ctl("Controller_IsPadAClassic").Int(1).Int(1).Run().m_data.vali, 1);
    EXPECT_EQ(Ctl("Controller_IsPadAClassic").Int(1).Run().m_data.vali, 0) << "no saved scheme";
    SetSchemes({SaveData::kNoPadScheme, 3});
    EXPECT_EQ(Ctl("Controller_IsPadAClassic").Int(1).Run().m_data.vali, 1);
    EXPECT_EQ(Ctl("Controller_IsPadAClassic").Int(5).Int(1).Run().m_data.vali, 0);
    EXPECT_EQ(Ctl("Controller_IsConnected").Int(1).Run().m_data.vali, 1);
    EXPECT_EQ(Ctl("Controller_IsConnected").Int(0).Run().m_data.vali, 0);

    Ctl("Controller_MapPlayerToPad").Int(1).Int(7).Int(1).Run();
    EXPECT_EQ(g_yInteresting_Main, 0);
    Ctl("Controller_MapPlayerToPad").Int(1).Int(0).Int(1).Run();
    EXPECT_EQ(g_yInteresting_Main, 1 << 1);
}

TEST_F(ControllerNativesTest, TheSelectRumblePlaysTwoEnvelopesOnTheMaster)
{
    Play("0 remote0 alone\n");
    for (int step = 0; step < 20; ++step)
        Step();
    Ctl("Controller_SetMaster").Int(0).Run();
    Ctl("Controller_GiveItAGoodVibeSelectHack").Run();
    const RumbleAnim& anim = m_input->pControllers[0]->m_RumbleAnims[0];
    ASSERT_NE(anim.m_pSmallMotor.m_pASDR, nullptr);
    ASSERT_NE(anim.m_pLargeMotor.m_pASDR, nullptr);
    const RumbleASDR& small = *anim.m_pSmallMotor.m_pASDR;
    EXPECT_EQ(small.m_uSustain, GameTime::ms_uiLogicRate * 3 / 10);
    EXPECT_EQ(small.m_uDecay, GameTime::ms_uiLogicRate);
    EXPECT_FLOAT_EQ(small.m_fVolume, 1.0f);
    EXPECT_FLOAT_EQ(anim.m_pLargeMotor.m_pASDR->m_fVolume, 0.6f);
}

} // namespace
