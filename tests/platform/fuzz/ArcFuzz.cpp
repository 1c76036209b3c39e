// Feeds arbitrary bytes to the archive reader as the avatar start-up loads
// them. A refused archive must leave the handle empty; an accepted one must
// hand out only members inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ARC.h"
#include "platform/BigEndianBytes.h"
#include "platform/DebugChannels.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_activeTTYOutputTypes = 0;
    if (size > kMaxInput)
        return 0;
    const std::vector<uint8_t> file(data, data + size);
    const auto bytes = static_cast<uint32_t>(size);
    ARCHandle handle;
    ARCFileInfo info;
    if (!ARCInitHandle(file.data(), bytes, &handle)) {
        Check(!ARCOpen(&handle, "heads.bin", &info));
        return 0;
    }
    // Every member is found by its name and lies inside the file.
    for (uint32_t i = 0; i < handle.count; ++i) {
        const uint8_t* member = file.data() + handle.table + i * kARCMemberBytes;
        const char* name = reinterpret_cast<const char*>(file.data() + host_bytes::Load32(member));
        Check(ARCOpen(&handle, name, &info));
        const auto* start = static_cast<const uint8_t*>(ARCGetStartAddrInMem(&info));
        Check(start >= file.data() && ARCGetLength(&info) <= bytes - static_cast<uint32_t>(start - file.data()));
        Check(ARCClose(&info));
    }
    return 0;
}
