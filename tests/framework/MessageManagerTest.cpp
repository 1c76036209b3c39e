/*
 * Checks the static message queue: what Send accepts, when and in what order Update delivers, and
 * how records return to the small and large pools. The fixture calls Init before each test and
 * Shutdown after it. Receivers write their deliveries to a shared log, and Step runs one Update
 * and empties that log, so a test compares the deliveries of one logic step at a time. The
 * allocator tests at the end use a buffer of their own and need no Init.
 */
#include "framework/MessageManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TTYCapture.h"
#include "foundation/Assert.h"
#include "framework/MessageReceiver.h"

namespace {

using Log = std::vector<std::string>;

// Shared by all receivers, so it shows the order of deliveries between them and not just what each
// one got.
Log g_log;

// Logs "<name>:<message name>" for each delivery, then runs its action.
class Named : public MessageReceiver {
public:
    // The groups are a bit mask; a receiver gets a group message when the two masks share a bit.
    // As the default is 1, tests that want a single delivery send with group 0.
    explicit Named(std::string name, uint32_t groups = 1) : m_name(std::move(name)) { m_uiMsgGroups = groups; }
    void OnMsg(Message* msg) override
    {
        // Logging comes first because the action may delete this receiver; after the action has
        // run, no member may be touched.
        g_log.push_back(m_name + ":" + MessageManager::GetName(msg->m_eType));
        if (m_action)
            m_action(msg);
    }
    std::string m_name;
    std::function<void(Message*)> m_action;
};

class MessageBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageManager::Init();
        g_log.clear();
    }
    void TearDown() override { MessageManager::Shutdown(); }

    static Log Step()
    {
        MessageManager::Update();
        return std::exchange(g_log, {});
    }
    static uint32_t FreeRecords()
    {
        // Counts both pools together, so a record that is not given back shows up whichever pool
        // it came from.
        return MessageManager::s_MessagePool.m_uiFreeMessages + MessageManager::s_MessageDataPool.m_uiFreeMessages;
    }
};

TEST_F(MessageBus, OrderWithinAStepAndAcrossDelays)
{
    Named r("r");
    MessageManager::Send(MSG_RESPOT, nullptr, &r, 0, 1);
    MessageManager::Send(MSG_RESTART, nullptr, &r, 0, 1);
    MessageManager::Send(MSG_RACE_COUNTDOWN_3, nullptr, &r, 0, 0); // sent last, due first
    EXPECT_EQ(Step(), (Log{"r:MSG_RACE_COUNTDOWN_3"}));
    // The first Step has moved the clock on by one, so a delay of 0 now falls on the same step as
    // the earlier delay of 1.
    MessageManager::Send(MSG_LAP_COMPLETE, nullptr, &r, 0, 0); // due with the two older ones, after them
    EXPECT_EQ(Step(), (Log{"r:MSG_RESPOT", "r:MSG_RESTART", "r:MSG_LAP_COMPLETE"}));
    EXPECT_EQ(Step(), Log{});
    EXPECT_EQ(MessageManager::s_iLive, 0);
}

TEST_F(MessageBus, DelayCountsLogicSteps)
{
    Named r("r");
    for (const uint32_t delay : {0u, 1u, 2u, 10u, 30u}) {
        MessageManager::Send(MSG_RESPOT, nullptr, &r, 0, delay);
        uint32_t updates = 0;
        // The limit ends the loop if a message is lost; the longest delay here needs only 31
        // updates.
        while (g_log.empty() && updates < 100) {
            MessageManager::Update();
            ++updates;
        }
        EXPECT_EQ(updates, delay + 1) << delay;
        g_log.clear();
    }
}

