#pragma once

#include <cstdint>

#include "foundation/memory/managers/Heap.h"

// What the heap browser needs of its caller while it holds the game: one
// frame, so that what it printed is shown and the pad is read again.
class HeapViewInterface {
public:
    virtual ~HeapViewInterface() = default;
    virtual void OneFrame() = 0;
};

// One screen of a heap's records as debug text, from ten records before
// the selected one down to the bottom of the screen.
class PrintHeap final : public HeapWalkBase {
public:
    bool Callback(MemoryTagWalkData& data) override;
    bool BlockCallback(MemoryBlockWalkData& data) override;

    uint32_t allocatedColour = 0;
    uint32_t allocatedLargeColour = 0;
    uint32_t freeColour = 0;
    uint32_t selectionColour = 0;
    int32_t m_iCurrentCount = 0;
    int32_t m_iFirstRow = 0; // block-class lines printed
    int32_t m_iFirstDrawTag = 0;
    int32_t m_iRow = 0; // lines printed below the two heading rows
    bool m_bExpand = false; // the selected record's call stack too
};

// The heap browser: a page per heap and one of allocations summed by
// annotation, driven by the pad until cancel (or the program's stop), with
// the XML dump and "annotated.txt" saved on start.
void InteractiveHeapDebug(HeapViewInterface& view);
// Forgets the place kept between visits: the next one opens on the first
// heap, at its first record.
void ResetInteractiveHeapDebugPlace();
