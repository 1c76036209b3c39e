#include <gtest/gtest.h>

#include "foundation/bits/NetInPacket.h"
#include "foundation/bits/NetSizedOutPacket.h"
#include "framework/determinism/NetworkChangeNavLineEvent.h"
#include "framework/determinism/NetworkRacerPerformActionEvent.h"

namespace {

using namespace Determinism;

// A racing-line change travels as the type and one byte, the racer and the
// line packed in it; a receiver gets both back. Values past their bits are
// cut, never spill into the other field.
TEST(NetworkChangeNavLineEvent, PacksRacerAndLineIntoOneByte)
{
    const struct {
        uint32_t racer, line, racerBack, lineBack;
    } cases[] = {{0, 0, 0, 0}, {7, 31, 7, 31}, {3, 12, 3, 12}, {5, 0, 5, 0}, {9, 33, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.racer << " " << c.line);
        NetworkChangeNavLineEvent sent;
        sent.m_uRacerID = c.racer;
        sent.m_uNavLineIndex = c.line;
        sent.PackData();
        NetSizedOutPacket<4> out;
        sent.Write(out);
        EXPECT_EQ(out.GetBitSize(), 5u + 8);

        NetInPacket in(out.GetData(), out.GetBitSize(), false);
        EXPECT_EQ(DeterministicEvent::GetType(in), EVENT_CHANGE_NAV_LINE);
        NetworkChangeNavLineEvent received;
        received.Read(in);
        EXPECT_TRUE(in.EndOfBits());
        EXPECT_EQ(received.m_uRacerID, c.racerBack);
        EXPECT_EQ(received.m_uNavLineIndex, c.lineBack);
    }
}

// Each action keeps its type; the racer id rides in a byte.
TEST(NetworkRacerPerformActionEvent, EachActionRoundTrips)
{
    for (const EventType type : {EVENT_RACER_ACTION_FLIP_OUT, EVENT_RACER_ACTION_SPIN_OUT, EVENT_RACER_ACTION_RESPOT}) {
        NetworkRacerPerformActionEvent sent(type);
        sent.m_uRacerID = 6;
        NetSizedOutPacket<4> out;
        sent.Write(out);
        NetInPacket in(out.GetData(), out.GetBitSize(), false);
        const EventType read = DeterministicEvent::GetType(in);
        EXPECT_EQ(read, type);
        NetworkRacerPerformActionEvent received(read);
        received.Read(in);
        EXPECT_TRUE(in.EndOfBits());
        EXPECT_EQ(received.m_uRacerID, 6u);
    }
}

} // namespace
