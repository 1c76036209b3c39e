#include "foundation/CallStack.h"

#include <execinfo.h>

#include <algorithm>

#include "foundation/DebugTTY.h"

namespace {
// The walker's own frame and its caller's are never reported.
constexpr int kOwnFrames = 2;
constexpr int kMaxWalk = 128;
} // namespace

__attribute__((noinline)) int GetCallStack(void** out, int maxCount, int skip)
{
    if (maxCount <= 0 || skip < 0 || skip > kMaxWalk - kOwnFrames)
        return 0;
    void* frames[kMaxWalk];
    const int wanted = std::min(kMaxWalk, maxCount + skip + kOwnFrames);
    const int found = backtrace(frames, wanted);
    const int first = skip + kOwnFrames;
    const int stored = std::max(0, found - first);
    std::copy(frames + first, frames + first + stored, out);
    return stored;
}

void BSOD(const char* message, uint32_t a, uint32_t b, uint32_t c, const OSContext* /*context*/)
{
    DebugTTYPrint(tty::kSystem, "BSOD: %s (0x%08x 0x%08x 0x%08x)\n", message != nullptr ? message : "(null)", a, b, c);
}
