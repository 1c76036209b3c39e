#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/memory/managers/Heap.h"

// Where a dump's texts, numbers and pointers go.
class DataWriter {
public:
    virtual ~DataWriter() = default;
    virtual void WriteStr(const char* text) = 0;
    virtual void Write32(uint32_t value) = 0;
    virtual void WritePtr(const void* p) = 0;
};

// Text output through one shared buffer of 4096 bytes; numbers and pointers
// are written in unsigned decimal. Nothing is written without a stream.
class FileDataWriter final : public DataWriter {
public:
    explicit FileDataWriter(std::FILE* fp);

    void WriteStr(const char* text) override;
    void Write32(uint32_t value) override;
    void WritePtr(const void* p) override;
    void Flush();

private:
    void Append(const char* text, size_t length);

    std::FILE* m_fp;
    static char sm_buf[4096];
    static size_t sm_bufUsed;
};

// Binary output straight to the stream: a text with its terminating 0 byte
// (a missing one as the 0 byte alone), a number as its 4 bytes least
// significant first, a pointer likewise as its 8 bytes (a host pointer is
// 64 bits wide). Nothing is written without a stream.
class StdioDataWriter final : public DataWriter {
public:
    explicit StdioDataWriter(std::FILE* fp) : m_fp(fp) {}

    void WriteStr(const char* text) override;
    void Write32(uint32_t value) override;
    void WritePtr(const void* p) override;

private:
    std::FILE* m_fp;
};

// Writes every walk record as a binary record (HeapDumper::SaveNewBinaryDump
// gives the layout).
class HeapDumpBinaryWriter final : public HeapWalkBase {
public:
    explicit HeapDumpBinaryWriter(DataWriter& writer) : m_dw(writer) {}

    bool Callback(MemoryTagWalkData& data) override;
    bool BlockCallback(MemoryBlockWalkData& data) override;

    // The tag before each record; the end of a heap's records.
    enum RecordKind : uint32_t { kEndOfHeap = 0, kBlockClass = 1, kAllocation = 2, kSpace = 3 };

private:
    DataWriter& m_dw;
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
    uint32_t m_binaryCount = 0;

    void SaveNewDump();
    // The same picture as a binary file, "<prefix>.<count>.heap.bin" (its
    // own count from 0), through StdioDataWriter: the text "HEAPDUMP", the
    // version 1, the texts "BKT", "wii" and "release"; the number of heaps
    // and for each its heap name and manager name, bytes used and free, its
    // walk's records (HeapDumpBinaryWriter: a kind, then for a block class
    // its block size, blocks and free blocks; for an allocation its address,
    // size, allocation time, the number of call-stack entries and each
    // entry, and its annotation; for a free space its address, size and
    // time) and kEndOfHeap; then the number of markers kept and each
    // marker's time and label. A file that cannot be opened is skipped.
    void SaveNewBinaryDump();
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
