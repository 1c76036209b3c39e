// Feeds arbitrary compiled-script images to RelocateScript, placed in the
// arena as the loaders place them. A refused image must be left as it was; a
// relocated one must hold nothing that leads outside it, keep the code that
// was checked, register and unregister, and stay as it is when relocated
// again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ScriptFuzz.h"

namespace script_fuzz {
namespace {

constexpr bool kInputIsPackage = false;

void Load(uint8_t* bytes, uint32_t size, const uint8_t* stored)
{
    auto* image = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(bytes);
    if (!VrnScriptVM::RelocateScript(image, size)) {
        if (std::memcmp(bytes, stored, size) != 0)
            Finding("a refused image was changed");
        return;
    }
    // A stored mark that RelocateScript takes for this run's: no file can
    // know the run's key, but the fuzzer reads it from the comparison.
    if (size >= sizeof(VrnScriptVM_ScriptBinaryHeader) &&
        LoadBE32(stored + offsetof(VrnScriptVM_ScriptBinaryHeader, relocated)) != 0)
        return;
    RelocatedImage check(bytes, size, stored);
    {
        FuzzVM vm;
        if (!vm.RegisterScript(image))
            Finding("a relocated image does not register");
        const auto* functions = reinterpret_cast<const uint32_t*>(bytes + image->functionDataOffset);
        for (uint32_t i = 0; i < functions[0]; ++i)
            if (vm.GetFunctionOffset(functions[1 + 2 * i]) != static_cast<int32_t>(functions[2 + 2 * i]))
                Finding("a function is not found");
    }
    const std::vector<uint8_t> relocated(bytes, bytes + size);
    if (!VrnScriptVM::RelocateScript(image, size) || std::memcmp(bytes, relocated.data(), size) != 0)
        Finding("a second relocation changed the image");
}

} // namespace
} // namespace script_fuzz

#include "ScriptFuzzMain.h"
