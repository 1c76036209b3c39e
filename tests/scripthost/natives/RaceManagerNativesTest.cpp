// The race manager's natives as the front-end race scripts call them: a
// race described, read and left, the latent waits, and the mission AI.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RaceManagerNativesTest.h"
#include "camera/BKTCameraManager.h"
#include "control/Control.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/state/KoGlobalRenderState.h"
#include "racer/StartLineTauntController.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "race/RaceHandler.h"
#include "race/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "GameTimeScope.h"
#include "resources/GameSetup.h"
#include "resources/RacerSetup.h"
#include "resources/TrackSetup.h"
#include "scripthost/natives/VMRaceManager.h"
#include "resources/SetupManager.h"

namespace {

const char* const kRaceIdle = "while (true) { wait -1; }\n";
const char* const kHumanStart = "STATE_Control_StartingGridHuman";
const char* const kAIStart = "STATE_Control_StartingGridAI";

using VMValue = VrnScriptVM::VMValue;

const char* const kRaceScript =
    "global kept;\n"
    "function Describe() {\n"
    "    var before = RM_GetTrackName();\n"
    "    RM_SetupRace(0, 0, 3, 0);\n"
    "    RM_AddCircuit(\"harbour_easy\");\n"
    "    kept = RM_AddRacer(#\"blaze\", \"STATE_Control_StartingGridHuman\", 0);\n"
    "    RM_AddRacer(#\"marla\", \"STATE_Control_StartingGridAI\", 1);\n"
    "    RM_AddCamera(0, kept);\n"
    "    return [RM_GetNumRacers(), RM_GetNumHumanPlayers(), before, RM_GetTrackName(), RM_GetTrackFamilyName()];\n"
    "}\n"
    "function Read() {\n"
    "    return [RM_IsPlayerHuman(0), RM_IsPlayerHuman(1), RM_IsPlayerHuman(9), RM_GetPlayerName(1),\n"
    "            RM_GetPlayerName(8)];\n"
    "}\n"
    "function Leave() { RM_CleanupRace(); RM_AddCamera(1, kept); return RM_GetNumRacers(); }\n"
    "function Mission() {\n"
    "    RM_AddRacer(#\"marla\", \"STATE_Control_StartingGridAI\", 1);\n"
    "    RM_SetUpAiForMissionMode(#\"blaze\", \"STATE_Control_StartingGridAI\", 2);\n"
    "    return RM_AiSetForCurrentMission();\n"
    "}\n"
    "while (true) { wait -1; }\n";

// A race described from script fills the manager's slots; the racers read
// by index, out-of-range indices read as no racer; the camera follows the
// handle's racer. After clean-up the kept handle names no racer and the
// camera native ignores it.
TEST_F(RaceManagerNativesTest, AScriptDescribesReadsAndLeavesARace)
{
    Load({{"t", kRaceScript}});
    Start("t");
    const VMValue counts = Call("Describe");
    EXPECT_EQ(Element(counts, 0), "2");
    EXPECT_EQ(Element(counts, 1), "1");
    EXPECT_EQ(Element(counts, 2), "DummyTrackNameExpert"); // no track yet
    EXPECT_EQ(Element(counts, 3), "harbour");
    EXPECT_EQ(Element(counts, 4), "coast");
    EXPECT_EQ(BKTCameraManager::ms_pRacers[0], manager->GetRacer(0));
    EXPECT_EQ(BKTCameraManager::ms_uNumPlayers, 1u);

    manager->SetupRace(false); // placed on the grid, as the race states do
    const VMValue read = Call("Read");
    const std::vector<std::string> expected = {"1", "0", "0", "marla", "null"};
    for (int i = 0; i < static_cast<int>(expected.size()); ++i)
        EXPECT_EQ(Element(read, i), expected[i]) << i;

    EXPECT_EQ(Call("Leave").AsString(), std::string("0")); // clean-up clears the views too
    EXPECT_EQ(BKTCameraManager::ms_pRacers[1], nullptr);
    EXPECT_EQ(BKTCameraManager::ms_uNumPlayers, 0u);
}

// Clean-up waits until the race has gone three presented frames undrawn;
// waiting for set-up keeps the script waiting while the race is not ready.
TEST_F(RaceManagerNativesTest, LatentNativesWaitForFramesAndForTheRace)
{
    Load({{"t", "global done;\n"
                "global ready;\n"
                "done = 0;\n"
                "RM_PrepareForCleanup();\n"
                "done = 1;\n"
                "ready = RM_IsRaceInitialised();\n"
                "done = 2;\n"
                "while (true) { wait -1; }\n"}});
    Start("t");
    EXPECT_FALSE(manager->IsRenderingEnabled());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Global("done"), "0") << frame;
        ++KoGlobalRenderState::ms_CurrentRenderFrame;
        Update();
    }
    EXPECT_EQ(Global("done"), "1");
    Update(5);
    EXPECT_EQ(Global("done"), "1"); // no race set up: still waiting
}

