#pragma once

#include <type_traits>

#include "framework/determinism/Determinism.h"

class DeterministicEvent;

// Turns an event type into a new event object. The event classes belong to
// the online layer: each registers its class for its types, so this
// library depends on none of them. A type with no class registered
// gives null, like a type outside 0-17.
class DeterministicEventFactory {
public:
    using Creator = DeterministicEvent* (*)(Determinism::EventType type);

    // A new event of that type (annotated "Deterministic Event" for the
    // memory tools), or null.
    DeterministicEvent* Create(Determinism::EventType type) const;
    // Deletes the event; null is ignored.
    void Destroy(DeterministicEvent* event) const;

    // Sets the creator of one type (0-17) and returns the one it replaces.
    static Creator SetCreator(Determinism::EventType type, Creator create);

    // Classes that serve several types take the type in their constructor.
    template <typename T>
    static DeterministicEvent* New(Determinism::EventType type)
    {
        if constexpr (std::is_constructible_v<T, Determinism::EventType>)
            return new T(type);
        else
            return new T();
    }
};

template <typename T>
void RegisterDeterministicEvent(Determinism::EventType type)
{
    DeterministicEventFactory::SetCreator(type, &DeterministicEventFactory::New<T>);
}
