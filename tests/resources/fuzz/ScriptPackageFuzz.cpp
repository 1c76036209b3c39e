// Feeds arbitrary script packages to the script registry, placed in the arena
// as the resource manager places them. A refused package must be left as it
// was; a registered one must lead only inside itself, hold relocated images
// that pass the image oracle, find each of its scripts, and leave nothing
// behind when unregistered.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ScriptFuzz.h"
#include "scripthost/core/KoScriptManager.h"
#include "scripthost/core/VrnScriptPackage.h"

namespace script_fuzz {
namespace {

constexpr bool kInputIsPackage = true;

void Load(uint8_t* p, uint32_t size, const uint8_t* stored)
{
    KoScriptManager manager;
    const auto* header = reinterpret_cast<const VrnScriptPackageHeader*>(p);
    const int processed = manager.RegisterScriptFile(p, size, "fuzz.sbn");
    // 0 for a refused package, and for a registered one without scripts,
    // which carries the registration mark then.
    if (processed == 0) {
        const bool registeredEmpty = size >= sizeof(VrnScriptPackageHeader) && header->numScripts == 0 &&
                                     header->totalHeaderSize == ToArenaAddress(p);
        if (!registeredEmpty && std::memcmp(p, stored, size) != 0)
            Finding("a refused package was changed");
        return;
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
        RelocatedImage check(p + image, size - image, stored + image);
        if (manager.GetScript(record.hash) == nullptr)
            Finding("a registered script is not found");
    }
    manager.UnregisterScriptFile(p);
    if (manager.GetScriptCount() != 0)
        Finding("scripts left behind by unregistering");
}

} // namespace
} // namespace script_fuzz

#include "ScriptFuzzMain.h"
