#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/memory/managers/Heap.h"

// Text output through one shared buffer of 4096 bytes; numbers and pointers
// are written in unsigned decimal. Nothing is written without a stream.
class FileDataWriter {
public:
    explicit FileDataWriter(std::FILE* fp);

    void WriteStr(const char* text);
    void Write32(uint32_t value);
    void WritePtr(const void* p);
    void Flush();

private:
    void Append(const char* text, size_t length);

    std::FILE* m_fp;
    static char sm_buf[4096];
    static size_t sm_bufUsed;
};

// Writes every walk record as an XML element.
class HeapDumpXMLWriter final : public HeapWalkBase {
public:
    explicit HeapDumpXMLWriter(FileDataWriter& writer) : m_fdw(writer) {}

    bool Callback(MemoryTagWalkData& data) override;
    bool BlockCallback(MemoryBlockWalkData& data) override;

private:
    FileDataWriter& m_fdw;
};

// Writes an XML dump of every registered memory manager to
// "<prefix>.<count>.heap.xml" in the working directory, numbering the dumps
// from 0. A file that cannot be opened is skipped.
struct HeapDumper {
    const char* m_pPrefix;
    uint32_t m_count;

    void SaveNewDump();
};

extern HeapDumper g_interactiveHeapDumper;

// A named moment of the allocation timeline. The last 64 are kept and every
// later dump lists them; the label is copied (cut to fit), since a script's
// text may be gone by the time of the dump.
struct HeapDumpMarker {
    uint32_t time;
    char label[64];
};
inline constexpr uint32_t kHeapDumpMarkerSlots = 64;
extern HeapDumpMarker sHeapDumpMarkers[kHeapDumpMarkerSlots];
extern uint32_t sHeapDumpMarkerQty; // every marker ever added

// Marks the current allocation time with `label`; the time moves on by one.
void AddHeapDumpMarker(const char* label);

// The main heap's out-of-memory response. The game has no one at the pad to
// browse the heaps, so the dump is written and the summary of allocations
// by annotation printed instead: once a run, since every later failure
// would write the same picture again (megabytes each) until the disk is
// full. After that first dump it calls the stop hook, when one is set;
// every failure then goes on to fail its allocation as the caller expects.
void InteractiveHeapDump();

// The exit status of a program stopped because its heaps are exhausted.
inline constexpr int kOutOfMemoryExitStatus = 3;

// What a program does once its heaps are exhausted (the game program stops
// its run); null: nothing, the allocations just fail.
extern void (*g_pfnOutOfMemoryStop)();
// The next out-of-memory writes its dump again: a new run in this process.
void ResetOutOfMemoryDump();
