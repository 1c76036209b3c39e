#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "KartdProcess.h"
#include "TempDir.h"

// kartd and netcon consoles as processes on loopback, for tests of several
// consoles: every process runs at eight times the wall's pace, each wait is
// bounded, and every process is stopped by its pid when the test ends.
class NetconHarness : public ::testing::Test {
protected:
    static constexpr const char* kClock = "realtime:8";
    static constexpr std::chrono::seconds kRunLimit{60};

    // One console: netcon over its own profile file, named for the sign-in.
    struct Console {
        std::string name;
        std::string profile;
        std::string code;
    };

    void SetUp() override
    {
        ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
        ASSERT_NE(std::getenv("NETCON_PROGRAM"), nullptr);
        m_dir.Write("keys", "game_key=netcon-game-key\nranking_key=netcon-ranking-key\n");
        chmod(Keys().c_str(), 0600);
        m_kartd = std::make_unique<KartdProcess>(m_dir, Keys());
        ASSERT_NE(m_kartd->port, 0);
    }

    std::string Keys() const { return m_dir / "keys"; }

    // Starts netcon for `console` with `commands`; its output goes to `out`.
    std::unique_ptr<ChildProcess> Start(const Console& console, const std::string& out,
                                        const std::vector<std::string>& commands)
    {
        std::vector<std::string> args = {std::getenv("NETCON_PROGRAM"),
                                         "--clock",
                                         kClock,
                                         "--online",
                                         "127.0.0.1:" + std::to_string(m_kartd->port),
                                         "--online-keys",
                                         Keys(),
                                         "-profile",
                                         console.profile,
                                         "-name",
                                         console.name,
                                         "-timeout",
                                         "40"};
        args.insert(args.end(), commands.begin(), commands.end());
        return std::make_unique<ChildProcess>(args, m_dir / out);
    }

    // Waits (bounded) until `done` holds; false at the limit.
    template <typename Done> static bool WaitUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + kRunLimit;
        for (;;) {
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Waits (bounded) until every file holds `pattern`; false at the limit.
    bool WaitForAll(const std::vector<std::string>& files, const std::regex& pattern)
    {
        return WaitUntil([&] {
            bool all = true;
            for (const std::string& file : files)
                all = all && std::regex_search(m_dir.Read(file), pattern);
            return all;
        });
    }

    // Signs both consoles in once, each printing its friend code.
    void GetCodes(Console& a, Console& b)
    {
        auto runA = Start(a, "codes.a", {"signin", "code", "signout"});
        auto runB = Start(b, "codes.b", {"signin", "code", "signout"});
        ASSERT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("codes.a");
        ASSERT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read("codes.b");
        const std::regex codeLine("code (\\d{4}-\\d{4}-\\d{4})\n");
        std::smatch match;
        const std::string codesA = m_dir.Read("codes.a"), codesB = m_dir.Read("codes.b");
        ASSERT_TRUE(std::regex_search(codesA, match, codeLine)) << codesA;
        a.code = match[1];
        ASSERT_TRUE(std::regex_search(codesB, match, codeLine)) << codesB;
        b.code = match[1];
        ASSERT_NE(a.code, b.code);
    }

    TempDir m_dir;
    std::unique_ptr<KartdProcess> m_kartd;
};
