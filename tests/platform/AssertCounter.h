#pragma once

#include "foundation/Assert.h"

// Counts assertion failures instead of aborting, for as long as it lives.
class AssertCounter {
public:
    AssertCounter() : m_previous(SetAssertHandler(Count)) { s_failures = 0; }
    ~AssertCounter() { SetAssertHandler(m_previous); }
    AssertCounter(const AssertCounter&) = delete;
    AssertCounter& operator=(const AssertCounter&) = delete;

    int Failures() const { return s_failures; }

private:
    static void Count(const char*, const char*, int) { ++s_failures; }
    static inline int s_failures = 0;
    AssertHandler m_previous;
};
