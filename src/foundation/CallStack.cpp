#include "foundation/CallStack.h"

#include <pthread.h>

#include <cstdint>

#include "foundation/DebugTTY.h"

namespace {

// The base (highest address) of the calling thread's stack, looked up once
// per thread; 0 when unknown, which stops every walk.
uintptr_t ThreadStackBase()
{
    uintptr_t base = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return base;
    void* lo = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &lo, &size) == 0)
        base = reinterpret_cast<uintptr_t>(lo) + size;
    pthread_attr_destroy(&attr);
    return base;
}

} // namespace

// Walks the frame-pointer chain, as the console walked its back chain: each
// frame starts with the caller's frame pointer, followed by the return
// address into the caller. The walk is a few loads per frame, cheap enough
// for every recorded allocation; the C library's unwinder is not.
//
// Every frame read lies between this function's frame and the stack's base,
// and the chain must climb, so a frame of code built without frame pointers
// (the C library, say) ends the walk instead of leading it off the stack. The
// sanitizer must not check these reads: they may cross its stack red zones.
__attribute__((noinline, no_sanitize_address)) int GetCallStack(void** out, int maxCount, int skip)
{
    if (maxCount <= 0 || skip < 0)
        return 0;
    thread_local const uintptr_t stackBase = ThreadStackBase();
    if (stackBase == 0)
        return 0;

    // Frame 0 is this function's; its return address leads into our caller,
    // which is never reported either.
    auto fp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    int frame = 0;
    int stored = 0;
    while (stored < maxCount) {
        if (fp > stackBase - 2 * sizeof(uintptr_t) || fp % sizeof(uintptr_t) != 0)
            break;
        const auto* words = reinterpret_cast<const uintptr_t*>(fp);
        const uintptr_t next = words[0];
        const uintptr_t returnAddress = words[1];
        if (returnAddress == 0)
            break;
        if (frame >= skip + 1)
            out[stored++] = reinterpret_cast<void*>(returnAddress);
        if (next <= fp) // the chain must run towards the stack's base
            break;
        fp = next;
        ++frame;
    }
    return stored;
}

void BSOD(const char* message, uint32_t a, uint32_t b, uint32_t c, const OSContext* /*context*/)
{
    DebugTTYPrint(tty::kSystem, "BSOD: %s (0x%08x 0x%08x 0x%08x)\n", message != nullptr ? message : "(null)", a, b, c);
}
