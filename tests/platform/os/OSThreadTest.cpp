/*
 * Checks the life of a thread on the host: created suspended, started by a resume, joined once for
 * its result. Further tests cover the join with a time limit, the priority range, threads that
 * suspend themselves between rounds, the count of ready threads and the handles given to threads
 * made outside this layer. Workers report through atomics, and the tests wait for a state to be
 * reached rather than assume a schedule.
 */
#include "platform/os/OSThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/OSMessage.h"

namespace {

std::atomic<int> s_steps{0};

void* CountSteps(void* argument)
{
    s_steps += 1;
    return argument;
}

TEST(OSThread, RunsOnlyOnceResumedAndHandsBackItsResult)
{
    s_steps = 0;
    OSThread thread;
    int token = 0;
    alignas(32) static uint8_t stack[4096];
    // The stack is passed by its upper end, as on the console, where it grows downwards.
    ASSERT_TRUE(OSCreateThread(&thread, CountSteps, &token, stack + sizeof(stack), sizeof(stack), 10, 0));
    EXPECT_EQ(thread.priority, 10);
    EXPECT_EQ(thread.stackSize, 4096u);
    EXPECT_FALSE(OSIsThreadTerminated(&thread));
    EXPECT_FALSE(OSJoinThread(&thread, nullptr)); // never started
    EXPECT_EQ(s_steps, 0);

    // Returns the suspend count from before the call: 1 for a thread not yet started.
    EXPECT_EQ(OSResumeThread(&thread), 1);
    void* result = nullptr;
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(result, &token);
    EXPECT_EQ(s_steps, 1);
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    // The result was collected above, and a thread can be joined only once.
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
}

std::atomic<bool> s_release{false};

void* WaitForRelease(void* argument)
{
    while (!s_release.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return argument;
}

// The bounded join: a thread still running is left joinable when the time
// is up, and joined with its result once it has ended.
TEST(OSThread, JoinWithinGivesUpOnARunningThreadAndJoinsAnEndedOne)
{
    s_release = false;
    OSThread thread;
    int token = 0;
    ASSERT_TRUE(OSCreateThread(&thread, WaitForRelease, &token, nullptr, 4096, 10, 0));
    EXPECT_FALSE(host_thread::JoinWithin(&thread, 5, nullptr)); // never started

    OSResumeThread(&thread);
    EXPECT_FALSE(host_thread::JoinWithin(&thread, 5, nullptr));
    EXPECT_FALSE(OSIsThreadTerminated(&thread));

    // Must come before the join below, or the worker would loop until the 60000 ms are up.
    s_release = true;
    void* result = nullptr;
    ASSERT_TRUE(host_thread::JoinWithin(&thread, 60000, &result));
    EXPECT_EQ(result, &token);
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    EXPECT_FALSE(host_thread::JoinWithin(&thread, 5, nullptr)); // joined before
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
}

TEST(OSThread, PriorityOutsideTheConsoleRangeIsRefused)
{
    OSThread thread;
    EXPECT_FALSE(OSCreateThread(&thread, CountSteps, nullptr, nullptr, 4096, -1, 0));
    EXPECT_FALSE(OSCreateThread(&thread, CountSteps, nullptr, nullptr, 4096, 32, 0));
    // 31 is the last priority accepted. The thread is never resumed, so CountSteps does not run.
    EXPECT_TRUE(OSCreateThread(&thread, CountSteps, nullptr, nullptr, 4096, 31, 0));
}

struct Worker {
    OSThread thread;
    // The worker and the test both touch these two fields while the thread runs, hence the
    // atomics.
    std::atomic<int> rounds{0};
    std::atomic<bool> keepGoing{true};
};

// The sound-thread pattern: work a round, suspend, be resumed for the next.
void* WorkAndSuspend(void* argument)
{
    auto* worker = static_cast<Worker*>(argument);
    while (worker->keepGoing) {
        worker->rounds += 1;
        // Returns only after a resume, so keepGoing is tested again before another round is
        // worked.
        OSSuspendThread(OSGetCurrentThread());
    }
    return nullptr;
}

TEST(OSThread, ASuspendedThreadWaitsForEachResume)
{
    Worker worker;
    ASSERT_TRUE(OSCreateThread(&worker.thread, WorkAndSuspend, &worker, nullptr, 8192, 12, 0));
    OSResumeThread(&worker.thread);
    for (int round = 1; round <= 5; ++round) {
        // Wait until it has parked itself again; then exactly one round was worked.
        while (true) {
            // The count is written by the worker as it suspends, so it is read under the record's
            // own lock.
            pthread_mutex_lock(&worker.thread.suspendLock);
            const bool parked = worker.thread.suspendCount == 1;
            pthread_mutex_unlock(&worker.thread.suspendLock);
            if (parked)
                break;
            OSYieldThread();
        }
        // The worker adds to rounds before it suspends, so once it is seen parked the count is
        // settled.
        EXPECT_EQ(worker.rounds, round);
        // Cleared while the worker is parked and before the resume. Set later, the worker could
        // work a sixth round and park again, and the join would never return.
        if (round == 5)
            worker.keepGoing = false;
        EXPECT_EQ(OSResumeThread(&worker.thread), 1);
    }
    ASSERT_TRUE(OSJoinThread(&worker.thread, nullptr));
    EXPECT_EQ(worker.rounds, 5);
}

// A thread the layer started counts as ready while it runs, not before it
// starts, while it waits for a message or after it ends: a yield gives way
// only to a thread that can run.
TEST(OSThread, OnlyAStartedThreadThatIsNotWaitingIsReady)
{
    // Static, as are the two flags, because the thread function is a lambda without captures.
    static OSMessageQueue queue;
    static OSMessage slots[1];
    OSInitMessageQueue(&queue, slots, 1);
    static std::atomic<bool> running{false};
    static std::atomic<bool> go{false};
    running = go = false;
    // Other threads of the process may be counted too, so the test compares with this baseline and
    // not with zero.
    const int32_t before = host_thread::ReadyThreads();
    // The worker needs a moment to reach its blocking receive. This polls up to 5000 times, 1 ms
    // apart, before it gives up.
    const auto settlesAt = [](int32_t count) {
        for (int i = 0; i < 5000 && host_thread::ReadyThreads() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return host_thread::ReadyThreads() == count;
    };
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(
        &thread,
        [](void*) -> void* {
            running = true;
            while (!go.load())
                OSYieldThread();
            OSReceiveMessage(&queue, nullptr, OS_MESSAGE_BLOCK);
            return nullptr;
        },
        nullptr, nullptr, 8192, 16, 0));
    EXPECT_EQ(host_thread::ReadyThreads(), before);
    OSResumeThread(&thread);
    // Once the flag is seen the thread is surely running, and it keeps yielding until go is set,
    // so the count can be read without a race.
    while (!running.load())
        OSYieldThread();
    EXPECT_EQ(host_thread::ReadyThreads(), before + 1);
    go = true;
    EXPECT_TRUE(settlesAt(before)); // waiting for the message
    // Wakes the thread from its receive so that it can return and be joined.
    OSSendMessage(&queue, nullptr, OS_MESSAGE_BLOCK);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(host_thread::ReadyThreads(), before);
}

TEST(OSThread, EveryHostThreadHasAStableHandleThatOutlivesIt)
{
    OSThread* self = OSGetCurrentThread();
    EXPECT_EQ(OSGetCurrentThread(), self);
    EXPECT_FALSE(OSIsThreadTerminated(self));

    OSThread* others[2] = {};
    std::thread a([&] { others[0] = OSGetCurrentThread(); });
    std::thread b([&] { others[1] = OSGetCurrentThread(); });
    a.join();
    b.join();
    EXPECT_NE(others[0], self);
    EXPECT_NE(others[1], self);
    EXPECT_NE(others[0], others[1]);
    // Read after the host threads have been joined: their records must still be there and say that
    // they ended.
    EXPECT_TRUE(OSIsThreadTerminated(others[0]));
    EXPECT_TRUE(OSIsThreadTerminated(others[1]));
    // A host thread that was not made by OSCreateThread cannot be joined through its handle.
    EXPECT_FALSE(OSJoinThread(others[0], nullptr));

    // A created thread sees its own record as the current thread.
    OSThread created;
    ASSERT_TRUE(OSCreateThread(&created, [](void*) -> void* { return OSGetCurrentThread(); }, nullptr, nullptr, 4096, 20, 0));
    OSResumeThread(&created);
    void* seen = nullptr;
    OSJoinThread(&created, &seen);
    EXPECT_EQ(seen, &created);
}

} // namespace
