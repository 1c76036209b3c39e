#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "VrnScriptAssembler.h"
#include "VrnScriptPackageWriter.h"
#include "scripthost/core/NativeFunctionTable.h"

// An assembled compiled-script image; the test fails on assembly errors.
inline std::vector<uint8_t> Assembled(const std::string& text)
{
    const VrnScriptAssembly a = VrnScriptAssemble(text);
    EXPECT_TRUE(a.ok) << a.error;
    return a.image;
}

// A script package of assembled scripts, {name, text} each.
inline std::vector<uint8_t> PackageOf(const char* packageName,
                                      const std::vector<std::pair<std::string, std::string>>& scripts)
{
    VrnScriptPackageWriter writer;
    writer.packageName = packageName;
    for (const auto& [name, text] : scripts)
        writer.scripts.push_back({name, Assembled(text)});
    return writer.Write();
}

// Puts a test native at one position of the table while it lives.
class NativeSlot {
public:
    NativeSlot(uint32_t index, VM::NativeFunction native)
        : m_slot(&g_native_function_groups[index >> 8].p_functions[index & 0xFF]), m_saved(*m_slot)
    {
        *m_slot = native;
    }
    ~NativeSlot() { *m_slot = m_saved; }
    NativeSlot(const NativeSlot&) = delete;
    NativeSlot& operator=(const NativeSlot&) = delete;

private:
    VM::NativeFunction* m_slot;
    VM::NativeFunction m_saved;
};
