/*
 * Sums allocations by annotation into a global linked list. GatherAllHeapAnnotations empties the
 * list, then walks each registered manager with one GatherHeapAnnotations, whose Callback updates
 * an entry or adds one. A caller reads the list and then calls FreeHeapAnnotations.
 * FormatWithCommas stands apart and only formats numbers.
 */
#include "foundation/memory/debug/HeapAnnotations.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/memory/managers/DebugableMemManagerBase.h"
#include "foundation/memory/debug/MemoryLibDebug.h"

AnnotatedAllocationStats* g_pAnnotatedAllocationStatsList = nullptr;
uint32_t g_AnnotatedAllocationStatsListSize = 0;

bool GatherHeapAnnotations::Callback(MemoryTagWalkData& data)
{
    if (!data.m_bAllocated || data.m_pAnnotation == nullptr || data.m_pAnnotation[0] == '\0')
        return true;
    for (AnnotatedAllocationStats* entry = g_pAnnotatedAllocationStatsList; entry != nullptr; entry = entry->pNext) {
        // Compares the text, not the pointer, so equal annotations stored at different addresses
        // share one entry.
        if (std::strcmp(entry->pAnnotateString, data.m_pAnnotation) == 0) {
            ++entry->numAllocations;
            entry->TotalAlloocated += data.m_size;
            return true;
        }
    }
    void* block = g_pDebugHeap != nullptr ? g_pDebugHeap->Alloc(sizeof(AnnotatedAllocationStats), true) : nullptr;
    if (block == nullptr)
        return true; // no room: this record goes uncounted
    // The initializer copies the old head into pNext before the assignment replaces it, which puts
    // the new entry in front.
    g_pAnnotatedAllocationStatsList = new (block)
        AnnotatedAllocationStats{g_pAnnotatedAllocationStatsList, data.m_pAnnotation, 1, data.m_size};
    ++g_AnnotatedAllocationStatsListSize;
    return true;
}

void GatherAllHeapAnnotations()
{
    FreeHeapAnnotations();
    GatherHeapAnnotations gather;
    for (uint32_t i = 0; i < DebugableMemManagerBase::GetManagerCount(); ++i) {
        DebugableMemManagerBase* manager = DebugableMemManagerBase::GetManager(i);
        manager->FullSanityCheck();
        manager->WalkHeap(gather);
    }
}

void FreeHeapAnnotations()
{
    while (g_pAnnotatedAllocationStatsList != nullptr) {
        // pNext must be read before Free releases the entry that holds it. A non-empty list means
        // g_pDebugHeap was set when its entries were made.
        AnnotatedAllocationStats* next = g_pAnnotatedAllocationStatsList->pNext;
        g_pDebugHeap->Free(g_pAnnotatedAllocationStatsList);
        g_pAnnotatedAllocationStatsList = next;
    }
    g_AnnotatedAllocationStatsListSize = 0;
}

const char* FormatWithCommas(uint32_t value)
{
    static char buffers[4][30];
    static uint32_t next = 0;
    char* out = buffers[next++ % 4];
    char digits[16];
    const int count = std::snprintf(digits, sizeof digits, "%u", value);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        // A comma goes in wherever the digits left are a multiple of three: 1234567 has count 7,
        // so commas precede i = 1 and i = 4.
        if (i != 0 && (count - i) % 3 == 0)
            out[written++] = ',';
        out[written++] = digits[i];
    }
    out[written] = '\0';
    return out;
}
