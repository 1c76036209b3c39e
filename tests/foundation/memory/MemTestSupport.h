#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/memory/managers/Heap.h"
#include "foundation/memory/debug/MemDebugBreak.h"
#include "foundation/memory/debug/MemPoison.h"

// Counts the memory code's debugger breaks while it lives, instead of trapping.
class BreakCatcher {
public:
    BreakCatcher() : m_previous(SetMemDebugBreakHandler(Count)) { s_count = 0; }
    ~BreakCatcher() { SetMemDebugBreakHandler(m_previous); }
    BreakCatcher(const BreakCatcher&) = delete;
    BreakCatcher& operator=(const BreakCatcher&) = delete;
    int Count() const { return s_count; }
    static const std::string& LastReason() { return s_reason; }

private:
    static void Count(const char* reason)
    {
        ++s_count;
        s_reason = reason;
    }
    static inline int s_count = 0;
    static inline std::string s_reason;
    MemDebugBreakHandler m_previous;
};

// Keeps a copy of every walk record, and can stop after a number of them.
class RecordingWalker : public HeapWalkBase {
public:
    struct Record {
        const void* tag;
        void* mem;
        uint32_t time;
        uint32_t size;
        bool allocated;
        std::string description;
        std::string annotation;
        uint32_t callstackSize;
    };
    struct Class {
        uint32_t blockSize;
        uint32_t blocks;
        uint32_t free;
    };

    explicit RecordingWalker(size_t stopAfter = SIZE_MAX) : m_stopAfter(stopAfter) {}

    bool Callback(MemoryTagWalkData& d) override
    {
        records.push_back({d.m_pTag, d.m_pMem, d.m_allocTime, d.m_size, d.m_bAllocated, d.m_pDescription,
                           d.m_pAnnotation != nullptr ? d.m_pAnnotation : "", d.m_callstackMaxSize});
        return records.size() < m_stopAfter;
    }
    bool BlockCallback(MemoryBlockWalkData& d) override
    {
        classes.push_back({d.m_blockSize, d.m_noBlocks, d.m_freeBlocks});
        return true;
    }

    std::vector<Record> records;
    std::vector<Class> classes;

private:
    size_t m_stopAfter;
};

// Writes a word of a header behind the managers' back (headers are poisoned
// under the sanitizer build).
KART_MEM_NO_ASAN inline void PokeWord(void* at, uint32_t value) { *static_cast<uint32_t*>(at) = value; }
KART_MEM_NO_ASAN inline uint32_t PeekWord(const void* at) { return *static_cast<const uint32_t*>(at); }

// Fills a whole block, past the size asked for (which is poisoned under the
// sanitizer build), to show what a heap copies.
KART_MEM_NO_ASAN inline void FillWhole(void* block, uint8_t value, size_t bytes)
{
    auto* b = static_cast<volatile uint8_t*>(block);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = value;
}

// Steps of the long random traces: KART_MEMORY_STEPS (a million for the full
// run), else a number that keeps the quick path quick.
inline uint32_t RandomTraceSteps()
{
    const char* text = std::getenv("KART_MEMORY_STEPS");
    return text != nullptr && std::atoi(text) > 0 ? static_cast<uint32_t>(std::atoi(text)) : 20000;
}

// Request sizes of the random traces: mostly small, some medium, a few large.
inline uint32_t RandomRequestSize(std::mt19937& rng)
{
    const uint32_t kind = rng() % 16;
    if (kind < 10)
        return rng() % 257;
    if (kind < 15)
        return rng() % 4097;
    return rng() % 65537;
}
