// Feeds arbitrary bytes to the readers of the stored resource formats: the
// chunked-file linker with the game's registries, the tuning-table fix-up and
// the compressed-package inflater. The first byte picks the reader; the rest
// is the file, placed in a game-heap buffer of exactly its size, so that a
// read past its end meets the heap's poisoned block tail.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "foundation/memory/debug/HeapDumper.h"
#include "resources/formats/ExcelData.h"
#include "resources/formats/GameChunkHandlers.h"
#include "resources/formats/KViffLoader.h"
#include "resources/formats/VornToolCompressedPackage.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void LinkAndUnlink(char* buffer, uint32_t size)
{
    static KViffLoader loader;
    static const bool registered = (RegisterGameChunkHandlers(loader), true);
    (void)registered;
    // The first 64 bytes double as the graphics companion.
    const KViffFileHandle file{reinterpret_cast<ChunkHeader*>(buffer), static_cast<int32_t>(size), buffer,
                               size < 64 ? size : 64};
    if (loader.LinkFile(file, "fuzz.vif"))
        loader.UnlinkFile(file);
}

void FixUpAndRead(char* buffer, uint32_t size)
{
    ExcelData table;
    table.m_pBuffer = buffer;
    table.m_uBufferSize = size;
    if (!table.FixupData())
        return;
    uint32_t sum = 0;
    for (uint32_t w = 0; w < table.GetNumWorksheets(); ++w) {
        const Worksheet* sheet = table.m_ppWorksheets[w].get();
        for (uint32_t c = 0; c < sheet->num_columns; ++c) {
            const Column* column = sheet->Columns()[c].get();
            for (uint32_t v = 0; v < column->num_values; ++v)
                sum += column->Cells()[v].name;
            sum += static_cast<uint32_t>(std::strlen(column->GetString("row", "")));
        }
    }
    volatile uint32_t sink = sum;
    (void)sink;
}

void Inflate(const char* buffer, uint32_t size)
{
    VornToolCompressedPackage package(buffer, size, 1, false);
    for (int i = 0; i < 4096 && !package.IsReady() && !package.IsFailed(); ++i)
        package.Update();
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
// Inputs that exhaust the main heap make it dump every heap, 7.5 MB a time:
// the dumps are named into a folder that does not exist, so none is written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    g_interactiveHeapDumper.m_pPrefix = "no-heap-dumps/interactive";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loaders never hand an empty file on (the disc read refuses it).
    if (size < 2 || size > kMaxInput)
        return 0;
    const uint8_t reader = data[0] % 3;
    const auto bytes = static_cast<uint32_t>(size - 1);
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    switch (reader) {
    case 0:
        LinkAndUnlink(buffer, bytes);
        break;
    case 1:
        FixUpAndRead(buffer, bytes);
        break;
    default:
        Inflate(buffer, bytes);
        break;
    }
    mem::free(buffer);
    return 0;
}
