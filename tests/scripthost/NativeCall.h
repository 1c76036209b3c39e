#pragma once

#include <cstdint>
#include <vector>

#include "script/VrnScriptVM.h"
#include "scripthost/core/NativeFunctionTable.h"

// One call of a native straight from its table, its arguments as a script
// passes them; Run answers the call's result.
class NativeCall {
public:
    using VMValue = VrnScriptVM::VMValue;

    explicit NativeCall(VM::NativeFunction native) : m_native(native) {}

    NativeCall& Int(int32_t v) { return Value(Make(static_cast<int>(v))); }
    NativeCall& Uint(uint32_t v) { return Value(Make(static_cast<unsigned>(v))); }
    NativeCall& Float(float v) { return Value(Make(v)); }
    // Counted text, as a script's string value.
    NativeCall& Text(const char* text) { return Value(Make(VrnScriptVM::CreateRefString(text))); }
    // Later calls are a latent native's calls after its first.
    NativeCall& Again()
    {
        m_firstTime = false;
        return *this;
    }
    NativeCall& Value(const VMValue& v)
    {
        m_kept.push_back(v);
        return *this;
    }
    VMValue Run(ScriptVM* vm = nullptr)
    {
        std::vector<VrnScriptVM::VMStackElement> values;
        std::vector<uint8_t> types;
        for (const VMValue& v : m_kept) {
            values.push_back(v.m_data);
            types.push_back(static_cast<uint8_t>(v.m_type));
        }
        VrnScriptVM_IndexFunctionArgs args;
        args.firstTime = m_firstTime;
        args.pArgTypes = types.data();
        args.pArgValues = values.data();
        args.noArgs = static_cast<int32_t>(values.size());
        m_native(vm, &args);
        return args.result;
    }

private:
    template <typename T>
    static VMValue Make(T v)
    {
        VMValue value;
        value = v;
        return value;
    }

    VM::NativeFunction m_native;
    std::vector<VMValue> m_kept; // holds each argument's reference while the call runs
    bool m_firstTime = true;
};
