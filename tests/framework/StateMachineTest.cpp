/*
 * Drives a StateMachine through goto, gosub, return and flush requests and compares the order of
 * state callbacks. A request is only recorded when made; ProcessStateChanges, OnUpdate, OnMsg or a
 * further request applies it. RecordingState logs each callback as text such as "enter Loading"
 * and can run an action inside it, which is how tests make requests from within a state. Take
 * returns the log and empties it, so each check sees only what happened since the last one.
 */
#include "framework/StateMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingState.h"
#include "TTYCapture.h"
#include "framework/GameTime.h"
#include "framework/MessageManager.h"
#include "framework/MessageReceiver.h"
#include "framework/StateBase.h"

namespace {

using Log = std::vector<std::string>;

// Mask of the channel the state factory prints its failures on; the machine's own refusals come on
// tty::kGame.
constexpr uint32_t kFactoryChannel = 0x10u;

class StateMachineTest : public ::testing::Test {
protected:
    // The flush exits and deletes whatever a test left on the stack. A state still alive after it
    // has been lost by the machine.
    void TearDown() override
    {
        m_machine.Flush();
        EXPECT_EQ(RecordingState::s_live, 0) << "a state object leaked";
    }

    // Builds the stack bottom first and forgets the callbacks it made.
    void Stack(std::initializer_list<StateID> ids)
    {
        // An empty machine has no state to call GosubState on, so the first state comes by goto.
        // {Idle, Loading} gives Loading on top of Idle. Each request is applied before the next,
        // so the size check below counts finished pushes.
        for (StateID id : ids) {
            if (m_machine.m_pStack == nullptr)
                m_machine.ReqGoto(id);
            else
                m_machine.m_pStack->GosubState(id);
            m_machine.ProcessStateChanges();
        }
        ASSERT_EQ(m_machine.m_uiStackSize, ids.size());
        RecordingStates::Take();
    }

    // The key is the callback's log text, for example "update Idle". The action runs inside that
    // callback with the state as its argument, and setting a key again replaces its action.
    void On(const std::string& callback, std::function<void(StateBase&)> action)
    {
        RecordingState::s_actions[callback] = std::move(action);
    }

    // STATE_Undefined stands for an empty stack.
    StateID Top() const { return m_machine.m_pStack != nullptr ? m_machine.m_pStack->m_eState : STATE_Undefined; }

