/*
 * Forwards a state's requests to the machine that owns it, and turns identifiers into display
 * names and identifier texts into identifiers. The machine pointer is set by the factory after
 * construction, so requests made in a state's constructor find it null and have no effect. Both
 * name tables come from the one state list and are indexed directly by identifier.
 */
#include "framework/StateBase.h"

#include <cstring>
#include <iterator>

#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "framework/StateMachine.h"

namespace {

constexpr uint32_t kStateLookupChannel = 0x10u;

// Slot 0 stands for STATE_Undefined, so an identifier is its own index: 60 gives "State_Racing".
constexpr const char* kDisplayNames[] = {
    nullptr,
#define KART_STATE_DISPLAY_NAME(suffix) "State_" #suffix,
    KART_STATE_IDS(KART_STATE_DISPLAY_NAME)
#undef KART_STATE_DISPLAY_NAME
};
static_assert(std::size(kDisplayNames) == STATE_MAX);

constexpr const char* kIdentifierTexts[] = {
    nullptr,
#define KART_STATE_IDENTIFIER_TEXT(suffix) "STATE_" #suffix,
    KART_STATE_IDS(KART_STATE_IDENTIFIER_TEXT)
#undef KART_STATE_IDENTIFIER_TEXT
};
static_assert(std::size(kIdentifierTexts) == STATE_MAX);

} // namespace

void* StateBase::GetOwnerObject() const
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    return m_pOwnerSM != nullptr ? m_pOwnerSM->m_pOwnerObject : nullptr;
}

StateBase* StateBase::GotoState(StateID id)
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    return m_pOwnerSM != nullptr ? m_pOwnerSM->RequestChange(StateMachine::kReqGoto, id) : nullptr;
}

StateBase* StateBase::GosubState(StateID id)
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    return m_pOwnerSM != nullptr ? m_pOwnerSM->RequestChange(StateMachine::kReqGosub, id) : nullptr;
}

StateBase* StateBase::ReturnState()
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    return m_pOwnerSM != nullptr ? m_pOwnerSM->RequestReturn() : nullptr;
}

StateBase* StateBase::ReturnState(Message* msg)
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    return m_pOwnerSM != nullptr ? m_pOwnerSM->RequestReturn(msg) : nullptr;
}

void StateBase::Flush()
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    if (m_pOwnerSM != nullptr)
        m_pOwnerSM->RequestFlush(STATE_Undefined);
}

void StateBase::FlushToState(StateID id)
{
    KART_ASSERT(m_pOwnerSM != nullptr);
    if (m_pOwnerSM != nullptr)
        m_pOwnerSM->RequestFlush(id);
}

const char* StateBase::GetName(StateID id)
{
    // The range is tested before the table is indexed, since any 32-bit value may arrive: 94 gets
    // the fallback text.
    return id != STATE_Undefined && id < STATE_MAX ? kDisplayNames[id] : "NO STATE NAME AVAILABLE";
}

StateID StateBase::GetStateIDFromName(const char* name)
{
    if (name != nullptr) {
        // Starts at 1 because slot 0 is null, which strcmp must not be given; the match is
        // case-sensitive and covers the whole text.
        for (uint32_t id = 1; id < STATE_MAX; ++id) {
            if (std::strcmp(name, kIdentifierTexts[id]) == 0)
                return static_cast<StateID>(id);
        }
    }
    DebugTTYPrint(kStateLookupChannel, "StateBase::GetStateIDFromName() - State not found %s\n",
                  name != nullptr ? name : "");
    return STATE_Undefined;
}
