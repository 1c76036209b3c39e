#pragma once

#include <cstddef>
#include <cstdint>

// Text that the UI's text objects draw from, built by the front-end scripts
// in a buffer of a size they choose. A script holds a generator as an
// opaque value from StringGenerator_Create until StringGenerator_Kill; the
// natives take such a value back only while it names a live generator.
class CSizedStringGen {
public:
    // The largest buffer a script may ask for.
    static constexpr int32_t kMaxSize = 4096;

    // A buffer of `size` bytes, the NUL included (held between 1 and
    // kMaxSize), holding the empty text.
    explicit CSizedStringGen(int32_t size);
    ~CSizedStringGen();
    CSizedStringGen(const CSizedStringGen&) = delete;
    CSizedStringGen& operator=(const CSizedStringGen&) = delete;

    // Empties the text, then appends `text`.
    void Assign(const char* text);
    void Clear();
    // Appends `length` bytes, cut to what the buffer holds; the text always
    // ends with a NUL.
    void Append(const char* text, size_t length);

    const char* GetString() const { return m_String; }

    // The live generator at `address`, or null.
    static CSizedStringGen* Find(const void* address);

    int32_t maxSize;
    char* m_String;

private:
    size_t m_length = 0;
    CSizedStringGen* m_pNextLive;
    static CSizedStringGen* s_pFirstLive;
};