    // STATE_Podium is left unregistered.
    RecordingStates m_registered{STATE_Idle, STATE_Loading, STATE_SetupRace, STATE_Racing, STATE_AutoSave};
    // Declared after the registrations, so the machine is destroyed before they are.
    StateMachine m_machine{"test"};
};

TEST_F(StateMachineTest, SecondGotoAppliesTheFirstAtOnce)
{
    Stack({STATE_Idle});
    EXPECT_NE(m_machine.ReqGoto(STATE_Loading), nullptr);
    EXPECT_TRUE(RecordingStates::Take().empty()); // recorded, not applied
    // Only one request can be pending, so this one first carries out the goto to Loading and then
    // waits in its place.
    EXPECT_NE(m_machine.ReqGoto(STATE_Racing), nullptr);
    EXPECT_EQ(RecordingStates::Take(), (Log{"exit Idle", "enter Loading"}));
    EXPECT_EQ(Top(), STATE_Loading);

    // Pending changes are applied before the update, so Racing is entered and updated in the same
    // call and Loading never is.
    m_machine.OnUpdate();
    EXPECT_EQ(RecordingStates::Take(), (Log{"exit Loading", "enter Racing", "update Racing"}));
    EXPECT_EQ(Top(), STATE_Racing);
    EXPECT_EQ(m_machine.m_uiStackSize, 1u);
}

TEST_F(StateMachineTest, GosubPushesAndReturnPops)
{
    Stack({STATE_Idle});
    StateBase* idle = m_machine.m_pStack;
    // A request made during the update is applied before OnUpdate returns. Idle stays on the stack
    // and gets OnGosub instead of OnExit; Loading has its first update on the next call.
    On("update Idle", [](StateBase& s) { EXPECT_NE(s.GosubState(STATE_Loading), nullptr); });
    m_machine.OnUpdate();
    EXPECT_EQ(RecordingStates::Take(), (Log{"update Idle", "gosub Idle", "enter Loading"}));
    EXPECT_EQ(m_machine.m_uiStackSize, 2u);

    // ReturnState gives the state that will be on top afterwards, here the same Idle object that
    // was covered.
    On("update Loading", [idle](StateBase& s) { EXPECT_EQ(s.ReturnState(), idle); });
    m_machine.OnUpdate();
    EXPECT_EQ(RecordingStates::Take(), (Log{"update Loading", "exit Loading", "return Idle"}));
    EXPECT_EQ(m_machine.m_pStack, idle);

    // The last state returns to nothing: no OnReturn, an empty stack.
    On("update Idle", [](StateBase& s) { EXPECT_EQ(s.ReturnState(), nullptr); });
    m_machine.OnUpdate();
    EXPECT_EQ(RecordingStates::Take(), (Log{"update Idle", "exit Idle"}));
    EXPECT_EQ(m_machine.m_pStack, nullptr);
    EXPECT_EQ(m_machine.m_uiStackSize, 0u);
}

TEST_F(StateMachineTest, GosubOnAnEmptyMachineIsAGoto)
{
    Stack({STATE_Idle});
    On("update Idle", [](StateBase& s) {
        s.ReturnState();
        s.GosubState(STATE_Loading); // applies the return first: the stack is empty then
    });
    m_machine.OnUpdate();
    // There is no "gosub Idle" because Idle had already left when the second request was taken.
    // Loading therefore replaces nothing and the size is 1.
    EXPECT_EQ(RecordingStates::Take(), (Log{"update Idle", "exit Idle", "enter Loading"}));
    EXPECT_EQ(Top(), STATE_Loading);
    EXPECT_EQ(m_machine.m_uiStackSize, 1u);
}

TEST_F(StateMachineTest, RequestsMadeOnEnterApplyInTheSamePass)
{
    // The machine goes on applying changes until none is pending, so Loading is entered and left
    // without an update and only Racing is updated.
    On("enter Loading", [](StateBase& s) { s.GotoState(STATE_Racing); });
    m_machine.ReqGoto(STATE_Loading);
    m_machine.OnUpdate();
    EXPECT_EQ(RecordingStates::Take(), (Log{"enter Loading", "exit Loading", "enter Racing", "update Racing"}));
}

TEST_F(StateMachineTest, FlushToState)
{
    // States above the target exit from the top down, and the target gets no OnReturn, only its
    // normal update. A target that is not on the stack, like Podium, empties it.
    const struct {
        StateID target;
        Log log;
        StateID top;
    } cases[] = {
        {STATE_Idle, {"exit Racing", "exit Loading", "update Idle"}, STATE_Idle},
        {STATE_Racing, {"update Racing"}, STATE_Racing}, // the top itself: no callback
        {STATE_Podium, {"exit Racing", "exit Loading", "exit Idle"}, STATE_Undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StateBase::GetName(c.target));
        Stack({STATE_Idle, STATE_Loading, STATE_Racing});
        m_machine.m_pStack->FlushToState(c.target);
        m_machine.OnUpdate();
        EXPECT_EQ(RecordingStates::Take(), c.log);
        EXPECT_EQ(Top(), c.top);
        // Both the target and the request flags must be reset, or the next pass would flush again.
        EXPECT_EQ(m_machine.m_eFlushToState, STATE_Undefined);
        EXPECT_EQ(m_machine.m_uiFlags, 0u);
        m_machine.Flush();
        RecordingStates::Take();
    }
}

TEST_F(StateMachineTest, FlushAppliesAPendingGotoFirst)
{
    Stack({STATE_Idle});
    // ReqGoto returns the new state before it is entered, so a request can already be made through
    // it.
    StateBase* loading = m_machine.ReqGoto(STATE_Loading);
    ASSERT_NE(loading, nullptr);
    loading->Flush();
    EXPECT_EQ(RecordingStates::Take(), (Log{"exit Idle", "enter Loading"}));
    m_machine.OnUpdate();
    EXPECT_EQ(RecordingStates::Take(), (Log{"exit Loading"}));
    EXPECT_EQ(m_machine.m_pStack, nullptr);
}

TEST_F(StateMachineTest, CountedFlushesSetByTheOwner)
{
    // Each case starts with three states. Depth 1 pops two, while depth 5 is deeper than the stack
    // and pops none, yet the level is still cleared. Two levels leave 3 - 2 = 1 state; five levels
    // pop all three and leave 5 - 3 = 2 in the counter.
    const struct {
        uint32_t kind;
        uint32_t level;
        uint32_t sizeAfter;
        uint32_t levelAfter;
    } cases[] = {
        {StateMachine::kReqFlushToDepth, 1, 1, 0},
        {StateMachine::kReqFlushToDepth, 5, 3, 0},
        {StateMachine::kReqFlushXLevels, 2, 1, 0},
        {StateMachine::kReqFlushXLevels, 5, 0, 2}, // ran out of states
    };
    for (const auto& c : cases) {
        Stack({STATE_Idle, STATE_Loading, STATE_Racing});
        // A counted flush needs the general flush flag together with its kind; the level is set
        // separately.
        m_machine.m_uiFlags |= StateMachine::kReqFlush | c.kind;
        m_machine.m_uiFlushLevel = c.level;
        m_machine.ProcessStateChanges();
        EXPECT_EQ(m_machine.m_uiStackSize, c.sizeAfter);
        EXPECT_EQ(m_machine.m_uiFlushLevel, c.levelAfter);
        EXPECT_EQ(m_machine.m_uiFlags, 0u);
        EXPECT_EQ(RecordingState::s_live, static_cast<int>(c.sizeAfter));
        // The last case leaves 2 here, so the level is cleared before the next flush.
        m_machine.m_uiFlushLevel = 0;
        m_machine.Flush();
    }
}

TEST_F(StateMachineTest, StateThatCannotBeMadeLeavesTheCurrentStateRunning)
{
    // Two kinds of failure, each by goto and by gosub: Podium has no creator registered, while 0
    // and STATE_MAX lie outside the valid identifiers.
    const struct {
        bool gosub;
        StateID id;
        const char* factoryLine;
    } cases[] = {
        {false, STATE_Podium, "Failed to create state State_Podium"},
        {true, STATE_Podium, "Failed to create state State_Podium"},
        {false, STATE_Undefined, "Unknown state ID 0 - NO STATE NAME AVAILABLE"},
        {true, STATE_MAX, "Unknown state ID 94 - NO STATE NAME AVAILABLE"},
    };
    Stack({STATE_Idle});
    for (const auto& c : cases) {
        TTYCapture tty(kFactoryChannel | tty::kGame);
        StateBase* made = c.gosub ? m_machine.m_pStack->GosubState(c.id) : m_machine.ReqGoto(c.id);
        const std::string printed = tty.Take();
        EXPECT_EQ(made, nullptr);
        // Two lines are expected: the factory's reason and the machine's own, which names the kind
        // of request.
        EXPECT_NE(printed.find(c.factoryLine), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.gosub ? "gosub" : "goto"), std::string::npos) << printed;
        EXPECT_EQ(m_machine.m_uiFlags, 0u); // the request is cleared
        EXPECT_EQ(m_machine.m_pNewState, nullptr);
        // An update after the failure shows that Idle was neither exited nor covered.
        m_machine.OnUpdate();
        EXPECT_EQ(RecordingStates::Take(), (Log{"update Idle"}));
    }
}

