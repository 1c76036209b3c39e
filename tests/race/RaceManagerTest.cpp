#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "../collision/CollisionTestCache.h"
#include "GameTimeScope.h"
#include "TTYCapture.h"
#include "collision/world/EmCollisionWorld.h"
#include "control/ai/AIProfileManager.h"
#include "foundation/VornHash.h"
#include "foundation/random/MTRandom.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "race/BKTHost.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "racer/Racer.h"
#include "racer/services/RacerRaceServices.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "race/RaceMission.h"
#include "track/circuit/Circuit.h"
#include "track/nav/NavData.h"
#include "track/circuit/TrackGameServices.h"

namespace {

using Viff::NavData::NavTrackMarker;

constexpr const char* kAI = "STATE_Control_StartingGridAI";
constexpr const char* kHuman = "STATE_Control_StartingGridHuman";
constexpr const char* kRemote = "STATE_Control_Network";
constexpr const char* kGhost = "STATE_Control_Ghost";

// A race manager with two registered racer set-ups and no track: what the
// scripts' description of a race does, and the grid order.
class RaceManagerTest : public CollisionTest {
protected:
    RaceManagerTest()
    {
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        MessageManager::Init();
        blaze = SetupManager::RegisterRacerSetup("blaze", nullptr);
        marla = SetupManager::RegisterRacerSetup("marla", nullptr);
        manager = std::make_unique<RaceManager>();
        RandGame.initRandMT(5489u);
    }
    ~RaceManagerTest() override
    {
        manager.reset();
        SetupManager::Destroy();
        MessageManager::Shutdown();
        g_GameSettings.Set(Hash("cmdline_no_ai_racers"), 0u);
        Circuit::ms_bIsArena = false;
        g_activeTTYOutputTypes = m_savedTTY;
    }

    // Racers in the given start states, Blaze and Marla by turns.
    void Add(std::initializer_list<const char*> states)
    {
        for (const char* state : states) {
            const uint32_t hash = manager->GetNumActiveRacers() % 2 == 0 ? Hash("blaze") : Hash("marla");
            ASSERT_NE(manager->AddRacer(hash, state, 0), nullptr) << state;
        }
    }
    std::array<int32_t, kMaxRacers> Grid() const
    {
        std::array<int32_t, kMaxRacers> grid{};
        for (uint32_t slot = 0; slot < kMaxRacers; ++slot)
            grid[slot] = manager->GetGridSlot(slot);
        return grid;
    }

