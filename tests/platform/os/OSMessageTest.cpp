/*
 * Checks a message queue over storage the caller provides, first from one thread with non-blocking
 * calls, then between two threads with blocking ones. Messages are plain numbers cast to pointers,
 * so the order of arrival can be read from their values.
 */
#include "platform/os/OSMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

OSMessage Msg(uintptr_t n) { return reinterpret_cast<OSMessage>(n); }

TEST(OSMessage, NonBlockingCallsRefuseAFullOrEmptyQueueAndKeepOrder)
{
    OSMessage storage[3];
    OSMessageQueue queue;
    OSInitMessageQueue(&queue, storage, 3);
    // A marker value: a refused receive must leave the caller's variable alone.
    OSMessage out = Msg(99);
    EXPECT_FALSE(OSReceiveMessage(&queue, &out, OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(out, Msg(99));
    // Wrap the ring once so the order check crosses its end.
    for (uintptr_t round = 0; round < 2; ++round) {
        for (uintptr_t i = 1; i <= 3; ++i)
            EXPECT_TRUE(OSSendMessage(&queue, Msg(round * 10 + i), OS_MESSAGE_NOBLOCK));
        // The queue is full. The 7 must not turn up among the messages received below.
        EXPECT_FALSE(OSSendMessage(&queue, Msg(7), OS_MESSAGE_NOBLOCK));
        for (uintptr_t i = 1; i <= 3; ++i) {
            ASSERT_TRUE(OSReceiveMessage(&queue, &out, OS_MESSAGE_NOBLOCK));
            EXPECT_EQ(out, Msg(round * 10 + i));
        }
    }
}

TEST(OSMessage, BlockingCallsWaitForTheOtherSide)
{
    OSMessage storage[1];
    OSMessageQueue queue;
    OSInitMessageQueue(&queue, storage, 1);
    ASSERT_TRUE(OSSendMessage(&queue, Msg(1), OS_MESSAGE_NOBLOCK));
    // The second send waits for room; the reader sees both in order.
    std::thread writer([&] { OSSendMessage(&queue, Msg(2), OS_MESSAGE_BLOCK); });
    OSMessage out = nullptr;
    ASSERT_TRUE(OSReceiveMessage(&queue, &out, OS_MESSAGE_BLOCK));
    EXPECT_EQ(out, Msg(1));
    // Blocks if the writer has not yet sent its message, so the test holds however the two threads
    // are scheduled.
    ASSERT_TRUE(OSReceiveMessage(&queue, &out, OS_MESSAGE_BLOCK));
    EXPECT_EQ(out, Msg(2));
    writer.join();
}

} // namespace
