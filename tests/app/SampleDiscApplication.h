#pragma once

// The game's application on the console's platform, started on the sample
// disc the build made, with the virtual clock and the debug channels quiet
// (restored afterwards). Check `started` under ASSERT. At the end it stops
// as the game does, through the designed shutdown, so that the next test
// starts clean.
#include <cstdint>

#include "../framework/GameTimeScope.h"
#include "TestPaths.h"
#include "app/KoApplication.h"
#include "app/KoPlatformWii.h"
#include "foundation/DebugTTY.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostStop.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

class SampleDiscApplication {
public:
    SampleDiscApplication()
    {
        started = host_dvd::SetRoot(KART_SAMPLE_DISC) == host_dvd::RootStatus::Ok;
        host_clock::SetMode(host_clock::Mode::Virtual);
        VIInit();
        DVDInit();
        g_activeTTYOutputTypes = 0;
        if (started)
            app.Initialise();
    }
    ~SampleDiscApplication()
    {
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

private:
    uint32_t m_savedTTY = g_activeTTYOutputTypes;
    GameTimeScope m_clock;

public:
    bool started = false;
    KoPlatformWii platform;
    KoApplication app{platform};
};
