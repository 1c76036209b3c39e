#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "VrnScriptAssembler.h"
#include "script/VrnScriptVM.h"

// The script the debugger fuzz targets debug: calls, locals and a native
// that waits once, so that breakpoints, steps and evaluation find frames.
inline const char* const kDebugFuzzScript = R"(
.hash 0x1234
.vars 1
.global lap_count
.function main
    RESERVE_LOCAL
    PUSH_INT_C 5
    SET_LOCAL_CO 2
    PUSH_NULL
    CALL_SCRIPT_FUNCTION 0 helper
    POP_ONE
    CALL_INDEX_FUNCTION 0 300
    POP_ONE
    PUSH_LOCAL_CO 1
    RETURN_SCRIPT_FUNCTION
.function helper
    PUSH_INT_C 7
    RETURN_SCRIPT_FUNCTION
)";

// Its relocated image, in game memory, made once.
inline VrnScriptVM_ScriptBinaryHeader* DebugFuzzImage()
{
    static VrnScriptVM_ScriptBinaryHeader* image = [] {
        const std::vector<uint8_t> bytes = VrnScriptAssemble(kDebugFuzzScript).image;
        auto* copy = static_cast<uint8_t*>(::operator new(bytes.size(), std::align_val_t{32}));
        std::copy(bytes.begin(), bytes.end(), copy);
        auto* header = reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(copy);
        VrnScriptVM::RelocateScript(header, static_cast<uint32_t>(bytes.size()));
        return header;
    }();
    return image;
}

// A VM whose native waits once and then answers 3.
class DebugFuzzVM final : public VrnScriptVM {
public:
    void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs* args) override
    {
        if (args->firstTime)
            m_yielded = YT_FUNCTION;
        args->result = 3;
    }
    void DebugPrintHandler(const char*) override {}
};