// A mission's AI type chooses the racer's state and takes it off the pads;
// "NONE" keeps what the script gave; no game set-up adds no racer.
TEST_F(RaceManagerNativesTest, MissionAIRacersFollowTheGameSetup)
{
    struct Case {
        const char* setup;  // null: no game set-up named
        uint32_t aiType;
        uint32_t racers;    // after the call, one added before it
        uint32_t controller; // of the mission racer
        const char* aiSet;
    };
    const Case cases[] = {
        {nullptr, 0, 1, 0, "0"},
        {"none", Hash("NONE"), 2, 2, "0"},
        {"avoid", Hash("STATE_Control_Mission_Avoid"), 2, 0xFFFFFFFFu, "1"},
        {"chase", 0x68B256D4u, 2, 0xFFFFFFFFu, "1"},
    };
    Load({{"t", kRaceScript}});
    Start("t");
    for (const Case& c : cases) {
        manager.reset(); // one race manager at a time
        manager = std::make_unique<RaceManager>();
        if (c.setup != nullptr) {
            SetupManager::RegisterGameSetup(c.setup, nullptr)->m_uMissionAITypeHash = c.aiType;
            g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), Hash(c.setup));
        }
        EXPECT_EQ(Call("Mission").AsString(), std::string(c.aiSet)) << c.aiType;
        ASSERT_EQ(manager->GetNumActiveRacers(), c.racers) << c.aiType;
        if (c.racers == 2) {
            EXPECT_EQ(manager->GetRacer(1)->m_uControllerNumber, c.controller) << c.aiType;
        }
    }
}

// The game renderer follows the racers that start under a human's control
// (or, with debug functionality, the camera manager's views): post effects
// only on one screen, reduced shadow maps from three; leaving it restores one
// local human and single-view rendering. The podium time is counted in logic
// frames; a race without navigation has no traffic spawn points.
TEST_F(RaceManagerNativesTest, RendererPodiumAndTrafficRows)
{
    Load({{"t", std::string(kRaceIdle) +
                    "function Rows() {\n"
                    "    RM_SetDownFromGameRenderer();\n"
                    "    return [RM_PodiumTimeInFrames(), RM_CountFreeTrafficSpawnPoints()];\n"
                    "}\n"}});
    Start("t");
    for (const char* state : {kHumanStart, kAIStart, kHumanStart, kHumanStart})
        ASSERT_NE(manager->AddRacer(Hash("blaze"), state, 0), nullptr);
    const auto renderer = [] {
        return std::vector<bool>{KoPostEffectWii::ms_bEnabled, KoGlobalRenderState::ms_bPostEffectMultiplayerHackEnabled,
                                 KoGlobalRenderState::ms_PlatformStates.m_bUseReducesdMaps};
    };
    SetupRaceRenderer(false);
    EXPECT_EQ(RaceManager::ms_uNumLocalHumans, 3u);
    EXPECT_EQ(renderer(), (std::vector<bool>{false, true, true}));
    BKTCameraManager::ms_uNumPlayers = 2;
    SetupRaceRenderer(true);
    EXPECT_EQ(RaceManager::ms_uNumLocalHumans, 3u);
    EXPECT_EQ(renderer(), (std::vector<bool>{false, true, false}));

    StartLineTauntController::GetInstance()->fPodiumTimeoutTime = 2.5f;
    const VMValue rows = Call("Rows");
    EXPECT_EQ(RaceManager::ms_uNumLocalHumans, 1u);
    EXPECT_EQ(renderer(), (std::vector<bool>{true, false, false}));
    EXPECT_FLOAT_EQ(VrnScriptVMArrayTypeHandler::Get(rows, 0)->get<float>(), 2.5f * GameTime::ms_uiLogicRate);
    EXPECT_EQ(Element(rows, 1), "0");
    StartLineTauntController::CleanupInstance();
}

