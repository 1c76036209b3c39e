// The Hud natives as the "hud" and race scripts call them: the mission
// timer in whole seconds, racer names, the screen-position array, the
// tutorial texts by the master pad, and the wrong-way message the racers'
// control shows through its HUD hooks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "RaceManagerNativesTest.h"
#include "TTYCapture.h"
#include "TestPaths.h"
#include "UiTestSet.h"
#include "camera/BKTCameraManager.h"
#include "camera/KoCameraManager.h"
#include "camera/cameras/RacerCamera.h"
#include "control/ControlHudHooks.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionStartup.h"
#include "race/HUDController.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "scripthost/natives/hud/CHudMarkers.h"
#include "scripthost/natives/hud/HudAppHooks.h"
#include "ui/objects/CTextObject.h"
#include "ui/objects/ObjectManager.h"
#include "ui/scenes/SceneManager.h"

namespace {

using VMValue = VrnScriptVM::VMValue;

const char* const kHudScript = R"(
function Describe() {
    RM_SetupRace(3, 0, 2, 0);
    RM_AddCircuit("harbour_easy");
    RM_AddRacer(#"blaze", "STATE_Control_StartingGridHuman", 0);
    RM_AddRacer(#"marla", "STATE_Control_StartingGridAI", 0xFFFFFFFFu);
}
function SecondsLeft() { return GetMissionTimeRemaining(); }
function Name(id) { return GetCharacterNameFromRacerId(id); }
function Screen(n) {
    var a = [];
    for (i in 0 .. n) { a[i] = -1; }
    GetRacerScreenPositionAndSize(0, 0, #"HUD", a);
    return a;
}
function Tutorial(text) { return TranslateTutorialString(text); }
function Score() { return GetMissionScoreForScoreObject(); }
while (true) { wait -1; }
)";

// Two racers of a mission race: a player on pad 0 and the AI.
class HudNativesTest : public RaceManagerNativesTest {
protected:
    HudNativesTest()
    {
        Load({{"t", kHudScript}});
        Start("t");
        Call("Describe");
    }
    ~HudNativesTest() override { SetHudAppHooks({}); }
    static std::string CallWith(const char* function, const VMValue& argument)
    {
        return KoFEScriptManager::CallScriptFunction(Hash("t"), Hash(function), ArrayOf({argument})).AsString();
    }
    static std::string Elements(const VMValue& array)
    {
        std::string out;
        for (int i = 0; i < VrnScriptVMArrayTypeHandler::GetSize(array); ++i)
            out += (i > 0 ? " " : "") + Element(array, i);
        return out;
    }
};

// Frames left, in whole seconds rounded up; nothing without the race's HUD.
TEST_F(HudNativesTest, TheMissionTimerCountsWholeSecondsRoundedUp)
{
    EXPECT_EQ(std::string(Call("SecondsLeft").AsString()), "null");
    manager->SetupRace(false);
    ASSERT_NE(manager->GetHudController(), nullptr);
    RaceHandler::ResetRaceTime(2u);
    for (int i = 0; i < 49; ++i)
        RaceHandler::UpdateTimer();
    ASSERT_EQ(RaceHandler::GetRaceTimeRemaining(), 51u);
    EXPECT_EQ(std::string(Call("SecondsLeft").AsString()), "2");
    RaceHandler::UpdateTimer();
    EXPECT_EQ(std::string(Call("SecondsLeft").AsString()), "1");
    for (int i = 0; i < 50; ++i)
        RaceHandler::UpdateTimer();
    EXPECT_EQ(std::string(Call("SecondsLeft").AsString()), "0");
}

// The display name is text with the index put in, never a format; an
// index that names no racer gives null.
TEST_F(HudNativesTest, RacerNamesAreNeverFormats)
{
    manager->SetupRace(false);
    std::strcpy(manager->GetRacer(0)->GetRacerSetup()->m_sDisplayName, "%s%n");
    std::strcpy(manager->GetRacer(1)->GetRacerSetup()->m_sDisplayName, "Rival %d");
    EXPECT_EQ(CallWith("Name", Int(0)), "%s%n");
    EXPECT_EQ(CallWith("Name", Int(1)), "Rival 1");
    EXPECT_EQ(CallWith("Name", Int(2)), "null");
    EXPECT_EQ(CallWith("Name", Int(-1)), "null");
}

// Five elements are written (x, y, size, behind, off camera) only into an
// array that holds them.
TEST_F(HudNativesTest, TheScreenPositionFillsOnlyAnArrayOfFive)
{
    manager->SetupRace(false);
    EXPECT_EQ(Elements(KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Screen"), ArrayOf({Int(6)}))),
              "0.000000 0.000000 0.000000 1 1 -1");
    EXPECT_EQ(Elements(KoFEScriptManager::CallScriptFunction(Hash("t"), Hash("Screen"), ArrayOf({Int(4)}))),
              "-1 -1 -1 -1");
}

// Racer 0's stars (6 for AAA down to 0 for E) and how far its score has
// come towards the next grade in sixteenths, 15 at most.
TEST_F(HudNativesTest, TheScoreObjectShowsStarsAndAFillLevel)
{
    EXPECT_EQ(std::string(Call("Score").AsString()), "null") << "no mission";
    InstallMissions();
    manager->SetupRace(false);
    RaceHandler::SetInitialRaceState(2);
    Mission::Get()->Init();
    MissionRule rule;
    const int32_t thresholds[] = {700, 600, 500, 400, 300, 200, 100};
    std::copy(std::begin(thresholds), std::end(thresholds), rule.m_pRankScoreArray);
    ASSERT_TRUE(Mission::Get()->AddRule(&rule));
    struct Case {
        float score;
        const char* shown;
    } cases[] = {{550.0f, "4 8"}, {800.0f, "6 15"}, {50.0f, "0 8"}, {300.0f, "2 0"}};
    for (const Case& c : cases) {
        RaceHandler::GetRacerInfo(0u)->m_fMissionScore = c.score;
        EXPECT_EQ(Elements(Call("Score")), c.shown) << c.score;
    }
    Mission::Get()->Init();
    RemoveMissions();
}

// Roles follow the master pad's scheme (an unset one is the motion
// scheme); without a master pad they show nothing.
TEST_F(HudNativesTest, TutorialRolesFollowTheMasterPad)
{
    const std::string text = "Hold {A}{#B}";
    EXPECT_EQ(CallWith("Tutorial", Text(text.c_str())), "Hold \xEF\x80\x87");
    HudAppHooks hooks;
    hooks.masterController = [] { return 0; };
    SetHudAppHooks(hooks);
    EXPECT_EQ(CallWith("Tutorial", Text(text.c_str())), "Hold \xEF\x80\x8E\xEF\x80\x87");
}

// The message of the view that shows the racer plays on or off; a racer
// in no view, or a mission without the message, plays nothing.
TEST_F(HudNativesTest, TheWrongWayMessagePlaysOnTheRacersView)
{
    UiTestSet set("keyset k\nkey ANIM_ON_START frame 0\nkey ANIM_ON_END frame 10\n"
                  "key ANIM_OFF_START frame 20\nkey ANIM_OFF_END frame 30\n"
                  "object HUD\\WRONG_WAY GROP keys k\nobject HUD_2P_SPLIT\\WRONG_WAY GROP keys k\n"
                  "object HUD_2P_SPLIT\\WRONG_WAY_2P GROP keys k\n"
                  "scene HUD objects HUD\\WRONG_WAY\n"
                  "scene HUD_2P_SPLIT objects HUD_2P_SPLIT\\WRONG_WAY HUD_2P_SPLIT\\WRONG_WAY_2P\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("HUD"), true, 0));
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("HUD_2P_SPLIT"), true, 0));
    manager->SetupRace(false);
    Racer* player = manager->GetRacer(0);
    Racer* rival = manager->GetRacer(1);
    const uint32_t savedViews = KoCameraManager::ms_uNumViews;
    BKTCameraManager::ms_pRacers[0] = rival;
    BKTCameraManager::ms_pRacers[1] = player;
    g_GameSettings.Set(Hash("ShowWrongWay"), 1u);

    // The end frame each message's animation runs to; -1 when it plays none.
    auto ending = [](const char* object) {
        const CObjectEntry* entry = g_scene_manager.GetObject(Hash(object));
        return entry != nullptr && entry->IsActive() ? static_cast<int>(entry->m_uiEndKeyFrame) : -1;
    };
    auto reset = [] {
        for (const char* object : {"HUD\\WRONG_WAY", "HUD_2P_SPLIT\\WRONG_WAY", "HUD_2P_SPLIT\\WRONG_WAY_2P"})
            g_scene_manager.StopObjectAnim(Hash(object));
    };
    ControlHudHooks& hooks = ControlHudHooks::Get();

    KoCameraManager::ms_uNumViews = 2;
    hooks.DisplayWrongWayMessage(player);
    EXPECT_EQ(ending("HUD_2P_SPLIT\\WRONG_WAY_2P"), 10);
    EXPECT_EQ(ending("HUD_2P_SPLIT\\WRONG_WAY"), -1);
    hooks.HideWrongWayMessage(rival);
    EXPECT_EQ(ending("HUD_2P_SPLIT\\WRONG_WAY"), 30);
    reset();
    BKTCameraManager::ms_pRacers[1] = nullptr;
    hooks.DisplayWrongWayMessage(player);
    EXPECT_EQ(ending("HUD_2P_SPLIT\\WRONG_WAY_2P"), -1) << "in no view";

    KoCameraManager::ms_uNumViews = 1;
    hooks.DisplayWrongWayMessage(player);
    EXPECT_EQ(ending("HUD\\WRONG_WAY"), 10) << "one view shows it for any racer";
    reset();
    g_GameSettings.Set(Hash("ShowWrongWay"), 0u);
    hooks.DisplayWrongWayMessage(player);
    EXPECT_EQ(ending("HUD\\WRONG_WAY"), -1);

    KoCameraManager::ms_uNumViews = savedViews;
    BKTCameraManager::ms_pRacers[1] = nullptr;
    g_scene_manager.KillScene(Hash("HUD"));
    g_scene_manager.KillScene(Hash("HUD_2P_SPLIT"));
}

class HudScriptTest : public FrontEndTest {};

// The disc's "hud" script prints the elements the mission asks for and the
// instructions it posts, and holds a view of warning markers for each view
// of the race (two in a split screen) while it runs.
TEST_F(HudScriptTest, TheHudScriptAnswersTheMissionsRequests)
{
    std::ifstream file(std::string(KART_CONTENT_DIR) + "/Scripts/FrontEndScripts/hud.vsc");
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    Load({{"hud", source}});
    const uint32_t savedViews = BKTCameraManager::ms_uNumPlayers;
    BKTCameraManager::ms_uNumPlayers = 2;
    ASSERT_NE(Start("hud"), nullptr);
    BKTCameraManager::ms_uNumPlayers = savedViews;
    EXPECT_EQ(CHudMarkers::ms_HudMarkers.GetNumViews(), 2);

    TTYCapture tty(tty::kScript);
    VrnScriptVM::VMValue element;
    element = 0xD476FF25u;
    KoFEScriptManager::CallScriptFunction(Hash("hud"), Hash("OnRequestHudElement"), ArrayOf({element, Int(2), Int(1)}));
    VrnScriptVM::VMValue text;
    text = 0x933756A7u;
    EXPECT_TRUE(KoFEScriptManager::AddMessage(0, Hash("hud"), Hash("HUD_MISSION_INSTRUCTION"),
                                              ArrayOf({text, Int(120), Int(3), Int(-1), Int(1)}), 0));
    Update(2);
    EXPECT_EQ(tty.Take(), "hud: element 3564568357 racer 2\nhud: instruction 2469877415 racer 3\n");

    KoFEScriptManager::KillScript(Hash("hud"));
    EXPECT_EQ(CHudMarkers::ms_HudMarkers.GetNumViews(), 0);
}

using HudScriptRaceTest = RaceManagerNativesTest;

// The disc's "hud" script readies the progress bar and lets it follow the
// racers from the race's start.
TEST_F(HudScriptRaceTest, TheHudScriptStartsTheProgressBarWithTheRace)
{
    std::ifstream file(std::string(KART_CONTENT_DIR) + "/Scripts/FrontEndScripts/hud.vsc");
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Load({{"hud", source}});
    ASSERT_NE(manager->AddRacer(Hash("blaze"), "STATE_Control_StartingGridAI", 0xFFFFFFFFu), nullptr);
    manager->SetupRace(false);
    const HUDController* hud = manager->GetHudController();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(Start("hud"), nullptr);
    Update(2);
    EXPECT_TRUE(hud->m_bProgressBarInitialised);
    EXPECT_FALSE(hud->m_bRaceUnderway);
    EXPECT_TRUE(KoFEScriptManager::AddMessage(0, Hash("hud"), Hash("HUD_RACE"), Int(0), 0));
    Update(2);
    EXPECT_TRUE(hud->m_bRaceUnderway);
    KoFEScriptManager::KillScript(Hash("hud"));
}

// The followed racer's lap and place texts follow each change of the lap or
// the place alone, and come back when it goes back.
TEST_F(HudScriptRaceTest, TheLapAndPlaceTextsFollowTheRacer)
{
    UiTestSet set("keyset k\nkey a frame 0\nfont f sheet s\n"
                  "object HUD\\LAP_TEXT TEXT keys k font f\nobject HUD\\PLACE_TEXT TEXT keys k font f\n"
                  "scene HUD objects HUD\\LAP_TEXT HUD\\PLACE_TEXT\n");
    ASSERT_TRUE(g_scene_manager.CreateScene(Hash("HUD"), true, 0));
    std::ifstream file(std::string(KART_CONTENT_DIR) + "/Scripts/FrontEndScripts/hud.vsc");
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Load({{"hud", source}});
    ASSERT_NE(manager->AddRacer(Hash("blaze"), "STATE_Control_StartingGridAI", 0xFFFFFFFFu), nullptr);
    ASSERT_NE(manager->AddRacer(Hash("marla"), "STATE_Control_StartingGridAI", 0xFFFFFFFFu), nullptr);
    manager->SetupRace(false);
    RaceHandler::SetInitialRaceState(static_cast<uint8_t>(manager->GetNumActiveRacers()));
    BKTCameraManager::Init();
    const uint32_t savedPlayers = BKTCameraManager::ms_uNumPlayers;
    BKTCameraManager::ms_uNumPlayers = 1;
    BKTCameraManager::ms_pRacerCameras[0]->SetTarget(manager->GetRacer(1));
    RacerInfo* info = RaceHandler::GetRacerInfo(1u);
    ASSERT_NE(info, nullptr);
    info->m_uNumLaps = 4;
    ASSERT_NE(Start("hud"), nullptr);

    auto shown = [](const char* object) {
        const CTextObject* text = g_object_manager.GetTextObject(Hash(object));
        if (text == nullptr || text->m_pStringGenerator == nullptr)
            return std::string("(none)");
        unsigned char buffer[32] = {};
        text->m_pStringGenerator->GenerateString(buffer, sizeof buffer);
        return std::string(reinterpret_cast<const char*>(buffer));
    };
    struct Step {
        uint32_t lap;
        uint32_t place;
        const char* lapText;
        const char* placeText;
    };
    const uint32_t laps = RaceHandler::GetNumLaps();
    const std::string of = "/" + std::to_string(laps);
    for (const Step& step : {Step{1, 0, "LAP 1", "1ST"}, Step{1, 1, "LAP 1", "2ND"}, Step{2, 1, "LAP 2", "2ND"},
                             Step{2, 2, "LAP 2", "3RD"}, Step{1, 0, "LAP 1", "1ST"}}) {
        info->m_uCurrentLap = step.lap;
        info->m_uCurrentPosition = step.place;
        Update(1);
        EXPECT_EQ(shown("HUD\\LAP_TEXT"), step.lapText + of) << step.lap << " " << step.place;
        EXPECT_EQ(shown("HUD\\PLACE_TEXT"), step.placeText) << step.lap << " " << step.place;
    }

    KoFEScriptManager::KillScript(Hash("hud"));
    BKTCameraManager::ms_pRacerCameras[0]->SetTarget(nullptr);
    BKTCameraManager::ms_uNumPlayers = savedPlayers;
    g_scene_manager.KillScene(Hash("HUD"));
}

} // namespace
