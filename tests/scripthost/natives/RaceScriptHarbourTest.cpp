// A race script on the sample disc builds a race of four on the harbour,
// waits for it, reads its racers, pauses it from the player's start button,
// forces it complete, leaves it and builds it again: the race natives
// end to end, as the front end's race script drives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../race/RaceManagerHarbour.h"
#include "../ScriptHostTest.h"
#include "StateCreatorsScope.h"
#include "VrnScriptCompiler.h"
#include "control/states/ControlStates.h"
#include "engine/state/KoGlobalRenderState.h"
#include "framework/GameTime.h"
#include "framework/Settings.h"
#include "race/BKTHost.h"
#include "race/states/RaceState.h"
#include "scripthost/frontend/KoFEScriptManager.h"
#include "scripthost/ScriptHostNatives.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// The race script: what the front end's race script asks of the race
// manager, with what it read kept in globals.
const char* const kHarbourRaceScript = R"(
global racers;
global ready;
global pad;
global who;
global paused;
global stale;
global again;
global left;
function Build() {
    RM_SetupRace(1, 0, 3, 0);
    RM_AddCircuit("harbour_easy");
    racers = [RM_AddRacer(#"blaze", "STATE_Control_StartingGridHuman", 0),
              RM_AddRacer(#"marla", "STATE_Control_StartingGridAI", 0xFFFFFFFFu),
              RM_AddRacer(#"blaze", "STATE_Control_StartingGridAI", 0xFFFFFFFFu),
              RM_AddRacer(#"marla", "STATE_Control_StartingGridAI", 0xFFFFFFFFu)];
    RM_AddCamera(0, racers[0]);
    SM_LoadSetupResources();
    SM_SetLoadingScriptComplete();
    SM_SetInGameLoadingScriptComplete();
    RM_LoadEditorFile();
    RM_CountDownStateChanged();
    return RM_IsRaceInitialised();
}
function Leave() {
    RM_ForceRaceComplete();
    RM_PrepareForCleanup();
    RM_CleanupRace();
    RM_SetDownFromGameRenderer();
    RM_UnloadEditorFile();
}
left = 0;
ready = Build();
pad = Racer_GetPadNum(0);
who = -1;
while (who == -1) {
    wait 1;
    who = RM_RequestPause();
}
SetPausedGame(1);
paused = GetPausedGame();
SetPausedGame(0);
Leave();
left = 1;
Racer_SetStartingPos(racers[0], [0, 0, 0, 0, 0, 0, 1]);
stale = Racer_GetVehicleObject(racers[0]);
again = Build();
Leave();
left = 2;
while (true) { wait -1; }
)";

// Start pressed on pad 0 while the race is racing: the player asks for the
// pause as soon as it may.
class StartWhileRacing : public VehicleInputHooks {
public:
    bool IsPressed(int32_t controller, int32_t input) const override
    {
        return controller == 0 && input == kStart && RaceHandler::GetIsRacing();
    }

private:
    static constexpr int32_t kStart = 28;
};

class RaceScriptHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        RegisterControlStates();
        g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
        m_host.Initialise();
        VehicleInputHooks::Set(&m_pads);
        InstallScriptHostNatives();
        KoFEScriptManager::Init();
        const VrnScriptCompilation race = VrnScriptCompile(kHarbourRaceScript, "race.vsc");
        ASSERT_TRUE(race.ok) << race.error;
        m_package = PackageOf("RaceTest.sbn", {{"race", race.assembly}});
        ASSERT_EQ(KoFEScriptManager::RegisterScriptFile(m_package.data(), static_cast<uint32_t>(m_package.size()),
                                                        "Scripts/RaceTest.sbn"),
                  1);
    }
    void TearDown() override
    {
        KoFEScriptManager::UnregisterScriptFile(m_package.data());
        KoFEScriptManager::Shutdown();
        VehicleInputHooks::Set(nullptr);
        g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
        RaceManagerHarbour::TearDown();
    }
    // One frame of the application: the loads, the front-end scripts, the
    // race's logic step, and a presented frame.
    void Frame()
    {
        ResourceManager::s_pResourceManager->Update();
        KoFEScriptManager::UpdateScripts();
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        manager->UpdateRaceState();
        manager->UpdateLogic();
        m_host.Update();
        manager->DoPhysicsUpdate();
        manager->PostPhysicsUpdate();
        ++KoGlobalRenderState::ms_CurrentRenderFrame;
    }
    static std::string Global(const char* name)
    {
        VrnScriptVM::VMValue v;
        VrnScriptVM::GetGlobalVariable(name, &v);
        return v.AsString();
    }

    StateCreatorsScope m_states; // the states SetUp registers
    BKTHost m_host;
    StartWhileRacing m_pads;
    std::vector<uint8_t> m_package;
};

TEST_F(RaceScriptHarbour, AScriptBuildsRunsAndLeavesTheRaceTwice)
{
    ASSERT_NE(KoFEScriptManager::StartScript("race", KoFEScriptManager::kDefaultPriority, false), nullptr);
    const int limit = 60 * 50;
    int raced = -1;
    int firstLeft = -1;
    bool toldBeforeCountdown = false;
    bool clearedByCountdown = false;
    for (int frame = 0; frame < limit && Global("left") != "2"; ++frame) {
        Frame();
        const StateID state = RaceHandler::GetRaceState();
        if (state < STATE_Countdown && manager->IsCountDownStateChanged())
            toldBeforeCountdown = true;
        if (raced < 0 && state == STATE_Racing) {
            raced = frame;
            clearedByCountdown = !manager->IsCountDownStateChanged();
            EXPECT_EQ(manager->GetNumActiveRacers(), 4u);
        }
        if (firstLeft < 0 && Global("left") == "1")
            firstLeft = frame;
    }
    ASSERT_EQ(Global("left"), "2") << "the script did not get through both races";
    ASSERT_GE(raced, 0);
    EXPECT_EQ(Global("ready"), "1");
    EXPECT_EQ(Global("pad"), "0");
    EXPECT_EQ(Global("who"), "0") << "racer 0's player asked for the pause";
    EXPECT_EQ(Global("paused"), "1");
    EXPECT_FALSE(GameTime::ms_bPausedGame);
    EXPECT_TRUE(toldBeforeCountdown);
    EXPECT_TRUE(clearedByCountdown);
    // Leaving waited for the undrawn frames before clean-up; afterwards the
    // kept handle names nothing.
    EXPECT_GT(firstLeft, raced + 3);
    EXPECT_EQ(Global("stale"), "null");
    EXPECT_EQ(Global("again"), "1");
    EXPECT_EQ(manager->GetNumActiveRacers(), 0u);
    EXPECT_EQ(RaceManager::ms_uNumLocalHumans, 1u);
}

} // namespace
