/*
 * Drives the offline event manager step by step and compares a text journal with the expected
 * order of deliveries and destructions. The manager calls Receive with the fixture as user data,
 * while TestEvent reports its own destruction through s_journal, so both kinds of line land in one
 * ordered list. Send adds an event, Run advances steps and numbers the lines, and Take hands out
 * what is new. Take has to come between Send and Run where a sync line should stay without a step
 * number. The expected numbers rest on windows of 15 steps.
 */
#include "framework/determinism/DeterministicEventManagerOffline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../TTYCapture.h"
#include "TestEvent.h"

namespace {

using namespace Determinism;
using Journal = std::vector<std::string>;

// Journals every delivery ("sync N", "final N", "outcome N" with N the
// event's value, or "outcome null") and every destruction, in order.
class OfflineManagerTest : public ::testing::Test {
protected:
    OfflineManagerTest() { TestEvent::s_journal = &m_journal; }
    // This body runs before the members are destroyed, so events that m_manager still holds by
    // then write no line.
    ~OfflineManagerTest() override { TestEvent::s_journal = nullptr; }

    static void Receive(EventCallbackType type, const DeterministicEvent* event, const NetId& source,
                        const void* userData)
    {
        auto* self = static_cast<OfflineManagerTest*>(const_cast<void*>(userData));
        // Indexed by the callback type, so the order of these words must match its values 0, 1 and
        // 2.
        static const char* const kNames[] = {"sync ", "final ", "outcome "};
        const std::string what = event != nullptr
                                     ? std::to_string(static_cast<const TestEvent*>(event)->m_value)
                                     : std::string("null");
        self->m_journal.push_back(kNames[type] + what);
        self->m_sources.push_back(source);
    }

    // The manager owns the event from here on and may destroy it before SendEvent returns, as it
    // does with a seventeenth one in a window.
    void Send(uint32_t value, EventType type = EVENT_COLLIDED) { m_manager.SendEvent(new TestEvent(type, value)); }
    // Runs `steps` updates; the journal lines each one added, prefixed with
    // its step number counted from the start.
    void Run(int steps, EventsStateType expected = EVENTS_SYNCHRONISED)
    {
        for (int i = 0; i < steps; ++i) {
            ++m_step;
            // A failed assertion leaves just this helper; the calling test goes on.
            ASSERT_EQ(m_manager.UpdateEvents(), expected) << "step " << m_step;
            for (std::size_t at = m_seen; at < m_journal.size(); ++at)
                m_journal[at] = std::to_string(m_step) + ": " + m_journal[at];
            m_seen = m_journal.size();
        }
    }
    // Lines since the last call.
    Journal Take()
    {
        Journal taken(m_journal.begin() + static_cast<std::ptrdiff_t>(m_taken), m_journal.end());
        m_taken = m_seen = m_journal.size();
        return taken;
    }