// The step count wraps after 2^32 steps; delivery keeps its order across
// the wrap, and the longest delays are never taken for past steps.
TEST_F(MessageBus, DeliveryStepsWrapSafely)
{
    Named r("r");
    // Three steps before the wrap. Delay 0 is due at 0xFFFFFFFD, 2 at 0xFFFFFFFF, 3 at 0 and 4 at
    // 1, so comparing the due steps as plain numbers would put the last two first.
    MessageManager::s_uiCurrentFrame = 0xFFFFFFFDu;
    struct Sent {
        MsgID id;
        uint32_t delay;
    } sent[] = {{MSG_RESPOT, 4}, {MSG_RESTART, 2}, {MSG_LAP_COMPLETE, 0}, {MSG_RACE_PODIUM, 3},
                {MSG_RACE_TIMEUP, 0xFFFFFFFFu}, {MSG_RACE_FAILED, 0x80000000u}};
    for (const Sent& s : sent)
        ASSERT_NE(MessageManager::Send(s.id, nullptr, &r, 0, s.delay), nullptr);
    const Log expected[] = {{"r:MSG_LAP_COMPLETE"}, {}, {"r:MSG_RESTART"}, {"r:MSG_RACE_PODIUM"}, {"r:MSG_RESPOT"}};
    for (const Log& step : expected)
        EXPECT_EQ(Step(), step);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Step(), Log{});
    // The two longest delays are still queued. 0xFFFFFFFF was due at 0xFFFFFFFC, one below the
    // starting step, and must not count as overdue.
    EXPECT_EQ(MessageManager::s_iLive, 2);
}

TEST_F(MessageBus, AddresseeFirstThenGroupMembersNewestFirst)
{
    // The masks are 1, 3 and 4. A message to 2 | 4 therefore reaches newest and middle but not
    // oldest, while one to group 1 reaches middle and oldest.
    Named oldest("oldest", 1), middle("middle", 2 | 1), newest("newest", 4);
    MessageManager::Send(MSG_RESPOT, nullptr, &oldest, 1, 0); // the addressee is in the group too
    MessageManager::Send(MSG_RACE_COUNTDOWN_GO, nullptr, nullptr, 2 | 4, 0);
    // With no addressee and no group it is still accepted and queued, and its record must come
    // back after the step.
    MessageManager::Send(MSG_RESTART, nullptr, nullptr, 0, 0); // nobody's
    EXPECT_EQ(Step(), (Log{"oldest:MSG_RESPOT", "middle:MSG_RESPOT", "oldest:MSG_RESPOT",
                           "newest:MSG_RACE_COUNTDOWN_GO", "middle:MSG_RACE_COUNTDOWN_GO"}));
    EXPECT_EQ(MessageManager::s_iLive, 0);
    EXPECT_EQ(FreeRecords(), MessageManager::kSmallMessages + MessageManager::kLargeMessages);
}

TEST_F(MessageBus, ReceiverDestroyedBeforeDeliveryGetsNothing)
{
    Named stays("stays");
    auto gone = std::make_unique<Named>("gone");
    MessageManager::Send(MSG_RESPOT, nullptr, gone.get(), 0, 0);
    // Destroying the addressee drops the whole message, its group part included: stays belongs to
    // group 1 but never receives it.
    MessageManager::Send(MSG_RESTART, nullptr, gone.get(), 1, 2);
    MessageManager::Send(MSG_RACE_COMPLETED, nullptr, nullptr, 1, 0);
    gone.reset();
    EXPECT_EQ(MessageManager::s_iLive, 1); // only the group message is left
    EXPECT_EQ(Step(), (Log{"stays:MSG_RACE_COMPLETED"}));
    EXPECT_EQ(Step(), Log{});
    EXPECT_EQ(Step(), Log{});
}

