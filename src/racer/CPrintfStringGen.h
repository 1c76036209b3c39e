#pragma once

#include <cstddef>
#include <cstdint>

// Something that writes a text on demand (the HUD asks for the ammunition
// count this way), named by a hash.
class CStringGenerator {
public:
    virtual ~CStringGenerator() = default;
    // Writes the text, zero-terminated and cut to fit, into `out` of `size`
    // bytes; nothing when `size` is 0.
    virtual void GenerateString(unsigned char* out, size_t size) = 0;

    uint32_t m_hashValue = 0;
};

// A text set with a printf format, kept until the next SetString.
class CPrintfStringGen : public CStringGenerator {
public:
    static constexpr size_t kLength = 4096; // bytes, the terminator included

    CPrintfStringGen() { m_string[0] = 0; }

    // A text longer than kLength - 1 bytes is cut there.
    void SetString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void GenerateString(unsigned char* out, size_t size) override;

    unsigned char m_string[kLength];
};
