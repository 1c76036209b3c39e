#pragma once

// The game's application on the console's platform, started on the sample
// disc the build made (or on another disc directory), with the virtual clock and the debug channels quiet
// (restored afterwards). Check `started` under ASSERT. At the end it stops
// as the game does, through the designed shutdown, so that the next test
// starts clean.
#include <cstdint>

#include "../framework/GameTimeScope.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "camera/BKTCameraManager.h"
#include "foundation/DebugTTY.h"
#include "foundation/VornHash.h"
#include "framework/FEMessagePort.h"
#include "framework/Settings.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"
#include "race/handler/RaceHandler.h"
#include "race/manager/RaceManager.h"
#include "resources/setup/SetupManager.h"

class SampleDiscApplication {
public:
    explicit SampleDiscApplication(const char* disc = KART_SAMPLE_DISC)
    {
        started = host_dvd::SetRoot(disc) == host_dvd::RootStatus::Ok;
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        DVDInit();
        g_activeTTYOutputTypes = 0;
        if (started)
            app.Initialise();
    }
    ~SampleDiscApplication()
    {
        if (m_raced) {
            RaceManager::s_pInstance->CleanupRace(false);
            FEMessagePort::Disconnect();
            g_GameSettings.Set(Hash("cmdline_autotest"), 0u);
        }
        if (started) {
            host_stop::SetFrameLimit(host_vi::GetRetraceCount());
            app.Run();
            host_stop::SetFrameLimit(0);
        }
        g_activeTTYOutputTypes = m_savedTTY;
    }
    SampleDiscApplication(const SampleDiscApplication&) = delete;
    SampleDiscApplication& operator=(const SampleDiscApplication&) = delete;

    // One frame: the update, then the render.
    void Frame()
    {
        app.Update();
        app.Render();
    }

    // Eight computer racers on the harbour, run to the racing state through
    // the application's frames (answering the loading screens at once);
    // the first race camera follows racer `viewed`, as the race scripts'
    // RM_AddCamera sets it. That racer, or null when the race did not start.
    // The first `people` racers are persons, racer i on controller i (driven
    // as computer racers in the automatic run); `racers` of them in all.
    // Racer 0 is `firstRacer` when set, described by `describeFirst`.
    Racer* RaceEightOnTheHarbour(uint32_t people = 0, uint32_t racers = 8, uint32_t viewed = 0)
    {
        for (int i = 0; i < 3000 && SetupManager::FindGameSetup(Hash("SingleRace")) == nullptr; ++i)
            Frame();
        RaceManager* race = RaceManager::s_pInstance;
        if (race == nullptr || SetupManager::FindGameSetup(Hash("SingleRace")) == nullptr)
            return nullptr;
        g_GameSettings.Set(Hash("cmdline_autotest"), 1u);
        s_ingameLoading = false;
        FEMessagePort::Connect([](uint32_t, uint32_t, uint32_t message, const VrnScriptVM::VMValue&) {
            s_ingameLoading = s_ingameLoading || message == Hash("INGAME_LOADING");
            return true;
        });
        race->SetupRace(kGameType_Race, 0, 3, 0);
        Racer* watched = nullptr;
        if (race->AddCircuit("harbour_easy"))
            for (uint32_t i = 0; i < racers; ++i) {
                const bool person = i < people;
                const char* name = i == 0 && firstRacer != nullptr ? firstRacer : i % 2 == 0 ? "blaze" : "marla";
                Racer* racer = race->AddRacer(Hash(name),
                                              person ? "STATE_Control_StartingGridHuman" : "STATE_Control_StartingGridAI",
                                              person ? i : 0xFFFFFFFFu);
                if (i == 0 && racer != nullptr && describeFirst != nullptr)
                    describeFirst(*racer);
                watched = i == viewed ? racer : watched;
            }
        if (watched == nullptr)
            return nullptr;
        BKTCameraManager::AddRacer(watched, 0);
        SetupManager::TriggerLoadResources();
        for (int i = 0; i < 6000 && RaceHandler::GetCurrentState() != STATE_Racing; ++i) {
            if (SetupManager::IsResourceLoadingFinished())
                SetupManager::SetLoadingScriptComplete();
            if (s_ingameLoading)
                SetupManager::SetInGameLoadingScriptComplete();
            Frame();
        }
        m_raced = true;
        return RaceHandler::GetCurrentState() == STATE_Racing ? watched : nullptr;
    }

private:
    static inline bool s_ingameLoading = false;
    bool m_raced = false;
    uint32_t m_savedTTY = g_activeTTYOutputTypes;
    GameTimeScope m_clock;

public:
    // Racer 0's set-up in place of Blaze's, and what the race script says of
    // racer 0 once it is added; unset, neither.
    const char* firstRacer = nullptr;
    void (*describeFirst)(Racer&) = nullptr;
    bool started = false;
    KoPlatformWii platform;
    KoApplication app{platform};
};
