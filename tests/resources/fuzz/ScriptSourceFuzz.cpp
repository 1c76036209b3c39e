// Feeds arbitrary text to the script tools: the first byte picks the
// compiler (whose output must then assemble: anything else is a compiler
// fault) or the assembler (whose image must survive the disassembler and
// assemble again to the same bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

void RoundTrip(const VrnScriptAssembly& assembly)
{
    std::string error;
    const std::string listing = VrnScriptDisassembleImage(assembly.image, &error);
    if (!error.empty())
        std::abort();
    const VrnScriptAssembly again = VrnScriptAssemble(listing);
    if (!again.ok || again.image != assembly.image)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        const VrnScriptCompilation compiled = VrnScriptCompile(text, "fuzz.vsc");
        if (!compiled.ok)
            return 0;
        const VrnScriptAssembly assembly = VrnScriptAssemble(compiled.assembly);
        if (!assembly.ok)
            std::abort();
        RoundTrip(assembly);
    } else {
        const VrnScriptAssembly assembly = VrnScriptAssemble(text);
        if (assembly.ok)
            RoundTrip(assembly);
    }
    return 0;
}
