/*
 * Builds an archive in memory, and with it the avatar library's archive of a single member.
 * WriteArc first works out where every name and data block will lie, then allocates the file once
 * and fills it in. All offsets it stores count from the start of the file.
 */
#include "ArcWriter.h"

#include <algorithm>

#include "platform/BigEndianBytes.h"
#include "platform/rfl/ARC.h"
#include "platform/rfl/RFL.h"

namespace {

// Rounds up to the next multiple: 45 with an alignment of 32 gives 64, and 64 stays 64.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

} // namespace

std::vector<uint8_t> WriteArc(const std::vector<ArcMember>& members)
{
    const auto count = static_cast<uint32_t>(members.size());
    uint32_t at = kArcMemberTable + count * kARCMemberBytes;
    std::vector<uint32_t> nameAt;
    for (const ArcMember& m : members) {
        // The extra byte is the name's terminating NUL, which the zero-filled file already holds.
        nameAt.push_back(at);
        at += static_cast<uint32_t>(m.name.size()) + 1;
    }
    std::vector<uint32_t> dataAt;
    for (const ArcMember& m : members) {
        at = AlignUp(at, kARCDataAlignment);
        dataAt.push_back(at);
        at += static_cast<uint32_t>(m.data.size());
    }
    // Zero filling also supplies the gaps between members and the final padding. Without members
    // the 12-byte header still takes 32 bytes.
    std::vector<uint8_t> file(AlignUp(at, kARCDataAlignment), 0);
    host_bytes::Store32(file.data(), kARCMagic);
    host_bytes::Store32(file.data() + 4, count);
    host_bytes::Store32(file.data() + 8, kArcMemberTable);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = file.data() + ArcMemberOffset(i);
        host_bytes::Store32(entry, nameAt[i]);
        host_bytes::Store32(entry + 4, dataAt[i]);
        host_bytes::Store32(entry + 8, static_cast<uint32_t>(members[i].data.size()));
        std::copy(members[i].name.begin(), members[i].name.end(), file.begin() + nameAt[i]);
        std::copy(members[i].data.begin(), members[i].data.end(), file.begin() + dataAt[i]);
    }
    return file;
}

std::vector<uint8_t> MakeAvatarResource()
{
    std::vector<uint8_t> resource(kRFLResHeaderBytes, 0);
    host_bytes::Store32(resource.data(), kRFLResMagic);
    host_bytes::Store32(resource.data() + 4, kRFLResVersion);
    return resource;
}

// The member is named by RFLGetArcFilePath itself, so the archive and the library's lookup cannot
// drift apart.
std::vector<uint8_t> MakeAvatarArchive() { return WriteArc({{RFLGetArcFilePath(), MakeAvatarResource()}}); }
