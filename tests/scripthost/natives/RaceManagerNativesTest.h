/*
 * Builds a race manager over process-wide registries and settings before a test body runs, and
 * takes it down ahead of them afterwards. Tests load and start the script themselves, then run its
 * functions through Call and pick returned arrays apart with Element.
 */
#pragma once

// The race natives' fixture: a race manager over registered set-ups, and
// a script "t" whose functions the tests call.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../../collision/CollisionTestCache.h"
#include "../FrontEndTest.h"
#include "GameTimeScope.h"
#include "camera/BKTCameraManager.h"
#include "control/Control.h"
#include "foundation/VornHash.h"
#include "framework/MessageManager.h"
#include "framework/Settings.h"
#include "race/manager/RaceManager.h"
#include "resources/setup/RacerSetup.h"
#include "resources/setup/SetupManager.h"
#include "resources/setup/TrackSetup.h"

// Two registered racer set-ups, no track, and the race manager the natives
// reach; the camera manager's views put back afterwards.
class RaceManagerNativesTest : public FrontEndTest {
protected:
    using VMValue = VrnScriptVM::VMValue;

    RaceManagerNativesTest()
    {
        EmCollisionCache::CreateCache();
        EmCollisionCache::Preallocate();
        m_savedTTY = g_activeTTYOutputTypes;
        g_activeTTYOutputTypes = 0;
        MessageManager::Init();
        for (const char* name : {"blaze", "marla"})
            std::strcpy(SetupManager::RegisterRacerSetup(name, nullptr)->m_sName, name);
        TrackSetup* track = SetupManager::RegisterTrackSetup("harbour_easy", nullptr);
        std::strcpy(track->m_sTrackName, "harbour");
        std::strcpy(track->m_sTrackFamilyName, "coast");
        InstallControlCreator();
        manager = std::make_unique<RaceManager>();
    }
    ~RaceManagerNativesTest() override
    {
        // The manager goes first, while the set-ups and message manager it was built over still
        // exist.
        manager.reset();
        RacerControlBase::SetCreator(nullptr);
        // Slot 0 can still point at a racer of the manager just destroyed.
        BKTCameraManager::ms_pRacers[0] = BKTCameraManager::ms_pInitialRacer[0] = nullptr;
        BKTCameraManager::ms_uNumPlayers = 0;
        // A mission test leaves a set-up's hash here; zero lets the next test begin with none
        // named.
        g_GameSettings.Set(Hash("GameSetup.SetupObjectHash"), 0u);
        SetupManager::Destroy();
        MessageManager::Shutdown();
        g_activeTTYOutputTypes = m_savedTTY;
    }
    static VMValue Call(const char* function)
    {
        return KoFEScriptManager::CallScriptFunction(Hash("t"), Hash(function), ArrayOf({}));
    }
    // Values compare as text: the integer 2 reads "2", the float 5 "5.000000", a null "null".
    static std::string Element(const VMValue& array, int i)
    {
        return VrnScriptVMArrayTypeHandler::Get(array, i)->AsString();
    }

    GameTimeScope m_time;
    // To replace it, reset it first: make_unique alone would construct the new manager while the
    // old one still lives.
    std::unique_ptr<RaceManager> manager;
    uint32_t m_savedTTY = 0;
};
