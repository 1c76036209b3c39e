#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory/managers/Heap.h"
#include "script/VrnScriptBinaryHeader.h"
#include "script/VrnScriptHeap.h"
#include "script/VrnScriptVM.h"
#include "script/VrnScriptVMText.h"

// A VM that records what it prints and the native calls it receives.
class TestVM : public VrnScriptVM {
public:
    void IndexFunctionHandler(VrnScriptVM_IndexFunctionArgs* args) override
    {
        if (m_onNative)
            m_onNative(this, args);
    }
    void DebugPrintHandler(const char* text) override { m_printed.push_back(text); }

    bool Printed(const std::string& part) const
    {
        for (const std::string& line : m_printed)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> m_printed;
    void (*m_onNative)(TestVM*, VrnScriptVM_IndexFunctionArgs*) = nullptr;
};

// Bytes in use in the script heap: equal before and after a piece of work
// means that everything it made was freed.
inline uint32_t ScriptHeapUsed()
{
    VrnScriptFree(nullptr); // makes sure the heap exists
    HeapStats stats;
    g_pScriptHeap->GetStats(&stats);
    return stats.m_totalUsed;
}

// Values written compactly in test tables.
struct Val {
    VrnScriptVarType type = SCVT_NULL;
    uint32_t bits = 0;
    const char* text = nullptr; // string types

    static Val N() { return {}; }
    static Val I(int32_t v) { return {SCVT_INT, static_cast<uint32_t>(v)}; }
    static Val U(uint32_t v) { return {SCVT_UINT, v}; }
    static Val F(float v)
    {
        Val x{SCVT_FLOAT};
        std::memcpy(&x.bits, &v, 4);
        return x;
    }
    static Val P(uint32_t hash) { return {SCVT_FUNCPTR, hash}; }
    static Val S(const char* t) { return {SCVT_STRING, 0, t}; }
    static Val C(const char* t) { return {SCVT_CONSTSTRING, 0, t}; }
};

// Constant strings must live in the arena: their text is kept in counted
// strings that the holder owns for the test's duration.
class ValueMaker {
public:
    VrnScriptVM::VMValue Make(const Val& v)
    {
        VrnScriptVM::VMValue out;
        switch (v.type) {
        case SCVT_STRING:
            out = VrnScriptVM::CreateRefString(v.text);
            break;
        case SCVT_CONSTSTRING: {
            VrnScriptVM::VMValue keep;
            keep = VrnScriptVM::CreateRefString(v.text);
            m_kept.push_back(keep);
            out = static_cast<const char*>(keep.m_data.vals.get());
            break;
        }
        default:
            out.m_data.valu = v.bits;
            out.m_type = v.type;
            break;
        }
        return out;
    }

private:
    std::vector<VrnScriptVM::VMValue> m_kept;
};

// Whether a value matches an expectation: same type (either string type for
// a string expectation) and the same bits or text.
inline bool Matches(const VrnScriptVM::VMValue& got, const Val& want)
{
    if (want.type == SCVT_STRING || want.type == SCVT_CONSTSTRING)
        return IsStringType(got.m_type) && std::strcmp(got.m_data.vals.get(), want.text) == 0;
    return got.m_type == want.type && (want.type == SCVT_NULL || got.m_data.valu == want.bits);
}

inline std::string Describe(const VrnScriptVM::VMValue& v)
{
    std::string type = VrnScriptVM::GetTypeName(v.m_type);
    if (v.m_type == SCVT_NULL)
        return type;
    if (v.m_type == SCVT_FLOAT)
        return type + " " + std::to_string(v.m_data.valf);
    return type + " " + v.AsString();
}

// An assembled script in arena memory (global new allocates there), as the
// host loads it.
class ScriptImage {
public:
    explicit ScriptImage(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    VrnScriptVM_ScriptBinaryHeader* Header() { return reinterpret_cast<VrnScriptVM_ScriptBinaryHeader*>(m_bytes.data()); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    bool Relocate() { return VrnScriptVM::RelocateScript(Header(), Size()); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};
