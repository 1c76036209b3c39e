#pragma once

#include "RaceManagerHarbour.h"
#include "control/states/ControlStates.h"
#include "framework/FEMessagePort.h"
#include "framework/Settings.h"
#include "race/states/RaceState.h"

// The harbour race run through the race's states a logic step at a time,
// the computer driving every racer and the front end's messages unheard.
class RaceFlowHarbour : public RaceManagerHarbour {
protected:
    void SetUp() override
    {
        RaceManagerHarbour::SetUp();
        RegisterRaceStates();
        RegisterControlStates();
        FEMessagePort::Connect([](uint32_t, uint32_t, uint32_t, const VrnScriptVM::VMValue&) { return true; });
        g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
    }
    void TearDown() override
    {
        g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
        FEMessagePort::Disconnect();
        SetupManager::ms_pfnEnterRaceLoading = nullptr;
        for (uint32_t id = 1; id < STATE_MAX; ++id)
            StateBase::SetCreator(static_cast<StateID>(id), nullptr);
        RaceManagerHarbour::TearDown();
    }
    // One logic step of the application through the race's states, the
    // loading scripts answering as soon as they are asked.
    void StepRaceFlow()
    {
        ResourceManager::s_pResourceManager->Update();
        if (SetupManager::IsResourceLoadingFinished()) {
            SetupManager::SetLoadingScriptComplete();
            SetupManager::SetInGameLoadingScriptComplete();
        }
        ++GameTime::ms_uiFrameCount;
        ++GameTime::ms_uiLogicFrameCount;
        MessageManager::Update();
        manager->UpdateRaceState();
        manager->UpdateLogic();
        manager->DoPhysicsUpdate();
        manager->PostPhysicsUpdate();
    }
};
