#include <algorithm>
#include <iterator>

#include "framework/GameTime.h"
#include "foundation/Assert.h"
#include "foundation/DebugTTY.h"
#include "framework/StateBase.h"

// The state factory. The classes belong to the subsystems that own the
// machines (racer control, race flow, tournaments); each registers its
// classes here, so this library depends on none of them. An identifier
// whose class is not registered fails like an allocation failure.

namespace {

constexpr uint32_t kFactoryChannel = 0x10u;

constinit StateBase::Creator s_creators[STATE_MAX] = {};

} // namespace

StateBase* StateBase::Create(StateID id, StateMachine* owner)
{
    const int frame = static_cast<int>(GameTime::GetLogicFrameCount());
    if (id == STATE_Undefined || id >= STATE_MAX) {
        DebugTTYPrint(kFactoryChannel, "[t:%d] StateBase::Create() - Unknown state ID %d - %s\n", frame,
                      static_cast<int>(id), GetName(id));
        return nullptr;
    }
    const Creator create = s_creators[id];
    StateBase* state = create != nullptr ? create() : nullptr;
    if (state == nullptr) {
        DebugTTYPrint(kFactoryChannel, "[t:%d] StateBase::Create() - Failed to create state %s\n", frame, GetName(id));
        return nullptr;
    }
    state->m_pOwnerSM = owner;
    state->m_eState = id;
    return state;
}

void StateBase::UnregisterAll() { std::fill(std::begin(s_creators), std::end(s_creators), nullptr); }

StateBase::Creator StateBase::SetCreator(StateID id, Creator create)
{
    KART_ASSERT(id != STATE_Undefined && id < STATE_MAX);
    if (id == STATE_Undefined || id >= STATE_MAX)
        return nullptr;
    const Creator previous = s_creators[id];
    s_creators[id] = create;
    return previous;
}