TEST_F(MessageBus, ReceiverDestroyedDuringDeliveryGetsNothingMore)
{
    Named first("first");
    auto victim = std::make_unique<Named>("victim");
    // Built after victim and so called before it; the build order first, victim, last gives the
    // walk last, victim, first.
    Named last("last");
    // The newest receiver is called first; it destroys the next in the walk.
    last.m_action = [&](Message* msg) {
        if (msg->m_eType == MSG_RACE_COUNTDOWN_GO)
            victim.reset();
    };
    MessageManager::Send(MSG_RACE_COUNTDOWN_GO, nullptr, nullptr, 1, 0);
    // Already queued when victim dies during the message before it, so the destructor has to
    // remove it in the middle of an Update.
    MessageManager::Send(MSG_RESPOT, nullptr, victim.get(), 0, 0); // later in the same step
    EXPECT_EQ(Step(), (Log{"last:MSG_RACE_COUNTDOWN_GO", "first:MSG_RACE_COUNTDOWN_GO"}));

    // Receivers that destroy themselves, as addressee and as group member.
    auto* self = new Named("self");
    self->m_action = [self](Message*) { delete self; };
    // self is called once as the addressee. It is also the newest member of group 1, but by the
    // time the group is walked it no longer exists.
    MessageManager::Send(MSG_RESPOT, nullptr, self, 1, 0);
    EXPECT_EQ(Step(), (Log{"self:MSG_RESPOT", "last:MSG_RESPOT", "first:MSG_RESPOT"}));
    auto* member = new Named("member");
    member->m_action = [member](Message*) { delete member; };
    MessageManager::Send(MSG_RESTART, nullptr, nullptr, 1, 0);
    // member was destroyed while handling the message before this one, so only last and first are
    // left to receive it.
    MessageManager::Send(MSG_LAP_COMPLETE, nullptr, nullptr, 1, 0);
    EXPECT_EQ(Step(), (Log{"member:MSG_RESTART", "last:MSG_RESTART", "first:MSG_RESTART", "last:MSG_LAP_COMPLETE",
                           "first:MSG_LAP_COMPLETE"}));
    EXPECT_EQ(FreeRecords(), MessageManager::kSmallMessages + MessageManager::kLargeMessages);
}

TEST_F(MessageBus, MessageSentDuringDeliveryWaitsForTheNextStep)
{
    Named a("a"), b("b");
    a.m_action = [&](Message* msg) {
        // A delay of 0 sent from inside a delivery must not run in the same step; otherwise
        // receivers that answer each other could keep one Update from ending.
        if (msg->m_eType == MSG_RESPOT)
            MessageManager::Send(MSG_RESTART, &a, &b, 0, 0);
    };
    MessageManager::Send(MSG_RESPOT, nullptr, &a, 0, 0);
    EXPECT_EQ(Step(), (Log{"a:MSG_RESPOT"}));
    EXPECT_EQ(Step(), (Log{"b:MSG_RESTART"}));
}

TEST_F(MessageBus, DeleteMessagesForKeepsGroupMessages)
{
    Named r("r");
    MessageManager::Send(MSG_RESPOT, nullptr, &r, 0, 0);
    MessageManager::Send(MSG_RESTART, nullptr, nullptr, 1, 0);
    // Only messages addressed to r are removed. r still gets the one for group 1, since that names
    // no addressee.
    MessageManager::DeleteMessagesFor(&r);
    EXPECT_EQ(Step(), (Log{"r:MSG_RESTART"}));
}

TEST_F(MessageBus, UnknownIdentifiersAreRefused)
{
    EXPECT_STREQ(MessageManager::GetName(MSG_RACE_COUNTDOWN_3), "MSG_RACE_COUNTDOWN_3");
    EXPECT_STREQ(MessageManager::GetName(MSG_MISSIONOVER_INVISIBLE), "MSG_MISSIONOVER_INVISIBLE");
    for (const uint32_t id : {0u, 54u, 0xFFFFFFFFu}) {
        EXPECT_STREQ(MessageManager::GetName(static_cast<MsgID>(id)), "NO MSG NAME AVAILABLE");
        TTYCapture tty(tty::kGame);
        EXPECT_EQ(MessageManager::Send(static_cast<MsgID>(id), nullptr, nullptr, 1, 0), nullptr);
        // The identifier is printed as a signed number, so 0xFFFFFFFF appears as -1.
        EXPECT_EQ(tty.Take(), "MessageManager::Create() - Unknown msg ID " + std::to_string(static_cast<int>(id)) +
                                  " - NO MSG NAME AVAILABLE\n");
    }
    EXPECT_EQ(MessageManager::s_iLive, 0);
    EXPECT_EQ(MessageManager::s_iTotalSent, 0);
}

