#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/scenes/CStringGenerator.h"

// A string generator that a front-end script builds and owns: the script
// holds it as an opaque value from StringGenerator_Create until
// StringGenerator_Kill and hands it to the UI's text objects. The natives
// take such a value back only while it names a live generator.
class ScriptStringGen : public CSizedStringGen {
public:
    // A buffer of `size` bytes, the terminator included, held between 1 and
    // the longest string the UI takes; the string starts empty.
    explicit ScriptStringGen(int32_t size);
    ~ScriptStringGen() override;

    // Empties the string, then appends `text`.
    void Assign(const char* text);
    void Clear();
    // Appends `length` bytes, cut to what the buffer holds; the string
    // always ends with its terminator.
    void Append(const char* text, size_t length);

    const char* GetString() const { return reinterpret_cast<const char*>(m_String); }

    // The live generator at `address`, or null.
    static ScriptStringGen* Find(const void* address);
    // Deletes every live generator: once the scripts that held them are
    // gone, nothing else can.
    static void DestroyAll();

private:
    size_t m_length = 0;
    ScriptStringGen* m_pNextLive;
    static ScriptStringGen* s_pFirstLive;
};
