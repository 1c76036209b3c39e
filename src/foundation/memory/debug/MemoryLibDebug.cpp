/*
 * Keeps the per-thread labels and call stacks that debug records copy when a block is handed out.
 * Labels form a linked stack in the thread's debugData, and capture scopes count themselves there
 * so that nested ones share one capture. FillFromThreadState only reads that state, so it has to
 * run while the scope and the label are still open. Pushes, pops and captures do nothing while
 * g_pAnnoataionData is null.
 */
#include "foundation/memory/debug/MemoryLibDebug.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "foundation/CallStack.h"
#include "foundation/memory/managers/Heap.h"

constinit MemoryLibDebug::AnnotationManagerBase* g_pAnnoataionData = nullptr;
constinit Heap* g_pDebugHeap = nullptr;

namespace MemoryLibDebug {
namespace {

// Zero-initialised, so a thread starts with no scope open and no labels.
thread_local constinit debugData t_threadState{};

// The capture starts at the caller of the heap operation that opened the
// outermost scope.
constexpr int kCaptureSkip = 1;

bool CapturesCallStacks() { return GetDebugLevel() >= eDebugLevel::kCallStacks; }

} // namespace

constinit std::atomic<eDebugLevel> g_debugLevel{static_cast<eDebugLevel>(KART_MEM_DEBUG_LEVEL)};

eDebugLevel SetDebugLevel(eDebugLevel level) { return g_debugLevel.exchange(level, std::memory_order_relaxed); }

debugData* MemDebugDataManagerMT::GetData() { return &t_threadState; }

void PushDebugAnnotation(const char* text)
{
    if (g_pAnnoataionData == nullptr || g_pDebugHeap == nullptr)
        return;
    debugData* state = g_pAnnoataionData->GetData();
    annotationStringData* record = &state->outermostString;
    // An empty stack uses the record inside the thread state; only labels nested above it need the
    // debug heap.
    if (state->pLatestString != nullptr) {
        record = static_cast<annotationStringData*>(g_pDebugHeap->Alloc(sizeof(annotationStringData), false));
        if (record == nullptr)
            return;
    }
    const size_t length = std::strlen(text);
    // The end of the text is kept: of 40 characters, the copy starts at offset 5 and takes 35.
    const size_t kept = std::min<size_t>(length, kAnnotationChars - 1);
    std::memcpy(record->debugAnnotationString, text + (length - kept), kept);
    record->debugAnnotationString[kept] = '\0';
    record->pNextAnnotation = state->pLatestString;
    state->pLatestString = record;
}

void PopDebugAnnotation()
{
    if (g_pAnnoataionData == nullptr)
        return;
    debugData* state = g_pAnnoataionData->GetData();
    annotationStringData* top = state->pLatestString;
    if (top == nullptr)
        return;
    state->pLatestString = top->pNextAnnotation;
    // The outermost record is part of the thread state and must never reach the heap's Free.
    if (top != &state->outermostString)
        g_pDebugHeap->Free(top);
}

void StackTrace::Open()
{
    if (g_pAnnoataionData == nullptr)
        return;
    m_pData = g_pAnnoataionData->GetData();
    // Nested scopes keep the outer capture and only raise the count.
    if (m_pData->stackRefCount == 0) {
        const int found = GetCallStack(m_pData->callStack, kCallStackEntries, kCaptureSkip);
        // A full capture of 16 entries has no terminator, so readers must also stop at
        // kCallStackEntries.
        if (found < kCallStackEntries)
            m_pData->callStack[found] = nullptr;
    }
    ++m_pData->stackRefCount;
}

// Closes only what this scope opened: the manager may appear while a scope is
// open (inside the very first allocation), and must not drive the count below 0.
void StackTrace::Close()
{
    // Emptied with the last scope, so a record filled outside any scope does not inherit an old
    // stack.
    if (--m_pData->stackRefCount == 0)
        m_pData->callStack[0] = nullptr;
}

void FillFromThreadState(void* (&callStack)[kCallStackEntries], char (&annotation)[kAnnotationChars])
{
    if (g_pAnnoataionData == nullptr) {
        std::fill(std::begin(callStack), std::end(callStack), nullptr);
        annotation[0] = '\0';
        return;
    }
    const debugData* state = g_pAnnoataionData->GetData();
    if (CapturesCallStacks())
        std::copy(std::begin(state->callStack), std::end(state->callStack), callStack);
    else
        callStack[0] = nullptr;
    if (state->pLatestString != nullptr)
        std::memcpy(annotation, state->pLatestString->debugAnnotationString, kAnnotationChars);
    else
        annotation[0] = '\0';
}

} // namespace MemoryLibDebug
