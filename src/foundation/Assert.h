#pragma once

// Programmer errors go through one replaceable handler, so tests can catch
// them. The default handler prints the failed expression and aborts. Checks
// stay on in every build: they guard invariants that cost a compare or two.

using AssertHandler = void (*)(const char* expression, const char* file, int line);

// Installs `handler` (null restores the default) and returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

[[gnu::cold]] void AssertFailed(const char* expression, const char* file, int line);

#define KART_ASSERT(cond) \
    ((cond) ? static_cast<void>(0) : AssertFailed(#cond, __FILE__, __LINE__))

// For checks that would cost the release build's hot paths more than they
// guard, because a loader has proved them already: on in debug builds only.
#ifdef NDEBUG
#define KART_DEBUG_ASSERT(cond) static_cast<void>(sizeof(cond))
#else
#define KART_DEBUG_ASSERT(cond) KART_ASSERT(cond)
#endif
