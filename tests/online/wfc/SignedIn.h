#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>

#include "KartdTestServer.h"
#include "OnlineProfile.h"
#include "TempDir.h"
#include "online/NetSignIn.h"
#include "platform/dwc/DWCHost.h"
#include "platform/host/HostOptions.h"

// The layer over its own profile, with the service on a thread and the
// service's game key in the key file; a test signs in when it needs to.
class SignedIn : public OnlineProfile {
protected:
    SignedIn()
    {
        m_keys.Write("keys", "game_key=" + m_kartd.settings.gameKey + "\n");
        chmod((m_keys / "keys").c_str(), 0600);
        TakeHostOptions({"--online-keys", m_keys / "keys"});
        DWCHostSetService("127.0.0.1", m_kartd.Port());
    }
    ~SignedIn() override
    {
        if (wfcIsOnline()) {
            wfcLogout();
            PumpUntilIdle();
        }
        TakeHostOptions({});
        DWCHostSetService("127.0.0.1", kKartdDefaultPort);
    }

    // Takes these host options (the key file, the clock) as the program would.
    static void TakeHostOptions(std::vector<std::string> args)
    {
        static std::vector<std::vector<std::string>> s_kept; // the options point into them
        args.insert(args.begin(), "online_tests");
        s_kept.push_back(std::move(args));
        std::vector<char*> argv;
        for (std::string& arg : s_kept.back())
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(argv.size()) - 1;
        char error[256];
        ASSERT_TRUE(host_options::Take(&argc, argv.data(), error, sizeof error)) << error;
    }

    // Signs in through NetSignIn; the latched error (0 on success).
    int32_t SignInNow(NetSignIn& signIn)
    {
        signIn.SignIn(0);
        EXPECT_TRUE(PumpUntilIdle());
        return wfcGetError();
    }

    KartdTestServer m_kartd;
    TempDir m_keys;
};
