/*
 * Feeds friends' status records into the layer through its status callback and checks what the
 * game then sees: messages, stored names, the ordered list, invites. A record carries a status
 * code, a game status and at most one message, and the layer judges these separately, so a refused
 * message can still leave a changed status behind. Outgoing messages take the other path: they
 * wait in the context's MsgSend queue until an update publishes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineProfile.h"
#include "TTYCapture.h"
#include "online/NetEvents.h"
#include "online/wfc/Msg.h"
#include "online/wfc/WfcContext.h"

namespace {

using Roster = OnlineProfile;

// The game messages waiting for the main thread, as (sender, a).
std::vector<std::pair<int32_t, int32_t>> TakeGameMessages()
{
    // Empties the queue, so a second call in a test returns only what arrived since the first.
    std::vector<std::pair<int32_t, int32_t>> taken;
    int32_t sender = 0, kind = 0, a = 0, b = 0, c = 0;
    while (wfcFriendRecvMessage(&sender, &kind, &a, &b, &c))
        taken.emplace_back(sender, a);
    return taken;
}

// `unique` is the stamp that tells a new record from a repeated one, so two different messages
// from one friend need different stamps. The closing 1 is the game status sent along with the
// message.
void SendGame(int32_t slot, int32_t a, uint64_t unique, uint64_t to = kWfcToEveryFriend)
{
    uint8_t body[kWfcGmsSize];
    wfcGmsWrite({7, a, 0, 0}, body);
    Roster::Deliver(slot, DWC_STATUS_ONLINE, WFC_MSG_GAME, body, sizeof body, unique, to, 1);
}

TEST_F(Roster, EachRecordIsDeliveredOnceAndFriendsStampsDoNotMask)
{
    AddFriend(0, 1000, "A");
    AddFriend(1, 1001, "B");
    SendGame(0, 10, 111);
    SendGame(1, 20, 222);
    // The last stamp is remembered for each friend. With a single one for all, B's 222 would have
    // replaced A's 111 and this repeat would deliver 10 a second time.
    SendGame(0, 10, 111); // the same record seen again, after another friend's
    SendGame(1, 21, 333);
    EXPECT_EQ(TakeGameMessages(), (std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {1, 20}, {1, 21}}));
}

TEST_F(Roster, AMessageForAnotherConsoleIsNotDeliveredButItsGameStatusIsKept)
{
    AddFriend(4, 1004, "D");
    // The address is neither this console's code nor everybody. It decides only about the message:
    // the status, game status and game data in the same record are taken all the same.
    SendGame(4, 30, 444, 0x0102030405);
    EXPECT_TRUE(TakeGameMessages().empty());
    wfcFri status{};
    wfcFriendGetOnlineStat(&status, 4);
    EXPECT_EQ(status.StatusDat, DWC_STATUS_ONLINE);
    EXPECT_EQ(status.GameStat, 1);
    EXPECT_EQ(status.GameData[0], 0x5A);
}

// Six deliveries go in, each with something that rules out its message. The rejected count ends at
// 4, so it does not cover every ignored record. The five for slot 2 all carry the playing status,
// yet it is logged once.
TEST_F(Roster, BrokenRecordsAreIgnoredWhileTheStatusCodeIsKept)
{
    AddFriend(2, 1002, "C");
    AddFriend(3, 1003, "N", false);
    TTYCapture tty(tty::kNetwork);
    uint8_t body[kWfcGmsSize] = {};
    wfcSta record{};
    record.MsgId = WFC_MSG_GAME;
    record.MsgLen = kWfcGmsSize;
    record.GameStat = 1;
    uint8_t bytes[kWfcStaSize];
    wfcStaWrite(record, bytes);
    bytes[100] ^= 1; // checksum no longer holds
    DeliverBytes(2, DWC_STATUS_PLAYING, bytes, sizeof bytes);
    // Writes the record out again with a good checksum, so that the missing last byte is the only
    // thing wrong with the next delivery.
    wfcStaWrite(record, bytes);
    DeliverBytes(2, DWC_STATUS_PLAYING, bytes, sizeof bytes - 1); // short
    Deliver(2, DWC_STATUS_PLAYING, WFC_MSG_GAME, body, kWfcGmsSize - 1, 5);      // body too short for its id
    record.MsgId = 9; // an id of no known body, longer than any message
    // An unknown id has no body size to compare with, so the length has to be checked against the
    // room in the record itself.
    record.MsgLen = kWfcMsgDataLen + 1;
    wfcStaWrite(record, bytes);
    DeliverBytes(2, DWC_STATUS_PLAYING, bytes, sizeof bytes);
    wfcFriendStatusCb(2, DWC_STATUS_PLAYING, "not base64!", nullptr);
    Deliver(3, DWC_STATUS_ONLINE, WFC_MSG_GAME, body, kWfcGmsSize, 7); // not a mutual friend
    EXPECT_TRUE(TakeGameMessages().empty());
    wfcFri status{};
    wfcFriendGetOnlineStat(&status, 2);
    EXPECT_EQ(status.StatusDat, DWC_STATUS_PLAYING);
    EXPECT_EQ(status.GameStat, 0);
    EXPECT_EQ(wfcFriendRejectedRecords(), 4u);
    EXPECT_FALSE(wfcFriendIsOnline(3));
    const std::string log = tty.Take();
    EXPECT_EQ(CountOf(log, "*** Back checksum on last message\n"), 1);
    EXPECT_EQ(CountOf(log, "*** No buddy relationship, ignore message.\n"), 1);
    EXPECT_EQ(CountOf(log, "*** DWC_STATUS_PLAYING\n"), 1);
}

TEST_F(Roster, ALoginStoresTheFriendsNameTerminatedAndIsAnsweredWithAReport)
{
    const uint64_t code = AddFriend(5, 1005, "");
    uint8_t body[kWfcMslSize];
    wfcMslWrite({"", code, 9}, body);
    // Done after wfcMslWrite, so that no zero is left in the field. Stored, the name keeps
    // kWfcNameChars - 1 characters and gives up the last one to the terminator.
    std::memset(body, 'x', kWfcNameChars); // a name filling its field
    Deliver(5, DWC_STATUS_ONLINE, WFC_MSG_LOGIN, body, sizeof body, 55);
    usrFri record{};
    ASSERT_TRUE(usrGetFriendData(&record, 5));
    EXPECT_EQ(std::string(record.PlayerName), std::string(kWfcNameChars - 1, 'x'));
    EXPECT_EQ(record.Nationality, 9);
    EXPECT_EQ(record.FriendKey, code);
    uint8_t id = 0, from = 0, data[kMsgMaxLen];
    uint64_t to = 0;
    uint32_t length = 0;
    // Taken straight from the send queue: no update has run that could have published it.
    ASSERT_TRUE(msgPop(&id, &to, &from, data, &length, wfcContext->MsgSend));
    EXPECT_EQ(id, WFC_MSG_REPORT);
    EXPECT_EQ(to, kWfcToEveryFriend);
    EXPECT_EQ(length, kWfcMslSize);
}

TEST_F(Roster, AFriendCannotClaimAnotherConsolesCode)
{
    const uint64_t code = AddFriend(6, 1006, "F");
    uint8_t body[kWfcMslSize];
    // The code is one off from the one on record. That field is ignored, but the body is not
    // refused as a whole: the name in it is still stored.
    wfcMslWrite({"Mallory", code + 1, 1}, body);
    Deliver(6, DWC_STATUS_ONLINE, WFC_MSG_REPORT, body, sizeof body, 66);
    usrFri record{};
    ASSERT_TRUE(usrGetFriendData(&record, 6));
    EXPECT_EQ(record.FriendKey, code);
    EXPECT_STREQ(record.PlayerName, "Mallory");
}

TEST_F(Roster, BeingDeletedByAListedFriendIsOnlyLogged)
{
    const uint64_t deleter = AddFriend(0, 1000, "A");
    AddFriend(1, 1001, "B");
    wfcFriendConstructList();
    const uint64_t own = wfcGetOwnFriendKey(nullptr);
    // Captures the log anew for each delivery, so the counts do not add up. The stamps 1 and 2
    // differ, or the second delivery would pass for a repeat of the first.
    const auto deliver = [](int32_t slot, wfcFriendDeleted body, uint64_t unique) {
        TTYCapture tty(tty::kNetwork);
        uint8_t bytes[kWfcFriendDeletedSize];
        Deliver(slot, DWC_STATUS_ONLINE, WFC_WFCMSG_FRIENDDELETED, bytes, wfcFriendDeletedWrite(body, bytes), unique);
        return CountOf(tty.Take(), "*** recieved - you deleted me :(\n");
    };
    EXPECT_EQ(deliver(0, {own + 1, deleter}, 1), 0); // another console was deleted
    EXPECT_EQ(deliver(0, {own, deleter}, 2), 1);
    EXPECT_TRUE(usrIsValidFriendData(0)); // nothing changes
}

// The list is built afresh on each call, so it shows the statuses and online state of that moment.
// Direct wfcFriendGetEntry calls after it read the same list.
std::vector<std::string> ListedNames()
{
    wfcFriendConstructList();
    std::vector<std::string> names;
    for (int32_t i = 0; i < wfcFriendGetCount(); ++i)
        names.push_back(wfcFriendGetEntry(i)->Name);
    return names;
}

TEST_F(Roster, TheListIsOrderedByNameOfflineAndByStatusFirstOnline)
{
    AddFriend(0, 1000, "bob");
    AddFriend(1, 1001, "Carl");
    AddFriend(2, 1002, "alice");
    AddFriend(3, 1003, "Anna");
    AddFriend(4, 1004, "dora");
    wfcFriendStatusCb(0, DWC_STATUS_ONLINE, "", nullptr);
    wfcFriendStatusCb(1, DWC_STATUS_MATCH_SC_SV, "", nullptr);
    wfcFriendStatusCb(3, DWC_STATUS_ONLINE, "", nullptr);
    wfcFriendStatusCb(4, DWC_STATUS_MATCH_ANYBODY, "", nullptr);
    // Case does not count: by plain character codes Anna and Carl would come before alice.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"alice", "Anna", "bob", "Carl", "dora"}));
    EXPECT_EQ(wfcFriendGetEntry(wfcFriendGetCount()), nullptr);
    comSetOnline(true);
    // Carl and dora are in a match state and come first with status 2, Anna and bob are merely
    // online with 1, and alice, who never got a status, is last with 0. Within a status the names
    // decide.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Carl", "dora", "Anna", "bob", "alice"}));
    EXPECT_EQ(wfcFriendGetEntry(0)->Status, 2);
    EXPECT_EQ(wfcFriendGetEntry(2)->Status, 1);
    EXPECT_EQ(wfcFriendGetEntry(4)->Status, 0);
    // alice is at place 4 of the list but in slot 2 of the roster; calls that take a slot need the
    // second number.
    EXPECT_EQ(wfcFriendGetEntry(4)->RosterIndex, 2);
    EXPECT_EQ(wfcFriendGetEntry(5), nullptr);
}

TEST_F(Roster, MessagesGoOnlyToOnlineFriendsAndOnePerTwoHundredUpdates)
{
    const uint64_t code = AddFriend(7, 1007, "G");
    AddFriend(8, 1008, "H");
    EXPECT_FALSE(wfcFriendSendMessage(1, 0, 0, 0, 7)); // offline
    comSetOnline(true);
    wfcFriendStatusCb(7, DWC_STATUS_ONLINE, "", nullptr);
    EXPECT_FALSE(wfcFriendSendMessage(1, 0, 0, 0, kWfcFriends));
    EXPECT_FALSE(wfcFriendSendMessage(1, 0, 0, 0, 8)); // its friend is offline
    EXPECT_FALSE(wfcFriendSendMessage(1, 0, 0, 0, 9)); // no friend there
    // A refused message leaves nothing behind in the queue.
    EXPECT_EQ(wfcContext->MsgSend->Count, 0u);
    EXPECT_TRUE(wfcFriendSendMessage(1, 0, 0, 0, 7));
    // The slot is turned into the friend's code when the message is queued, not when it is sent.
    EXPECT_EQ(wfcContext->MsgSend->Dat[0].FcTo, code);
    EXPECT_TRUE(wfcFriendSendMessage(1, 2, 3, 4, -1));

    // A frame's pump waits for the update the frame before posted: after n
    // frames, updates 1 to n - 1 have run. The first message goes with update
    // 1, the second after 200 more.
    // Messages published while the frames from `first` to `last` run.
    const auto sentIn = [](int first, int last) {
        TTYCapture tty(tty::kNetwork);
        for (int frame = first; frame < last; ++frame)
            wfcUpdate();
        return CountOf(tty.Take(), "*** Message sent 1\n");
    };
    // With a back-off of 200: after 2 frames update 1 has run and sent the first message. Frames
    // up to 201 run updates 2 to 200, which send nothing. Two more frames run updates 201 and 202,
    // and 201 sends the second message.
    EXPECT_EQ(sentIn(0, 2), 1);
    EXPECT_EQ(sentIn(2, kWfcBackOffUpdates + 1), 0);
    EXPECT_EQ(sentIn(kWfcBackOffUpdates + 1, kWfcBackOffUpdates + 3), 1);
}

TEST_F(Roster, AnInviteStandsOnlyFromAFriendStillHostingAndTheFirstWins)
{
    AddFriend(1, 1001, "Host");
    AddFriend(2, 1002, "Other");
    AddFriend(3, 1003, "Gone");
    NetEvents events;
    Invite(3, DWC_STATUS_ONLINE, 1, 31); // no longer runs a friend server
    events.Update();
    EXPECT_FALSE(events.IsResetEvent());
    Invite(1, DWC_STATUS_MATCH_SC_SV, kWfcGameStatHosting, 11);
    Invite(2, DWC_STATUS_MATCH_SC_SV, kWfcGameStatHosting, 21);
    events.Update();
    ASSERT_TRUE(events.IsResetEvent());
    EXPECT_EQ(events.GetResetMatchInviteId(), 1);
    EXPECT_EQ(events.GetResetPadIndex(), 0);
    events.Update(); // the second is taken and ignored while the first is pending
    EXPECT_EQ(events.GetResetMatchInviteId(), 1);
    // The invites travel as game messages, and NetEvents has taken all three, the refused ones
    // included.
    EXPECT_TRUE(TakeGameMessages().empty());
}

} // namespace
