#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VrnScriptAssembler.h"
#include "VrnScriptCompiler.h"
#include "script/VrnScriptVM.h"
#include "scripthost/core/VrnScriptPackage.h"

// A script compiled by vrnc, assembled and relocated as the game's are,
// ready for a script machine; it owns the image the machine runs.
struct MachineScript {
    std::vector<uint8_t> image;
    VrnScriptPackageScript record{};
    std::string error; // empty when the record is ready
};

inline MachineScript CompileMachineScript(const char* source, const char* name)
{
    MachineScript script;
    const VrnScriptCompilation compiled = VrnScriptCompile(source, name);
    if (!compiled.ok) {
        script.error = compiled.error;
        return script;
    }
    const VrnScriptAssembly assembled = VrnScriptAssemble(compiled.assembly);
    if (!assembled.ok) {
        script.error = assembled.error;
        return script;
    }
    script.image = assembled.image;
    auto* header = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(script.image.data());
    if (!VrnScriptVM::RelocateScript(header, static_cast<uint32_t>(script.image.size()))) {
        script.error = "the image does not relocate";
        return script;
    }
    script.record.pScript = header;
    return script;
}
