/*
 * Checks that a block on the main heap remembers the debug annotation, and where asked the call
 * stack, that was current when it was allocated. The tests push labels, allocate, pop, and then
 * read a block's record back through RecordOf, which walks the main heap with a FindBlock visitor.
 * Later tests compare debug heap statistics before and after, to show that records and annotation
 * blocks are reused or given back. A block has to be looked up before it is freed, since the walk
 * must still find it.
 */
#include "foundation/memory/debug/MemoryLibDebug.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MemTestSupport.h"
#include "foundation/memory/ConsoleHeaps.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

using MemoryLibDebug::PopDebugAnnotation;
using MemoryLibDebug::PushDebugAnnotation;

// Finds one block's walk record in the main heap.
class FindBlock : public HeapWalkBase {
public:
    explicit FindBlock(const void* p) : m_p(p) {}
    bool Callback(MemoryTagWalkData& data) override
    {
        // Returning true continues the walk and false ends it, so the search stops at the matching
        // block.
        if (data.m_pMem != m_p)
            return true;
        found = true;
        // The text is copied, so the finder stays usable after the block and its record are gone.
        // A record with no annotation reads as an empty string.
        annotation = data.m_pAnnotation != nullptr ? data.m_pAnnotation : "";
        // The stack ends at the first null entry, or at the array's size when it is full.
        for (uint32_t i = 0; i < data.m_callstackMaxSize && data.m_pCallstack[i] != nullptr; ++i)
            callStack.push_back(data.m_pCallstack[i]);
        return false;
    }
    bool BlockCallback(MemoryBlockWalkData&) override { return true; }

    bool found = false;
    std::string annotation;
    std::vector<void*> callStack;

private:
    const void* m_p;
};

// A block that is not found fails the test without stopping it; the caller then gets an empty
// annotation and an empty call stack.
FindBlock RecordOf(const void* p)
{
    FindBlock finder(p);
    MainHeap()->WalkHeap(finder);
    EXPECT_TRUE(finder.found);
    return finder;
}

// Both a list block and a small block record the annotation.
constexpr uint32_t kSizes[] = {1000, 24};

TEST(Annotations, TheTopAnnotationOfTheThreadIsRecordedAndKept)
{
    for (const uint32_t size : kSizes) {
        SCOPED_TRACE(size);
        PushDebugAnnotation("Outer");
        // The labels nest: the first allocation sees "Inner", one pop uncovers "Outer" and the
        // second leaves nothing. The records are read after both pops, so they cannot depend on
        // the live annotation stack.
        PushDebugAnnotation("Inner");
        void* inner = mem::malloc(size);
        PopDebugAnnotation();
        void* outer = mem::malloc(size);
        PopDebugAnnotation();
        void* none = mem::malloc(size);
        EXPECT_EQ(RecordOf(inner).annotation, "Inner"); // kept after the pop
        EXPECT_EQ(RecordOf(outer).annotation, "Outer");
        EXPECT_EQ(RecordOf(none).annotation, "");
        for (void* p : {inner, outer, none})
            mem::free(p);
    }
}

TEST(Annotations, LongTextsKeepTheirLast35Characters)
{
    const std::string fifty = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    // substr(15) leaves the last 35 of the 50 characters. The cases are well over the limit,
    // exactly at 35, one over at 36 (a single character cut from the front), and empty.
    const std::pair<std::string, std::string> cases[] = {
        {fifty, fifty.substr(15)}, {fifty.substr(15), fifty.substr(15)}, {fifty.substr(14), fifty.substr(15)}, {"", ""}};
    for (const auto& [text, kept] : cases) {
        PushDebugAnnotation(text.c_str());
        void* p = mem::malloc(1000);
        PopDebugAnnotation();
        EXPECT_EQ(RecordOf(p).annotation, kept);
        mem::free(p);
    }
}

