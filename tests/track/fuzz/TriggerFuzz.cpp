// Feeds arbitrary bytes to the trigger readers; the first byte picks one:
//   0  a chunked file linked with the LOGC handler alone, and when its
//      logic data registered, the trigger manager's planes built from it,
//      checked against a few steps and written back;
//   1  compact trigger records, 2 image records: read one after another
//      as the track editor file reads them, each written back and swapped.
// The input is placed in a game-heap buffer of exactly its size, so a read
// past it meets the heap's guard.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"
#include "resources/formats/ChunkHeader.h"
#include "resources/formats/DataRegistries.h"
#include "resources/formats/KViffLoader.h"
#include "track/triggers/TriggerManager.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

// Writes the trigger back, swaps it both ways and checks the swap undoes
// itself.
void WriteBack(TriggerBase& trigger)
{
    const uint32_t size = trigger.GetTriggerSize();
    if (size == 0) // a sphere writes nothing
        return;
    std::vector<char> out(size);
    std::vector<char> copy(size);
    if (trigger.Export(out.data()) != out.data() + size)
        __builtin_trap();
    std::memcpy(copy.data(), out.data(), size);
    trigger.ExportSwapped(out.data());
    trigger.ExportSwapped(out.data());
    if (std::memcmp(copy.data(), out.data(), size) != 0)
        __builtin_trap();
}

void Steps(TriggerManager& manager)
{
    static const KoVector3 ends[][2] = {
        {{0, 100, 0}, {0, -100, 0}},
        {{-1000, 1, -1000}, {1000, 1, 1000}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e30f, -1e30f, 0}, {-1e30f, 1e30f, 0}},
    };
    for (const auto& step : ends)
        manager.CheckTriggers(step[0], step[1], [](TriggerEvent*, void*, TriggerBase*) {}, nullptr);
}

void LinkLogic(char* file, uint32_t size)
{
    static KViffLoader loader;
    static const bool registered = (loader.RegisterChunkHandler<LogicDataLoader>(ChunkId("LOGC")), true);
    (void)registered;
    const KViffFileHandle handle{reinterpret_cast<ChunkHeader*>(file), static_cast<int32_t>(size), nullptr, 0};
    if (!loader.LinkFile(handle, "fuzz.vif"))
        return;
    // The first chunk's payload, when it registered.
    constexpr uint32_t kChunkHeader = 16;
    if (size >= kChunkHeader + sizeof(Viff::LogicData::LogicHeader)) {
        auto* header = reinterpret_cast<Viff::LogicData::LogicHeader*>(file + kChunkHeader);
        if (g_LogicDataManager.Find(header->m_nameHash) == header) {
            TriggerManager manager;
            manager.SetupLogicTriggers(header);
            manager.SetupLogicTriggers(header);
            Steps(manager);
            for (TriggerBase* t = manager.GetFirstTrigger(); t != nullptr; t = t->m_pNext)
                WriteBack(*t);
        }
    }
    loader.UnlinkFile(handle);
}

void ReadRecords(const char* p, const char* end, TriggerRecordLayout layout)
{
    const size_t flagsAt = layout == TriggerRecordLayout::kCompact ? 3 : 11;
    while (static_cast<size_t>(end - p) > flagsAt) {
        std::unique_ptr<TriggerBase> trigger(TriggerManager::CreateTrigger(static_cast<uint8_t>(p[flagsAt]) & 7u));
        if (trigger == nullptr)
            return;
        const char* next = trigger->Import(p, end, layout);
        if (next == nullptr)
            return;
        if (next <= p || next > end)
            __builtin_trap();
        trigger->Hit(KoVector3(0, 1, 0), KoVector3(0, -1, 0));
        WriteBack(*trigger);
        p = next;
    }
}

} // namespace

// Refusals print on the debug channels: off, or they would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_activeTTYOutputTypes = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    const auto bytes = static_cast<uint32_t>(size - 1);
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    switch (data[0]) {
    case 0:
        LinkLogic(buffer, bytes);
        break;
    case 1:
        ReadRecords(buffer, buffer + bytes, TriggerRecordLayout::kCompact);
        break;
    case 2:
        ReadRecords(buffer, buffer + bytes, TriggerRecordLayout::kImage);
        break;
    default:
        break;
    }
    mem::free(buffer);
    return 0;
}
