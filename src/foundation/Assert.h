#pragma once

#include "platform/os/OSReport.h"

// Programmer errors go through one replaceable handler, so tests can catch
// them: the console layer's, so that its checks and the game's are counted
// and reported alike. The default handler prints the failed expression and
// aborts.

using AssertHandler = OSAssertHandler;

// Installs `handler` (null restores the default) and returns the previous one.
inline AssertHandler SetAssertHandler(AssertHandler handler) { return OSSetAssertHandler(handler); }

#define KART_ASSERT(cond) OS_ASSERT(cond)

// For checks that would cost the release build's hot paths more than they
// guard, because a loader has proved them already: on in debug builds only.
#ifdef NDEBUG
#define KART_DEBUG_ASSERT(cond) static_cast<void>(sizeof(cond))
#else
#define KART_DEBUG_ASSERT(cond) KART_ASSERT(cond)
#endif