TEST(Annotations, AnnotationsBelongToTheThreadThatPushedThem)
{
    // The barrier is passed twice. The first meeting ensures the other thread's label is pushed
    // before this one allocates, and the second holds back the other allocation until that is
    // done, so a label shared between threads would show up on mine.
    std::barrier sync(2);
    void* fromOther = nullptr;
    std::thread other([&] {
        PushDebugAnnotation("Other thread");
        sync.arrive_and_wait(); // pushed
        sync.arrive_and_wait(); // the main thread has allocated
        fromOther = mem::malloc(1000);
        PopDebugAnnotation();
    });
    sync.arrive_and_wait();
    void* mine = mem::malloc(1000);
    sync.arrive_and_wait();
    other.join();
    EXPECT_EQ(RecordOf(mine).annotation, "");
    EXPECT_EQ(RecordOf(fromOther).annotation, "Other thread");
    mem::free(mine);
    mem::free(fromOther);
}

TEST(Annotations, ManyThreadsOverTimeEachKeepTheirOwn)
{
    // The second wave starts after the threads of the first have ended, so it also shows that new
    // threads do not inherit labels from finished ones.
    for (int wave = 0; wave < 2; ++wave) {
        std::vector<std::thread> threads;
        std::barrier sync(5);
        for (int i = 0; i < 5; ++i) {
            // The label is built while the thread is being created and is owned by the lambda;
            // reading i by reference inside the thread would race with the loop.
            threads.emplace_back([&, label = "Thread " + std::to_string(wave * 5 + i)] {
                PushDebugAnnotation(label.c_str());
                sync.arrive_and_wait(); // every thread of the wave has its label pushed
                void* p = mem::malloc(1000);
                void* q = mem::malloc(24);
                EXPECT_EQ(RecordOf(p).annotation, label);
                EXPECT_EQ(RecordOf(q).annotation, label);
                PopDebugAnnotation();
                mem::free(p);
                mem::free(q);
            });
        }
        // Joining inside the wave keeps sync alive for as long as a thread may use it.
        for (std::thread& t : threads)
            t.join();
    }
}

// noinline gives the function a stack frame of its own, and the empty asm after the call stops the
// compiler from turning mem::malloc into a tail call, which would drop that frame from the
// captured stack. AllocateThere is its twin, so that two allocations can come from different
// functions.
__attribute__((noinline)) void* AllocateHere(uint32_t size)
{
    void* p = mem::malloc(size);
    asm volatile("");
    return p;
}

__attribute__((noinline)) void* AllocateThere(uint32_t size)
{
    void* p = mem::malloc(size);
    asm volatile("");
    return p;
}

// Sets the debug level for one test.
class DebugLevel {
public:
    // SetDebugLevel hands back the level it replaces, which the destructor restores however the
    // scope is left.
    explicit DebugLevel(MemoryLibDebug::eDebugLevel level) : m_previous(MemoryLibDebug::SetDebugLevel(level)) {}
    ~DebugLevel() { MemoryLibDebug::SetDebugLevel(m_previous); }
    // A copy would restore the old level a second time, possibly in the middle of another scope.
    DebugLevel(const DebugLevel&) = delete;
    DebugLevel& operator=(const DebugLevel&) = delete;

private:
    MemoryLibDebug::eDebugLevel m_previous;
};

TEST(Annotations, CallStacksAreCapturedOnlyAtTheLevelThatAsksForThem)
{
    for (const uint32_t size : kSizes) {
        SCOPED_TRACE(size);
        void* withStack = nullptr;
        void* without = nullptr;
        PushDebugAnnotation("Level");
        {
            // The level counts at the moment of allocation, so each scope covers just its own
            // call; the records are read later, after the previous level is back.
            DebugLevel level(MemoryLibDebug::eDebugLevel::kCallStacks);
            withStack = AllocateHere(size);
        }
        {
            DebugLevel level(MemoryLibDebug::eDebugLevel::kRecords);
            without = AllocateHere(size);
        }
        PopDebugAnnotation();
        const FindBlock a = RecordOf(withStack);
        const FindBlock b = RecordOf(without);
        EXPECT_FALSE(a.callStack.empty());
        EXPECT_TRUE(b.callStack.empty());
        EXPECT_EQ(a.annotation, "Level");
        EXPECT_EQ(b.annotation, "Level"); // the record itself is kept at every level
        mem::free(withStack);
        mem::free(without);
    }
}

