/*
 * Runs a stack of states and changes it in two steps: a request sets a bit in m_uiFlags, with the
 * new state already made for a goto or gosub, and ProcessStateChanges later carries it out. A
 * request first applies the one still waiting, as there is one slot for a new state. The prevent
 * bit guards the callbacks that run in mid-change, and the request methods check it before
 * anything else. Construction and destruction keep the machine on the global list that the static
 * look-ups walk.
 */
#include "framework/StateMachine.h"

#include <cstdio>

#include "framework/GameTime.h"
#include "foundation/DebugTTY.h"
#include "framework/MessageManager.h"
#include "framework/StateBase.h"

namespace {

// Bits 31 to 27: prevent, return, goto, gosub, flush.
constexpr uint32_t kChangeBits = StateMachine::kPreventStateChanges | StateMachine::kReqReturn |
                                 StateMachine::kReqGoto | StateMachine::kReqGosub | StateMachine::kReqFlush;
// The prevent bit is left out, so it alone never keeps the loop in ProcessStateChanges going; the
// two counted-flush bits are left out too, as they only qualify kReqFlush.
constexpr uint32_t kPendingBits =
    StateMachine::kReqReturn | StateMachine::kReqGoto | StateMachine::kReqGosub | StateMachine::kReqFlush;

} // namespace

StateMachine* StateMachine::ms_pStateMachines = nullptr;

StateMachine::StateMachine()
{
    m_pNext = ms_pStateMachines;
    ms_pStateMachines = this;
}

StateMachine::StateMachine(const char* name) : StateMachine() { SetDebugName(name); }

StateMachine::~StateMachine()
{
    // States exit while the machine is still listed, but after a derived machine's own destructor
    // has run, so OnExit finds only the base part alive.
    ExitAll();
    for (StateMachine** link = &ms_pStateMachines; *link != nullptr; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            break;
        }
    }
}

void StateMachine::SetDebugName(const char* name)
{
    std::snprintf(m_szDebugName, sizeof m_szDebugName, "%s", name != nullptr ? name : "");
}

void StateMachine::OnUpdate()
{
    m_uiLastUpdateFrame = GameTime::ms_uiFrameCount;
    // A goto the owner asked for earlier is applied here, so the new state is entered and updated
    // in the same step.
    ProcessStateChanges();
    if (m_pStack != nullptr)
        m_pStack->OnUpdate();
    ProcessStateChanges();
}

void StateMachine::OnRender()
{
    m_uiFlags |= kPreventStateChanges;
    if (m_pStack != nullptr)
        m_pStack->OnRender();
    m_uiFlags &= ~kPreventStateChanges;
}

void StateMachine::OnRenderDebug()
{
    m_uiFlags |= kPreventStateChanges;
    if (m_pStack != nullptr)
        m_pStack->OnRenderDebug();
    m_uiFlags &= ~kPreventStateChanges;
}

void StateMachine::OnMsg(Message* msg)
{
    if (m_pStack == nullptr)
        return;
    m_pStack->OnMsg(msg);
    ProcessStateChanges();
}

void StateMachine::Flush()
{
    // Takes effect at once: a state that calls this from its OnUpdate is deleted before the call
    // returns, whereas StateBase::Flush only records a request.
    if (MayRequest("flush", STATE_Undefined))
        ExitAll();
}

StateBase* StateMachine::ReqGoto(StateID id) { return RequestChange(kReqGoto, id); }

void StateMachine::ProcessStateChanges()
{
    while ((m_uiFlags & kPendingBits) != 0) {
        if ((m_uiFlags & kReqFlush) != 0) {
            ApplyFlush(); // cancels every other request
            return;
        }
        if ((m_uiFlags & kReqReturn) != 0) {
            m_uiFlags &= ~kReqReturn;
            if (m_pStack != nullptr)
                ExitTop();
            if (m_pStack != nullptr) {
                m_uiFlags |= kPreventStateChanges;
                m_pStack->OnReturn();
                m_uiFlags &= ~kPreventStateChanges;
            }
            continue;
        }
        const uint32_t request = (m_uiFlags & kReqGoto) != 0 ? kReqGoto : kReqGosub;
        // Bit and pointer are cleared before any callback, because a request made in OnEnter
        // re-enters this function and must find nothing left of the current one.
        m_uiFlags &= ~request;
        StateBase* state = m_pNewState;
        m_pNewState = nullptr;
        if (state == nullptr)
            continue; // never push a state that was not made
        if (m_pStack != nullptr) {
            if (request == kReqGoto) {
                // The state beneath gets no OnReturn, since the new state covers it at once.
                ExitTop();
            } else {
                m_uiFlags |= kPreventStateChanges;
                m_pStack->OnGosub(); // the covered state stays, suspended
                m_uiFlags &= ~kPreventStateChanges;
            }
        }
        // Pushed before OnEnter, so a gosub made there finds a stack that is not empty and stays a
        // gosub.
        Push(state);
        state->OnEnter(); // its requests are applied by the next pass
    }
}

StateBase* StateMachine::FindState(StateID id) const
{
    for (StateBase* s = m_pStack; s != nullptr; s = s->m_pNext) {
        if (s->m_eState == id)
            return s;
    }
    return nullptr;
}

StateBase* StateMachine::GetStateIndex(int index) const
{
    if (index < 0)
        return nullptr;
    StateBase* s = m_pStack;
    for (; s != nullptr && index > 0; --index)
        s = s->m_pNext;
    return s;
}