    Journal m_journal;
    std::vector<NetId> m_sources;
    std::size_t m_seen = 0, m_taken = 0;
    int m_step = 0;
    DeterministicEventFactory m_factory;
    // Declared last, so it is destroyed before the factory it was given.
    DeterministicEventManagerOffline m_manager{&m_factory, &Receive, this};
};

// The first window end passes an event on and the next makes it final. Sent after step 14, it
// meets the ends at 15 and 30 and needs 16 steps; sent after step 15, it has just missed one and
// waits for 30 and 45.
TEST_F(OfflineManagerTest, AnEventIsFinalAtTheSecondWindowEndAfterItsSending)
{
    struct Case {
        int stepsBefore, stepsAfter;
    };
    // Sent right after a window end: 30 steps; in the step before one: 16.
    for (const Case c : {Case{0, 30}, Case{14, 16}, Case{15, 30}, Case{29, 16}}) {
        SCOPED_TRACE(c.stepsBefore);
        m_manager.Reset();
        m_step = 0;
        Run(c.stepsBefore);
        Take();
        Send(7);
        EXPECT_EQ(Take(), Journal{"sync 7"});
        Run(c.stepsAfter - 1);
        EXPECT_EQ(Take(), Journal{});
        Run(1);
        const std::string at = std::to_string(c.stepsBefore + c.stepsAfter) + ": ";
        EXPECT_EQ(Take(), (Journal{at + "final 7", at + "destroyed 7"}));
    }
}

TEST_F(OfflineManagerTest, EventsArriveInSendOrderEachDestroyedAfterItsDelivery)
{
    EXPECT_TRUE(m_manager.IsMaster());
    Send(1);
    Send(2, EVENT_ITEM_PICKUP);
    Send(3);
    EXPECT_EQ(Take(), (Journal{"sync 1", "sync 2", "sync 3"}));
    Run(30);
    EXPECT_EQ(Take(), (Journal{"30: final 1", "30: destroyed 1", "30: final 2", "30: destroyed 2", "30: final 3",
                               "30: destroyed 3"}));
    ASSERT_EQ(m_sources.size(), 6u);
    for (const NetId& source : m_sources)
        EXPECT_EQ(uint16_t{source}, 0xFFFC);
    EXPECT_EQ(uint16_t{m_manager.GetYourNetId()}, 0xFFFC);
}

TEST_F(OfflineManagerTest, ASeventeenthEventInOneWindowIsDroppedWithALogLine)
{
    for (uint32_t i = 1; i <= 16; ++i)
        Send(i);
    EXPECT_EQ(Take().size(), 16u);
    TTYCapture tty(tty::kGame);
    Send(17);
    EXPECT_EQ(Take(), Journal{"destroyed 17"}) << "no delivery";
    EXPECT_NE(tty.Take().find("event of type 5 dropped"), std::string::npos);
    Run(15);
    Take();
    Send(18); // a new window has room
    EXPECT_EQ(Take(), Journal{"sync 18"});
}

// A waiting outcome pauses the manager at once: sent after step 10, it is held through steps 11
// and 12 and delivered at 13, with no sync line before.
TEST_F(OfflineManagerTest, AnOutcomeEndsTheTurnOnItsThirdStep)
{
    Run(10);
    Send(1);
    Take();
    m_manager.SendEvent(new TestEvent(EVENT_TURN_OUTCOME, 100));
    m_manager.SendEvent(new TestEvent(EVENT_TURN_OUTCOME, 101));
    EXPECT_EQ(Take(), Journal{"destroyed 101"}) << "one outcome at a time";
    Run(2, EVENTS_PAUSED);
    EXPECT_EQ(Take(), Journal{});
    Run(1, EVENTS_PAUSED);
    EXPECT_EQ(Take(), (Journal{"13: outcome 100", "13: destroyed 100"}));
    EXPECT_EQ(uint16_t{m_sources.back()}, 0) << "the empty id";
    Run(40, EVENTS_PAUSED);
    EXPECT_EQ(Take(), Journal{}) << "the window's event waits";

    m_manager.NextTurn();
    EXPECT_EQ(Take(), Journal{"destroyed 1"}) << "discarded undelivered";
    Send(2);
    Take();
    // NextTurn came at step 53, so the window ends are now 68 and 83 instead of 60 and 75.
    Run(30);
    EXPECT_EQ(Take(), (Journal{"83: final 2", "83: destroyed 2"})) << "windows run from the turn's start";
}

TEST_F(OfflineManagerTest, NextTurnAndDestructionDiscardEveryHeldEvent)
{
    Send(1);
    Run(15);
    Send(2);
    m_manager.SendEvent(new TestEvent(EVENT_TURN_OUTCOME, 3));
    Take();
    m_manager.NextTurn();
    // The older window goes first, then the current one, then the outcome.
    EXPECT_EQ(Take(), (Journal{"destroyed 1", "destroyed 2", "destroyed 3"}));
    // Three windows pass without a line, and without the pause that the outcome had caused.
    Run(45);
    EXPECT_EQ(Take(), Journal{});

    {
        DeterministicEventManagerOffline other(&m_factory, &Receive, this);
        other.SendEvent(new TestEvent(EVENT_COLLIDED, 4));
        other.SendEvent(new TestEvent(EVENT_TURN_OUTCOME, 5));
    }
    EXPECT_EQ(Take(), (Journal{"sync 4", "destroyed 4", "destroyed 5"}));
}

} // namespace
