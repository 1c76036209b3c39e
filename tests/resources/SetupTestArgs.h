/*
 * Collects typed values in call order and lends them out as one argument record. The setters each
 * fill a stack element and pass it to Push, which keeps values and type tags in step, so index n
 * in both vectors is argument n. The record points into this object, which must therefore outlive
 * the call that reads it.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "script/VrnScriptVM.h"

// A native call's argument record built by hand, as a script would pass the
// values. Strings are copied into the game heap, where script text lives.
class SetupTestArgs {
public:
    SetupTestArgs& Uint(uint32_t v)
    {
        VrnScriptVM::VMStackElement e;
        e.valu = v;
        return Push(e, SCVT_UINT);
    }
    SetupTestArgs& Int(int32_t v)
    {
        VrnScriptVM::VMStackElement e;
        e.vali = v;
        return Push(e, SCVT_INT);
    }
    SetupTestArgs& Float(float v)
    {
        VrnScriptVM::VMStackElement e;
        e.valf = v;
        return Push(e, SCVT_FLOAT);
    }
    SetupTestArgs& Text(const char* text)
    {
        const size_t length = std::strlen(text);
        // Each string has its own block, so pointers already pushed stay good when m_texts grows.
        m_texts.emplace_back(new char[length + 1]);
        std::memcpy(m_texts.back().get(), text, length + 1);
        VrnScriptVM::VMStackElement e;
        e.SetPointer(m_texts.back().get());
        return Push(e, SCVT_CONSTSTRING);
    }
    SetupTestArgs& Typed(uint32_t payload, VrnScriptVarType type)
    {
        VrnScriptVM::VMStackElement e;
        e.valu = payload;
        return Push(e, type);
    }

    // Call this after the last value: a later push may move the vectors' storage, and only another
    // Get refreshes the pointers and the count.
    VrnScriptVM_IndexFunctionArgs* Get()
    {
        m_args.pArgTypes = m_types.data();
        m_args.pArgValues = m_values.data();
        m_args.noArgs = static_cast<int32_t>(m_values.size());
        return &m_args;
    }

private:
    SetupTestArgs& Push(VrnScriptVM::VMStackElement e, VrnScriptVarType type)
    {
        m_values.push_back(e);
        m_types.push_back(static_cast<uint8_t>(type));
        return *this;
    }

    std::vector<std::unique_ptr<char[]>> m_texts;
    std::vector<VrnScriptVM::VMStackElement> m_values;
    std::vector<uint8_t> m_types;
    VrnScriptVM_IndexFunctionArgs m_args;
};
