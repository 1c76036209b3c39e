#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../ProgressTables.h"
#include "../../race/RaceManagerHarbour.h"
#include "control/states/ControlStates.h"
#include "framework/Settings.h"
#include "items/Item.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "progress/missions/Mission.h"
#include "progress/missions/MissionHandler.h"
#include "progress/missions/MissionRule.h"
#include "progress/missions/MissionStartup.h"
#include "race/handler/RaceHandler.h"
#include "race/RacerInfo.h"
#include "racer/Racer.h"
#include "resources/setup/GameSetup.h"
#include "track/nav/NavData.h"

// A mission race on the harbour of the sample disc: the test writes the
// mission table and registers the game set-up, the race of a few racers is
// set up as the race flow does it (the mission's set-up included), and Step
// runs a racing step with the mission's update.
class MissionFixture : public RaceManagerHarbour {
protected:
    static constexpr const char* kSetup = "mission_test";

    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterControlStates();
        InstallMissions();
    }
    void TearDown() override
    {
        g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), 0u);
        // The track's logic data goes with the race: no later test may
        // place its locators.
        ItemManager::SetLogicDataPtr(nullptr);
        m_table.reset();
        // Items a test placed without cleaning the race up go before the
        // set-ups they point at, not into a later test's clean-up.
        ItemManager::Cleanup(false);
        RaceManagerHarbour::TearDown();
        RemoveMissions();
        EXPECT_EQ(gItemInstances, 0u) << "an item outlived its race";
    }

    // The mission table, worksheet name and CSV text each.
    void UseTable(const std::vector<std::pair<std::string, std::string>>& sheets)
    {
        m_table.reset();
        m_table = std::make_unique<TestTable>(SetupManager::GetMissionParams(), sheets);
    }
    // Registers (or takes again) the game set-up `name` with just these rules (each reading
    // "BlindData1") and makes it the current one.
    GameSetup& UseGameSetup(std::initializer_list<uint32_t> rules, const char* blindData = nullptr,
                            const char* name = kSetup)
    {
        GameSetup* game = SetupManager::RegisterGameSetup(name, nullptr);
        EXPECT_NE(game, nullptr);
        game->m_iNumRules = 0; // a set-up registered again starts afresh
        for (uint32_t rule : rules) {
            game->AddRuleParam(rule);
            game->AddBlindDataMappingParam(Hash("BlindData1"));
        }
        if (blindData != nullptr) {
            delete[] game->m_BlindData1;
            game->m_BlindData1 = new char[std::strlen(blindData) + 1];
            std::strcpy(game->m_BlindData1, blindData);
        }
        g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), Hash(name));
        return *game;
    }
    // A race of `racers` on the harbour, the first `humans` of them people,
    // loaded and placed: the mission is set up on the way. Item set-ups
    // requested before it are loaded with it.
    void StartRace(uint32_t gameType, uint32_t racers = 4, uint32_t humans = 1)
    {
        manager->SetupRace(gameType, 0, 3, 0);
        ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
        for (uint32_t i = 0; i < racers; ++i)
            ASSERT_NE(manager->AddRacer(Hash(i % 2 == 0 ? "blaze" : "marla"), i < humans ? kGridHuman : kGridAI,
                                        i < humans ? i : 0xFFFFFFFFu),
                      nullptr);
        SetupManager::TriggerLoadResources();
        for (int i = 0; i < 500 && !SetupManager::UpdateLoadResources(); ++i)
            ResourceManager::s_pResourceManager->Update();
        ASSERT_TRUE(SetupManager::IsResourceLoadingFinished());
        // As the loading script ends: the loaded set-ups are ready to place,
        // and a mission has the track's editor file with its triggers.
        SetupManager::DoPostLoadTasks();
        manager->GetEditorFile().Load();
        for (int i = 0; i < 500 && ResourceManager::s_pResourceManager->GetQueueLength() != 0; ++i)
            ResourceManager::s_pResourceManager->Update();
        manager->GetEditorFile().SetDataPtrs();
        RaceHandler::SetInitialRaceState(static_cast<uint8_t>(racers));
        RandGame.initRandMT(5489u);
        manager->SetupRace(false);
    }
    // A racing step: the racers, the standings, then the mission.
    void Step(uint32_t racers = 4)
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        for (uint32_t id = 0; id < racers; ++id)
            manager->GetRacer(id)->Think();
        RaceHandler::UpdateRacerInfos();
        RaceHandler::UpdateCurrentPositions();
        RaceHandler::GetRaceMission().UpdateMissionLogic();
    }
    // A mission of the one rule `type` on a race of `racers` (the first a
    // person), with the item set-ups `loads` loaded as its table asks; its
    // plugin of `plugin`.
    template <class Plugin>
    Plugin& StartKind(ScoreType_t type, MissionPlugin_Type plugin, uint32_t racers, const char* blindData = nullptr,
                      std::initializer_list<const char*> loads = {})
    {
        UseGameSetup({type}, blindData);
        for (const char* setup : loads)
            EXPECT_NE(SetupManager::AddSetupLoadRequest(kClass_ItemSetup, SetupManager::NameHash(setup)), nullptr);
        StartRace(kGameType_Mission, racers, 1);
        MissionPlugin* made = TheMission().lpGetPlugin(plugin);
        EXPECT_NE(made, nullptr);
        return *static_cast<Plugin*>(made);
    }
    bool Post(uint32_t type, void* a = nullptr, float value = 0.0f) { return PostPair(type, a, nullptr, value); }
    bool PostPair(uint32_t type, void* a, void* b, float value = 0.0f)
    {
        MissionMessage message{type, a, b, value};
        return Mission::Get()->bPostMissionMsg(&message);
    }
    // The mission's step alone: the rules and plugins see the places,
    // racer states and messages the test set.
    void UpdateMission()
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        Viff::NavData::Navigation::Update();
        TheMission().UpdateMissionLogic();
    }
    // Racer `id` steps onto `place`, or to `off` metres beside it, in its
    // post-physics step as the race runs it: the triggers it enters report.
    // The racers are under way from the first such step.
    void StandOn(uint32_t id, const Item& place, float off = 0.0f)
    {
        if (TheRacer(id).m_eState != RacerBody::kRacer_Active)
            manager->ActivateRacers();
        Racer& racer = TheRacer(id);
        racer.m_vOldPosition = racer.m_vPosition;
        racer.SetPosition(place.m_vPosition + KoVector3(off, 0.5f, 0.0f));
        const int32_t volumes[1] = {-1};
        racer.PostPhysicsUpdate(1, volumes);
    }
    // The rank sheet's column of the test's set-up, AAA first.
    static std::string RankSheet(std::initializer_list<int32_t> thresholds)
    {
        static constexpr const char* kRows[] = {"WII_AAA", "WII_AA", "WII_A", "WII_B", "WII_C", "WII_D", "WII_E"};
        std::string csv = std::string("name, ") + kSetup + ":int\n";
        size_t i = 0;
        for (int32_t t : thresholds)
            csv += std::string(kRows[i++]) + ", " + std::to_string(t) + "\n";
        return csv;
    }
    void UseRanks(std::initializer_list<int32_t> thresholds) { UseTable({{"RuleRanks", RankSheet(thresholds)}}); }
    static MissionRule& Rule(uint32_t index = 0) { return *TheMission().GetRule(index); }
    Racer& TheRacer(uint32_t id) const { return *manager->GetRacer(id); }
    static Mission& TheMission() { return *Mission::Get(); }
    static RacerInfo& Info(uint32_t id) { return *RaceHandler::GetRacerInfo(id); }

    std::unique_ptr<TestTable> m_table;
};

// A mission race with the item layer installed as start-up installs it,
// before the race manager: the race's clean-up takes its items with it.
class MissionItemRace : public MissionFixture {
protected:
    void SetUp() override
    {
        InstallItemGameServices();
        MissionFixture::SetUp();
    }
    void TearDown() override
    {
        manager->CleanupRace(false);
        MissionFixture::TearDown();
        RemoveItemGameServices();
    }
};
