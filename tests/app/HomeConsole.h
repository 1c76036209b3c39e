#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../resources/TestDisc.h"
#include "TplWriter.h"
#include "app/KoPlatformWii.h"
#include "app/errors/WiiHomeMenu.h"
#include "app/input/WiiContInfo.h"
#include "platform/controllers/InputScript.h"
#include "platform/hbm/HBM.h"
#include "platform/host/SC.h"
#include "platform/os/OSReset.h"

// A platform whose update runs a test's hook after its own, so a test can
// act and look inside the blocking loop, which updates the platform once a
// pass.
class HookedPlatform : public KoPlatformWii {
public:
    std::function<void()> beforeUpdate;
    std::function<void()> afterUpdate;

    bool Update() override
    {
        if (beforeUpdate)
            beforeUpdate();
        const bool result = KoPlatformWii::Update();
        if (afterUpdate)
            afterUpdate();
        return result;
    }
};

// The HOME menu's files as a disc carries them: each archive's content is
// its own name, so a test can tell which one was loaded.
inline const std::vector<std::string>& HomeMenuFiles()
{
    static const std::vector<std::string> files = {
        "homeBtn.arc",     "homeBtn_ENG.arc", "homeBtn_GER.arc",  "homeBtn_FRA.arc", "homeBtn_SPA.arc",
        "homeBtn_ITA.arc", "homeBtn_NED.arc", "homeBtn_CHN.arc",  "homeBtn_KOR.arc", "SpeakerSe.arc",
        "home_nosave.csv", "config.txt",      "HomeButtonSe.arc",
    };
    return files;
}

inline const std::string kBanner = std::string("test banner") + std::string(21, '\0');

// A console whose disc carries the HOME menu's files, the icon and the
// banner the disc check reads, with the menu library there, brought up by
// the platform object with the menu's files loaded. `without` names files
// the disc lacks.
class HomeConsole {
public:
    explicit HomeConsole(SCLanguage language = kSCLanguageEnglish, const std::vector<std::string>& without = {})
    {
        const auto missing = [&](const std::string& name) {
            for (const std::string& m : without) {
                if (m == name)
                    return true;
            }
            return false;
        };
        for (const std::string& name : HomeMenuFiles()) {
            if (!missing(name))
                m_disc.Write("Resource/System/HomeButton2/" + name, name);
        }
        if (!missing("homeBtnIcon.tpl")) {
            const std::vector<uint8_t> icon = WriteTpl({DrawHomeUnavailableIcon()});
            m_disc.Write("Resource/System/HomeButton2/homeBtnIcon.tpl", std::string(icon.begin(), icon.end()));
        }
        if (!missing("opening.bnr"))
            m_disc.Write("opening.bnr", kBanner);
        m_disc.Mount();
        host_sc::Settings settings = host_sc::kDefaults;
        settings.language = language;
        host_sc::Set(settings);
        host_os::Reset();
        host_hbm::Reset();
        host_hbm::SetAvailable(true);
        platform = std::make_unique<HookedPlatform>();
        Wii_LoadHomeButtonFiles();
        Wii_LoadHomeMenuFiles(); // as a first press would
    }

    ~HomeConsole()
    {
        platform.reset();
        host_input::SetScript(nullptr);
        host_hbm::Reset();
        host_os::Reset();
        host_sc::Set(host_sc::kDefaults);
    }
    HomeConsole(const HomeConsole&) = delete;
    HomeConsole& operator=(const HomeConsole&) = delete;

    TestDisc& Disc() { return m_disc; }

    // One frame as the main loop runs it around the game's own work.
    void Frame()
    {
        platform->Update();
        platform->BeginFrame();
        platform->EndFrame();
    }

    // HOME on remote 0, taken by the next HOME processing.
    static void PressHome()
    {
        WiimoteHW[0].cstate = eConnected;
        WiimoteHW[0].homeButtonTriggered = true;
    }

    std::unique_ptr<HookedPlatform> platform;

private:
    TestDisc m_disc;
};
