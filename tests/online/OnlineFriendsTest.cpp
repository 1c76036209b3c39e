#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "KartdProcess.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

// Every process of the test runs at eight times the wall's pace.
constexpr const char* kClock = "realtime:8";
constexpr auto kRunLimit = 60s;

// One console: netcon over its own profile file, named for the sign-in.
struct Console {
    std::string name;
    std::string profile;
    std::string code;
};

class OnlineFriends : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("KARTD_PROGRAM"), nullptr);
        ASSERT_NE(std::getenv("NETCON_PROGRAM"), nullptr);
        m_dir.Write("keys", "game_key=friends-game-key\nranking_key=friends-ranking-key\n");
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

    // Waits (bounded) until every file holds `pattern`; false at the limit.
    bool WaitForAll(const std::vector<std::string>& files, const std::regex& pattern)
    {
        const auto end = std::chrono::steady_clock::now() + kRunLimit;
        for (;;) {
            bool all = true;
            for (const std::string& file : files)
                all = all && std::regex_search(m_dir.Read(file), pattern);
            if (all)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    // Each console signs in, waits until it sees the other online, lists its
    // friends, and holds on until both have seen each other, so neither signs
    // out under the other's eyes. With `add`, each first adds the other's code.
    void MeetOnline(Console& a, Console& b, const std::string& round, bool add)
    {
        const std::string release = m_dir / (round + ".release");
        auto commands = [&](const Console& other) {
            std::vector<std::string> list = {"signin"};
            if (add)
                list.insert(list.end(), {"add", other.code});
            list.insert(list.end(), {"wait-online", other.code, "list", "wait-file", release, "signout"});
            return list;
        };
        const std::string outA = round + ".a", outB = round + ".b";
        auto runA = Start(a, outA, commands(b));
        auto runB = Start(b, outB, commands(a));
        const bool met = WaitForAll({outA, outB}, std::regex("online "));
        m_dir.Write(round + ".release", "");
        EXPECT_TRUE(met) << m_dir.Read(outA) << m_dir.Read(outB);
        EXPECT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read(outA) << m_dir.Read(outA + ".err");
        EXPECT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read(outB) << m_dir.Read(outB + ".err");
        for (const auto& [self, other, out] : {std::tuple{&a, &b, outA}, std::tuple{&b, &a, outB}}) {
            const std::string text = m_dir.Read(out);
            // Under the name the other signed in with, carried by its login message.
            EXPECT_NE(text.find("online " + other->name + " " + other->code + "\n"), std::string::npos) << text;
            EXPECT_TRUE(std::regex_search(text, std::regex("friend " + other->name + " " + other->code + " [12]\n")))
                << text;
        }
    }

    TempDir m_dir;
    std::unique_ptr<KartdProcess> m_kartd;
};

TEST_F(OnlineFriends, TwoConsolesAddEachOtherSeeEachOtherOnlineAndStayFriends)
{
    Console a{"Alice", m_dir / "alice.profile", ""};
    Console b{"Bob", m_dir / "bob.profile", ""};
    // First sign-in: each console gets its identity and friend code.
    {
        auto runA = Start(a, "codes.a", {"signin", "code", "signout"});
        auto runB = Start(b, "codes.b", {"signin", "code", "signout"});
        ASSERT_EQ(runA->Wait(kRunLimit), 0) << m_dir.Read("codes.a");
        ASSERT_EQ(runB->Wait(kRunLimit), 0) << m_dir.Read("codes.b");
    }
    const std::regex codeLine("code (\\d{4}-\\d{4}-\\d{4})\n");
    std::smatch match;
    const std::string codesA = m_dir.Read("codes.a"), codesB = m_dir.Read("codes.b");
    ASSERT_TRUE(std::regex_search(codesA, match, codeLine)) << codesA;
    a.code = match[1];
    ASSERT_TRUE(std::regex_search(codesB, match, codeLine)) << codesB;
    b.code = match[1];
    ASSERT_NE(a.code, b.code);

    MeetOnline(a, b, "add", true);
    // Run again: the friendship lives on in both profiles and in the service.
    MeetOnline(a, b, "again", false);
}

} // namespace