TEST_F(MessageBus, ExhaustedPoolReportsWithADumpAndLosesOnlyTheNewMessage)
{
    Named r("r");
    // The delay of 1 and the absence of any Update keep all these records in use, which empties
    // the small pool.
    for (uint32_t i = 0; i < MessageManager::kSmallMessages; ++i)
        ASSERT_NE(MessageManager::Send(MSG_RESTART, nullptr, &r, 0, 1), nullptr);

    TTYCapture tty(tty::kGame);
    EXPECT_EQ(MessageManager::Send(MSG_RESPOT, nullptr, &r, 0, 0), nullptr);
    std::string printed = tty.Take();
    EXPECT_EQ(CountOf(printed, "*** ERROR - Out of free messages - dumping message queue ***\n"), 1);
    EXPECT_NE(printed.find("*** MessageManager::Dump() *** Frame 0 ***\n"), std::string::npos);
    char line[128];
    // Formatting the pointers here with %p makes the expected text follow the platform's own way
    // of printing them, null included.
    std::snprintf(line, sizeof line,
                  "Type:   20 From:  %p To:    %p Group: 0x00000000 Frame:     1 Name:  MSG_RESTART\n",
                  static_cast<void*>(nullptr), static_cast<void*>(&r));
    // One identical line for each queued message; the refused one never entered the queue and so
    // is not listed.
    EXPECT_EQ(CountOf(printed, line), static_cast<int>(MessageManager::kSmallMessages)) << printed.substr(0, 400);
    EXPECT_NE(printed.find("MessageManager::Create() - Failed to create msg MSG_RESPOT\n"), std::string::npos);
    EXPECT_EQ(MessageManager::s_iLive, static_cast<int32_t>(MessageManager::kSmallMessages));

    // The large pool still serves its kinds, after the same report.
    TTYCapture again(tty::kGame);
    // This kind comes from the large pool, so the send succeeds. The shortage is reported all the
    // same, because one of the two pools is empty.
    EXPECT_NE(MessageManager::Send(MSG_RACER_COLLISION, nullptr, &r, 0, 0), nullptr);
    printed = again.Take();
    EXPECT_NE(printed.find("Out of free messages"), std::string::npos);
    EXPECT_EQ(printed.find("Failed to create msg"), std::string::npos);
}