TEST(Annotations, AllocationsInsideOneOuterCallShareItsCallStack)
{
    DebugLevel level(MemoryLibDebug::eDebugLevel::kCallStacks);
    void* apart[2] = {AllocateHere(1000), AllocateThere(1000)};
    void* together[2];
    {
        // While this object lives, allocations record the stack of the outer scope, so two
        // different functions give equal stacks. The pair made without it must differ.
        MemoryLibDebug::StackTrace scope;
        together[0] = AllocateHere(1000);
        together[1] = AllocateThere(1000);
    }
    const auto apart0 = RecordOf(apart[0]).callStack;
    const auto apart1 = RecordOf(apart[1]).callStack;
    const auto together0 = RecordOf(together[0]).callStack;
    const auto together1 = RecordOf(together[1]).callStack;
    EXPECT_FALSE(apart0.empty());
    EXPECT_NE(apart0, apart1);
    EXPECT_FALSE(together0.empty());
    EXPECT_EQ(together0, together1);
    for (void* p : {apart[0], apart[1], together[0], together[1]})
        mem::free(p);
}

TEST(Annotations, FreedRecordsAreReusedWithoutGrowingTheDebugHeap)
{
    // Allocating and freeing once leaves a spare record behind, so the counts taken next already
    // include it.
    void* p = mem::malloc(1000);
    mem::free(p);
    HeapStats before;
    g_pDebugHeap->GetStats(&before);
    PushDebugAnnotation("Reuse");
    void* q = mem::malloc(1000);
    PopDebugAnnotation(); // the annotation's own block is back on the debug heap
    HeapStats after;
    g_pDebugHeap->GetStats(&after);
    // q is still allocated here, so equal totals mean that its record came from the spare one and
    // not from new debug heap memory.
    EXPECT_EQ(after.m_totalUsed, before.m_totalUsed);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
    EXPECT_EQ(RecordOf(q).annotation, "Reuse");
    mem::free(q);
}

// The outermost label and the ones stacked on it are kept apart; unwinding a
// deep stack must show each label again in turn and hand every block back.
TEST(Annotations, DeepStacksUnwindInOrderAndGiveBackTheirBlocks)
{
    const std::string labels[] = {"First", "Second", "Third", "Fourth"};
    std::vector<std::pair<void*, std::string>> made;
    // Room for all six entries, four labels plus the unlabelled and the "Again" block, keeps the
    // vector from reallocating between the two statistics.
    made.reserve(std::size(labels) + 2);
    // Every allocation's own record comes from the debug heap too, and freed
    // ones are kept for reuse: make more than the test holds at once first.
    void* warm[16];
    for (void*& p : warm)
        p = mem::malloc(1000);
    for (void* p : warm)
        mem::free(p);
    HeapStats before;
    g_pDebugHeap->GetStats(&before);
    for (const std::string& label : labels)
        PushDebugAnnotation(label.c_str());
    // Testing before decrementing lets the unsigned index run 3, 2, 1, 0 and stop. Allocating
    // before the pop pairs the first block with "Fourth" and the last with "First".
    for (size_t depth = std::size(labels); depth-- > 0;) {
        made.emplace_back(mem::malloc(1000), labels[depth]);
        PopDebugAnnotation();
    }
    made.emplace_back(mem::malloc(1000), "");
    PushDebugAnnotation("Again"); // the outermost label's place is free once more
    made.emplace_back(mem::malloc(1000), "Again");
    PopDebugAnnotation();
    for (const auto& [p, label] : made) {
        EXPECT_EQ(RecordOf(p).annotation, label);
        mem::free(p);
    }
    HeapStats after;
    g_pDebugHeap->GetStats(&after);
    // The blocks are freed and the labels popped by now, and the six records fit within the
    // sixteen spares made at the start, so any difference would be an annotation block not handed
    // back.
    EXPECT_EQ(after.m_totalUsed, before.m_totalUsed);
    EXPECT_EQ(after.m_allocBlocks, before.m_allocBlocks);
}

} // namespace