bool StateMachine::IsValid(const StateMachine* p)
{
    for (const StateMachine* m = ms_pStateMachines; m != nullptr; m = m->m_pNext) {
        // Compares addresses and never reads p, so a pointer to a destroyed machine may be asked
        // about.
        if (m == p)
            return true;
    }
    return false;
}

StateMachine* StateMachine::GetLastStateMachine()
{
    StateMachine* m = ms_pStateMachines;
    while (m != nullptr && m->m_pNext != nullptr)
        m = m->m_pNext;
    return m;
}

StateMachine* StateMachine::GetPrevStateMachine(const StateMachine* p)
{
    for (StateMachine* m = ms_pStateMachines; m != nullptr; m = m->m_pNext) {
        if (m->m_pNext == p)
            return m;
    }
    return nullptr;
}

StateMachine* StateMachine::GetNextStateMachine(const StateMachine* p)
{
    return IsValid(p) ? p->m_pNext : nullptr;
}

StateBase* StateMachine::RequestChange(uint32_t request, StateID id)
{
    if (!MayRequest(request == kReqGoto ? "goto" : "gosub", id))
        return nullptr;
    ProcessStateChanges();
    // Tested after the pending request is applied, since a waiting return or flush may have
    // emptied the stack.
    if (m_pStack == nullptr)
        request = kReqGoto; // a gosub on an empty machine is a goto
    if (request == kReqGoto && id == STATE_AutoSave)
        DebugTTYPrint(tty::kGame, "STATE_Autosave\n");

    m_uiFlags |= request;
    // Made now but entered later, so the caller can set up the returned state before its OnEnter
    // runs.
    m_pNewState = StateBase::Create(id, this);
    if (m_pNewState == nullptr) {
        // The factory has said why; the current state carries on.
        m_uiFlags &= ~request;
        DebugTTYPrint(tty::kGame, "StateMachine \"%s\": %s %s dropped, its state could not be made\n", m_szDebugName,
                      request == kReqGoto ? "goto" : "gosub", StateBase::GetName(id));
    }
    return m_pNewState;
}

StateBase* StateMachine::RequestReturn(const Message* post)
{
    if (!MayRequest("return", STATE_Undefined))
        return nullptr;
    ProcessStateChanges();
    if (m_pStack == nullptr) {
        DebugTTYPrint(tty::kGame, "StateMachine \"%s\": return refused, the stack is empty\n", m_szDebugName);
        return nullptr;
    }
    // Through the bus, so the state beneath sees it once it is on top again.
    if (post != nullptr)
        MessageManager::Send(post->m_eType, post->m_pFrom, post->m_pTo, post->m_uiToGroups, 0);
    m_uiFlags |= kReqReturn;
    return m_pStack->m_pNext;
}

void StateMachine::RequestFlush(StateID id)
{
    if (!MayRequest("flush", id))
        return;
    ProcessStateChanges();
    m_uiFlags |= kReqFlush;
    // Written for a whole flush too, so that a target left by Flush() is
    // never taken up by a later request.
    m_eFlushToState = id;
}

bool StateMachine::MayRequest(const char* request, StateID id) const
{
    if ((m_uiFlags & kPreventStateChanges) == 0)
        return true;
    const bool named = id != STATE_Undefined;
    DebugTTYPrint(tty::kGame, "StateMachine \"%s\": %s%s%s refused while state changes are prevented\n",
                  m_szDebugName, request, named ? " " : "", named ? StateBase::GetName(id) : "");
    return false;
}

void StateMachine::ExitTop()
{
    StateBase* top = m_pStack;
    // Stays set across the delete, so requests from the state's destructor are refused too. It is
    // cleared unconditionally at the end, so a caller that needs it afterwards must set it again.
    m_uiFlags |= kPreventStateChanges;
    top->OnExit();
    m_pStack = top->m_pNext;
    --m_uiStackSize;
    delete top;
    m_uiFlags &= ~kPreventStateChanges;
}

void StateMachine::Push(StateBase* state)
{
    state->m_pNext = m_pStack;
    m_pStack = state;
    ++m_uiStackSize;
}

void StateMachine::ApplyFlush()
{
    // A depth of 2 on 5 states exits three and keeps two; in the branch below, a level of 2 exits
    // two and keeps three. The depth bit wins if both are set.
    if ((m_uiFlags & kReqFlushToDepth) != 0) {
        while (m_pStack != nullptr && m_uiStackSize > m_uiFlushLevel)
            ExitTop();
        m_uiFlushLevel = 0;
        m_uiFlags &= ~(kChangeBits | kReqFlushToDepth);
    } else if ((m_uiFlags & kReqFlushXLevels) != 0) {
        for (; m_pStack != nullptr && m_uiFlushLevel != 0; --m_uiFlushLevel)
            ExitTop();
        m_uiFlags &= ~(kChangeBits | kReqFlushXLevels);
    } else if (m_eFlushToState != STATE_Undefined) {
        // The target itself stays on top, with no callback.
        while (m_pStack != nullptr && m_pStack->m_eState != m_eFlushToState)
            ExitTop();
        m_eFlushToState = STATE_Undefined;
        m_uiFlags &= ~kChangeBits;
    } else {
        ExitAll();
        return;
    }
    // The goto or gosub bit is gone, so nothing would take the pending state up; left in place, it
    // would be leaked when a later request overwrote the pointer.
    DeleteNewState();
}

void StateMachine::ExitAll()
{
    while (m_pStack != nullptr)
        ExitTop();
    m_uiFlags &= ~kChangeBits;
    DeleteNewState();
}

void StateMachine::DeleteNewState()
{
    delete m_pNewState; // never entered, so never exited
    m_pNewState = nullptr;
}
