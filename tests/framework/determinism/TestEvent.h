/*
 * Lends the tests an event class whose payload and destruction can be observed, and swaps creators
 * in the factory for a limited time. A test that wants the destructions points s_journal at its
 * list and clears the pointer before the list goes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetOutPacket.h"
#include "framework/determinism/DeterministicEvent.h"
#include "framework/determinism/DeterministicEventFactory.h"

// An event class standing in for the online layer's: a 12-bit payload after
// the type, and a journal line when it is destroyed.
class TestEvent : public DeterministicEvent {
public:
    explicit TestEvent(Determinism::EventType type, uint32_t value = 0) : DeterministicEvent(type), m_value(value) {}
    ~TestEvent() override
    {
        if (s_journal != nullptr)
            s_journal->push_back("destroyed " + std::to_string(m_value));
    }

    void Write(NetOutPacket& packet) const override
    {
        DeterministicEvent::Write(packet);
        packet.Write(m_value, 12);
    }
    void Read(NetInPacket& packet) override
    {
        DeterministicEvent::Read(packet);
        m_value = packet.Read(12);
    }

    uint32_t m_value;

    static inline std::vector<std::string>* s_journal = nullptr;
};

// Registers a class for some types while it lives.
class EventRegistration {
public:
    // The types must differ: for a repeated one, the second creator saved would be the new one.
    template <typename T>
    static EventRegistration Of(std::vector<Determinism::EventType> types)
    {
        EventRegistration r;
        // SetCreator returns the creator it replaces, which is kept for the destructor to put
        // back.
        for (const Determinism::EventType type : types)
            r.m_saved.push_back({type, DeterministicEventFactory::SetCreator(type, &DeterministicEventFactory::New<T>)});
        return r;
    }
    // The source is emptied so that its destructor doesn't undo the registration.
    EventRegistration(EventRegistration&& other) noexcept : m_saved(std::move(other.m_saved)) { other.m_saved.clear(); }
    ~EventRegistration()
    {
        for (const auto& [type, creator] : m_saved)
            DeterministicEventFactory::SetCreator(type, creator);
    }

private:
    EventRegistration() = default;
    std::vector<std::pair<Determinism::EventType, DeterministicEventFactory::Creator>> m_saved;
};
