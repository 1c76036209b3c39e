// The race manager's natives as the front-end race scripts call them: a
// race described, read and left, the latent waits, and the mission AI.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../resources/CsvTable.h"
#include "RaceManagerNativesTest.h"
#include "camera/BKTCameraManager.h"
#include "control/Control.h"
#include "engine/effects/KoPostEffectWii.h"
#include "engine/state/KoGlobalRenderState.h"
#include "progress/Licence.h"
#include "progress/SaveData.h"
#include "progress/SaveGameManager.h"
#include "progress/VexaMilesEvent.h"
#include "progress/VexaMilesTracker.h"
#include "racer/presentation/StartLineTauntController.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "GameTimeScope.h"
#include "resources/setup/GameSetup.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/TrackSetup.h"
#include "scripthost/natives/race/VMRaceManager.h"
#include "resources/setup/SetupManager.h"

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

const char* const kQueryScript = R"(
function Track() { return [RM_GetTrackDifficulty(), RM_GetTrackShaderCacheName(), RM_GetIsDarkLevel(), RM_GetNumViews()]; }
function Pairs() {
    return [RM_GetPhysicalDistanceBetweenRacers(0, 1), RM_GetPhysicalDistanceBetweenRacers(0, 9),
            RM_GetTrackDistanceBetweenRacers(9, 0), RM_AreRacerIDsRivals(0, 1), RM_AreRacerIDsRivals(1, 0),
            RM_GetMasterUserRacerId()];
}
function League(place) { return RM_GetMissionLeague(place); }
function Pictures(id) { return RM_GetIngameTextureInfoForRacerId(id); }
function Miles() { return [RM_GetVexaMiles(), RM_GetLicenceImageHashForMiles(150), RM_GetLicenceImageHashForMiles(99)]; }
)";

std::vector<std::string> Elements(const VMValue& array, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(VrnScriptVMArrayTypeHandler::Get(array, i)->AsString());
    return out;
}

// The track's rows: without a track the placeholder difficulty and no
// name; the multiplayer data adds "_4p" to the shader cache's name; the
// dark tracks are known by name; the views are the camera manager's.
TEST_F(RaceManagerNativesTest, TrackAndViewRows)
{
    Load({{"t", kRaceScript}, {"q", std::string(kQueryScript) + kRaceIdle}});
    Start("t");
    Start("q");
    const auto track = [] { return Elements(KoFEScriptManager::CallScriptFunction(Hash("q"), Hash("Track"), ArrayOf({})), 4); };
    EXPECT_EQ(track(), (std::vector<std::string>{std::to_string(0x0B00B135u), "", "0", "0"}));

    TrackSetup* setup = SetupManager::FindTrackSetup(Hash("harbour_easy"));
    setup->m_uTrackDifficulty = 2;
    Call("Describe"); // a camera follows racer 0
    EXPECT_EQ(track(), (std::vector<std::string>{"2", "harbour", "0", "1"}));

    setup->m_bHasSeperateMultiplayerTrack = true;
    g_GameSettings.Set(Hash("use_multiplayer_level"), 1u);
    std::strcpy(setup->m_sTrackName, "gravemoor_night");
    BKTCameraManager::ms_uNumPlayers = 3;
    EXPECT_EQ(track(), (std::vector<std::string>{"2", "gravemoor_night_4p", "1", "3"}));
    g_GameSettings.Set(Hash("use_multiplayer_level"), 0u);
}

// Rows over two racers by index: an index naming no racer answers nothing;
// a racer's rival is its set-up's, one way only. The master user is the
// person on the master controller.
TEST_F(RaceManagerNativesTest, RacerPairRows)
{
    Load({{"t", kRaceScript}, {"q", std::string(kQueryScript) + kRaceIdle}});
    Start("t");
    Start("q");
    Call("Describe");
    SetupManager::FindRacerSetup(Hash("blaze"))->m_uRivalName = Hash("marla");
    manager->GetRacer(0)->m_vPosition = KoVector3(1.0f, 2.0f, 3.0f);
    manager->GetRacer(1)->m_vPosition = KoVector3(4.0f, 6.0f, 3.0f);
    const VMValue pairs = KoFEScriptManager::CallScriptFunction(Hash("q"), Hash("Pairs"), ArrayOf({}));
    EXPECT_EQ(Elements(pairs, 6), (std::vector<std::string>{"5.000000", "null", "null", "1", "0", "0"}));
}

