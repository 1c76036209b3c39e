#pragma once

#include <new>

#include "framework/StateID.h"

class StateMachine;
struct Message;

// Base of every state a StateMachine holds. The top state of a machine gets
// the owner's update, render and message calls; the states beneath it are
// suspended. States change the stack only through the requests below, which
// the machine records and applies at fixed points (see StateMachine.h).
class StateBase {
public:
    // Makes one state object; null when it cannot be allocated.
    using Creator = StateBase* (*)();

    StateBase() = default;
    virtual ~StateBase() = default;
    StateBase(const StateBase&) = delete;
    StateBase& operator=(const StateBase&) = delete;

    virtual void OnMsg(Message*) {}
    // Just became the top by a goto or gosub; may request changes.
    virtual void OnEnter() {}
    // Once per update of the machine, top state only; may request changes.
    virtual void OnUpdate() {}
    virtual void OnRender() {}
    virtual void OnRenderDebug() {}
    // About to be removed and deleted; must not request changes.
    virtual void OnExit() {}
    // The state above has returned; this one is the top again.
    virtual void OnReturn() {}
    // A new state is about to be pushed on top of this one.
    virtual void OnGosub() {}

    // The m_pOwnerObject of this state's machine.
    void* GetOwnerObject() const;

    // Requests on this state's machine. Each first applies whatever request
    // is still pending, with all its callbacks, then records itself; each is
    // refused (logged, nothing changes) while the machine prevents changes.
    // Applying an earlier request may remove and delete the requesting state
    // itself, so a state touches nothing of its own after a second request.
    // Replace the top; returns the new state, null when it could not be made.
    StateBase* GotoState(StateID id);
    // Push on top of the current state (a goto when the stack is empty).
    StateBase* GosubState(StateID id);
    // Pop the top; returns the state that will then be on top, or null.
    StateBase* ReturnState();
    // Requests the return and, when it is accepted, posts a copy of `msg`
    // (type, sender, addressee, groups; no delay) on the message bus.
    StateBase* ReturnState(Message* msg);
    // Empty the whole stack.
    void Flush();
    // Pop down to the topmost state with identifier `id`; a stack without
    // one ends up empty.
    void FlushToState(StateID id);

    // "State_<suffix>" for 1 to 93, else "NO STATE NAME AVAILABLE".
    static const char* GetName(StateID id);
    // The identifier whose text ("STATE_Racing") equals `name` exactly;
    // STATE_Undefined, logged, when none does.
    static StateID GetStateIDFromName(const char* name);

    // A new, unentered state of class `id` owned by `owner`; null, logged,
    // for an unknown identifier, for one whose class is not registered, or
    // when the allocation fails. The machine keeps and deletes the result.
    static StateBase* Create(StateID id, StateMachine* owner);
    // Registers the class of `id` (null unregisters it) and returns the
    // creator it replaces. Each subsystem registers its state classes at
    // start-up, before its machines request them.
    static Creator SetCreator(StateID id, Creator create);
    // Unregisters every class, as a process starts: a second run of the
    // program in one process registers its own again.
    static void UnregisterAll();
    // The creator of class T; RegisterState<T> below registers it.
    template <class T>
    static StateBase* New()
    {
        return new (std::nothrow) T;
    }

    StateID m_eState = STATE_Undefined; // set by Create
    StateBase* m_pNext = nullptr;       // the state beneath on the stack
    StateMachine* m_pOwnerSM = nullptr; // set by Create
};

// Registers class T as the state class of `id`.
template <class T>
void RegisterState(StateID id)
{
    StateBase::SetCreator(id, &StateBase::New<T>);
}