TEST_F(StateMachineTest, RequestsAreRefusedWhileChangesArePrevented)
{
    Stack({STATE_Idle, STATE_Loading});
    int refused = 0;
    // Makes all five kinds of request. Three return a state and are counted when null; the two
    // flushes return nothing, so only their printed lines show the refusal.
    const auto tryEverything = [&refused](StateBase& s) {
        refused += s.GotoState(STATE_Racing) == nullptr;
        refused += s.GosubState(STATE_Racing) == nullptr;
        refused += s.ReturnState() == nullptr;
        s.Flush();
        s.FlushToState(STATE_Idle);
    };
    // Enter, update and message callbacks are not in this list: requests made there are accepted,
    // as other tests here show.
    for (const char* callback : {"render Loading", "renderdebug Loading", "gosub Loading", "return Loading",
                                 "exit Racing"})
        On(callback, tryEverything);

    TTYCapture tty(tty::kGame);
    m_machine.OnRender();
    m_machine.OnRenderDebug();
    // Made outside a callback, so this request is accepted. Applying it runs "gosub Loading",
    // where the action's own requests are refused.
    m_machine.m_pStack->GosubState(STATE_Racing);
    m_machine.ProcessStateChanges(); // OnGosub, then Racing entered
    m_machine.m_pStack->ReturnState();
    m_machine.ProcessStateChanges(); // OnExit, then OnReturn
    // Five callbacks try five requests each, giving 25 lines; the three that return a state give
    // 15 nulls.
    EXPECT_EQ(CountOf(tty.Take(), "refused while state changes are prevented"), 5 * 5);
    EXPECT_EQ(refused, 5 * 3);
    EXPECT_EQ(RecordingStates::Take(), (Log{"render Loading", "renderdebug Loading", "gosub Loading", "enter Racing",
                                            "exit Racing", "return Loading"}));
    EXPECT_EQ(m_machine.m_uiFlags, 0u);
    EXPECT_EQ(m_machine.m_uiStackSize, 2u);
}

