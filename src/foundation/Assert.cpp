/*
 * Keeps the one handler that failed assertions go to; null is replaced by the default on setting,
 * so the handler can be called unchecked.
 */
#include "foundation/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace {

void DefaultAssertHandler(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
    std::abort();
}

AssertHandler s_handler = DefaultAssertHandler;

} // namespace

AssertHandler SetAssertHandler(AssertHandler handler)
{
    AssertHandler previous = s_handler;
    s_handler = handler != nullptr ? handler : DefaultAssertHandler;
    return previous;
}

// If an installed handler returns, so does this.
void AssertFailed(const char* expression, const char* file, int line) { s_handler(expression, file, line); }
