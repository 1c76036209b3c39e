// Feeds arbitrary compiled-script images to RelocateScript, placed in the
// arena as the loaders place them. A refused image must be left as it was; a
// relocated one must hold nothing that leads outside it, keep the code that
// was checked, register and unregister, and stay as it is when relocated
// again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ScriptFuzz.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return script_fuzz::Mutate(data, size, maxSize, seed, false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace script_fuzz;
    if (size > kMaxInput)
        return 0;
    Placed placed(data, size);
    if (placed.Bytes() == nullptr)
        return 0;
    auto* image = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(placed.Bytes());
    if (!VrnScriptVM::RelocateScript(image, placed.Size())) {
        if (std::memcmp(placed.Bytes(), data, size) != 0)
            Finding("a refused image was changed");
        return 0;
    }
    // A stored mark that RelocateScript takes for this run's: no file can
    // know the run's key, but the fuzzer reads it from the comparison.
    if (size >= sizeof(VrnScriptVM_ScriptBinaryHeader) &&
        LoadBE32(data + offsetof(VrnScriptVM_ScriptBinaryHeader, relocated)) != 0)
        return 0;
    RelocatedImage check(placed.Bytes(), placed.Size(), data);
    {
        FuzzVM vm;
        if (!vm.RegisterScript(image))
            Finding("a relocated image does not register");
        const auto* functions = reinterpret_cast<const uint32_t*>(placed.Bytes() + image->functionDataOffset);
        for (uint32_t i = 0; i < functions[0]; ++i)
            if (vm.GetFunctionOffset(functions[1 + 2 * i]) != static_cast<int32_t>(functions[2 + 2 * i]))
                Finding("a function is not found");
    }
    std::vector<uint8_t> relocated(placed.Bytes(), placed.Bytes() + size);
    if (!VrnScriptVM::RelocateScript(image, placed.Size()) || std::memcmp(placed.Bytes(), relocated.data(), size) != 0)
        Finding("a second relocation changed the image");
    return 0;
}
