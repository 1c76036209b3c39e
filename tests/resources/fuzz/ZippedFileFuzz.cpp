// Feeds arbitrary bytes to the zipped-file inflater of the resource manager's
// disc back end: each input is a file on a scratch disc, loaded zipped as the
// game loads ".zif" files, so the stream reaches the inflater through the
// same disc read and staging buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TestDisc.h"
#include "resources/loading/ResourceManager.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
// Far more than a read from the scratch disc takes: a load still busy after
// this many updates has hung.
constexpr int kMaxUpdates = 1000;

// The scratch disc (its constructor also switches the debug channels off, so
// refusals print nothing) and the resource manager, kept for every input.
struct Fixture {
    Fixture() { ResourceManager::Create(); }
    TestDisc disc;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The disc read refuses an empty file before the inflater sees it.
    if (size == 0 || size > kMaxInput)
        return 0;
    static Fixture* const fixture = new Fixture;
    fixture->disc.Write("z.bin", std::vector<uint8_t>(data, data + size));
    fixture->disc.Mount();

    ResourceManager& rm = *ResourceManager::s_pResourceManager;
    void* file = nullptr;
    uint32_t fileSize = 0;
    const int32_t fd = rm.LoadZippedFile("z.bin", &file, &fileSize, false, false);
    int updates = 0;
    while (!rm.LoadComplete(fd)) {
        if (++updates > kMaxUpdates)
            __builtin_trap();
        rm.Update();
    }
    if (file != nullptr && fileSize > 0) {
        // Touch both ends of what the inflater says it wrote.
        volatile uint8_t sink = static_cast<uint8_t*>(file)[0] ^ static_cast<uint8_t*>(file)[fileSize - 1];
        (void)sink;
        rm.FreeMemory(file, false);
    }
    return 0;
}