    GameTimeScope m_time;
    RacerSetup* blaze = nullptr;
    RacerSetup* marla = nullptr;
    std::unique_ptr<RaceManager> manager;
    uint32_t m_savedTTY = 0;
};

TEST_F(RaceManagerTest, ConstructionOwnsTheRaceObjectsAndPublishesThem)
{
    EXPECT_EQ(RaceManager::s_pInstance, manager.get());
    EXPECT_NE(g_pCollisionWorld, nullptr);
    EXPECT_NE(manager->GetCircuit(), nullptr);
    EXPECT_NE(manager->GetTriggerManager(), nullptr);
    EXPECT_NE(manager->GetObjectFactory(), nullptr);
    EXPECT_NE(manager->GetRenderCommandManager(), nullptr);
    EXPECT_NE(manager->GetCollisionEventManager(), nullptr);
    EXPECT_FALSE(manager->HasTrafficArray());
    EXPECT_EQ(manager->GetRacer(0), nullptr) << "no racer before one is added";
    manager.reset();
    EXPECT_EQ(RaceManager::s_pInstance, nullptr);
    EXPECT_EQ(g_pCollisionWorld, nullptr);
}

TEST_F(RaceManagerTest, AddRacerRefusesANinthRacerAndAIWhenTheCommandLineSaysNone)
{
    Add({kAI, kAI, kAI, kAI, kAI, kAI, kAI, kAI});
    EXPECT_EQ(manager->AddRacer(Hash("blaze"), kHuman, 0), nullptr);
    EXPECT_EQ(manager->GetNumActiveRacers(), 8u);
    EXPECT_EQ(manager->GetNumHumanRacers(), 0u);

    manager.reset(); // one race manager at a time
    manager = std::make_unique<RaceManager>();
    g_GameSettings.Set(Hash("cmdline_no_ai_racers"), 1u);
    blaze->m_uExtraInfoFlag = 0;
    EXPECT_EQ(manager->AddRacer(Hash("blaze"), kAI, 0), nullptr);
    EXPECT_EQ(manager->GetNumActiveRacers(), 0u);
    EXPECT_EQ(blaze->m_uExtraInfoFlag, 0u) << "a refused racer loads nothing";
    EXPECT_NE(manager->AddRacer(Hash("blaze"), kHuman, 0), nullptr) << "only AI grid racers are refused";
}

// Human and remote racers are numbered together in the order they came;
// the others show no number. Each racer's use marks its set-up for loading.
TEST_F(RaceManagerTest, DisplayNumbersCountHumanAndRemoteRacersInOrder)
{
    struct Row {
        const char* state;
        uint32_t display;
        uint32_t flag;
    };
    const Row rows[] = {
        {kAI, 8, 0x02}, {kHuman, 0, 0x01}, {kRemote, 1, 0x06}, {kAI, 8, 0x02}, {kHuman, 2, 0x01}, {kGhost, 8, 0x08},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        blaze->m_uExtraInfoFlag = 0;
        Racer* racer = manager->AddRacer(Hash("blaze"), row.state, 0);
        ASSERT_NE(racer, nullptr);
        EXPECT_EQ(racer->m_PlayerIDForDisplay, row.display);
        EXPECT_EQ(blaze->m_uExtraInfoFlag, row.flag);
        EXPECT_EQ(racer->m_uRacerID, manager->GetNumActiveRacers() - 1);
        EXPECT_EQ(racer->m_idStartRacingState, STATE_Control_AIRacing);
        EXPECT_EQ(manager->GetRacer(racer->m_uRacerID), racer);
    }
    EXPECT_EQ(manager->GetNumHumanRacers(), 3u);
    EXPECT_EQ(manager->GetNumActiveGhosts(), 1u);
}

// Sort 1 shuffles the others and puts the humans last in their slot order;
// sort 0 shuffles everyone; another sort keeps the slots in order. The
// shuffles draw from the game generator: the same seed, the same grid.
TEST_F(RaceManagerTest, GridSortsPlaceHumansLastShuffleOrKeepOrder)
{
    Add({kAI, kHuman, kAI, kAI, kHuman, kAI, kAI, kAI});
    manager->SortGrid(RaceManager::kGridSort_HumansLast);
    auto grid = Grid();
    EXPECT_EQ(grid[6], 1);
    EXPECT_EQ(grid[7], 4);
    std::array<int32_t, 6> others{};
    std::copy_n(grid.begin(), 6, others.begin());
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::array<int32_t, 6>{0, 2, 3, 5, 6, 7}));
    for (uint32_t slot = 0; slot < kMaxRacers; ++slot)
        EXPECT_EQ(manager->GetRacer(static_cast<uint32_t>(grid[slot]))->m_iStartingGridPosition, slot);

    RandGame.initRandMT(5489u);
    manager->SortGrid(RaceManager::kGridSort_HumansLast);
    EXPECT_EQ(Grid(), grid) << "the same draws give the same grid";

    manager->SortGrid(RaceManager::kGridSort_Shuffle);
    grid = Grid();
    auto sorted = grid;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<int32_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_NE(grid, sorted) << "a shuffle of eight that left every racer in place";

    manager->SortGrid(7);
    EXPECT_EQ(Grid(), sorted);
}

// Without navigation the old placement runs: its warning, and with no
// track forest the racer stays where it was.
TEST_F(RaceManagerTest, AGridSlotMissingFromTheTrackFallsBackWithAWarning)
{
    Add({kAI});
    Racer* racer = manager->GetRacer(0);
    const KoVector3 before = racer->m_vStartingPosition;
    TTYCapture tty(0xC0000);
    manager->SetGridPosition(racer, 2, 4);
    const std::string text = tty.Take();
    EXPECT_NE(text.find("\nWARNING - Grid position 3 not found in track data"), std::string::npos) << text;
    EXPECT_NE(text.find("          Reverting old system, orientation may be wrong\n"), std::string::npos);
    EXPECT_EQ(racer->m_iStartingGridPosition, 2);
    EXPECT_EQ(racer->m_vStartingPosition, before);
}

// The lap count the command line or the menus give takes the race's place
// when a race can have it; 0 (the menus' word for a cup's or a mission's
// own laps) or a count out of range leaves the race its own.
TEST_F(RaceManagerTest, TheLapSettingTakesTheRacesPlaceOnlyWithinRange)
{
    const uint32_t key = Hash("cmdline_num_laps");
    for (const auto& [given, laps] : {std::pair{5, 5}, {1, 1}, {99, 99}, {0, 3}, {100, 3}, {-2, 3}}) {
        g_GameSettings.Set(key, static_cast<uint32_t>(given));
        manager->SetupRace(kGameType_Race, 0, 3, 0);
        EXPECT_EQ(RaceHandler::GetNumLaps(), laps) << given;
    }
    g_GameSettings.Set(key, 0u);
}

// A mission whose grid location names a group starts on that group's
// markers; "NONE" or no name leaves the track's own grid.
TEST_F(RaceManagerTest, AMissionsNamedGridGroupSelectsItsMarkers)
{
    struct GridMission : RaceMission {
        const char* GetGridLocationName() const override { return name; }
        const char* name = nullptr;
    } mission;
    RaceHandler::SetRaceMission(&mission);
    manager->SetupRace(kGameType_Mission, 0, 1, 0);
    Add({kAI});
    for (const char* name : std::initializer_list<const char*>{"GRP_A", "NONE", "", "ABC", nullptr}) {
        mission.name = name;
        manager->SetGridPosition(manager->GetRacer(0), 0, 4);
        const bool applies = name != nullptr && name[0] != '\0' && std::string(name) != "NONE";
        EXPECT_STREQ(NavTrackMarker::ms_szSeachText, applies ? name : "") << (name != nullptr ? name : "null");
    }
    RaceHandler::SetRaceMission(nullptr);
}

