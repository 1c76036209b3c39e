#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../scripthost/ScriptHostTest.h"
#include "GameTimeScope.h"
#include "VrnScriptCompiler.h"
#include "foundation/VornHash.h"
#include "framework/GameTime.h"
#include "items/Item.h"
#include "items/manager/ItemManager.h"
#include "items/manager/ItemProfileManager.h"
#include "race/handler/RaceHandler.h"
#include "resources/setup/ItemSetup.h"
#include "resources/setup/SetupManager.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/KoScriptManager.h"

// Items of set-ups registered here, without a race: "Plain" (no respawn, no
// life, never purged), "Timed" (respawns after 1 s), "Watched" (a 1-second life, and a
// behaviour script that counts the expire states it is told and keeps the
// last state), "Collider" (a behaviour script whose HandleCollision keeps
// its arguments and answers the other body's type plus 0x100). The item
// manager starts empty and ends empty.
class ItemFixture : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f; // seconds, at 50 logic steps a second

    ItemFixture()
    {
        EXPECT_EQ(m_scripts.RegisterScriptFile(m_package.data(), static_cast<uint32_t>(m_package.size()), "items.sbn"),
                  2);
        ScriptObject::SetScriptManager(&m_scripts);
        SetupManager::RegisterItemSetup("Plain", nullptr)->m_bAllowDynamicPoolAutoDeletion = false;
        ItemSetup* timed = SetupManager::RegisterItemSetup("Timed", nullptr);
        timed->m_bHasRespawnTime = true;
        timed->m_fRespawnTime = 1.0f;
        ItemSetup* watched = SetupManager::RegisterItemSetup("Watched", nullptr);
        watched->m_uBehaviourScriptNameHash = Hash("Watcher");
        watched->m_bHasLifespanTime = true;
        watched->m_fLifespanTime = 1.0f;
        SetupManager::RegisterItemSetup("Collider", nullptr)->m_uBehaviourScriptNameHash = Hash("Collider");
        ItemManager::Initialise();
        m_savedGameType = RaceHandler::GetGameType();
    }
    ~ItemFixture() override
    {
        ItemManager::Cleanup(false);
        ItemProfileManager::Shutdown();
        if (m_bGameTypeChanged)
            RaceHandler::SetGameType(m_savedGameType, 0);
        SetupManager::Destroy();
        ScriptObject::SetScriptManager(nullptr);
    }

    // An inactive dynamic item of the set-up, as a launcher takes it.
    static Item* Take(const char* setup)
    {
        Item* item = ItemManager::GetNextInactiveItemOfSetupType(Hash(setup), nullptr);
        EXPECT_NE(item, nullptr) << setup;
        return item;
    }
    // A new dynamic item of the set-up (never a reused one).
    static Item* Make(const char* setup)
    {
        Item* item = ItemManager::AddItem(Hash(setup), false, false, false, 0, 0);
        EXPECT_NE(item, nullptr) << setup;
        return item;
    }
    // Sets the race's game type; the fixture restores it.
    void SetGameType(uint32_t type)
    {
        RaceHandler::SetGameType(type, 0);
        m_bGameTypeChanged = true;
    }
    // One logic step of the item.
    static void Step(Item& item)
    {
        ++GameTime::ms_uiLogicFrameCount;
        item.UpdateLogicAlways();
    }
    static int Global(const char* name)
    {
        VrnScriptVM::VMValue value;
        EXPECT_TRUE(VrnScriptVM::GetGlobalVariable(Hash(name), &value)) << name;
        return value.m_data.vali;
    }

private:
    static std::vector<uint8_t> Package()
    {
        static constexpr const char* kWatcher = R"(
global expires;
global lastState;
function ChangeState(obj, state) {
    lastState = state;
    if (state == 0x24298D60u) { expires = expires + 1; }
}
expires = 0;
lastState = 0;
while (true) { yield; }
)";
        static constexpr const char* kCollider = R"(
global touches;
global touchArgs;
function HandleCollision(item, other, type, mine, theirs) {
    touches = touches + 1;
    touchArgs = [item, other, type, mine, theirs];
    return type + 0x100;
}
touches = 0;
while (true) { yield; }
)";
        const VrnScriptCompilation watcher = VrnScriptCompile(kWatcher, "Watcher.vsc");
        EXPECT_TRUE(watcher.ok) << watcher.error;
        const VrnScriptCompilation collider = VrnScriptCompile(kCollider, "Collider.vsc");
        EXPECT_TRUE(collider.ok) << collider.error;
        return PackageOf("ItemBehaviours", {{"Watcher", watcher.assembly}, {"Collider", collider.assembly}});
    }

    GameTimeScope m_clock;
    std::vector<uint8_t> m_package = Package();
    KoScriptManager m_scripts;
    uint32_t m_savedGameType = 0;
    bool m_bGameTypeChanged = false;
};