TEST_F(StateMachineTest, MessagesReachTheTopStateOnly)
{
    Message msg{};
    m_machine.OnMsg(&msg); // empty: nothing
    m_machine.ReqGoto(STATE_Idle);
    // OnMsg does not apply earlier requests before it delivers, so the message finds no state and
    // the goto flag stays set.
    m_machine.OnMsg(&msg); // still empty: the pending goto waits
    EXPECT_TRUE(RecordingStates::Take().empty());
    EXPECT_NE(m_machine.m_uiFlags & StateMachine::kReqGoto, 0u);

    m_machine.ProcessStateChanges();
    m_machine.m_pStack->GosubState(STATE_Loading);
    m_machine.ProcessStateChanges();
    RecordingStates::Take();
    On("msg Loading", [](StateBase& s) { s.ReturnState(); });
    // Changes requested while handling the message are applied before OnMsg returns, so the return
    // to Idle needs no update.
    m_machine.OnMsg(&msg);
    EXPECT_EQ(RecordingStates::Take(), (Log{"msg Loading", "exit Loading", "return Idle"}));
}

TEST_F(StateMachineTest, UpdateRecordsTheFrameAndAutoSaveIsAnnounced)
{
    const uint32_t savedFrame = GameTime::ms_uiFrameCount;
    GameTime::ms_uiFrameCount = 777;
    TTYCapture tty(tty::kGame);
    m_machine.ReqGoto(STATE_AutoSave);
    m_machine.OnUpdate();
    // The whole captured output must match, including the lower-case "s" that the enumerator does
    // not have.
    EXPECT_EQ(tty.Take(), "STATE_Autosave\n");
    EXPECT_EQ(m_machine.m_uiLastUpdateFrame, 777u);
    GameTime::ms_uiFrameCount = savedFrame;
}

TEST_F(StateMachineTest, DestructionExitsEveryStateAndDropsThePendingOne)
{
    // Allocated by hand so that the test can delete it and then read the log.
    auto* machine = new StateMachine("doomed");
    machine->ReqGoto(STATE_Idle);
    machine->ProcessStateChanges();
    machine->m_pStack->GosubState(STATE_Loading);
    machine->ProcessStateChanges();
    // The Racing object exists from this request on. Destruction must delete it without callbacks:
    // the log names only the two entered states, and the live count still falls to 0.
    machine->ReqGoto(STATE_Racing); // pending, never entered
    RecordingStates::Take();
    ASSERT_TRUE(StateMachine::IsValid(machine));
    delete machine;
    EXPECT_EQ(RecordingStates::Take(), (Log{"exit Loading", "exit Idle"}));
    EXPECT_EQ(RecordingState::s_live, 0);
    EXPECT_FALSE(StateMachine::IsValid(machine));
}

TEST_F(StateMachineTest, LookupsOnTheStack)
{
    Stack({STATE_Idle, STATE_Loading, STATE_Idle});
    // The search runs from the top down. Index 0 is the top and 2 the bottom of three; an index
    // outside the stack, negative or too large, gives null.
    EXPECT_EQ(m_machine.FindState(STATE_Idle), m_machine.m_pStack); // the topmost of two
    EXPECT_EQ(m_machine.FindState(STATE_Loading), m_machine.GetStateIndex(1));
    EXPECT_EQ(m_machine.FindState(STATE_Racing), nullptr);
    EXPECT_EQ(m_machine.GetStateIndex(0), m_machine.m_pStack);
    EXPECT_EQ(m_machine.GetStateIndex(2)->m_pNext, nullptr);
    EXPECT_EQ(m_machine.GetStateIndex(3), nullptr);
    EXPECT_EQ(m_machine.GetStateIndex(-1), nullptr);

    // The name has 40 characters and 31 are kept.
    m_machine.SetDebugName("0123456789012345678901234567890123456789");
    EXPECT_STREQ(m_machine.m_szDebugName, "0123456789012345678901234567890");
}

