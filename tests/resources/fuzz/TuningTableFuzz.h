#pragma once

// What the fuzz targets of tuning-table readers share: the quiet start and
// one input run as the start-up load hands a loaded table on.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "resources/formats/ExcelData.h"

// Refusals and missing defaults print on the debug channels: off, or they
// would flood the output. Inputs that exhaust the main heap make it dump
// every heap: the dumps are named into a folder that does not exist.
inline void QuietTuningTableFuzzing()
{
    g_activeTTYOutputTypes = 0;
    g_interactiveHeapDumper.m_pPrefix = "no-heap-dumps/interactive";
}

// The input sits in a game-heap buffer of exactly its size, so that a read
// past its end meets the heap's poisoned block tail; a table that fixes up
// goes to `read`, which frees whatever it made of it. Empty and oversized
// inputs are skipped: the disc read never hands an empty file on.
template <typename Read>
int RunTuningTableInput(const uint8_t* data, size_t size, Read read)
{
    constexpr size_t kMaxInput = 1 << 20;
    if (size == 0 || size > kMaxInput)
        return 0;
    const auto bytes = static_cast<uint32_t>(size);
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data, bytes);
    ExcelData table;
    table.m_pBuffer = buffer;
    table.m_uBufferSize = bytes;
    if (table.FixupData())
        read(table);
    mem::free(buffer);
    return 0;
}
