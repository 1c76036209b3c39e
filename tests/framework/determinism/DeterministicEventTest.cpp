/*
 * Checks two paths around events: the factory makes the class registered for a type, and an event
 * writes itself to a bit packet and reads itself back. The receiving side joins them: it peeks the
 * type, has the factory make an event for it, and lets that event read the packet, type included.
 * Registrations last as long as the EventRegistration objects in the tests.
 */
#include "framework/determinism/DeterministicEvent.h"

#include <gtest/gtest.h>

#include <memory>

#include "TestEvent.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/DeterministicEventFactory.h"

namespace {

using namespace Determinism;

// A class made with its default constructor, for one type only.
class TriggerEvent : public TestEvent {
public:
    TriggerEvent() : TestEvent(EVENT_ACTIVATE_TRIGGER) {}
};

TEST(DeterministicEventFactory, MakesTheRegisteredClassOfEachTypeAndNothingElse)
{
    // The result must be kept in a variable: its destructor puts the earlier creators back.
    const auto activate = EventRegistration::Of<TestEvent>({EVENT_RACER_ACTIVATE_ITEM, EVENT_RACER_ACTIVATE_BAD_ITEM,
                                                            EVENT_RACEROWNEDITEM_ACTIVATE_ITEM,
                                                            EVENT_ITEM_ACTIVATE_ITEM});
    const auto trigger = EventRegistration::Of<TriggerEvent>({EVENT_ACTIVATE_TRIGGER});
    const DeterministicEventFactory factory;
    for (const EventType type : {EVENT_RACER_ACTIVATE_ITEM, EVENT_RACER_ACTIVATE_BAD_ITEM,
                                 EVENT_RACEROWNEDITEM_ACTIVATE_ITEM, EVENT_ITEM_ACTIVATE_ITEM, EVENT_ACTIVATE_TRIGGER}) {
        DeterministicEvent* event = factory.Create(type);
        ASSERT_NE(event, nullptr) << type;
        EXPECT_EQ(event->GetType(), type);
        factory.Destroy(event);
    }
    // 31 is the highest type that five bits can carry, so a packet could name it.
    for (const int type : {0, 5, 18, 19, 31, -1}) // 0 and 5 have no class registered
        EXPECT_EQ(factory.Create(static_cast<EventType>(type)), nullptr) << type;
    factory.Destroy(nullptr);
}

TEST(DeterministicEvent, AReceiverPeeksTheTypeAndTheEventReadsItself)
{
    NetSizedOutPacket<8> out;
    out.Write(5, 3); // a manager's header in front
    TriggerEvent sent;
    sent.m_value = 0xABC;
    sent.Write(out);
    ASSERT_EQ(out.GetBitSize(), 3u + 5 + 12);

    const auto trigger = EventRegistration::Of<TriggerEvent>({EVENT_ACTIVATE_TRIGGER});
    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    in.Read(3);
    // The position stays at 3, so Read below takes the type again, then the payload, and ends at
    // bit 20.
    const EventType type = DeterministicEvent::GetType(in);
    EXPECT_EQ(type, EVENT_ACTIVATE_TRIGGER);
    EXPECT_EQ(in.GetBitPos(), 3u) << "a peek";
    const DeterministicEventFactory factory;
    std::unique_ptr<DeterministicEvent> received(factory.Create(type));
    ASSERT_NE(received, nullptr);
    received->Read(in);
    EXPECT_TRUE(in.EndOfBits());
    EXPECT_EQ(static_cast<TestEvent&>(*received).m_value, 0xABCu);
}

TEST(DeterministicEvent, TheOutcomeEventCarriesNothing)
{
    NetSizedOutPacket<4> out;
    const DeterministicEvent outcome(EVENT_TURN_OUTCOME);
    outcome.Write(out);
    EXPECT_EQ(out.GetBitSize(), 0u);
    const DeterministicEvent pickup(EVENT_ITEM_PICKUP);
    pickup.Write(out);
    // The outcome added nothing, so the pickup's type is all there is.
    EXPECT_EQ(out.GetBitSize(), 5u);

    NetInPacket in(out.GetData(), out.GetBitSize(), false);
    DeterministicEvent read(EVENT_TURN_OUTCOME);
    read.Read(in);
    // The event's own type decides: an outcome leaves even the five bits present unread.
    EXPECT_EQ(in.GetBitPos(), 0u);
}

} // namespace
