#include "foundation/memory/debug/MemDebugTTYPrinter.h"

#include "foundation/DebugTTY.h"
#include "foundation/memory/managers/DebugableMemManagerBase.h"

namespace {
// The memory channel: bit 16, unnamed but on by default.
constexpr uint32_t kMemoryChannel = 0x10000u;
} // namespace

void MemDebugTTYPrinter::PrintStats(DebugableMemManagerBase& manager)
{
    HeapStats stats;
    manager.GetStats(&stats);
    PrintStats(stats);
}

void MemDebugTTYPrinter::PrintStats(const HeapStats& stats)
{
    DebugTTYPrint(kMemoryChannel, "total used   - %8d\n", static_cast<int>(stats.m_totalUsed));
    DebugTTYPrint(kMemoryChannel, "total free   - %8d\n", static_cast<int>(stats.m_totalFree));
    DebugTTYPrint(kMemoryChannel, "max free     - %8d\n", static_cast<int>(stats.m_maxFree));
    DebugTTYPrint(kMemoryChannel, "alloc blocks - %8d\n", static_cast<int>(stats.m_allocBlocks));
    DebugTTYPrint(kMemoryChannel, "free blocks  - %8d\n", static_cast<int>(stats.m_freeBlocks));
    DebugTTYPrint(kMemoryChannel, "used blocks  - %8d\n", static_cast<int>(stats.m_usedBlocks));
}

// On the memory channel with the statistics and block classes, so that a
// dump stays in one piece on standard error.
bool MemDebugTTYPrinter::Callback(MemoryTagWalkData& data)
{
    DebugTTYPrint(kMemoryChannel, "%s\n", data.m_pDescription != nullptr ? data.m_pDescription : "");
    return true;
}

bool MemDebugTTYPrinter::BlockCallback(MemoryBlockWalkData& data)
{
    DebugTTYPrint(kMemoryChannel, "Size %7d, Blocks %6d, Used %6d, Free %6d\n", static_cast<int>(data.m_blockSize),
                  static_cast<int>(data.m_noBlocks), static_cast<int>(data.m_noBlocks - data.m_freeBlocks),
                  static_cast<int>(data.m_freeBlocks));
    return true;
}
