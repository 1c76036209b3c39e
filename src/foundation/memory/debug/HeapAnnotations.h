#pragma once

#include <cstdint>

#include "foundation/memory/managers/Heap.h"

// The allocations of every heap summed by their annotation: count and bytes
// per annotation text, kept on the debug heap (never on a heap being walked).
struct AnnotatedAllocationStats {
    AnnotatedAllocationStats* pNext;
    const char* pAnnotateString; // the first allocation's text, not copied
    uint32_t numAllocations;
    uint32_t TotalAlloocated;
};

extern AnnotatedAllocationStats* g_pAnnotatedAllocationStatsList; // newest annotation first
extern uint32_t g_AnnotatedAllocationStatsListSize;

// Adds each allocated record with a non-empty annotation to the summary.
class GatherHeapAnnotations final : public HeapWalkBase {
public:
    bool Callback(MemoryTagWalkData& data) override;
    bool BlockCallback(MemoryBlockWalkData&) override { return true; }
};

// Walks every registered manager into a fresh summary.
void GatherAllHeapAnnotations();
// Gives the summary's entries back to the debug heap.
void FreeHeapAnnotations();

// A number with a comma between each group of three digits (1,234,567), in
// one of four rotating buffers: up to four may stand in one print call.
const char* FormatWithCommas(uint32_t value);