// Uses no fixture, whose own machine would also be on the global list and would be found as the
// last one.
TEST(StateMachineList, NewestFirstAndToleratesStrangers)
{
    StateMachine a("a"), b("b"), c("c");
    // Zeroed storage in which no machine was ever constructed, so its address is on no list. The
    // lookups must answer null or false for it.
    alignas(StateMachine) unsigned char elsewhere[sizeof(StateMachine)] = {};
    const auto* stranger = reinterpret_cast<const StateMachine*>(elsewhere);
    EXPECT_EQ(StateMachine::ms_pStateMachines, &c);
    EXPECT_EQ(StateMachine::GetNextStateMachine(&c), &b);
    EXPECT_EQ(StateMachine::GetPrevStateMachine(&b), &c);
    EXPECT_EQ(StateMachine::GetPrevStateMachine(&c), nullptr);
    EXPECT_TRUE(StateMachine::IsValid(&a));
    EXPECT_FALSE(StateMachine::IsValid(stranger));
    EXPECT_EQ(StateMachine::GetNextStateMachine(stranger), nullptr);
    EXPECT_EQ(StateMachine::GetPrevStateMachine(stranger), nullptr);
    {
        // Construction puts a machine at the head of the list and destruction unlinks it, so c has
        // a predecessor only within this block.
        StateMachine d("d");
        EXPECT_EQ(StateMachine::GetPrevStateMachine(&c), &d);
    }
    EXPECT_EQ(StateMachine::ms_pStateMachines, &c);
    EXPECT_EQ(StateMachine::GetLastStateMachine(), &a);
    EXPECT_EQ(StateMachine::GetNextStateMachine(&a), nullptr);
}

class Inbox : public MessageReceiver {
public:
    // Keeps a copy, so the fields can be checked after the delivery is over.
    void OnMsg(Message* msg) override { m_received.push_back(*msg); }
    std::vector<Message> m_received;
};

TEST_F(StateMachineTest, ReturnWithAMessagePostsItOnTheBus)
{
    MessageManager::Init();
    Inbox inbox;
    int sender = 0;
    Stack({STATE_Idle, STATE_Loading});
    On("update Loading", [&](StateBase& s) {
        // The message is a local of the callback, yet it arrives only at the later
        // MessageManager::Update, so its contents must be taken over before the callback ends.
        Message msg{MSG_RESPOT, 0, &sender, &inbox, 4, nullptr};
        s.ReturnState(&msg);
    });
    m_machine.OnUpdate();
    EXPECT_EQ(Top(), STATE_Idle);
    EXPECT_TRUE(inbox.m_received.empty()); // by the bus, not by hand
    MessageManager::Update();
    ASSERT_EQ(inbox.m_received.size(), 1u);
    EXPECT_EQ(inbox.m_received[0].m_eType, MSG_RESPOT);
    EXPECT_EQ(inbox.m_received[0].m_pFrom, &sender);
    EXPECT_EQ(inbox.m_received[0].m_uiToGroups, 4u);

    // A return that is refused posts nothing: the pending flush empties the
    // stack first (and deletes the state making the request).
    TTYCapture tty(tty::kGame);
    StateBase* only = m_machine.m_pStack;
    only->Flush();
    Message msg{MSG_RESTART, 0, &sender, &inbox, 0, nullptr};
    // The pending flush is applied first, as before any further request, and leaves nothing to
    // return from. The pointer may not be used after this call.
    EXPECT_EQ(only->ReturnState(&msg), nullptr);
    EXPECT_EQ(CountOf(tty.Take(), "return refused"), 1);
    // No message remains alive: the first was delivered and the refused return left none behind.
    EXPECT_EQ(MessageManager::s_iLive, 0);
    MessageManager::Shutdown();
}

} // namespace
