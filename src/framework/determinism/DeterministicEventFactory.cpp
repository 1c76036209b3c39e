/*
 * Keeps one table of creator functions, shared by all factory objects because it lives at file
 * scope. SetCreator fills a slot and Create calls it, so registration must come before the first
 * Create of a type.
 */
#include "framework/determinism/DeterministicEventFactory.h"

#include "foundation/Assert.h"
#include "foundation/memory/debug/MemoryLibDebug.h"
#include "framework/determinism/DeterministicEvent.h"

namespace {

// 17 + 1 = 18 slots, so EVENT_DEFAULT (18) and the outcome marker (-1) have none.
constexpr int kCreatableTypes = Determinism::EVENT_ARBITRATE_RESULTS + 1;

// Constant-initialised, so a creator registered during start-up is not wiped later.
constinit DeterministicEventFactory::Creator s_eventCreators[kCreatableTypes] = {};

bool Creatable(Determinism::EventType type)
{
    return type >= 0 && type < kCreatableTypes;
}

} // namespace

DeterministicEvent* DeterministicEventFactory::Create(Determinism::EventType type) const
{
    if (!Creatable(type) || s_eventCreators[type] == nullptr)
        return nullptr;
    MemoryLibDebug::PushDebugAnnotation("Deterministic Event");
    DeterministicEvent* event = s_eventCreators[type](type);
    MemoryLibDebug::PopDebugAnnotation();
    return event;
}

void DeterministicEventFactory::Destroy(DeterministicEvent* event) const
{
    delete event;
}

DeterministicEventFactory::Creator DeterministicEventFactory::SetCreator(Determinism::EventType type, Creator create)
{
    KART_ASSERT(Creatable(type));
    if (!Creatable(type))
        return nullptr;
    const Creator previous = s_eventCreators[type];
    s_eventCreators[type] = create;
    return previous;
}