// The circuit's level gravity comes from the level's AI profile, when that
// profile asks for its own.
TEST_F(RaceManagerTest, LevelGravityComesFromTheLevelsProfile)
{
    AIProfile_Levels plain, heavy;
    plain.m_uiNameHash = Hash("plain");
    heavy.m_uiNameHash = Hash("heavy");
    heavy.m_bUseGravitySettings = true;
    heavy.m_fGravityNormalScale = 1.5f;
    heavy.m_fGravityDoubleScale = 3.0f;
    plain.m_pNext = &heavy;
    AIProfile_Levels* const saved = AIProfileManager::ms_pLevels;
    AIProfileManager::ms_pLevels = &plain;
    float gravity = 0.0f, doubleGravity = 0.0f;
    EXPECT_TRUE(TrackGameServices::Get().GetLevelGravity(Hash("heavy"), gravity, doubleGravity));
    EXPECT_EQ(gravity, 1.5f);
    EXPECT_EQ(doubleGravity, 3.0f);
    EXPECT_FALSE(TrackGameServices::Get().GetLevelGravity(Hash("plain"), gravity, doubleGravity));
    EXPECT_FALSE(TrackGameServices::Get().GetLevelGravity(Hash("none"), gravity, doubleGravity));
    AIProfileManager::ms_pLevels = saved;
}

// The racers' heat events reach the race host statistics through the race.
TEST_F(RaceManagerTest, ARacersHeatEventsReachTheRaceHost)
{
    BKTHost host;
    host.Initialise();
    RaceHandler::SetIsRacing(true);
    RacerRaceServices::Get().AddHeatGuageValue(2, BKTHost::ms_fRage_Spinout);
    RaceHandler::SetIsRacing(false);
    EXPECT_FLOAT_EQ(host.GetRacerHeat(2), 0.3f);
    EXPECT_EQ(host.GetRacerHeat(1), 0.0f);

    // A misfortune's amount is the host's tuning as it now stands.
    const float respot = BKTHost::ms_fRage_Respot;
    BKTHost::ms_fRage_Respot = 6000.0f;
    EXPECT_EQ(RacerRaceServices::Get().GetRageAmount(RacerRaceServices::RageEvent::Respot), 6000.0f);
    BKTHost::ms_fRage_Respot = respot;
    EXPECT_EQ(RacerRaceServices::Get().GetRageAmount(RacerRaceServices::RageEvent::Flatten), BKTHost::ms_fRage_Flatten);
}

// A track name also names a file: only a plain name is taken.
TEST_F(RaceManagerTest, AddCircuitTakesOnlyAPlainTrackName)
{
    const std::string tooLong(RaceManager::kTrackNameSize, 'a');
    for (const char* name : {"../harbour", "tracks/harbour", "tracks\\harbour", "", tooLong.c_str()}) {
        EXPECT_FALSE(manager->AddCircuit(name)) << name;
        EXPECT_STREQ(manager->GetTrackName(), "") << name;
    }
    EXPECT_FALSE(manager->AddCircuit(nullptr));
    TTYCapture tty(0x40000);
    EXPECT_TRUE(manager->AddCircuit("My_Arena"));
    EXPECT_NE(tty.Take().find("Trying to AddCircuit with an unregistered TrackSetup object\n"), std::string::npos);
    EXPECT_STREQ(manager->GetTrackName(), "my_arena");
    EXPECT_STREQ(manager->GetEditorFile().GetFileName(), "My_Arena.tso");
    EXPECT_TRUE(Circuit::ms_bIsArena);
}

TEST_F(RaceManagerTest, AddTrafficFillsTwentyTwoCarsAndRefusesMore)
{
    EXPECT_FALSE(manager->HasTrafficArray());
    for (uint32_t k = 0; k < RaceManager::kMaxTraffic; ++k) {
        Racer* car = manager->AddTraffic(Hash("marla"), "STATE_Control_AIRacing", 0);
        ASSERT_NE(car, nullptr) << k;
        EXPECT_EQ(car->m_uRacerID, 8 + k);
        EXPECT_EQ(car->m_collidableUniqueID.GetRacerOwner(), 8 + k);
        EXPECT_EQ(car->m_collidableUniqueID.GetCollidableIdx(), 0x7FF);
        EXPECT_EQ(car->m_PlayerIDForDisplay, 8u);
        EXPECT_EQ(manager->GetRacer(8 + k), car);
    }
    EXPECT_EQ(marla->m_uExtraInfoFlag, 0x10u);
    EXPECT_EQ(manager->AddTraffic(Hash("marla"), "STATE_Control_AIRacing", 0), nullptr);
    EXPECT_EQ(manager->GetNumActiveTraffic(), RaceManager::kMaxTraffic);
    EXPECT_EQ(manager->GetRacer(8 + RaceManager::kMaxTraffic), nullptr);
}

} // namespace
