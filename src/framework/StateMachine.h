#pragma once

#include <cstdint>

#include "framework/StateID.h"

class StateBase;
struct Message;

// A stack of states for one owner object (a racer controller, the race flow,
// the tournament). Only the top state runs. States ask for changes (goto,
// gosub, return, flush) through requests recorded in m_uiFlags and applied
// at fixed points: before and after the top state's update, after a message,
// and at the start of every later request. Every live machine is on one
// global list, newest first, for the developer tools.
//
// Callbacks that run while the machine is changing its stack (OnExit,
// OnReturn, OnGosub, OnRender, OnRenderDebug) run with the prevent bit set,
// and a request made then is refused with a log line: it would re-enter the
// change in progress. OnEnter, OnUpdate and OnMsg may request changes.
//
// The machine owns every state on its stack and the pending new state, and
// deletes them through the virtual destructor. Main thread only.
class StateMachine {
public:
    // Bits of m_uiFlags; bits 24 to 0 stay 0. An owner may set kReqFlush
    // together with kReqFlushToDepth or kReqFlushXLevels and m_uiFlushLevel.
    static constexpr uint32_t kPreventStateChanges = 0x80000000u; // m_ubPreventStateChanges
    static constexpr uint32_t kReqReturn = 0x40000000u;           // m_ubReqReturn
    static constexpr uint32_t kReqGoto = 0x20000000u;             // m_ubReqGoto: m_pNewState replaces the top
    static constexpr uint32_t kReqGosub = 0x10000000u;            // m_ubReqGosub: m_pNewState is pushed
    static constexpr uint32_t kReqFlush = 0x08000000u;            // m_ubReqFlush
    static constexpr uint32_t kReqFlushToDepth = 0x04000000u;     // m_ubReqFlushToDepth: pop to m_uiFlushLevel states
    static constexpr uint32_t kReqFlushXLevels = 0x02000000u;     // m_ubReqFlushXLevels: pop m_uiFlushLevel states

    StateMachine();
    explicit StateMachine(const char* name);
    // Exits and deletes every state from the top down, deletes the pending
    // state unentered, and leaves the global list.
    virtual ~StateMachine();
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Keeps at most 31 characters.
    void SetDebugName(const char* name);

    // Once per logic step: applies pending requests, updates the top state,
    // applies the requests it made.
    virtual void OnUpdate();
    virtual void OnRender();
    virtual void OnRenderDebug();
    // Hands the message to the top state only, then applies its requests.
    // An empty machine does nothing, not even apply a pending request.
    virtual void OnMsg(Message* msg);

    // Empties the stack at once and drops every pending request but a
    // counted flush's level and target. Refused, like a request, while
    // changes are prevented.
    void Flush();
    // The owner's goto: sets the first state or switches the flow. Applied
    // at the next update or message, or by the next request.
    StateBase* ReqGoto(StateID id);
    // Applies every pending request, one kind per pass: flush (which ends
    // the processing and cancels the rest), return, goto, gosub.
    void ProcessStateChanges();

    // The topmost state with identifier `id`, or null.
    StateBase* FindState(StateID id) const;
    // The state `index` places below the top (0 is the top), or null.
    StateBase* GetStateIndex(int index) const;

    static bool IsValid(const StateMachine* p);
    // The oldest live machine, or null.
    static StateMachine* GetLastStateMachine();
    // Neighbours on the global list; null at the ends and for a pointer
    // that is not on the list.
    static StateMachine* GetPrevStateMachine(const StateMachine* p);
    static StateMachine* GetNextStateMachine(const StateMachine* p);

    char m_szDebugName[32] = {};      // empty when none was given
    void* m_pOwnerObject = nullptr;   // stored by the owner after construction
    StateBase* m_pStack = nullptr;    // top state; the stack is linked through StateBase::m_pNext
    uint32_t m_uiStackSize = 0;
    uint32_t m_uiFlags = 0;
    bool m_bTrace = false;            // the developer tools' trace switch
    StateBase* m_pNewState = nullptr; // made for a pending goto or gosub
    StateID m_eFlushToState = STATE_Undefined;
    uint32_t m_uiFlushLevel = 0;      // depth, or levels to pop, of a counted flush
    uint32_t m_uiLastUpdateFrame = 0; // GameTime::ms_uiFrameCount at the last OnUpdate
    StateMachine* m_pNext = nullptr;  // next (older) machine on the global list

    static StateMachine* ms_pStateMachines; // newest live machine

private:
    friend class StateBase;

    // The requests that states make; see StateBase.
    StateBase* RequestChange(uint32_t request, StateID id);
    // Posts a copy of `post`, when given, only once the return is accepted.
    StateBase* RequestReturn(const Message* post = nullptr);
    void RequestFlush(StateID id);
    // False, with a log line, while changes are prevented.
    bool MayRequest(const char* request, StateID id) const;

    // OnExit, unlink and delete the top state, all with the prevent bit set.
    void ExitTop();
    // Exits and deletes every state, deletes the pending one, and clears
    // the prevent bit and every request but a counted flush's details.
    void ExitAll();
    void Push(StateBase* state);
    // The flush part of ProcessStateChanges.
    void ApplyFlush();
    void DeleteNewState();
};
