// Feeds arbitrary bytes to the readers of the collision library's outside
// data: the surface-definition parser. The first byte picks the reader; the
// rest is the file, placed in a game-heap buffer as the resource manager
// places it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "collision/SurfaceType.h"
#include "collision/SurfaceTypesParser.h"
#include "foundation/memory/GlobalAllocation.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr uint8_t kReaders = 1;

// The text as a loaded text resource: zero-terminated. Every record it
// filled is looked up again, so a tree the parse broke shows.
void ParseSurfaces(char* text)
{
    ResetSurfaceTypes();
    ParseSurfaceDefinitionText(text);
    for (uint32_t i = 0; i < g_numSurfaceTypes; ++i)
        if (LookupSurface(g_surfaceTypes[i].mNameHash) == nullptr)
            __builtin_trap();
    STP_GetSurfaceFXUsed(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t reader = data[0] % kReaders;
    const auto bytes = static_cast<uint32_t>(size - 1);
    auto* buffer = static_cast<char*>(mem::memalign(64, bytes + 4));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, data + 1, bytes);
    buffer[bytes] = '\0';
    switch (reader) {
    default:
        ParseSurfaces(buffer);
        break;
    }
    mem::free(buffer);
    return 0;
}
