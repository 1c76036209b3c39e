#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../race/RaceManagerHarbour.h"
#include "ItemProfileWorkbook.h"
#include "items/manager/ItemProfileManager.h"
#include "scripthost/world/VMCollidableBody.h"
#include "scripthost/core/KoScriptManager.h"
#include "framework/determinism/DeterministicEventManager.h"
#include "collision/narrowphase/EmCollisionResult.h"
#include "items/Item.h"
#include "items/manager/ItemGameServices.h"
#include "items/manager/ItemManager.h"
#include "race/RaceTypes.h"
#include "race/RacerInfo.h"

// The harbour race on the sample disc with the item layer installed as
// start-up installs it (before the race manager, which starts the item
// manager), the rocket's and item box's set-ups loaded with the race.
class ItemHarbour : public RaceManagerHarbour {
protected:
    static constexpr float kLaunchSpeed = 0.5f; // metres a logic step

    void SetUp() override
    {
        InstallItemGameServices();
        RaceManagerHarbour::SetUp();
        BeforeLoad();
        SetupManager::RequestItemSetupLoad(Hash("Rocket_Standard"));
        SetupManager::RequestItemSetupLoad(Hash("ItemBox"));
        SetupManager::RequestItemSetupLoad(Hash("Mine_Standard"));
        StartRace();
    }
    void TearDown() override
    {
        manager->CleanupRace(false);
        RaceManagerHarbour::TearDown();
        RemoveItemGameServices();
    }
    // What a test adds to the disc and the switches before the race loads
    // and is placed.
    virtual void BeforeLoad() {}
    // The race loaded, placed and under way.
    void StartRace()
    {
        Describe(kGameType_Race);
        SetupManager::DoPostLoadTasks(); // as the race's loading state does
        Place();
        RaceHandler::SetInitialRaceState(kRacers);
        RaceHandler::SetReadyToStart(true);
        RaceHandler::SetTo(STATE_Racing);
        RaceHandler::UpdateRacerInfos();
        manager->CreateObjectManager();
        manager->InitObjectManager();
    }
    // Racer 0 fires a rocket along its nose.
    Item* Fire()
    {
        Racer& racer = *manager->GetRacer(0);
        const KoMatrix44 at = racer.GetWorldTransform();
        return ItemManager::LaunchNewDynamicItem(Hash("Rocket_Standard"), &at, &racer, kLaunchSpeed);
    }
    // The race's logic, physics and post-physics phases, as the
    // application runs them each step.
    void RaceSteps(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            ++GameTime::ms_uiFrameCount;
            ++GameTime::ms_uiLogicFrameCount;
            manager->UpdateLogic();
            manager->DoPhysicsUpdate();
            manager->PostPhysicsUpdate();
        }
    }
};

// A touch of an item's first collision object by racer's hull, as the
// collision world reports it to the item.
inline uint32_t Touch(Item& item, Racer& racer)
{
    const KoVector3 zero(0.0f, 0.0f, 0.0f);
    EmCollisionResult unread;
    return item.CollisionDetected(item.m_EmCollisionObjectList.GetFirst(), racer.m_EmCollisionObjectList.GetFirst(),
                                  zero, zero, unread);
}

// The sample disc's item scripts, where the items' behaviour scripts are
// found while it lives (the front end's script manager is not started
// here), with the natives they call.
class DiscItemScripts {
public:
    DiscItemScripts()
    {
        std::ifstream file(std::string(KART_SAMPLE_DISC) + "/Scripts/ItemScripts.sbn", std::ios::binary);
        m_package.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        EXPECT_EQ(m_scripts.RegisterScriptFile(m_package.data(), static_cast<uint32_t>(m_package.size()),
                                               "ItemScripts.sbn"),
                  21);
        ScriptObject::SetScriptManager(&m_scripts);
        InstallCollidableBodyNatives(); // what the scripts call
    }
    // The items running these scripts go before the scripts do.
    ~DiscItemScripts()
    {
        ItemManager::Cleanup(false);
        ScriptObject::SetScriptManager(nullptr);
    }

private:
    std::vector<uint8_t> m_package;
    KoScriptManager m_scripts;
};

// The rocket's profile as the sample disc's sheet gives it: a racing-line
// tracker on its body.
class RocketProfile {
public:
    RocketProfile()
    {
        const ItemProfileWorkbook workbook(
            ItemProfileWorkbook::Sheets{{"common", "name,                                 Empty:string, rocket:string\n"
                                                   "HasNavTracker:int,                    0,            1\n"
                                                   "NavTrackerCollisionObjectName:string, ,             body\n"}});
        ItemProfileManager::Init(workbook.Data());
    }
    ~RocketProfile() { ItemProfileManager::Shutdown(); }
};
