#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/DebugTTY.h"

// Collects what the debug channels print while it lives, with only the
// channels of `mask` switched on.
class TTYCapture {
public:
    explicit TTYCapture(uint32_t mask) : m_saved(g_activeTTYOutputTypes)
    {
        g_activeTTYOutputTypes = mask;
        ::testing::internal::CaptureStderr();
    }
    ~TTYCapture()
    {
        if (!m_taken)
            ::testing::internal::GetCapturedStderr();
        g_activeTTYOutputTypes = m_saved;
    }
    TTYCapture(const TTYCapture&) = delete;
    TTYCapture& operator=(const TTYCapture&) = delete;

    // Everything printed so far; ends the capture.
    std::string Take()
    {
        m_taken = true;
        return ::testing::internal::GetCapturedStderr();
    }

private:
    uint32_t m_saved;
    bool m_taken = false;
};

inline int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
