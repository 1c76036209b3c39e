#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "NetconHarness.h"

namespace {

class OnlineFriends : public NetconHarness {
protected:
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
};

TEST_F(OnlineFriends, TwoConsolesAddEachOtherSeeEachOtherOnlineAndStayFriends)
{
    Console a{"Alice", m_dir / "alice.profile", ""};
    Console b{"Bob", m_dir / "bob.profile", ""};
    // First sign-in: each console gets its identity and friend code.
    GetCodes(a, b);
    if (HasFatalFailure())
        return;

    MeetOnline(a, b, "add", true);
    // Run again: the friendship lives on in both profiles and in the service.
    MeetOnline(a, b, "again", false);
}

} // namespace
