#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/input/ControllerWii.h"
#include "app/input/VrnInputManagerWii.h"
#include "app/input/WiiInputHost.h"
#include "app/input/WiiPadAssignment.h"
#include "platform/controllers/InputScript.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

// The console layer as the back end sees it, recording what it is told.
class TestInputHost : public WiiInputHost {
public:
    struct Error {
        uint32_t error;
        int32_t controller;
        bool operator==(const Error&) const = default;
    };

    uint8_t GetPowerLock() override { return powerLock; }
    bool IsResetPending() override { return resetPending; }
    void AddError(uint32_t error, int32_t controller) override { errors.push_back({error, controller}); }
    void LoadControllerMiis(int32_t channel) override { miiLoads.push_back(channel); }
    int32_t GetScreenWidth() override { return screenWidth; }
    int32_t GetScreenHeight() override { return screenHeight; }

    uint8_t powerLock = 0;
    bool resetPending = false;
    int32_t screenWidth = 640;
    int32_t screenHeight = 448;
    std::vector<Error> errors;
    std::vector<int32_t> miiLoads;
};

// The virtual clock, no input script yet, and the controller back end's
// policy globals as at start-up, the console layer being `host`.
inline void StartControllerBackEnd(WiiInputHost& host)
{
    host_clock::SetMode(host_clock::Mode::Virtual);
    VIInit();
    host_input::SetScript(nullptr);
    SetWiiInputHost(&host);
    ClearInteresting();
    ClearKeepAlive(true);
    g_yInteresting_Master = 0;
    g_yConnectedPads = 0;
    g_yRumbleBlocker = 0;
    SetBlockPadOutMessage(0xFF, 0);
    ControllerWii::AllowJoiners(0);
    ControllerWii::ms_fNoDisconnect = false;
    ControllerWii::ms_fMiisEnabled = true;
    EnableKpadReading(false);
}

// A Wii input manager playing an input script, one logic step and one
// rendered frame per video frame, with the policy globals as at start-up.
class ScriptedInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartControllerBackEnd(m_host);
        m_manager = std::make_unique<VrnInputManagerWii>(m_autoTimeoutSeconds);
        m_manager->Initialise();
    }

    void TearDown() override
    {
        m_manager.reset();
        host_input::SetScript(nullptr);
        SetWiiInputHost(nullptr);
    }

    void Play(const std::string& text)
    {
        InputScriptError error{};
        ASSERT_TRUE(m_script.Parse(text.data(), text.size(), &error)) << error.line << ": " << error.message;
        host_input::SetScript(&m_script);
    }

    // One video frame: its logic step, then its rendered-frame update.
    void Step()
    {
        m_manager->Update(0, host_vi::GetRetraceCount());
        m_manager->PerFrameUpdate();
        VIWaitForRetrace();
    }

    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }

    ControllerWii& Controller(int32_t slot) { return *static_cast<ControllerWii*>(m_manager->pControllers[slot]); }

    bool Held(int32_t slot, eVirtualInputs vi) { return Controller(slot).IsHeld(vi, eIChan_Base); }
    float Value(int32_t slot, eVirtualInputs vi) { return Controller(slot).GetValue(vi, eIChan_Base); }

    int32_t m_autoTimeoutSeconds = 0;
    TestInputHost m_host;
    InputScript m_script;
    std::unique_ptr<VrnInputManagerWii> m_manager;
};
