#pragma once

#include <gtest/gtest.h>

#include "RaceManagerHarbour.h"
#include "control/states/ControlStates.h"
#include "race/RaceTypes.h"

// A race on the harbour of one Blaze and, when asked, traffic vans: its
// load done, the race handler racing, stepped by the race manager's logic
// and physics as the application steps them.
class SideRoadHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterControlStates();
    }
    void TearDown() override
    {
        if (manager)
            manager->CleanupRace(false);
        RaceManagerHarbour::TearDown();
    }
    // Describes, loads and places the race, Blaze starting in `startState`.
    void StartRace(const char* startState, uint32_t vans = 0)
    {
        manager->SetupRace(kGameType_Race, 0, 3, 0);
        ASSERT_TRUE(manager->AddCircuit("harbour_easy"));
        ASSERT_NE(manager->AddRacer(Hash("blaze"), startState, 0xFFFFFFFFu), nullptr);
        for (uint32_t i = 0; i < vans; ++i)
            ASSERT_NE(manager->AddTraffic(Hash("van"), "STATE_Control_Traffic", 0xFFFFFFFFu), nullptr);
        SetupManager::TriggerLoadResources();
        for (int i = 0; i < 500 && !SetupManager::UpdateLoadResources(); ++i)
            ResourceManager::s_pResourceManager->Update();
        ASSERT_TRUE(SetupManager::IsResourceLoadingFinished());
        Place();
        RaceHandler::SetInitialRaceState(1);
        RaceHandler::SetReadyToStart(true);
        RaceHandler::SetTo(STATE_Racing);
        RaceHandler::SetIsRacing(true);
        RaceHandler::UpdateRacerInfos();
        ASSERT_TRUE(manager->IsRaceInitialised());
        manager->ActivateRacers();
        nav = Viff::NavData::Navigation::s_pNavigation;
        ASSERT_NE(nav, nullptr);
    }
    void LogicStep()
    {
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        manager->UpdateLogic();
        manager->DoPhysicsUpdate();
        manager->PostPhysicsUpdate();
    }
    Control& ControlOf(uint32_t id) { return *static_cast<Control*>(manager->GetRacer(id)->m_pControl); }

    const Viff::NavData::Navigation* nav = nullptr;
};
