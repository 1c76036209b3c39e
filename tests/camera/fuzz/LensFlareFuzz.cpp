// Feeds arbitrary bytes to the lens-flare chunk handlers: the first byte
// picks "LF 1" or "LF 2", the rest is the payload, placed in a game-heap
// buffer of exactly its size as the loader places it, then linked and
// unlinked.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camera/effects/LensFlare.h"
#include "foundation/DebugTTY.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {
constexpr size_t kMaxInput = 1 << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LensFlareLoader first;
    static const LensFlareLoader2 second;
    // The loader never hands an empty chunk on.
    if (size < 2 || size > kMaxInput)
        return 0;
    g_activeTTYOutputTypes = 0;
    const KViffChunkHandler& handler = (data[0] & 1) != 0 ? static_cast<const KViffChunkHandler&>(second) : first;
    const auto bytes = static_cast<uint32_t>(size - 1);
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    handler.Link(buffer, bytes, nullptr, 0);
    handler.Unlink(buffer, bytes);
    mem::free(buffer);
    return 0;
}
