/*
 * Checks a big-endian archive in memory once, then serves its members in place. ARCInitHandle
 * tests the table, names and data ranges against the file size before it fills a handle, and
 * ARCOpen relies on that without bounds checks of its own. The bytes must therefore stay loaded
 * and unchanged while a handle or file info points into them.
 */
#include "platform/rfl/ARC.h"

#include <cstring>

#include "platform/BigEndianBytes.h"
#include "platform/os/OSReport.h"

namespace {

using host_bytes::Load32;

// Compares the length with the room after the offset, since adding the two could wrap: 0xFFFFFFF0
// + 0x20 gives 0x10. An empty range exactly at the end passes.
bool Inside(uint32_t offset, uint32_t length, uint32_t size) { return offset <= size && length <= size - offset; }

// The length of the zero-terminated name at `offset`, or 0 when it is empty,
// too long or runs to the end of the file.
uint32_t NameLength(const uint8_t* file, uint32_t size, uint32_t offset)
{
    if (offset >= size)
        return 0;
    const uint32_t room = size - offset;
    // The extra byte is for the terminator: a name of 255 bytes passes, one of 256 gives 0.
    const uint32_t limit = room < kARCMaxNameLength + 1 ? room : kARCMaxNameLength + 1;
    const void* end = std::memchr(file + offset, 0, limit);
    return end == nullptr ? 0 : static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (file + offset));
}

// Null when the archive is sound, else why not.
const char* Check(const uint8_t* file, uint32_t size)
{
    if (size < kARCHeaderBytes)
        return "shorter than its header";
    if (Load32(file) != kARCMagic)
        return "not an archive";
    const uint32_t count = Load32(file + 4);
    const uint32_t table = Load32(file + 8);
    // Tested before the table so that the size product below cannot wrap: 1024 members take 12288
    // bytes.
    if (count > kARCMaxMembers)
        return "more than 1024 members";
    if (table % 4 != 0 || !Inside(table, count * kARCMemberBytes, size))
        return "member table outside the file or misaligned";
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* member = file + table + i * kARCMemberBytes;
        if (NameLength(file, size, Load32(member)) == 0)
            return "member name outside the file, empty, too long or not terminated";
        const uint32_t data = Load32(member + 4);
        // This aligns the offset only; a member's address is a multiple of 32 when the file itself
        // is loaded at one.
        if (data % kARCDataAlignment != 0 || !Inside(data, Load32(member + 8), size))
            return "member data outside the file or misaligned";
    }
    return nullptr;
}

} // namespace

bool ARCInitHandle(const void* arcStart, uint32_t size, ARCHandle* handle, const char** reason)
{
    *handle = ARCHandle{};
    const auto* file = static_cast<const uint8_t*>(arcStart);
    const char* why = file == nullptr ? "no archive" : Check(file, size);
    if (why != nullptr) {
        OSReport("ARC: archive refused: %s\n", why);
        if (reason != nullptr)
            *reason = why;
        return false;
    }
    *handle = {file, size, Load32(file + 4), Load32(file + 8)};
    return true;
}

bool ARCOpen(const ARCHandle* handle, const char* name, ARCFileInfo* info)
{
    *info = ARCFileInfo{};
    if (handle->archive == nullptr || name == nullptr)
        return false;
    for (uint32_t i = 0; i < handle->count; ++i) {
        const uint8_t* member = handle->archive + handle->table + i * kARCMemberBytes;
        const auto* memberName = reinterpret_cast<const char*>(handle->archive + Load32(member));
        // The comparison depends on the terminator that Check found for each name.
        if (std::strcmp(memberName, name) == 0) {
            *info = {handle->archive + Load32(member + 4), Load32(member + 8)};
            return true;
        }
    }
    return false;
}

void* ARCGetStartAddrInMem(const ARCFileInfo* info) { return const_cast<uint8_t*>(info->start); }

uint32_t ARCGetLength(const ARCFileInfo* info) { return info->length; }

bool ARCClose(ARCFileInfo* info)
{
    const bool open = info->start != nullptr;
    *info = ARCFileInfo{};
    return open;
}
