// The race-control rows as the pause menu and the race scripts call them:
// who may ask for a pause, pausing and leaving, the records kept on leaving,
// the countdown's word and the position cheat.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "RaceManagerNativesTest.h"
#include "framework/GameTime.h"
#include "progress/SaveData.h"
#include "race/handler/RaceHandler.h"
#include "race/handler/RaceNetServices.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "vehicle/Vehicle.h"
#include "vehicle/services/VehicleInputHooks.h"

namespace {

// Start pressed this step on the pads in `pressed`.
class StartPresses : public VehicleInputHooks {
public:
    bool IsPressed(int32_t controller, int32_t input) const override
    {
        return input == kStart && pressed.count(controller) == 1;
    }

    static constexpr int32_t kStart = 28;
    std::set<int32_t> pressed;
};

const char* const kControlScript = R"(
function Describe() {
    RM_SetupRace(1, 0, 3, 0);
    RM_AddCircuit("harbour_easy");
    RM_AddRacer(#"marla", "STATE_Control_StartingGridAI", 0xFFFFFFFFu);
    RM_AddRacer(#"blaze", "STATE_Control_StartingGridHuman", 1);
    RM_AddRacer(#"marla", "STATE_Control_StartingGridHuman", 0);
    RM_AddRacer(#"blaze", "STATE_Control_StartingGridHuman", 1);
}
function Pause() { return RM_RequestPause(); }
function PausedGame(on) { SetPausedGame(on); return GetPausedGame(); }
function Exit(retry) { RM_ExitFromPause(retry); }
function Restart() { RM_RestartRace(); }
function Records() { RM_UpdateSaveGameOnPauseExit(); }
function Flags() { RM_CountDownStateChanged(); return RM_GetIsPositionCheatOn(); }
while (true) { wait -1; }
)";

// Racer 0 the AI, racers 1 and 3 players on pad 1, racer 2 a player on
// pad 0; placed, racing and their records made.
// An online race whose match or sign-in may report an error.
struct NetErrors : RaceNetServices {
    bool match = false;
    bool signIn = false;
    bool IsMatchInError() const override { return match; }
    bool IsSignInInError() const override { return signIn; }
};
NetErrors s_netErrors;

void Online(bool on, bool matchFailed, bool signInFailed)
{
    s_netErrors.match = matchFailed;
    s_netErrors.signIn = signInFailed;
    RaceNetServices::Set(on ? &s_netErrors : nullptr);
    RaceHandler::SetGameType(on ? kGameType_NetworkRace : kGameType_Race, 0);
}

class RaceControlNativesTest : public RaceManagerNativesTest {
protected:
    RaceControlNativesTest()
    {
        VehicleInputHooks::Set(&m_pads);
        Load({{"t", kControlScript}});
        Start("t");
        Call("Describe");
        EXPECT_EQ(manager->GetNumActiveRacers(), 4u);
        manager->SetupRace(false);
        RaceHandler::SetInitialRaceState(4);
        manager->ChangeControlState(RacerBody::kControls_Race, 0xFFFFFFFFu);
        RaceHandler::SetIsRacing(true);
        RaceHandler::SetCanPause(true);
    }
    ~RaceControlNativesTest() override
    {
        RaceHandler::SetIsRacing(false);
        VehicleInputHooks::Set(nullptr);
        RaceManager::ms_pfnMasterController = nullptr;
    }
    static VMValue CallWith(const char* function, const VMValue& argument)
    {
        return KoFEScriptManager::CallScriptFunction(Hash("t"), Hash(function), ArrayOf({argument}));
    }
    std::string Pause() { return Call("Pause").AsString(); }

    StartPresses m_pads;
};

// The first player here who pressed start, in slot order, asks for the
// pause; no one may while the game is paused or the race does not allow it,
// nor a player whose controls are off or whose race is over.
TEST_F(RaceControlNativesTest, APlayerPressingStartAsksForThePause)
{
    EXPECT_EQ(Pause(), "-1"); // nothing pressed
    m_pads.pressed = {0, 1};
    EXPECT_EQ(Pause(), "1");
    m_pads.pressed = {0};
    EXPECT_EQ(Pause(), "2");

    struct Case {
        const char* what;
        void (*set)(RaceManager&, bool on);
        const char* answer; // while set
    };
    const Case cases[] = {
        {"game paused", [](RaceManager&, bool on) { GameTime::ms_bPausedGame = on; }, "-1"},
        {"update paused", [](RaceManager&, bool on) { GameTime::ms_bPausedUpdate = on; }, "-1"},
        {"pause not allowed", [](RaceManager&, bool on) { RaceHandler::SetCanPause(!on); }, "-1"},
        {"not racing", [](RaceManager&, bool on) { RaceHandler::SetIsRacing(!on); }, "-1"},
        {"not racing in the car viewer",
         [](RaceManager& m, bool on) {
             RaceHandler::SetIsRacing(!on);
             m.SetCarViewerActive(on);
         },
         "2"},
        {"controls off",
         [](RaceManager& m, bool on) {
             m.GetRacer(2)->m_CurrentControlsState = on ? RacerBody::kControls_Disabled : RacerBody::kControls_Race;
         },
         "-1"},
        {"race over",
         [](RaceManager&, bool on) {
             RacerInfo* info = RaceHandler::GetRacerInfo(2u);
             info->m_uCurrentLap = on ? info->m_uNumLaps : 0;
         },
         "-1"},
        {"online", [](RaceManager&, bool on) { Online(on, false, false); }, "2"},
        {"online, the match failed", [](RaceManager&, bool on) { Online(on, true, false); }, "-1"},
        {"online, the sign-in failed", [](RaceManager&, bool on) { Online(on, false, true); }, "-1"},
    };
    for (const Case& c : cases) {
        c.set(*manager, true);
        EXPECT_EQ(Pause(), c.answer) << c.what;
        c.set(*manager, false);
        EXPECT_EQ(Pause(), "2") << c.what;
    }
}

// Pausing the game follows the game clock's permission; leaving from the
// pause menu either retries or quits; a restart takes the race flow back to
// its restart.
TEST_F(RaceControlNativesTest, PauseMenuPausesAndLeaves)
{
    const bool enabled = GameTime::ms_bGamePauseEnabled;
    GameTime::ms_bGamePauseEnabled = true;
    EXPECT_EQ(CallWith("PausedGame", Int(1)).AsString(), std::string("1"));
    EXPECT_EQ(CallWith("PausedGame", Int(0)).AsString(), std::string("0"));
    GameTime::ms_bGamePauseEnabled = false;
    EXPECT_EQ(CallWith("PausedGame", Int(1)).AsString(), std::string("0"));
    GameTime::ms_bGamePauseEnabled = enabled;

    for (const auto& [retry, quits] : {std::pair{1, false}, std::pair{0, true}}) {
        CallWith("Exit", Int(retry));
        EXPECT_EQ(manager->IsRetryFromPause(), !quits) << retry;
        EXPECT_EQ(manager->IsExitFromPause(), quits) << retry;
    }
    Call("Restart");
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_RestartRace);
}

// Leaving keeps the master player's best drift, wheelie and jump in the
// current profile, a better earlier record standing; the master player is
// the last player here on the master controller.
TEST_F(RaceControlNativesTest, LeavingKeepsTheMasterPlayersRecords)
{
    Licence& licence = g_SaveData.GetCurrentLicence();
    const LicenceStruct saved = licence.m_LicenceData;
    licence.m_LicenceData.m_iLongestJump = 20;
    licence.m_LicenceData.m_iLongestDrift = 0;
    licence.m_LicenceData.m_iLongestWheelie = 0;
    licence.m_LicenceData.m_iNumTricksPerformed = 5;
    RaceManager::ms_pfnMasterController = [] { return 1; };
    for (uint32_t id = 0; id < 4; ++id) {
        Racer* racer = manager->GetRacer(id);
        racer->m_pVehicle->m_fLongestDrift = 1.0f + static_cast<float>(id);
        racer->m_fMaxWheelyTime = 0.5f;
        racer->m_fMaxJumpDistance = 10.0f * static_cast<float>(id);
        racer->m_uTotalStunts = id;
    }
    Call("Records");
    EXPECT_EQ(licence.GetLicenceLongestDrift(), 4u * GameTime::ms_uiLogicRate); // racer 3's 4 s
    EXPECT_EQ(licence.GetLicenceLongestWheelie(), GameTime::ms_uiLogicRate / 2);
    EXPECT_EQ(licence.GetLicenceLongestJump(), 30u);
    EXPECT_EQ(licence.GetLicenceNumTricksPerformed(), 8u);

    manager->GetRacer(3)->m_fMaxJumpDistance = 12.0f;
    Call("Records");
    EXPECT_EQ(licence.GetLicenceLongestJump(), 30u);
    licence.m_LicenceData = saved;
}

// The countdown's word stays until the countdown begins; the position
// cheat is bit 0 of the race's cheats.
TEST_F(RaceControlNativesTest, CountdownWordAndPositionCheat)
{
    EXPECT_FALSE(manager->IsCountDownStateChanged());
    for (const auto& [cheats, on] : {std::pair{0x21u, "1"}, std::pair{0x20u, "0"}}) {
        manager->SetCheats(cheats);
        EXPECT_EQ(Call("Flags").AsString(), std::string(on)) << cheats;
    }
    EXPECT_TRUE(manager->IsCountDownStateChanged());
}

} // namespace
