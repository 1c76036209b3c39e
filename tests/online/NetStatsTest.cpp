#include <gtest/gtest.h>

#include <string>

#include "online/NetGraph.h"
#include "online/NetStrings.h"
#include "online/transport/NetUsageTracker.h"
#include "online/match/NetMatch.h"
#include "online/match/NetNotifications.h"

namespace {

TEST(NetNotifications, TheSeventeenthPushesOutTheOldestAndIdsGoOn)
{
    NetNotifications notifications;
    EXPECT_NE(notifications.GetNotificationFromID(0), nullptr); // an empty entry
    for (int i = 0; i < 17; ++i)
        notifications.AddNotification(kNotify_PlayersJoined, ("P" + std::to_string(i)).c_str());
    EXPECT_EQ(notifications.GetNotificationFromID(0), nullptr);
    EXPECT_STREQ(notifications.GetNotification(0).mName, "P1");
    const sNotification* newest = notifications.GetNotificationFromID(16);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest, &notifications.GetNotification(15));
    EXPECT_STREQ(newest->mName, "P16");

    notifications.Reset();
    notifications.AddNotification(kNotify_HostChanged, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(notifications.GetNotification(15).iNotificationID, 0);
    EXPECT_STREQ(notifications.GetNotification(15).mName, "abcdefghijklmnopqrstu");
}

TEST(NetNotifications, ANoticeShowsFor200Frames)
{
    // Made by the match after the frame's count-down, so drawn that frame
    // and on each later one until its timer runs out.
    NetNotifications notifications;
    const NetMatch idle;
    notifications.AddNotification(kNotify_PlayersLeftGame, "A");
    int shown = 1;
    for (int frame = 1; frame < 300; ++frame) {
        notifications.Update(idle);
        shown += notifications.GetNotification(15).timer != 0 ? 1 : 0;
    }
    EXPECT_EQ(shown, 200);
}

// A clock the test moves by hand, in milliseconds.
uint32_t s_now = 0;
uint32_t TestClock() { return s_now; }

TEST(NetUsageTracker, AveragesCompleteSecondsOnly)
{
    s_now = 500;
    NetUsageTracker tracker(TestClock);
    for (int second = 0; second < 3; ++second) {
        s_now += 1000;
        tracker.add_packet(1000);
        tracker.add_packet(2000);
    }
    s_now += 1000;
    tracker.add_packet(50000); // the second under way does not count yet
    EXPECT_NEAR(tracker.usage_kbps(3), 8.0f * 9000.0f / 3.0f / 1024.0f, 1e-4f); // about 23.44
    // Asked for more than four seconds, it averages the four it keeps.
    EXPECT_NEAR(tracker.usage_kbps(10), 8.0f * 9000.0f / 4.0f / 1024.0f, 1e-4f);
    EXPECT_EQ(tracker.usage_kbps(0), 0.0f);
    EXPECT_EQ(tracker.usage_kbps(-2), 0.0f);

    s_now += 4000000000u; // a long pause leaves nothing
    EXPECT_EQ(tracker.usage_kbps(3), 0.0f);
    s_now += 1001;
    tracker.add_packet(1024);
    s_now += 1000;
    EXPECT_NEAR(tracker.usage_kbps(1), 8.0f, 1e-6f);
}

TEST(NetGraph, CountsBitsByKindAndKeepsTheLargestFrame)
{
    NetGraph graph;
    graph.OnStatsFrameStart();
    graph.IncrementTypeBitsUsed(NetGraph::kRacers, 80);
    graph.IncrementTypeBitsUsed(NetGraph::kVoice, 1);
    graph.IncrementTypeBitsUsed(static_cast<NetGraph::eNetGraphDataType>(5), 1000); // not a kind
    graph.OnStatsFrameEnd();
    EXPECT_EQ(graph.GetStats(0).uiNumRacersBits, 80u);
    EXPECT_EQ(graph.GetLargestPacketSize(), 11u); // 81 bits
    for (uint32_t frame = 1; frame <= NetGraph::kFrames; ++frame) {
        graph.OnStatsFrameStart();
        graph.OnStatsFrameEnd();
    }
    EXPECT_EQ(graph.GetStats(0).uiNumRacersBits, 0u); // the ring came round
    EXPECT_EQ(graph.GetLargestPacketSize(), 11u);
}

TEST(NetStrings, Utf8FromUnitsAndBack)
{
    char utf[16];
    unicode2utf(u"A\u00E9\u20AC", utf, sizeof utf);
    EXPECT_EQ(std::string(utf), "A\xC3\xA9\xE2\x82\xAC");
    unicode2utf(u"\u20AC\u20AC", utf, 6); // the second does not fit whole
    EXPECT_EQ(std::string(utf), "\xE2\x82\xAC");

    const struct {
        const char* utf;
        std::u16string units;
    } cases[] = {
        {"\xC3\x28", u"?("},                 // a cut sequence
        {"\xE2\x82\xAC", u"\u20AC"},         // three bytes
        {"\xE2\x82", u"?"},                  // cut by the terminator
        {"\x80z", u""},                      // a lone continuation byte keeps its low 7 bits: 0 ends
        {"\xF0\x9F\x98\x80", u"\xF600"},     // wider than 16 bits keeps the low 16
    };
    for (const auto& c : cases) {
        char16_t units[8];
        utf2unicode(c.utf, units, 8);
        EXPECT_EQ(std::u16string(units, units + c.units.size()), c.units) << c.utf;
        EXPECT_EQ(units[c.units.size()], 0);
    }
    char16_t small[3];
    utf2unicode("abcdef", small, 3);
    EXPECT_EQ(std::u16string(small), u"ab");
}

} // namespace
