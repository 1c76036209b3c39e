#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "../TempDirectory.h"
#include "DiscIdentity.h"
#include "foundation/DebugTTY.h"
#include "platform/dvd/DVD.h"
#include "platform/host/SC.h"
#include "platform/os/OSClock.h"
#include "platform/vi/VI.h"

// The console a test starts up on: a disc in a fresh temporary directory
// holding only its identity file, the television and system settings, a
// video interface not yet configured, and the virtual clock from 0. The
// directory goes with the object.
class TestConsole {
public:
    struct Setup {
        const char* discId = "TEST00";
        VITvFormat tv = VI_TV_NTSC;
        uint8_t euRgb60 = 0;
        SCAspectRatio aspect = kSCAspect4x3;
        SCLanguage language = kSCLanguageEnglish;
    };

    explicit TestConsole(const Setup& setup)
    {
        m_path = kart_test::MakeTempDirectory("kart-app");
        const std::string id = setup.discId;
        EXPECT_TRUE(WriteDiscIdentity(m_path.c_str(), id.substr(0, 4).c_str(), id.substr(4).c_str()));
        EXPECT_EQ(host_dvd::SetRoot(m_path.c_str()), host_dvd::RootStatus::Ok);
        host_sc::Settings settings = host_sc::kDefaults;
        settings.aspectRatio = setup.aspect;
        settings.language = setup.language;
        settings.euRgb60Mode = setup.euRgb60;
        host_sc::Set(settings);
        host_vi::SetSystemTvFormat(setup.tv);
        VIInit(); // no mode an earlier test configured
        host_clock::SetMode(host_clock::Mode::Virtual);
        g_activeTTYOutputTypes = 0; // start-up reports stay quiet
    }
    TestConsole() : TestConsole(Setup{}) {}

    ~TestConsole()
    {
        g_activeTTYOutputTypes = m_savedTTY;
        host_sc::Set(host_sc::kDefaults);
        host_vi::SetSystemTvFormat(VI_TV_NTSC);
        // Time moved far on (to the millisecond clock's wrap) would be
        // caught up by the next console's audio, frame by frame.
        host_clock::SetMode(host_clock::Mode::Virtual);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    uint32_t m_savedTTY = g_activeTTYOutputTypes;
};
