/*
 * Pins the wire form of debugger packets and how the receiving side copes with short, foreign or
 * oversized data. Values go through a packet writer into an in-memory transport, and the captured
 * body is compared with one built by hand. Reading is tested straight on a byte array, and large
 * transfers on packets queued in the same kind of in-memory transport. No sockets or running
 * script are involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MemoryTransport.h"
#include "ScriptTestVM.h"
#include "script/VrnScriptVMArrayTypeHandler.h"
#include "script/debug/VrnScriptVMDebugPacketReader.h"

using VMValue = VrnScriptVM::VMValue;

namespace {

std::vector<uint8_t> Encoded(const VMValue& value, int32_t depth)
{
    MemoryTransport transport;
    VrnScriptVMDebugPacketWriter w(&transport, "value", 0);
    // The writes sit inside the loop because the writer may ask for the same body again until it
    // reports done, so each pass must write identical data.
    while (!w.IsDone()) {
        WriteVMValue(w, value, depth);
        w.Update();
    }
    EXPECT_TRUE(transport.announcedMatched);
    return transport.sent.at(0).body;
}

} // namespace

TEST(DebugProtocol, IdentsAreEightBytesWithoutTerminatorWhenFull)
{
    const VrnScriptVMDebugProtocolPacketIdent stepover("stepover");
    EXPECT_EQ(std::string(stepover.chars, 8), "stepover");
    EXPECT_TRUE(stepover.Is("stepover"));
    EXPECT_FALSE(stepover.Is("stepove"));
    EXPECT_FALSE(VrnScriptVMDebugProtocolPacketIdent("initdone!").Is("initdon"));
    EXPECT_TRUE(VrnScriptVMDebugProtocolPacketIdent("initdone!").Is("initdone"));
    const VrnScriptVMDebugProtocolPacketIdent stop("stop");
    EXPECT_EQ(std::string(stop.chars, 8), std::string("stop\0\0\0\0", 8));
}

TEST(DebugProtocol, ValuesEncodeByType)
{
    VMValue array;
    ASSERT_TRUE(VrnScriptVMArrayTypeHandler::CreateArray(&array, 3));
    for (int i = 0; i < 3; ++i) {
        VMValue v;
        v = 10 + i;
        VrnScriptVMArrayTypeHandler::Set(array, i, v);
    }
    BodyBuilder deep;
    // An array is its type, a flag for whether elements follow, and its count; each element is
    // then a typed key and a typed value. Depth 1 gives 12 + 3 * 16 = 60 bytes, while depth 0
    // stops after the count, which still says 3.
    deep.U32(SCVT_SARRAY).U32(1).U32(3);
    for (uint32_t i = 0; i < 3; ++i)
        deep.U32(SCVT_INT).U32(i).U32(SCVT_INT).U32(10 + i);
    EXPECT_EQ(Encoded(array, 1), deep.bytes);
    EXPECT_EQ(Encoded(array, 0), BodyBuilder().U32(SCVT_SARRAY).U32(0).U32(3).bytes);

    VMValue empty;
    empty = VrnScriptVM::CreateRefString("");
    EXPECT_EQ(Encoded(empty, 0), BodyBuilder().U32(SCVT_STRING).Str("").bytes);
    VMValue number;
    number = 1.5f;
    EXPECT_EQ(Encoded(number, 0), BodyBuilder().U32(SCVT_FLOAT).U32(0x3FC00000).bytes);
}

TEST(DebugProtocol, ReaderNeverReadsPastTheBody)
{
    const uint8_t body[] = {0, 0, 0, 7, 'a', 'b', 0, 'c', 'd'};
    VrnScriptVMDebugPacketReader r(body, sizeof body);
    uint32_t v = 0;
    char text[2];
    uint64_t wide = 0;
    EXPECT_TRUE(r.Read32(&v));
    EXPECT_EQ(v, 7u);
    EXPECT_TRUE(r.ReadString(text, sizeof text)); // cut to the buffer, still terminated
    EXPECT_STREQ(text, "a");
    // Only the two bytes of "cd" are left, because the cut read still moved past the whole of "ab"
    // and its NUL. The failed reads consume nothing, so two bytes remain at the end.
    EXPECT_FALSE(r.Read64(&wide));
    EXPECT_FALSE(r.ReadString(text, sizeof text)); // "cd" has no NUL within the body
    EXPECT_FALSE(r.Read32(&v));
    EXPECT_EQ(r.Remaining(), 2);
}

TEST(DebugProtocol, LargeTransfersStopAtAForeignPacketOrAnOverrun)
{
    struct Case {
        std::vector<MemoryTransport::Packet> packets;
        bool ok;
        std::vector<uint8_t> want;
        size_t leftOver;
    };
    const Case cases[] = {
        {{{"bigdata", 0, {1, 2}}, {"bigdata", 0, {3, 4}}}, true, {1, 2, 3, 4, 0xEE}, 0},
        // Another packet ends the transfer and is consumed.
        {{{"bigdata", 0, {1, 2}}, {"stop", 0, {}}, {"bigdata", 0, {3, 4}}}, false, {1, 2, 0xEE, 0xEE, 0xEE}, 1},
        // A chunk past the announced size writes nothing beyond it.
        {{{"bigdata", 0, {1, 2, 3}}, {"bigdata", 0, {4, 5}}}, false, {1, 2, 3, 0xEE, 0xEE}, 0},
    };
    for (const Case& c : cases) {
        MemoryTransport transport;
        for (const auto& p : c.packets)
            transport.incoming.push_back(p);
        // The fifth byte lies past the 4 asked for and must keep 0xEE. In the last case 3 + 2
        // exceeds 4, so the second chunk is dropped whole and byte 3 stays untouched too.
        std::vector<uint8_t> buffer(5, 0xEE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(transport.ReceiveBigData(buffer.data(), 4, nullptr), c.ok);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(buffer, c.want);
        EXPECT_EQ(transport.incoming.size(), c.leftOver);
    }
    // A link that drops ends the wait.
    MemoryTransport dropped;
    dropped.onUpdate = [](MemoryTransport& t) { t.connected = false; };
    EXPECT_FALSE(dropped.ReceiveBigData(nullptr, 4, nullptr));
}
