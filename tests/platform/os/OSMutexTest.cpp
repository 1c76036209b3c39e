/*
 * Checks that a mutex counts the holds of its owner, keeps other threads out until the last hold
 * is released, and gives up all holds during a condition wait. Ownership belongs to a thread, so
 * each test starts real threads to play the outsider and joins them before reading what they
 * found.
 */
#include "platform/os/OSMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/OSReport.h"

namespace {

std::atomic<int> s_asserts{0};
void CountAssert(const char*, const char*, int) { ++s_asserts; }

TEST(OSMutex, TheOwnerMayTakeItAgainOthersMayNot)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    EXPECT_TRUE(OSTryLockMutex(&mutex));
    // The third hold, after the lock and the successful try: two unlocks below still leave one.
    OSLockMutex(&mutex);

    auto otherTries = [&] {
        bool got = true;
        std::thread other([&] {
            got = OSTryLockMutex(&mutex);
            // Released by the thread that took it, so a successful probe leaves the mutex free
            // again.
            if (got)
                OSUnlockMutex(&mutex);
        });
        other.join();
        return got;
    };
    EXPECT_FALSE(otherTries());
    OSUnlockMutex(&mutex);
    OSUnlockMutex(&mutex);
    EXPECT_FALSE(otherTries()); // still held once
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(otherTries());
}

TEST(OSMutex, AnUnlockByAThreadThatDoesNotHoldItIsRefused)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    // The counting handler returns, so the test can go on after a refused unlock. The previous
    // handler is put back before the results are checked.
    const OSAssertHandler previous = OSSetAssertHandler(CountAssert);
    s_asserts = 0;
    OSUnlockMutex(&mutex); // held by nobody
    OSLockMutex(&mutex);
    std::thread other([&] { OSUnlockMutex(&mutex); });
    other.join();
    OSSetAssertHandler(previous);
    EXPECT_EQ(s_asserts, 2);
    // Still held once, by this thread alone.
    EXPECT_EQ(mutex.count, 1);
    bool otherGot = true;
    std::thread tries([&] { otherGot = OSTryLockMutex(&mutex); });
    tries.join();
    EXPECT_FALSE(otherGot);
    OSUnlockMutex(&mutex);
}

TEST(OSMutex, CountingUnderContentionLosesNothing)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    // A plain int on purpose: only the mutex keeps the three threads' increments from being lost,
    // and 3 x 20000 makes 60000.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            OSLockMutex(&mutex);
            OSLockMutex(&mutex);
            ++counter;
            OSUnlockMutex(&mutex);
            OSUnlockMutex(&mutex);
        }
    };
    std::thread a(work);
    std::thread b(work);
    work();
    a.join();
    b.join();
    EXPECT_EQ(counter, 60000);
}

// A waiter holding the mutex twice must release both holds while it waits,
// or the signaller could never take the mutex.
TEST(OSCond, WaitReleasesEveryHoldAndRestoresThem)
{
    OSMutex mutex;
    OSCond cond;
    OSInitMutex(&mutex);
    OSInitCond(&cond);
    bool ready = false;

    OSLockMutex(&mutex);
    OSLockMutex(&mutex);
    // Started while this thread holds the mutex, so ready cannot be set before the wait lets go of
    // it.
    std::thread signaller([&] {
        OSLockMutex(&mutex);
        ready = true;
        OSSignalCond(&cond);
        OSUnlockMutex(&mutex);
    });
    // The flag decides, not the wake-up: a wait that returns early just waits again.
    while (!ready)
        OSWaitCond(&cond, &mutex);
    EXPECT_EQ(mutex.count, 2);
    OSUnlockMutex(&mutex);
    OSUnlockMutex(&mutex);
    signaller.join();

    bool otherGot = false;
    std::thread other([&] {
        otherGot = OSTryLockMutex(&mutex);
        if (otherGot)
            OSUnlockMutex(&mutex);
    });
    other.join();
    EXPECT_TRUE(otherGot);
}

} // namespace
