#pragma once

#include "foundation/memory/managers/Heap.h"

class DebugableMemManagerBase;

// Writes heap statistics and walk records to the debug text output.
class MemDebugTTYPrinter final : public HeapWalkBase {
public:
    static void PrintStats(DebugableMemManagerBase& manager);
    static void PrintStats(const HeapStats& stats);

    // One line per record: its description. Never stops the walk.
    bool Callback(MemoryTagWalkData& data) override;
    // One line per size class. Never stops the walk.
    bool BlockCallback(MemoryBlockWalkData& data) override;
};
