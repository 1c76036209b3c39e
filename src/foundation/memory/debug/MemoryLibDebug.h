#pragma once

#include <atomic>
#include <cstdint>

class Heap;

// Per-thread allocation annotations and call-stack capture. Code pushes and
// pops short labels around groups of allocations; every block the list and
// small-block managers hand out records the label on top of its thread's
// stack and the call stack of the outermost allocation call.
namespace MemoryLibDebug {

inline constexpr int kCallStackEntries = 16;
inline constexpr int kAnnotationChars = 36; // including the terminator

// One pushed label. A thread's outermost label lives in its own state; each
// label pushed above it is a block of its own on the debug heap.
struct annotationStringData {
    annotationStringData* pNextAnnotation; // the one below it
    char debugAnnotationString[kAnnotationChars];
};

struct debugData {
    void* callStack[kCallStackEntries]; // null-ended when shorter
    int stackRefCount; // open capture scopes
    annotationStringData* pLatestString; // top of this thread's stack, or null
    // The outermost label: most pushes open and close a label on an empty
    // stack (some on every collision query), and this spares them a debug
    // heap allocation and free each.
    annotationStringData outermostString;
};

// How much each allocation records. Its debug record (allocation time,
// requested size, annotation) is always kept: leak checks, heap dumps and the
// size classes' double-free check rest on it. Capturing the call stack walks
// the stack on every allocation, so it happens only at kCallStacks. The build
// sets the starting level (KART_MEM_DEBUG_LEVEL: 2 in Debug builds, else 1).
enum class eDebugLevel : int {
    kRecords = 1,
    kCallStacks = 2,
};
extern std::atomic<eDebugLevel> g_debugLevel;
inline eDebugLevel GetDebugLevel() { return g_debugLevel.load(std::memory_order_relaxed); }
// Takes effect from the next outermost allocation call; returns the old level.
eDebugLevel SetDebugLevel(eDebugLevel level);

class AnnotationManagerBase {
public:
    // The calling thread's state; never null.
    virtual debugData* GetData() = 0;
    virtual ~AnnotationManagerBase() = default;
};

// Keeps each thread's state in thread-local storage, so any number of
// threads can annotate at once and none ever shares or loses a slot.
class MemDebugDataManagerMT final : public AnnotationManagerBase {
public:
    debugData* GetData() override;
};

// Pushes the last 35 characters of `text` on the calling thread's stack.
// Pushes and pops pair up per thread.
void PushDebugAnnotation(const char* text);
void PopDebugAnnotation();

// Labels the allocations made while it lives.
class ScopedAnnotation {
public:
    explicit ScopedAnnotation(const char* text) { PushDebugAnnotation(text); }
    ~ScopedAnnotation() { PopDebugAnnotation(); }
    ScopedAnnotation(const ScopedAnnotation&) = delete;
    ScopedAnnotation& operator=(const ScopedAnnotation&) = delete;
};

// A capture scope: the outermost one on a thread captures the call stack, so
// every record made during one allocation call shares that call's stack.
// Below kCallStacks it does nothing.
class StackTrace {
public:
    // Inline, so that below kCallStacks a scope costs one load.
    StackTrace()
    {
        if (GetDebugLevel() >= eDebugLevel::kCallStacks)
            Open();
    }
    ~StackTrace()
    {
        if (m_pData != nullptr)
            Close();
    }
    StackTrace(const StackTrace&) = delete;
    StackTrace& operator=(const StackTrace&) = delete;

private:
    void Open();
    void Close();

    debugData* m_pData = nullptr; // the state this scope opened, or null when none
};

// Copies the calling thread's call stack and top annotation into a record;
// without an annotation manager, an empty text and an empty call stack; below
// kCallStacks, an empty call stack.
void FillFromThreadState(void* (&callStack)[kCallStackEntries], char (&annotation)[kAnnotationChars]);

} // namespace MemoryLibDebug

// The annotation manager; null until the heaps are set up, and while it is
// null nothing records call stacks or annotations.
extern MemoryLibDebug::AnnotationManagerBase* g_pAnnoataionData;

// The heap that holds debug records and annotations; null until set up.
extern Heap* g_pDebugHeap;