// The results screens' rows: a finisher's record with its times as text (no
// time as dashes, an hour or more as the largest time), no record past the
// racers; the player information answers the racer count even for an index
// without a racer, and shows a running time's last digit from a counter that
// moves by three a call. Quitting leaves the race flow at rest.
TEST_F(RaceManagerNativesTest, ResultsPlayerInfoAndQuitRows)
{
    Load({{"t", std::string(kRaceScript) +
                    "function Results() {\n"
                    "    return [RM_GetRaceResultsForFinisher(0), RM_GetRaceResultsForFinisher(1),\n"
                    "            RM_GetRaceResultsForFinisher(2), RM_GetPlayerInfo(9, 1), RM_GetPlayerInfo(0, 7),\n"
                    "            RM_GetPlayerInfo(0, 2), RM_GetPlayerInfo(1, 23), RM_GetPlayerInfo(1, 23)];\n"
                    "}\n"
                    "function Quit() { RM_PrepareForQuit(); }\n"}});
    Start("t");
    Call("Describe");
    manager->SetupRace(false);
    RaceHandler::SetInitialRaceState(2);
    const uint32_t perSecond = GameTime::ms_uiLogicRate * 4096;
    RacerInfo* first = RaceHandler::GetRacerInfo(1u);
    first->m_uTotalTimeForCompletedLaps = 62 * perSecond + perSecond / 2; // 1'02.5
    first->m_uBestLap = 0xFFFFFFFFu;
    RaceHandler::GetRacerInfo(0u)->m_uTotalTimeForCompletedLaps = 3600 * perSecond;
    RaceHandler::AddFinisher(1, eFinish_Complete);
    RaceHandler::AddFinisher(0, eFinish_Complete);

    const VMValue rows = Call("Results");
    const VMValue winner = *VrnScriptVMArrayTypeHandler::Get(rows, 0);
    EXPECT_EQ(Element(winner, 6), "1");
    EXPECT_EQ(Element(winner, 8), "01'02'500");
    EXPECT_EQ(Element(winner, 9), "--'--'---");
    EXPECT_EQ(Element(winner, 17), "1");
    EXPECT_EQ(Element(*VrnScriptVMArrayTypeHandler::Get(rows, 1), 8), "59'59'999");
    EXPECT_EQ(Element(rows, 2), "null");
    EXPECT_EQ(Element(rows, 3), "2");
    EXPECT_EQ(Element(rows, 4), "00'00'000");
    const VMValue digits = *VrnScriptVMArrayTypeHandler::Get(rows, 5);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Element(digits, i), std::to_string('0')) << i;
    EXPECT_EQ(Element(digits, 7), "null");
    // The running time of racer 1: 1'02.5 and a last digit from the counter.
    const int last = std::stoi(Element(*VrnScriptVMArrayTypeHandler::Get(rows, 6), 6)) - '0';
    const int next = std::stoi(Element(*VrnScriptVMArrayTypeHandler::Get(rows, 7), 6)) - '0';
    EXPECT_EQ(Element(*VrnScriptVMArrayTypeHandler::Get(rows, 6), 4), std::to_string('5'));
    EXPECT_EQ(next, (last + 3) % 10);

    Call("Quit");
    EXPECT_EQ(RaceHandler::GetCurrentState(), STATE_Idle);
}

} // namespace