TEST_F(MessageBus, EmptyLargePoolIsReportedButSmallMessagesStillGo)
{
    // Nobody receives these; they only hold their records until the next Update.
    for (uint32_t i = 0; i < MessageManager::kLargeMessages; ++i)
        ASSERT_NE(MessageManager::Send(MSG_RACER_JUMP_ENCOUNTERED, nullptr, nullptr, 0, 0), nullptr);
    TTYCapture tty(tty::kGame);
    EXPECT_EQ(MessageManager::Send(MSG_RACER_COLLISION, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_NE(MessageManager::Send(MSG_RESPOT, nullptr, nullptr, 0, 0), nullptr);
    const std::string printed = tty.Take();
    // One report for the refused large message and one for the small message that went through.
    EXPECT_EQ(CountOf(printed, "Out of free messages"), 2);
    EXPECT_EQ(CountOf(printed, "Failed to create msg MSG_RACER_COLLISION"), 1);
    Step();
    EXPECT_EQ(FreeRecords(), MessageManager::kSmallMessages + MessageManager::kLargeMessages);
}

TEST_F(MessageBus, ExtraFieldOfANewRecordIsNull)
{
    // A pool has one block size for all its kinds, so it must fit the largest of them. A new
    // message type with more fields has to keep these three true.
    EXPECT_GE(MessageManager::s_MessageDataPool.m_uiMessageSize, sizeof(Message_RacerCollision));
    EXPECT_GE(MessageManager::s_MessageDataPool.m_uiMessageSize, sizeof(Message_JumpEncountered));
    EXPECT_GE(MessageManager::s_MessagePool.m_uiMessageSize, sizeof(Message));

    auto* first =
        static_cast<Message_RacerCollision*>(MessageManager::Send(MSG_RACER_COLLISION, nullptr, nullptr, 0, 0));
    ASSERT_NE(first, nullptr);
    // The pointer is never followed; any non-null value will do to leave something behind in the
    // block.
    first->m_pHitByRacer = reinterpret_cast<Racer*>(first);
    Step();
    auto* second = static_cast<Message_JumpEncountered*>(
        MessageManager::Send(MSG_RACER_JUMP_ENCOUNTERED, nullptr, nullptr, 0, 0));
    // If the second send got a different block, the null check below would prove nothing about
    // leftovers.
    ASSERT_EQ(static_cast<Message*>(second), static_cast<Message*>(first)); // the same block again
    EXPECT_EQ(second->m_pNavTrackMarkerJump, nullptr);
}

TEST_F(MessageBus, SendWithoutPoolsFailsCleanly)
{
    MessageManager::Shutdown();
    TTYCapture tty(tty::kGame);
    EXPECT_EQ(MessageManager::Send(MSG_RESPOT, nullptr, nullptr, 1, 0), nullptr);
    EXPECT_NE(tty.Take().find("Failed to create msg MSG_RESPOT"), std::string::npos);
    // Must cope with having no pools and an empty queue.
    MessageManager::Update();
    MessageManager::Init(); // for TearDown
}

TEST_F(MessageBus, SecondInitStartsOver)
{
    Named r("r");
    // One message from each pool, both still queued, so the second Init has something to discard
    // on either side.
    MessageManager::Send(MSG_RESPOT, nullptr, &r, 0, 0);
    MessageManager::Send(MSG_RACER_COLLISION, nullptr, &r, 0, 0);
    MessageManager::Init();
    EXPECT_EQ(MessageManager::s_pQueue, nullptr);
    EXPECT_EQ(MessageManager::s_iLive, 0);
    EXPECT_EQ(FreeRecords(), MessageManager::kSmallMessages + MessageManager::kLargeMessages);
    EXPECT_EQ(Step(), Log{});
}

TEST(MessageAllocatorTest, HandsOutEachBlockOnceUntilFreed)
{
    alignas(void*) unsigned char buffer[3 * 16];
    MessageAllocator pool;
    // With 8-byte pointers 12 becomes 16, and three such blocks fill the buffer exactly.
    pool.Init(12, 3, buffer); // rounded up to a pointer's alignment
    EXPECT_EQ(pool.m_uiMessageSize, 16u);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    EXPECT_EQ(a, buffer); // in address order
    EXPECT_EQ(b, buffer + 16);
    EXPECT_EQ(c, buffer + 32);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.m_uiFreeMessages, 0u);
    EXPECT_TRUE(pool.InRange(c));
    // The end of the range is excluded: this is the first address past the last block.
    EXPECT_FALSE(pool.InRange(buffer + sizeof buffer));
    pool.Free(b);
    // b is the only free block at this point, so it has to be the one handed out.
    EXPECT_EQ(pool.Allocate(), b);
    pool.Shutdown();
    EXPECT_EQ(pool.m_pBegin, nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
}

// The assertion handler captures nothing, so its count has to live outside the test.
int g_assertions = 0;

TEST(MessageAllocatorTest, DoubleAndForeignFreesAreCaught)
{
    alignas(void*) unsigned char buffer[4 * 16];
    MessageAllocator pool;
    pool.Init(16, 4, buffer);
    void* a = pool.Allocate();
    pool.Allocate();
    // Replaces the handler so that the bad frees are counted; the former one goes back before the
    // results are checked.
    const AssertHandler previous = SetAssertHandler([](const char*, const char*, int) { ++g_assertions; });
    g_assertions = 0;
    pool.Free(a);
    pool.Free(a);               // twice
    pool.Free(buffer + 8);      // inside a block
    pool.Free(buffer + 4 * 16); // past the pool
    SetAssertHandler(previous);
    EXPECT_EQ(g_assertions, 3);
    // Two of the four blocks were left after the allocations, and the one valid free makes three.
    EXPECT_EQ(pool.m_uiFreeMessages, 3u); // only the first free counted
    EXPECT_EQ(pool.Allocate(), a);
    // Had the second free linked a into the list again, this call would return it while it is
    // still in use.
    EXPECT_NE(pool.Allocate(), a); // never handed out twice
}

} // namespace
