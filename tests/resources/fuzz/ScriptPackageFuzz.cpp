// Feeds arbitrary script packages to the script registry, placed in the arena
// as the resource manager places them. A refused package must be left as it
// was; a registered one must lead only inside itself, hold relocated images
// that pass the image oracle, find each of its scripts, and leave nothing
// behind when unregistered.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ScriptFuzz.h"
#include "scripthost/KoScriptManager.h"
#include "scripthost/VrnScriptPackage.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return script_fuzz::Mutate(data, size, maxSize, seed, true);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace script_fuzz;
    if (size > kMaxInput)
        return 0;
    Placed placed(data, size);
    if (placed.Bytes() == nullptr)
        return 0;
    uint8_t* p = placed.Bytes();
    KoScriptManager manager;
    const auto* header = reinterpret_cast<const VrnScriptPackageHeader*>(p);
    const int processed = manager.RegisterScriptFile(p, placed.Size(), "fuzz.sbn");
    // 0 for a refused package, and for a registered one without scripts,
    // which carries the registration mark then.
    if (processed == 0) {
        const bool registeredEmpty = size >= sizeof(VrnScriptPackageHeader) && header->numScripts == 0 &&
                                     header->totalHeaderSize == ToArenaAddress(p);
        if (!registeredEmpty && std::memcmp(p, data, size) != 0)
            Finding("a refused package was changed");
        return 0;
    }
    auto inside = [&](const void* at, uint32_t bytes) {
        const auto* b = static_cast<const uint8_t*>(at);
        if (b < p || b > p + size || bytes > static_cast<size_t>(p + size - b))
            Finding("a registered package leads outside itself");
        return static_cast<uint32_t>(b - p);
    };
    inside(header->pScripts.get(), static_cast<uint32_t>(header->numScripts) * sizeof(VrnScriptPackageScript));
    if (processed != header->numScripts)
        Finding("the count processed is not the package's");
    for (int32_t i = 0; i < header->numScripts; ++i) {
        const VrnScriptPackageScript& record = header->pScripts.get()[i];
        const uint32_t name = inside(record.pName.get(), 1);
        if (std::memchr(p + name, 0, size - name) == nullptr)
            Finding("a script name runs past the package");
        if (record.pPackageHeader.get() != header)
            Finding("a record names another package");
        const uint32_t image = inside(record.pScript.get(), sizeof(VrnScriptVM_ScriptBinaryHeader));
        RelocatedImage check(p + image, placed.Size() - image, data + image);
        if (manager.GetScript(record.hash) == nullptr)
            Finding("a registered script is not found");
    }
    manager.UnregisterScriptFile(p);
    if (manager.GetScriptCount() != 0)
        Finding("scripts left behind by unregistering");
    return 0;
}
