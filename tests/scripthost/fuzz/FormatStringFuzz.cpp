// Fuzzes the debug formatter that scripts' print natives run their texts
// through. Input: one byte choosing the output's size (1 to 512), then the
// format and its value texts, separated by NUL bytes. The output must stay
// inside its buffer and end with a NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/DebugTTY.h"
#include "script/VrnScriptVM.h"
#include "scripthost/VMDebugPrint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0; // reports are the common outcome
    if (size == 0)
        return 0;
    const size_t outputSize = 1 + size_t{data[0]} * 511 / 255;
    std::vector<VrnScriptVM::VMStackElement> values;
    std::vector<uint8_t> types;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    while (text < end && values.size() < 16) {
        const char* stop = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(end - text)));
        const size_t length = static_cast<size_t>((stop != nullptr ? stop : end) - text);
        VrnScriptVM::VMRefString* s = VrnScriptVM::CreateRefString(text, static_cast<uint32_t>(length));
        if (s == nullptr)
            break;
        ++s->m_refCount;
        VrnScriptVM::VMStackElement e;
        e.SetPointer(s->Text());
        values.push_back(e);
        types.push_back(SCVT_STRING);
        text += length + 1;
    }
    VrnScriptVM_IndexFunctionArgs args;
    args.pArgTypes = types.data();
    args.pArgValues = values.data();
    args.noArgs = static_cast<int>(values.size());
    std::vector<char> out(outputSize, 'x');
    VM::FormatString(&args, 0, out.data(), out.size());
    if (std::memchr(out.data(), 0, out.size()) == nullptr)
        std::abort();
    for (size_t i = 0; i < values.size(); ++i)
        VrnScriptVM::HandleDecRef(values[i], SCVT_STRING);
    return 0;
}
