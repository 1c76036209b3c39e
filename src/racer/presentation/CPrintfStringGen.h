#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/scenes/CStringGenerator.h"

// A text set with a printf format, kept until the next SetString; the HUD
// asks for the ammunition count this way.
class CPrintfStringGen : public CStringGenerator {
public:
    static constexpr size_t kLength = 4096; // bytes, the terminator included

    CPrintfStringGen() { m_string[0] = 0; }

    // A text longer than kLength - 1 bytes is cut there.
    void SetString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Nothing when `size` is 0.
    void GenerateString(unsigned char* out, uint32_t size) override;

    unsigned char m_string[kLength];
};
