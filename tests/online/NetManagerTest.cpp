/*
 * Drives the online manager, the list of local users and the record of a pending invite without a
 * network. A NetManager has no services until Init, after which each Update counts one statistics
 * frame and SoftReset closes the voice contexts. User details come from a platform object shared
 * by every list; tests that need guests or a failing pad install a fake one for their own
 * duration. With none installed, the details come from the current licence in the global save
 * data.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TTYCapture.h"
#include "online/NetEvents.h"
#include "online/NetGraph.h"
#include "online/NetLocals.h"
#include "online/NetManager.h"
#include "online/voice/NetVoiceManager.h"
#include "progress/SaveData.h"

namespace {

TEST(NetManager, DoesNothingUntilInitialisedThenRunsAFrameEachUpdate)
{
    NetManager manager;
    manager.Update();
    manager.SoftReset();
    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_EQ(manager.GetNetGraph(), nullptr);
    EXPECT_EQ(manager.GetEvents(), nullptr);

    manager.Init();
    ASSERT_NE(manager.GetNetGraph(), nullptr);
    NetGraph* graph = manager.GetNetGraph();
    manager.Init(); // once only: the services stay
    EXPECT_EQ(manager.GetNetGraph(), graph);
    manager.Update();
    manager.Update();
    // Only the two updates after Init count, as the one before it had no graph to count in.
    EXPECT_EQ(graph->GetCurrentStatsFrame(), 2u);
    EXPECT_EQ(graph->GetLargestPacketSize(), 1u); // an empty frame counts 1 byte
}

TEST(NetManager, SoftResetClosesTheVoiceContextsAndKeepsTheServices)
{
    NetManager manager;
    manager.Init();
    NetLocals locals;
    ASSERT_TRUE(locals.Add(0));
    NetVoiceManager* voice = manager.GetVoiceManager();
    // The open context gives the reset something to close, and the invite set next is something it
    // must leave alone.
    voice->AddContext(0, locals);
    manager.GetEvents()->SetResetMatchInvite(0, 3);

    manager.SoftReset();
    EXPECT_EQ(manager.GetVoiceManager(), voice);
    EXPECT_FALSE(voice->GetContext(0).bActive);
    EXPECT_EQ(voice->GetContext(0).locals.GetNumLocals(), 0u);
    EXPECT_TRUE(manager.GetEvents()->IsResetEvent()); // the front end clears it
}

// Users are guests when their pad says so; pad 9 cannot be set up.
class FakeLocalsPlatform final : public NetLocals::Platform {
public:
    explicit FakeLocalsPlatform(std::set<uint8_t> guests) : m_guests(std::move(guests)) {}
    // Pad 9 is filled in like the others, and only the return value reports the failure. Online
    // ids are 1000 plus the pad, so id 1000 is pad 0.
    bool SetupLocal(uint8_t padIndex, NetLocals::Local& local) override
    {
        local = NetLocals::Local{};
        local.uPadIndex = padIndex;
        local.onlineId = 1000 + padIndex;
        return padIndex != 9;
    }
    bool IsGuest(const NetLocals::Local& local) override { return m_guests.count(local.uPadIndex) != 0; }

private:
    std::set<uint8_t> m_guests;
};

// Must be declared after the platform it installs: it is then destroyed first and clears the
// shared pointer before the platform goes.
struct LocalsScope {
    explicit LocalsScope(NetLocals::Platform* platform) { NetLocals::SetPlatform(platform); }
    ~LocalsScope() { NetLocals::SetPlatform(nullptr); }
};

std::string Pads(const NetLocals& locals)
{
    std::string pads;
    for (uint32_t i = 0; i < locals.GetNumLocals(); ++i)
        pads += static_cast<char>('0' + locals.GetPadIndex(i));
    return pads;
}

TEST(NetLocals, AddKeepsARegisteredUserFirstAndRefusesWithoutChangingTheList)
{
    struct Case {
        const char* name;
        std::set<uint8_t> guests;
        std::string pads;     // added in this order
        std::string expected; // the pads of the list after
        const char* refusal;  // the last add's message, or null when it succeeds
    };
    // The list has four places. A registered user goes in front of the guests, so guests 0 and 1
    // followed by user 2 give 201. Guests alone may fill only three places, which keeps the fourth
    // for a registered user.
    const Case cases[] = {
        {"fifth user", {}, "01234", "0123", "no more space"},
        {"same pad twice", {}, "011", "01", "dulipcates are not allowed"},
        {"not set up", {}, "09", "0", "failed to setup local"},
        {"registered after a guest goes first", {0}, "01", "10", nullptr},
        {"registered after guests goes first", {0, 1}, "012", "201", nullptr},
        {"guest after a registered user goes last", {1}, "01", "01", nullptr},
        {"fourth guest", {0, 1, 2, 3}, "0123", "012", "need at least one non guest user"},
        {"fourth guest beside a registered user", {1, 2, 3}, "0123", "0123", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLocalsPlatform platform(c.guests);
        LocalsScope scope(&platform);
        NetLocals locals;
        // All pads but the last are preparation and must succeed. The last is the add being
        // tested, and the log is captured for that one only.
        for (size_t i = 0; i + 1 < c.pads.size(); ++i)
            ASSERT_TRUE(locals.Add(static_cast<uint8_t>(c.pads[i] - '0')));
        TTYCapture tty(tty::kNetwork);
        const bool added = locals.Add(static_cast<uint8_t>(c.pads.back() - '0'));
        const std::string log = tty.Take();
        EXPECT_EQ(added, c.refusal == nullptr);
        EXPECT_EQ(Pads(locals), c.expected);
        if (c.refusal != nullptr) {
            EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
        }
    }
}

TEST(NetLocals, FindsEntriesByPadAndOnlineIdAndStoresCharacters)
{
    FakeLocalsPlatform platform({0});
    LocalsScope scope(&platform);
    NetLocals locals;
    ASSERT_TRUE(locals.Add(0));
    ASSERT_TRUE(locals.Add(2)); // registered: goes in front
    uint32_t index = 99;
    EXPECT_TRUE(locals.IsLocal(NetOnlineId{1000}, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(locals.IsLocal(uint8_t{3}, index));
    EXPECT_EQ(index, 2u); // ends at the count
    EXPECT_EQ(locals.GetPlayerIndexFromPadIndex(2), 0);
    EXPECT_EQ(locals.GetPlayerIndexFromPadIndex(3), -1);
    EXPECT_TRUE(locals.IsGuest(1));

    NetCharacter character;
    character.SetPlayerHash(0xCAFEF00Du);
    // Takes a pad index, while GetCharacter takes a place in the list: pad 0 sits at place 1
    // because pad 2 went in front of it.
    locals.SetCharacter(0, character);
    locals.SetCharacter(3, NetCharacter{}); // no such pad: nothing
    EXPECT_EQ(locals.GetCharacter(1), character);
    EXPECT_FALSE(locals.GetCharacter(0).IsInitialised());
}

TEST(NetLocals, WithoutTheOnlineServiceEveryUserIsTheLicenceHolder)
{
    Licence& licence = g_SaveData.GetCurrentLicence();
    // No platform is set, so the name and nationality are read from this licence. It is global and
    // stays changed after the test.
    licence.SetLicenceName("NINETEEN CHARACTERS");
    licence.SetLicenceNationality(35);
    NetLocals locals;
    ASSERT_TRUE(locals.Add(1));
    ASSERT_TRUE(locals.Add(0));
    EXPECT_FALSE(locals.IsGuest(0));
    EXPECT_TRUE(NetLocals::AreOffline());
    EXPECT_STREQ(locals.GetName(1), "NINETEEN CHARACTERS");
    EXPECT_EQ(locals.GetNationality(1), 35u);
    EXPECT_EQ(locals.GetOnlineId(1), 0u);
    EXPECT_EQ(Pads(locals), "10");
}

TEST(NetEvents, TheFirstInviteStandsUntilCleared)
{
    NetEvents events;
    EXPECT_FALSE(events.IsResetEvent());
    events.SetResetMatchInvite(2, 5);
    // Has no effect, since pad 2's invite is still pending. The same call is accepted after the
    // clear below.
    events.SetResetMatchInvite(3, 6);
    EXPECT_EQ(events.GetResetType(), NetEvents::RESET_MATCH_INVITE);
    EXPECT_EQ(events.GetResetPadIndex(), 2u);
    EXPECT_EQ(events.GetResetMatchInviteId(), 5);
    EXPECT_TRUE(events.IsMatchInviteIdChanged()); // no match is running

    events.ClearResetEvent();
    EXPECT_FALSE(events.IsResetEvent());
    events.SetResetMatchInvite(3, 6);
    EXPECT_EQ(events.GetResetMatchInviteId(), 6);
}

} // namespace