// The results screens' league of a multiplayer mission: ids by score,
// highest first, a tie keeping the lower id first; places past the players
// answer nothing. The picture rows: a racer's set-up texts and hash, none
// past the racers.
TEST_F(RaceManagerNativesTest, LeagueAndPictureRows)
{
    Load({{"t", kRaceScript}, {"q", std::string(kQueryScript) + kRaceIdle}});
    Start("t");
    Start("q");
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_NE(manager->AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"), kHumanStart, i), nullptr);
    for (uint32_t i = 0; i < 4; ++i)
        manager->GetRacer(i)->m_PlayerIDForDisplay = i;
    const int32_t scores[] = {5, 9, 9, 1};
    g_GameSettings.CreateArray(Hash("multiplayer_scores"), 4);
    for (int i = 0; i < 4; ++i) {
        VMValue score;
        score = scores[i];
        g_GameSettings.SetArrayElement(Hash("multiplayer_scores"), i, score);
    }
    std::vector<std::string> order;
    for (int place = 0; place < 5; ++place) {
        VMValue at;
        at = place;
        const VMValue record = KoFEScriptManager::CallScriptFunction(Hash("q"), Hash("League"), ArrayOf({at}));
        order.push_back(Element(record, 6) + ":" + Element(record, 14));
    }
    g_GameSettings.Set(Hash("multiplayer_scores"), 0u);
    EXPECT_EQ(order, (std::vector<std::string>{"1:9", "2:9", "0:5", "3:1", "null:null"}));

    RacerSetup* marla = SetupManager::FindRacerSetup(Hash("marla"));
    std::strcpy(marla->m_sResultsPortrait, "marla.tga");
    std::strcpy(marla->m_sIngameTextureObject, "MARLA");
    const auto pictures = [](int id) {
        VMValue at;
        at = id;
        return Elements(KoFEScriptManager::CallScriptFunction(Hash("q"), Hash("Pictures"), ArrayOf({at})), 18);
    };
    const std::vector<std::string> one = pictures(1);
    EXPECT_EQ(one[2], "marla.tga");
    EXPECT_EQ(one[5], "MARLA");
    EXPECT_EQ(one[6], "1");
    EXPECT_EQ(one[13], std::to_string(marla->m_uUniqueObjectNameHash));
    EXPECT_EQ(one[0], "0");
    EXPECT_EQ(one[17], "null");
    EXPECT_EQ(pictures(4)[0], "null") << "past the racers";
}

// The miles breakdown in the screens' order (element 1 unset) and the
// licence picture of a total; nothing without a tracker.
TEST_F(RaceManagerNativesTest, MilesRows)
{
    Load({{"q", std::string(kQueryScript) + kRaceIdle}});
    Start("q");
    const auto miles = [] { return KoFEScriptManager::CallScriptFunction(Hash("q"), Hash("Miles"), ArrayOf({})); };
    EXPECT_EQ(Elements(miles(), 3), (std::vector<std::string>{"null", "0", "0"}));

    const CsvTable table({{"Miles", "name,SingleRace:uint\nDistanceMultiplier:float,0.5\nBonus1st,100\n"
                                    "PositionMultiplier,3\n"},
                          {"LicenceColours", "name,Green:string\nDisplayString,LICENCE_GREEN\nMilesRequired:uint,100\n"
                                             "LicenceImage,licence_green\n"}});
    SaveGameManager progress;
    // The tracker pays the miles into the live profile: it is put back for
    // the tests after.
    struct ProfileRestore {
        Licence saved = g_SaveData.GetCurrentLicence();
        ~ProfileRestore() { g_SaveData.GetCurrentLicence() = saved; }
    } profile;
    VexaMilesTracker tracker;
    tracker.InitialiseVexaMilesParams(table.Data());
    VexaMilesEvent event;
    event.m_bHasRacer = true;
    event.m_fDistanceTravelled = 300.0f;
    event.m_iPosition = 0;
    event.m_uPositionPoints = 5;
    tracker.UpdateMilesTracker(event, VexaMilesTracker::kSingleRace);
    const VexaMilesStruct m = tracker.GetMiles();
    const uint32_t expected[] = {m.m_uDistanceTraveled, 0, m.m_uPosition_bonus, m.m_uGrand_prix_bonus,
                                 m.m_uGhost_bonus, m.m_uStar_points, m.m_uStar_mission_bonus, m.m_uDifficultyBonus,
                                 m.m_uPersonalBest_bonus, m.m_uRaceTotalMiles, m.m_uCurrentTotalMiles,
                                 m.m_uNewTotalMiles};
    ASSERT_NE(m.m_uDistanceTraveled, m.m_uPosition_bonus);
    const VMValue rows = miles();
    const VMValue breakdown = *VrnScriptVMArrayTypeHandler::Get(rows, 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Element(breakdown, i), i == 1 ? "null" : std::to_string(expected[i])) << i;
    EXPECT_EQ(Element(rows, 1), std::to_string(Hash("licence_green")));
    EXPECT_EQ(Element(rows, 2), "0");
}

} // namespace
