#pragma once

#include "platform/os/OSReport.h"

// Counts assertion failures instead of aborting, for as long as it lives.
class AssertCounter {
public:
    AssertCounter() : m_previous(OSSetAssertHandler(Count)) { s_failures = 0; }
    ~AssertCounter() { OSSetAssertHandler(m_previous); }
    AssertCounter(const AssertCounter&) = delete;
    AssertCounter& operator=(const AssertCounter&) = delete;

    int Failures() const { return s_failures; }

private:
    static void Count(const char*, const char*, int) { ++s_failures; }
    static inline int s_failures = 0;
    OSAssertHandler m_previous;
};
